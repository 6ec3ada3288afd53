// The end requests on Windows. A console the program is attached to reports
// Ctrl+C, Ctrl+Break, its close, log-off and shutdown to a handler on a
// thread of its own, and ends the program as soon as the handler returns
// from the last three: the handler counts the request, then waits until the
// program has ended by itself. A window program hears of log-off and shutdown through
// WM_QUERYENDSESSION and WM_ENDSESSION, sent to every top-level window; the
// game's window is the main thread's, which is busy saving then, so a hidden
// window on a thread of its own answers them: it counts the request and holds
// WM_ENDSESSION (after which the system ends the program) until the program
// has ended. The system gives either wait a few seconds at most.
#include <windows.h>

#include "wux/system/endrequests.h"

namespace wux::system {

namespace {

bool catching = false;
HANDLE watcher = nullptr;
DWORD watcherThread = 0;
// Set once the watcher's window exists (or could not be made).
HANDLE watcherReady = nullptr;
// Longer than the system waits on any of these; only a guard.
constexpr DWORD LONGEST_WAIT = 60000;

// The program's end (its main thread returning) ends the wait: the system
// must not end the program before it has saved.
void waitUntilDone() { ::Sleep(LONGEST_WAIT); }

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: requestEnd(); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requestEnd();
      waitUntilDone();
      return TRUE;
    default: return FALSE;
  }
}

LRESULT CALLBACK sessionWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION: requestEnd(); return TRUE;
    case WM_ENDSESSION:
      if (wparam) {
        requestEnd();
        waitUntilDone();
      }
      return 0;
    default: return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

DWORD WINAPI watchSession(void*) {
  WNDCLASSW type{};
  type.lpfnWndProc = &sessionWindow;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = L"QELSessionWatcher";
  ::RegisterClassW(&type);
  // Top-level and never shown: a message-only window hears no broadcast.
  HWND window = ::CreateWindowExW(0, type.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                  nullptr, type.hInstance, nullptr);
  ::SetEvent(watcherReady);
  if (window == nullptr) return 1;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  ::DestroyWindow(window);
  return 0;
}

}  // namespace

EndRequestCatcher::EndRequestCatcher() {
  // The first catcher's handler and window serve until the process ends.
  if (catching) return;
  catching = true;
  ::SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
  // The window is made before the game opens its own: under Wine the two
  // threads' first windows made at once can leave the game's never made.
  watcherReady = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  watcher = ::CreateThread(nullptr, 0, &watchSession, nullptr, 0, &watcherThread);
  if (watcher != nullptr && watcherReady != nullptr) {
    const HANDLE either[] = {watcherReady, watcher};
    ::WaitForMultipleObjects(2, either, FALSE, 10000);
  }
}

}  // namespace wux::system
