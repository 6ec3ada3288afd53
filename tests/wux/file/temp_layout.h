// A throw-away file layout for tests of Path and its users: a start folder
// (the working directory at "process start"), a program folder for "$LIB/"
// and a HOME folder, all under one temporary folder that is removed again.
// The previous working directory and HOME are restored afterwards.
#pragma once

#include "wux/file/path.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qeltest {

struct TempLayout {
  std::filesystem::path root, start, program, home;
  std::filesystem::path savedCwd = std::filesystem::current_path();
  std::optional<std::string> savedHome;

  TempLayout() {
    if (const char* h = std::getenv("HOME")) savedHome = h;
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-files-XXXXXX").string();
    root = std::filesystem::canonical(::mkdtemp(pattern.data()));
    start = root / "start";
    program = root / "program";
    home = root / "home";
    for (auto& d : {start, program, home}) std::filesystem::create_directory(d);
    std::filesystem::current_path(start);
    ::setenv("HOME", home.c_str(), 1);
    wux::file::Path::resetRoots();
    wux::file::Path::initialize((program / "qel").string());
  }
  TempLayout(const TempLayout&) = delete;
  TempLayout& operator=(const TempLayout&) = delete;

  ~TempLayout() {
    std::error_code ignored;
    std::filesystem::current_path(savedCwd, ignored);
    if (savedHome)
      ::setenv("HOME", savedHome->c_str(), 1);
    else
      ::unsetenv("HOME");
    try {
      wux::file::Path::resetRoots();
    } catch (...) {}
    for (auto& entry : std::filesystem::recursive_directory_iterator(root, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
  }

  static std::string cwd() { return std::filesystem::current_path().string(); }

  static std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void put(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
};

// A full disk, as far as this process can tell: while it lives, writing a
// file past `bytes` fails with "File too large" (EFBIG).
struct FileSizeLimit {
  struct rlimit saved {};
  void (*savedHandler)(int) = SIG_DFL;
  bool active = false;

  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
    savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = bytes;
    active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    if (active) ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
  }
};

// Folder permissions that hold for this process even when it runs as root:
// the rights to override them are dropped from the effective set while it
// lives, and taken back afterwards.
struct WithoutFileOverride {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2]{};
  bool active = false;

  WithoutFileOverride() {
    if (::syscall(SYS_capget, &header, saved) != 0) return;
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    active = ::syscall(SYS_capset, &header, reduced) == 0;
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;
  ~WithoutFileOverride() {
    if (active) ::syscall(SYS_capset, &header, saved);
  }
};

// The ways a whole-file write into `folder` can fail, for tests that check
// that nothing is lost; `reason` is the system's text for it.
enum class WriteFailure { FullDisk, ReadOnlyFolder };

struct BrokenWrites {
  std::optional<FileSizeLimit> fullDisk;
  std::optional<WithoutFileOverride> noOverride;
  WriteFailure failure;
  std::filesystem::path folder;
  const char* reason;

  BrokenWrites(WriteFailure how, std::filesystem::path where)
      : failure(how), folder(std::move(where)) {
    if (failure == WriteFailure::FullDisk) {
      fullDisk.emplace(8);
      reason = "File too large";
    } else {
      std::filesystem::permissions(folder, std::filesystem::perms(0555));
      noOverride.emplace();
      reason = "Permission denied";
    }
  }
  BrokenWrites(const BrokenWrites&) = delete;
  BrokenWrites& operator=(const BrokenWrites&) = delete;
  ~BrokenWrites() {
    noOverride.reset();
    fullDisk.reset();
    if (failure == WriteFailure::ReadOnlyFolder)
      std::filesystem::permissions(folder, std::filesystem::perms(0755));
  }
};

}  // namespace qeltest
