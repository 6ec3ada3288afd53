// A folder of its own per test with the stub program copied in as qel and
// qel-server, and a way to read what a started stub recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qel/startup/startup.h"

namespace launcher::test {

namespace fs = std::filesystem;

class StubFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::path(QEL_TEST_BINARY_DIR) / "work" /
             (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"qel", "qel-server"}) {
      std::string program = std::string(name) + std::string(qel::startup::PROGRAM_SUFFIX);
      fs::copy_file(QEL_STUB_PROGRAM, folder / program);
    }
  }

  fs::path program(const char* name) const {
    return folder / (std::string(name) + std::string(qel::startup::PROGRAM_SUFFIX));
  }

  // The arguments the stub started as `name` recorded; nothing when it did not
  // run within ten seconds.
  std::optional<std::vector<std::string>> recorded(const char* name) const {
    fs::path file = program(name);
    file += ".args";
    // The stub renames its finished record into place; on Windows the new
    // name may show a moment before it can be opened, so opening is retried too.
    std::ifstream in;
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(file)) {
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

  bool started(const char* name) const {
    fs::path file = program(name);
    file += ".args";
    return fs::exists(file);
  }

  fs::path folder;
};

}  // namespace launcher::test
