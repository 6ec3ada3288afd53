// Ends what a Windows test started, on every path. The test process joins a
// job object the first time one of these is made, so every program it starts
// belongs to the job, and so does every program those start (the launcher's
// relay server, the server's client). A StartedPrograms ends them all, but
// the test itself, when it goes out of scope, after a failed assertion too,
// then removes the folders it was given; the system ends them when the test
// process ends however it ends, as the job closes with it. So a failure
// never leaves a server holding the test's output open until ctest gives up.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qeltest {

inline HANDLE testJob() {
  static const HANDLE job = [] {
    HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    ::AssignProcessToJobObject(made, ::GetCurrentProcess());
    return made;
  }();
  return job;
}

// The ids of the job's processes other than this one. (The list is read
// from the bytes: the structure declares room for one id only.)
inline std::vector<DWORD> startedProcesses() {
  alignas(JOBOBJECT_BASIC_PROCESS_ID_LIST) unsigned char buffer[4096] = {};
  JOBOBJECT_BASIC_PROCESS_ID_LIST head{};
  std::vector<DWORD> started;
  if (!::QueryInformationJobObject(testJob(), JobObjectBasicProcessIdList, buffer, sizeof buffer,
                                   nullptr))
    return started;
  std::memcpy(&head, buffer, offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList));
  const size_t room = (sizeof buffer - offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList)) /
                      sizeof(ULONG_PTR);
  for (size_t i = 0; i < head.NumberOfProcessIdsInList && i < room; ++i) {
    ULONG_PTR id = 0;
    std::memcpy(
        &id,
        buffer + offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) + i * sizeof(ULONG_PTR),
        sizeof id);
    if (DWORD(id) != ::GetCurrentProcessId()) started.push_back(DWORD(id));
  }
  return started;
}

// Ends every started process and waits until each is gone (a program being
// ended may have started another meanwhile: that one goes in the next round).
// False when some still run after `limit`.
inline bool endStartedPrograms(std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (std::vector<DWORD> ids = startedProcesses(); !ids.empty(); ids = startedProcesses()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    for (DWORD id : ids) {
      HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
      if (process == nullptr) continue;
      ::TerminateProcess(process, 9);
      ::WaitForSingleObject(process, 5000);
      ::CloseHandle(process);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class StartedPrograms {
 public:
  explicit StartedPrograms(std::vector<std::filesystem::path> folders = {})
      : folders_(std::move(folders)) {
    testJob();
  }
  StartedPrograms(const StartedPrograms&) = delete;
  StartedPrograms& operator=(const StartedPrograms&) = delete;
  ~StartedPrograms() {
    endStartedPrograms();
    for (const auto& folder : folders_) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace qeltest
