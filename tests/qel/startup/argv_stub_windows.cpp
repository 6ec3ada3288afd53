// Stands in for a started program in the Windows tests: writes how it saw its
// command line, split by the C runtime (the server's way) to "<exe>.crt" and
// by CommandLineToArgvW (the client's way) to "<exe>.shell", each argument in
// UTF-8 followed by a zero byte. Written beside and renamed, never half.
// Then it ends, or, as a game that plays on, waits while "<exe>.stay" lies
// beside it (five minutes at most).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"

namespace {

bool record(const std::string& file, const std::vector<std::string>& args) {
  std::wstring target = qel::startup::wide(file);
  std::wstring partial = target + L".part";
  std::FILE* out = _wfopen(partial.c_str(), L"wb");
  if (!out) return false;
  for (const std::string& arg : args) std::fwrite(arg.c_str(), 1, arg.size() + 1, out);
  if (std::fclose(out) != 0) return false;
  return ::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> crt;
  for (int i = 0; i < argc; ++i) crt.push_back(qel::startup::utf8(argv[i]));
  std::string self = qel::startup::executablePath();
  bool ok = record(self + ".crt", crt);
  ok = record(self + ".shell", qel::startup::arguments(0, nullptr)) && ok;
  const std::wstring stay = qel::startup::wide(self + ".stay");
  for (int i = 0; i < 3000 && ::GetFileAttributesW(stay.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
    ::Sleep(100);
  return ok ? 0 : 1;
}
