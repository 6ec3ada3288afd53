// Stands in for the host's client beside a copy of qel-server.exe, as one
// that ends while its connection stays open: it connects to the server as
// its head (the port and the address the server gave it), hands the
// connection to a program of its own that keeps it (itself again with
// "--keep", inheriting it, running until it is ended), writes
// "<exe>.connected" and ends, without closing anything, once "<exe>.end"
// appears beside it (or after five minutes).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace {

void touch(const std::wstring& file) {
  HANDLE made = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made != INVALID_HANDLE_VALUE) ::CloseHandle(made);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring_view(argv[1]) == L"--keep") {
    ::Sleep(INFINITE);
    return 0;
  }
  if (argc < 4) return 2;
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 3;
  SOCKET server = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(u_short(::_wtoi(argv[2])));
  if (server == INVALID_SOCKET || ::InetPtonW(AF_INET, argv[3], &address.sin_addr) != 1 ||
      ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return 4;

  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  ::SetHandleInformation(reinterpret_cast<HANDLE>(server), HANDLE_FLAG_INHERIT,
                         HANDLE_FLAG_INHERIT);
  std::wstring line = L"\"" + std::wstring(self) + L"\" --keep";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION keeper{};
  if (!::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &keeper))
    return 5;
  ::CloseHandle(keeper.hThread);
  ::CloseHandle(keeper.hProcess);

  touch(std::wstring(self) + L".connected");
  const std::wstring end = std::wstring(self) + L".end";
  for (int i = 0; i < 3000 && ::GetFileAttributesW(end.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    ::Sleep(100);
  return 0;
}
