// Streamed music: one Ogg Vorbis file decoded into a ring of OpenAL buffers.
// OVN_updateMusic refills the buffers the device has finished with, on the
// caller's thread, without allocating; the track loops until replaced or
// stopped. A file that cannot be opened, or whose format OpenAL cannot take,
// plays nothing.
#include "ovn/ovn.h"
#include "ovn/state.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <string>

#include "wuxsys/wuxsys.h"

namespace ovn {
namespace {

constexpr int BUFFER_COUNT = 6;
constexpr int BUFFER_BYTES = 16384;  // about 93 ms of 44.1 kHz stereo each
// Reads that yield nothing in one refill before the stream is given up (a
// track of no samples, or a run of holes in a damaged file).
constexpr int MAX_EMPTY_READS = 4;

struct Stream {
  ALuint source = 0;
  ALuint buffers[BUFFER_COUNT] = {};
  bool ready = false;  // source and buffers exist
  OggVorbis_File file{};
  bool open = false;
  ALenum format = 0;
  long rate = 0;
  int channels = 0;
  uint32_t underruns = 0;
  uint64_t framesStreamed = 0;
  char pcm[BUFFER_BYTES];
};

// libvorbisfile reads the file through these, over a FILE opened by its
// UTF-8 name (WUXS_fopen), so a name holding any folder opens on Windows too.
size_t fileRead(void* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
int fileSeek(void* file, ogg_int64_t offset, int whence) {
  return WUXS_fseek64(static_cast<FILE*>(file), offset, whence);
}
int fileClose(void* file) { return std::fclose(static_cast<FILE*>(file)); }
long fileTell(void* file) { return long(WUXS_ftell64(static_cast<FILE*>(file))); }
constexpr ov_callbacks FILE_CALLBACKS = {fileRead, fileSeek, fileClose, fileTell};

Stream& stream() {
  static Stream instance;
  return instance;
}

void closeFile(Stream& s) {
  if (s.open) ov_clear(&s.file);
  s.open = false;
}

// Decodes up to one buffer's worth of samples; loops to the start at the end
// of the track. Returns the bytes placed in s.pcm; 0 ends the stream.
int decode(Stream& s) {
  int filled = 0;
  int empty = 0;
  const int frameBytes = 2 * s.channels;
  const int wanted = BUFFER_BYTES - BUFFER_BYTES % frameBytes;
  while (filled < wanted && empty < MAX_EMPTY_READS) {
    int link = 0;
    long n = ov_read(&s.file, s.pcm + filled, wanted - filled, 0, 2, 1, &link);
    if (n > 0) {
      vorbis_info* info = ov_info(&s.file, link);
      if (info == nullptr || info->channels != s.channels || info->rate != s.rate) return 0;
      filled += static_cast<int>(n);
      empty = 0;
      continue;
    }
    ++empty;
    if (n == 0) {
      if (ov_pcm_seek(&s.file, 0) != 0) break;
    } else if (n != OV_HOLE) {
      break;
    }
  }
  return filled - filled % frameBytes;
}

// Decodes into one buffer and queues it; false when the stream has ended.
bool refill(Stream& s, ALuint buffer) {
  int bytes = decode(s);
  if (bytes <= 0) return false;
  alBufferData(buffer, s.format, s.pcm, bytes, static_cast<ALsizei>(s.rate));
  alSourceQueueBuffers(s.source, 1, &buffer);
  s.framesStreamed += static_cast<uint64_t>(bytes / (2 * s.channels));
  return true;
}

void detachAll(Stream& s) {
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
}

void end(Stream& s) {
  if (s.ready) detachAll(s);
  closeFile(s);
}

}  // namespace

void openMusic() {
  Stream& s = stream();
  if (s.ready) return;
  clearErrors();
  alGenSources(1, &s.source);
  if (alGetError() != AL_NO_ERROR) return;
  alGenBuffers(BUFFER_COUNT, s.buffers);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &s.source);
    return;
  }
  // Music is heard the same wherever the listener stands.
  alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
  s.ready = true;
  applyMusicVolume();
}

void closeMusic() {
  Stream& s = stream();
  end(s);
  if (!s.ready) return;
  alDeleteSources(1, &s.source);
  alDeleteBuffers(BUFFER_COUNT, s.buffers);
  s.ready = false;
}

void applyMusicVolume() {
  Stream& s = stream();
  if (s.ready) alSourcef(s.source, AL_GAIN, state().volume[OVN_CHANNEL_MUSIC]);
}

}  // namespace ovn

using namespace ovn;

extern "C" void OVN_playMusic(const char* file) {
  Stream& s = stream();
  end(s);
  s.underruns = 0;
  s.framesStreamed = 0;
  if (file == nullptr || !s.ready || !hasDevice()) return;
  FILE* in = WUXS_fopen(file, "rb");
  // On success the stream owns the FILE; on failure it is still the caller's.
  if (in == nullptr || ov_open_callbacks(in, &s.file, nullptr, 0, FILE_CALLBACKS) != 0) {
    if (in != nullptr) std::fclose(in);
    std::fprintf(stderr, "ovn: couldn't open music %s\n", file);
    return;
  }
  s.open = true;
  vorbis_info* info = ov_info(&s.file, -1);
  if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0) {
    std::fprintf(stderr, "ovn: couldn't play music %s: not mono or stereo\n", file);
    closeFile(s);
    return;
  }
  s.channels = info->channels;
  s.rate = info->rate;
  s.format = s.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  clearErrors();
  int queued = 0;
  for (ALuint buffer : s.buffers) {
    if (!refill(s, buffer)) break;
    ++queued;
  }
  if (queued == 0 || alGetError() != AL_NO_ERROR) {
    end(s);
    return;
  }
  alSourcePlay(s.source);
}

extern "C" void OVN_stopMusic(void) { end(stream()); }

extern "C" void OVN_updateMusic(void) {
  Stream& s = stream();
  if (!s.open) return;
  ALint processed = 0;
  alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(s.source, 1, &buffer);
    if (!refill(s, buffer)) {
      closeFile(s);  // what is queued plays out
      return;
    }
  }
  ALint playing = AL_STOPPED;
  alGetSourcei(s.source, AL_SOURCE_STATE, &playing);
  if (playing != AL_PLAYING) {
    // The device drained the queue between two updates: start again.
    ++s.underruns;
    alSourcePlay(s.source);
  }
}

extern "C" void OVN_getMusicStatus(OVN_MusicStatus* status) {
  if (status == nullptr) return;
  Stream& s = stream();
  status->playing = s.open ? 1 : 0;
  status->underruns = s.underruns;
  status->framesStreamed = s.framesStreamed;
}
