// A folder of its own per test with the stub program copied in as qel and
// qel-server, a launcher that starts them for real from there, and a way to
// read what a started stub recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "qel/startup/startup.h"
#include "tests/support/stub_record.h"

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

  // The launcher over the folder: its values in .qel/net.txt, its programs
  // started for real.
  launcher::Launcher make() const {
    return {folder / ".qel" / "net.txt", folder, qel::startup::startProgram};
  }

  fs::path program(const char* name) const {
    return folder / (std::string(name) + std::string(qel::startup::PROGRAM_SUFFIX));
  }

  // The arguments the stub started as `name` recorded; nothing when it did not
  // run within ten seconds.
  std::optional<std::vector<std::string>> recorded(const char* name) const {
    fs::path file = program(name);
    file += ".args";
    return qeltest::readStubRecord(file);
  }

  bool started(const char* name) const {
    fs::path file = program(name);
    file += ".args";
    return fs::exists(file);
  }

  fs::path folder;
};

}  // namespace launcher::test
