// Streamed music: one Ogg Vorbis file decoded into a ring of OpenAL buffers.
// OVN_updateMusic refills the buffers the device has finished with, on the
// caller's thread, without allocating; the track loops until replaced or
// stopped. A file that cannot be opened, or whose format OpenAL cannot take,
// plays nothing. Two further tracks can be opened ahead (OVN_prepareMusic),
// their first buffers decoded, so that playing it later opens and decodes
// nothing in the frame that asks for it.
#include "ovn/ovn.h"
#include "ovn/state.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "wuxsys/wuxsys.h"

namespace ovn {
namespace {

constexpr int BUFFER_COUNT = 6;
constexpr int BUFFER_BYTES = 16384;  // about 93 ms of 44.1 kHz stereo each
// Reads that yield nothing in one refill before the stream is given up (a
// track of no samples, or a run of holes in a damaged file).
constexpr int MAX_EMPTY_READS = 4;

// An open file and its format. Not movable (the decoder points into it):
// the stream switches between two in place.
struct Track {
  OggVorbis_File file{};
  bool open = false;
  ALenum format = 0;
  long rate = 0;
  int channels = 0;
};

// Tracks kept opened ahead besides the one playing.
constexpr int PREPARED_MOST = 2;

// A track opened ahead: its name and its first buffers, decoded.
struct Prepared {
  std::string name;
  char pcm[BUFFER_COUNT][BUFFER_BYTES];
  int bytes[BUFFER_COUNT] = {};
  int count = 0;
  uint64_t stamp = 0;  // when it was prepared: the oldest makes room
};

struct Stream {
  ALuint source = 0;
  ALuint buffers[BUFFER_COUNT] = {};
  bool ready = false;  // source and buffers exist
  // The track playing is tracks[current]; any other open one is prepared,
  // with its decoded buffers in prepared[] at the same place.
  Track tracks[1 + PREPARED_MOST];
  Prepared prepared[1 + PREPARED_MOST];
  int current = 0;
  uint64_t stamps = 0;
  uint32_t underruns = 0;
  uint64_t framesStreamed = 0;
  char pcm[BUFFER_BYTES];

  Track& playing() { return tracks[current]; }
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

void closeFile(Track& t) {
  if (t.open) ov_clear(&t.file);
  t.open = false;
}
void closeFile(Stream& s) { closeFile(s.playing()); }

// Decodes up to one buffer's worth of samples into pcm; loops to the start
// at the end of the track. Returns the bytes placed there; 0 ends the stream.
int decode(Track& t, char* pcm) {
  int filled = 0;
  int empty = 0;
  const int frameBytes = 2 * t.channels;
  const int wanted = BUFFER_BYTES - BUFFER_BYTES % frameBytes;
  while (filled < wanted && empty < MAX_EMPTY_READS) {
    int link = 0;
    long n = ov_read(&t.file, pcm + filled, wanted - filled, 0, 2, 1, &link);
    if (n > 0) {
      vorbis_info* info = ov_info(&t.file, link);
      if (info == nullptr || info->channels != t.channels || info->rate != t.rate) return 0;
      filled += static_cast<int>(n);
      empty = 0;
      continue;
    }
    ++empty;
    if (n == 0) {
      if (ov_pcm_seek(&t.file, 0) != 0) break;
    } else if (n != OV_HOLE) {
      break;
    }
  }
  return filled - filled % frameBytes;
}

// Queues bytes of samples of the playing track in one buffer.
void queue(Stream& s, ALuint buffer, const char* pcm, int bytes) {
  const Track& t = s.playing();
  alBufferData(buffer, t.format, pcm, bytes, static_cast<ALsizei>(t.rate));
  alSourceQueueBuffers(s.source, 1, &buffer);
  s.framesStreamed += static_cast<uint64_t>(bytes / (2 * t.channels));
}

// Decodes into one buffer and queues it; false when the stream has ended.
bool refill(Stream& s, ALuint buffer) {
  int bytes = decode(s.playing(), s.pcm);
  if (bytes <= 0) return false;
  queue(s, buffer, s.pcm, bytes);
  return true;
}

// What the decoder's error code says of a file it could not open.
const char* vorbisProblem(int error) {
  switch (error) {
    case OV_EREAD: return "the file could not be read";
    case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
    case OV_EVERSION: return "an Ogg Vorbis version this decoder does not know";
    case OV_EBADHEADER: return "its Vorbis headers are damaged";
    default: return "the decoder refused it";
  }
}

// Opens file into t and reads its format; false (with t closed and a line
// on stderr) when it cannot be played.
bool openTrack(Track& t, const char* file) {
  FILE* in = WUXS_fopen(file, "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "ovn: couldn't open music %s: %s\n", file, std::strerror(errno));
    return false;
  }
  // On success the track owns the FILE; on failure it is still the caller's.
  if (const int error = ov_open_callbacks(in, &t.file, nullptr, 0, FILE_CALLBACKS); error != 0) {
    std::fclose(in);
    std::fprintf(stderr, "ovn: couldn't open music %s: %s\n", file, vorbisProblem(error));
    return false;
  }
  t.open = true;
  vorbis_info* info = ov_info(&t.file, -1);
  if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0) {
    std::fprintf(stderr, "ovn: couldn't play music %s: not mono or stereo\n", file);
    closeFile(t);
    return false;
  }
  t.channels = info->channels;
  t.rate = info->rate;
  t.format = t.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  return true;
}

void dropPrepared(Stream& s, int k) {
  closeFile(s.tracks[k]);
  s.prepared[k].count = 0;
}

// The place of the prepared track of that name, or -1.
int findPrepared(Stream& s, const char* file) {
  for (int k = 0; k <= PREPARED_MOST; ++k)
    if (k != s.current && s.tracks[k].open && s.prepared[k].name == file) return k;
  return -1;
}

// A place for one more prepared track: a free one, else the oldest's.
int roomToPrepare(Stream& s) {
  int oldest = -1;
  for (int k = 0; k <= PREPARED_MOST; ++k) {
    if (k == s.current) continue;
    if (!s.tracks[k].open) return k;
    if (oldest < 0 || s.prepared[k].stamp < s.prepared[oldest].stamp) oldest = k;
  }
  dropPrepared(s, oldest);
  return oldest;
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
  for (int k = 0; k <= PREPARED_MOST; ++k) dropPrepared(s, k);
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

extern "C" void OVN_prepareMusic(const char* file) {
  Stream& s = stream();
  if (file == nullptr || !s.ready || !hasDevice() || findPrepared(s, file) >= 0) return;
  const int k = roomToPrepare(s);
  Track& t = s.tracks[k];
  Prepared& p = s.prepared[k];
  if (!openTrack(t, file)) return;
  p.name = file;
  p.stamp = ++s.stamps;
  while (p.count < BUFFER_COUNT) {
    const int bytes = decode(t, p.pcm[p.count]);
    if (bytes <= 0) break;
    p.bytes[p.count++] = bytes;
  }
  if (p.count == 0) dropPrepared(s, k);
}

extern "C" void OVN_playMusic(const char* file) {
  Stream& s = stream();
  end(s);
  s.underruns = 0;
  s.framesStreamed = 0;
  if (file == nullptr || !s.ready || !hasDevice()) return;
  clearErrors();
  int queued = 0;
  if (const int k = findPrepared(s, file); k >= 0) {
    // The prepared track becomes the playing one, its first buffers decoded.
    s.current = k;
    Prepared& p = s.prepared[k];
    for (int b = 0; b < p.count; ++b) queue(s, s.buffers[b], p.pcm[b], p.bytes[b]);
    queued = p.count;
    p.count = 0;
  } else {
    if (!openTrack(s.playing(), file)) return;
    for (ALuint buffer : s.buffers) {
      if (!refill(s, buffer)) break;
      ++queued;
    }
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
  if (!s.playing().open) return;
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
  status->playing = s.playing().open ? 1 : 0;
  status->underruns = s.underruns;
  status->framesStreamed = s.framesStreamed;
}
