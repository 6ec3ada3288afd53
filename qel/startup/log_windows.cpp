// The Windows log of a run: the standard and error outputs (descriptors 1
// and 2, so the C and C++ streams alike) each become the writing end of a
// pipe, and a thread per pipe copies what comes through it into the log file
// and on to the output the program had before, if any. Stopping does not wait
// for every writing end to close: a program started meanwhile may hold a
// copy of one (Wine hands the standard handles to every child, its desktop
// process too), so the copier is told to stop, reads what is still in the
// pipe and ends.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "qel/startup/startup.h"
#include "wuxsys/wide.h"

namespace qel::startup {
namespace {

// One of the two outputs (standard output and error output) the log copies.
struct Channel {
  int number = -1;                     // the descriptor: 1 or 2
  int console = -1;                    // the output before the log, or -1
  bool isConsole = false;              // that output is a console's window
  std::string unshown;                 // the start of a character not yet shown there
  HANDLE pipe = INVALID_HANDLE_VALUE;  // the reading end, read overlapped
  HANDLE stop = nullptr;               // set when the log stops
  std::thread copier;
  std::string partial;  // the start of a line not yet ended, for the file
};

struct Log {
  HANDLE file = INVALID_HANDLE_VALUE;
  unsigned long written = 0;
  std::mutex fileMutex;  // the copiers take turns at the file
  Channel channels[2];
};

Log& log() {
  static Log instance;
  return instance;
}

// The names a log may take while others of its program run.
constexpr unsigned LOG_NAMES = 8;

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

void writeAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    DWORD done = 0;
    if (!::WriteFile(file, data, DWORD(size), &done, nullptr) || done == 0) return;
    data += done;
    size -= done;
  }
}

// The file gets Windows line ends, so that every editor shows its lines.
void writeToFile(Log& state, const char* data, size_t size) {
  std::string text;
  text.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) text += '\r';
    text += data[i];
  }
  std::lock_guard<std::mutex> lock(state.fileMutex);
  if (state.written >= LOG_LIMIT) return;
  if (state.written + text.size() > LOG_LIMIT) {
    text = "\r\n(the log of this run ends here: it reached its size limit)\r\n";
    state.written = LOG_LIMIT;
  } else {
    state.written += (unsigned long)text.size();
  }
  writeAll(state.file, text.data(), text.size());
}

// The bytes of `text` that end with a whole UTF-8 character (a character cut
// by a read waits for its rest).
size_t wholeCharacters(const std::string& text) {
  size_t end = text.size();
  size_t back = 0;
  while (end > 0 && back < 4 && (uint8_t(text[end - 1]) & 0xc0) == 0x80) --end, ++back;
  if (end == 0) return text.size();
  const uint8_t lead = uint8_t(text[end - 1]);
  const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  return back + 1 >= length ? text.size() : end - 1;
}

// A console is shown the text as UTF-16, so that it shows every character as
// printed (UTF-8), whatever its code page; any other output gets the bytes.
void show(Channel& channel, const char* data, DWORD size) {
  if (!channel.isConsole) {
    ::_write(channel.console, data, unsigned(size));
    return;
  }
  channel.unshown.append(data, size);
  const size_t whole = wholeCharacters(channel.unshown);
  const std::wstring text = wuxsys::wide(std::string_view(channel.unshown).substr(0, whole))
                                .value_or(std::wstring(channel.unshown.begin(),
                                                       channel.unshown.begin() +
                                                           std::ptrdiff_t(whole)));
  channel.unshown.erase(0, whole);
  HANDLE out = reinterpret_cast<HANDLE>(::_get_osfhandle(channel.console));
  for (size_t at = 0; at < text.size();) {
    DWORD done = 0;
    const DWORD count = DWORD(std::min<size_t>(text.size() - at, 4096));
    if (!::WriteConsoleW(out, text.data() + at, count, &done, nullptr) || done == 0) return;
    at += done;
  }
}

// Hands what was read to the old output, and whole lines to the file: a line
// may come in pieces (an unbuffered stream writes it so), and the other
// output's copier must not write into its middle.
void pass(Log& state, Channel& channel, const char* data, DWORD size) {
  if (size == 0) return;
  if (channel.console >= 0) show(channel, data, size);
  channel.partial.append(data, size);
  const size_t end = channel.partial.rfind('\n');
  if (end == std::string::npos) return;
  writeToFile(state, channel.partial.data(), end + 1);
  channel.partial.erase(0, end + 1);
}

// Reads until every writing end is closed or the log stops; then what is
// still in the pipe.
void copy(Log* state, Channel* channel) {
  char buffer[4096];
  OVERLAPPED reading{};
  reading.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (reading.hEvent == nullptr) return;
  bool stopped = false;
  for (;;) {
    DWORD n = 0;
    ::ResetEvent(reading.hEvent);
    if (!::ReadFile(channel->pipe, buffer, sizeof buffer, nullptr, &reading)) {
      if (::GetLastError() != ERROR_IO_PENDING) break;  // no writer is left
      if (!stopped) {
        HANDLE events[2] = {reading.hEvent, channel->stop};
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
          stopped = true;
          // Nothing was waiting in the pipe: the read is given up.
          ::CancelIoEx(channel->pipe, &reading);
        }
      } else {
        ::CancelIoEx(channel->pipe, &reading);
      }
    }
    const bool done = ::GetOverlappedResult(channel->pipe, &reading, &n, TRUE);
    pass(*state, *channel, buffer, n);
    if (!done) break;
    if (stopped) {
      DWORD waiting = 0;
      if (!::PeekNamedPipe(channel->pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
        break;
    }
  }
  // A last line without its end.
  writeToFile(*state, channel->partial.data(), channel->partial.size());
  channel->partial.clear();
  ::CloseHandle(reading.hEvent);
}

// A pipe whose reading end can be waited for beside the stop event: a named
// pipe of this process, one instance, its writing end a descriptor.
bool makePipe(HANDLE& reader, int& writer) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\qel-log-" + std::to_wstring(::GetCurrentProcessId()) +
                            L"-" + std::to_wstring(serial++);
  reader = ::CreateNamedPipeW(name.c_str(),
                              PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                  FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                              nullptr);
  if (reader == INVALID_HANDLE_VALUE) return false;
  HANDLE end = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  writer = end == INVALID_HANDLE_VALUE ? -1 : ::_open_osfhandle(intptr_t(end), _O_BINARY);
  if (writer < 0) {
    if (end != INVALID_HANDLE_VALUE) ::CloseHandle(end);
    ::CloseHandle(reader);
    reader = INVALID_HANDLE_VALUE;
    return false;
  }
  return true;
}

// The descriptor of `stream` becomes a pipe's writing end, copied by a thread.
void divert(Log& state, Channel& channel, FILE* stream, int standard) {
  std::fflush(stream);
  // A window program started without outputs (from the desktop, or by the
  // relay server without a console) has its streams on no descriptor, and
  // the C runtime does not reopen such a stream (freopen fails under Wine):
  // the stream is put on its standard descriptor, which the pipe then takes.
  const bool hadOutput = ::_fileno(stream) >= 0;
  if (!hadOutput) {
    stream->_file = standard;
    std::clearerr(stream);
  }
  channel.number = ::_fileno(stream);
  int writer = -1;
  if (channel.number < 0) return;
  channel.stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (channel.stop == nullptr) return;
  if (!makePipe(channel.pipe, writer)) {
    ::CloseHandle(channel.stop);
    channel.stop = nullptr;
    return;
  }
  channel.console = hadOutput ? ::_dup(channel.number) : -1;
  DWORD mode = 0;
  channel.isConsole =
      channel.console >= 0 &&
      ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(channel.console)), &mode);
  const bool diverted = ::_dup2(writer, channel.number) == 0;
  ::_close(writer);
  if (!diverted) {
    ::CloseHandle(channel.pipe);
    ::CloseHandle(channel.stop);
    channel.pipe = INVALID_HANDLE_VALUE;
    channel.stop = nullptr;
    if (channel.console >= 0) ::_close(channel.console);
    channel.console = -1;
    return;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  channel.copier = std::thread(copy, &state, &channel);
}

// The output goes back to what it was; the copier takes what is left in the
// pipe and ends, whoever else still holds a writing end.
void restore(Channel& channel, FILE* stream) {
  if (!channel.copier.joinable()) return;
  std::fflush(stream);
  if (channel.console >= 0)
    ::_dup2(channel.console, channel.number);
  else
    ::_close(channel.number);
  ::SetEvent(channel.stop);
  channel.copier.join();
  if (channel.console >= 0) ::_close(channel.console);
  channel.console = -1;
  ::CloseHandle(channel.pipe);
  ::CloseHandle(channel.stop);
  channel.pipe = INVALID_HANDLE_VALUE;
  channel.stop = nullptr;
}

// Whether another running program writes the log `file`: a log is open
// shared for reading only, so an open that asks for deleting it fails.
bool heldByAnother(const std::wstring& file) {
  HANDLE held =
      ::CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(held);
  return false;
}

// name.log becomes name.1.log, name.1.log name.2.log; the oldest goes.
void rotate(const std::wstring& base) {
  ::MoveFileExW((base + L".1.log").c_str(), (base + L".2.log").c_str(), MOVEFILE_REPLACE_EXISTING);
  ::MoveFileExW((base + L".log").c_str(), (base + L".1.log").c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  if (::localtime_s(&local, &t) != 0) return {};
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : "";
}

void stopAtExit() { stopLog(); }

}  // namespace

void startLog(std::string_view name, std::string_view version) {
  std::lock_guard<std::mutex> lock(logMutex());
  Log& state = log();
  if (state.file != INVALID_HANDLE_VALUE) return;
  std::optional<wuxsys::UserFolder> user = wuxsys::userFolder();
  std::optional<std::wstring> wideName = wuxsys::wide(name);
  if (!user || !wideName) return;
  std::wstring folder = user->folder + L"\\.qel";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  // A log another running program of the same name writes (two games
  // started from one folder) is neither rotated nor taken: this run writes
  // "<name>-2.log" and so on, rotated the same way.
  for (unsigned n = 1; n <= LOG_NAMES && state.file == INVALID_HANDLE_VALUE; ++n) {
    const std::wstring base =
        folder + L"\\" + *wideName + (n == 1 ? L"" : L"-" + std::to_wstring(n));
    if (heldByAnother(base + L".log")) continue;
    rotate(base);
    state.file = ::CreateFileW((base + L".log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state.file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_SHARING_VIOLATION) return;
  }
  if (state.file == INVALID_HANDLE_VALUE) return;
  unsigned long error = 0;
  std::string header = std::string(name) + " " + std::string(version) + ", started " + now() +
                       " as " + wuxsys::utf8(wuxsys::modulePath(error).value_or(L"?")) + "\n";
  writeToFile(state, header.data(), header.size());

  divert(state, state.channels[0], stdout, 1);
  divert(state, state.channels[1], stderr, 2);
  std::atexit(stopAtExit);
  if (!user->besideProgram)
    std::fprintf(stderr,
                 "%.*s: the game's folder %s cannot be written: settings, saves and logs are "
                 "kept in %s\n",
                 int(name.size()), name.data(), wuxsys::utf8(user->programFolder).c_str(),
                 wuxsys::utf8(folder).c_str());
}

void stopLog() {
  std::lock_guard<std::mutex> lock(logMutex());
  Log& state = log();
  restore(state.channels[0], stdout);
  restore(state.channels[1], stderr);
  if (state.file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(state.file);
    state.file = INVALID_HANDLE_VALUE;
  }
}

}  // namespace qel::startup
