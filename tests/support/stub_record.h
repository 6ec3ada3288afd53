// What a stub program started by a test recorded: its arguments, each ended
// by a NUL byte, in a file the stub renames into place when it is done. The
// tests of the launcher, the relay server and the Windows start-up read it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qeltest {

// The arguments in the record file; nothing when it did not appear and open
// within ten seconds. A record just renamed into place may show a moment
// before it opens (on Windows), so opening is retried too.
inline std::optional<std::vector<std::string>> readStubRecord(const std::filesystem::path& file) {
  std::ifstream in;
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(file)) {
      in.open(file, std::ios::binary);
      if (in) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> args;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace qeltest
