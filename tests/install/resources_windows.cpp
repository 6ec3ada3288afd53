// What Windows reads from each program of the package before it runs it:
// the game's icon group IDI_MAIN, the version information Explorer shows
// (the project's version), and the application manifest (the Windows
// versions it was written for, DPI awareness). Resources the linker drops
// (as it drops those of a static library nothing refers to) fail here.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "qel/startup/startup_windows.h"
#include "qel_version.h"

namespace {

// Splits QEL_PROGRAMS at each '|' into one path per program, so "a|b" gives "a" and then "b"; the
// loop runs while start is at most the size, so an empty list or a trailing '|' still adds one
// empty entry.
std::vector<std::string> programs() {
  std::vector<std::string> list;
  std::string_view all = QEL_PROGRAMS;  // '|'-separated
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find('|', start);
    if (end == std::string_view::npos) end = all.size();
    list.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// Runs the test below once for each path that programs() returns.
class ProgramResources : public testing::TestWithParam<std::string> {};

TEST_P(ProgramResources, CarryTheIconTheVersionAndTheManifest) {
  const std::wstring program = qel::startup::wide(GetParam());
  // Loading as a data file maps the resources for lookup without running any of the program's
  // code.
  HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetParam();
  EXPECT_NE(::FindResourceW(module, L"IDI_MAIN", MAKEINTRESOURCEW(14)), nullptr)
      << "no icon group IDI_MAIN";  // RT_GROUP_ICON

  // Resource ID 1 is the manifest Windows reads when it starts a process.
  HRSRC manifest = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr) << "no application manifest";  // RT_MANIFEST
  // The resource bytes carry no terminating zero, so the string is built from the pointer and
  // SizeofResource; they must be copied before FreeLibrary unmaps them.
  std::string text(static_cast<const char*>(::LockResource(::LoadResource(module, manifest))),
                   ::SizeofResource(module, manifest));
  for (const char* part : {"asInvoker", "PerMonitorV2",
                           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",    // Windows 7
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})  // Windows 10 and 11
    EXPECT_NE(text.find(part), std::string::npos) << "the manifest lacks " << part;
  ::FreeLibrary(module);

  // GetFileVersionInfoSizeW sets this handle to zero, and nothing reads it.
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version information";
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
  wchar_t* version = nullptr;
  UINT length = 0;
  // 040904B0 is the string table for US English in the Unicode code page 1200.
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&version), &length));
  EXPECT_EQ(qel::startup::utf8(version), QEL_VERSION);
  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Only the first three fixed fields are compared, as major.minor.patch: version 1.2.3 has
  // dwFileVersionMS 0x00010002 and the high word of dwFileVersionLS 3.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, QEL_VERSION);
  wchar_t* name = nullptr;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
  // Without a slash or backslash, find_last_of gives npos, which plus one wraps to 0, so the whole
  // path is compared.
  EXPECT_EQ(qel::startup::utf8(name), GetParam().substr(GetParam().find_last_of("/\\") + 1));
}

// Test names may hold only letters, digits and '_', so each other byte of the file name becomes
// '_': "qel-server.exe" gives "qel_server_exe".
INSTANTIATE_TEST_SUITE_P(Installed, ProgramResources, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param.substr(info.param.find_last_of("/\\") + 1))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
