/* ovn: the game's audio layer, a plain C interface over OpenAL Soft and
 * libvorbisfile. It plays positioned sound effects from WAV files (8 or 16 bit
 * PCM; stereo is mixed down to mono so it can be positioned) through a pool of
 * sources, streams one Ogg Vorbis music track, and gives millisecond ticks.
 * The library owns every OpenAL object; callers hold only opaque handles and
 * the int32 play state of each playback. Every call returns at once and none
 * throws. Without an audio device every call still works and plays nothing.
 * Effects, the listener and the effect volume reach OpenAL through the
 * library's own thread, so playing and stopping never wait for the mixer;
 * freeing a sound waits for what was handed over. Only the latest word on
 * each source, the listener and the effect volume is handed over, so a held
 * up thread loses nothing but what a newer call replaced. Music is
 * refilled on the caller's thread inside OVN_updateMusic: call the library
 * from one thread only. */
#ifndef OVN_OVN_H
#define OVN_OVN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Channels of OVN_setVolume. */
enum { OVN_CHANNEL_MUSIC = 0, OVN_CHANNEL_EFFECTS = 1 };

/* A loaded sound effect; opaque. */
typedef struct OVN_Sound OVN_Sound;

/* Opens the default device. Returns 1 with a device, 0 when the library runs
 * silently (said once on stderr). Calling it again while open does nothing. */
int32_t OVN_initialize(void);

/* Stops everything and closes the device. Handles still held by callers stay
 * safe to free afterwards. */
void OVN_quit(void);

/* A monotonic millisecond counter; it wraps after 49 days, callers subtract
 * as uint32. */
uint32_t OVN_getTicks(void);

/* Sleeps for about the given milliseconds. */
void OVN_delay(uint32_t milliseconds);

/* Loads a WAV file; null when the file cannot be read or is not 8 or 16 bit
 * PCM with one or two channels. */
OVN_Sound* OVN_loadSound(const char* file);

/* Frees a sound; playbacks of it are stopped first. Accepts null. */
void OVN_freeSound(OVN_Sound* sound);

/* Starts the sound at a world position (three floats) and writes into
 * *playState what OVN_stopSound needs (0 when nothing started). */
void OVN_playSound(OVN_Sound* sound, const float* position, int32_t* playState);

/* Stops the playback recorded in *playState if it still runs, and clears
 * the state. A stale state never stops another playback. */
void OVN_stopSound(int32_t* playState);

/* 1 while the playback recorded in *playState is running, else 0. */
int32_t OVN_isSoundPlaying(const int32_t* playState);

/* The listener: a position (three floats) and an orientation (six floats:
 * front, then up). */
void OVN_setListenerPosition(const float* position);
void OVN_setListenerOrientation(const float* frontAndUp);

/* The distance under which positioned sounds are not attenuated. */
void OVN_setMinDistance(float distance);

/* Volume of a channel (OVN_CHANNEL_MUSIC or OVN_CHANNEL_EFFECTS), clamped to
 * 0..1; other channels are ignored. */
void OVN_setVolume(int32_t channel, float volume);

/* Starts streaming an Ogg Vorbis file, replacing the track playing. A missing
 * or unreadable file plays nothing. */
void OVN_playMusic(const char* file);

/* Opens an Ogg Vorbis file ahead and decodes its first buffers, so that a
 * later OVN_playMusic of the same name starts it without opening or decoding
 * anything. Two tracks are kept prepared; preparing a third replaces the
 * older, and preparing one kept does nothing. A missing or unreadable file prepares
 * nothing (it is then opened when played). */
void OVN_prepareMusic(const char* file);

/* Stops the music. */
void OVN_stopMusic(void);

/* Refills the music stream; call once per frame. Returns at once. */
void OVN_updateMusic(void);

/* Music diagnostics, for tests and tools. */
typedef struct OVN_MusicStatus {
  int32_t playing;         /* a track is open and has not ended */
  uint32_t underruns;      /* times the stream ran dry before its end */
  uint64_t framesStreamed; /* sample frames handed to the device */
} OVN_MusicStatus;
void OVN_getMusicStatus(OVN_MusicStatus* status);

#ifdef __cplusplus
}
#endif

#endif
