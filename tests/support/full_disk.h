// A full disk at `folder`: a tmpfs of 64 KiB mounted on it in a mount
// namespace of this thread alone (a whole-game test's process is the case's
// own under ctest), filled to the last byte after `prepare` put what the
// case needs there. Writing into it then fails with "No space left on
// device". Mounting needs root: `problem` says why when it could not be made
// (the caller skips), and is empty when it was. Unmounted at the end.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace qeltest {

struct FullDisk {
  std::filesystem::path folder;
  std::string problem;
  bool mounted = false;

  explicit FullDisk(std::filesystem::path where, const std::function<void()>& prepare = {})
      : folder(std::move(where)) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
      problem = std::string("no tmpfs could be mounted (root is needed): ") + std::strerror(errno);
      return;
    }
    mounted = true;
    if (prepare) prepare();
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  ~FullDisk() {
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace qeltest
