// Typing and clicking on the test's X server through the XTest extension, for
// input tests that need real X events. Xlib and XTest are bound at run time
// (only their run-time libraries are installed, not their headers), so a
// missing library or extension is reported by error() and every call is then
// a no-op: the test fails with that message instead of calling through null.
#pragma once

#include <dlfcn.h>

#include <string>

namespace qeltest {

class XTest {
 public:
  XTest() {
    x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) {
      problem = "libX11.so.6 not found (Debian: libx11-6; scripts/install-deps.sh installs it)";
      return;
    }
    xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xtst == nullptr) {
      problem = "libXtst.so.6 not found (Debian: libxtst6; scripts/install-deps.sh installs it)";
      return;
    }
    bind(x11, "XOpenDisplay", openDisplay);
    bind(x11, "XCloseDisplay", closeDisplay);
    bind(x11, "XSync", sync);
    bind(x11, "XKeysymToKeycode", keysymToKeycode);
    bind(x11, "XInternAtom", internAtom);
    bind(x11, "XSendEvent", sendEvent);
    bind(xtst, "XTestQueryExtension", queryExtension);
    bind(xtst, "XTestFakeKeyEvent", fakeKey);
    bind(xtst, "XTestFakeButtonEvent", fakeButton);
    bind(xtst, "XTestFakeMotionEvent", fakeMotion);
    if (!problem.empty()) return;
    display = openDisplay(nullptr);
    if (display == nullptr) {
      problem = "no X display: run the test under xvfb-run (./test.sh does)";
      return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!queryExtension(display, &event, &error, &major, &minor)) {
      problem = "the X server has no XTest extension";
      closeDisplay(display);
      display = nullptr;
    }
  }
  ~XTest() {
    if (display != nullptr) closeDisplay(display);
    if (xtst != nullptr) dlclose(xtst);
    if (x11 != nullptr) dlclose(x11);
  }
  XTest(const XTest&) = delete;
  XTest& operator=(const XTest&) = delete;

  bool ready() const { return display != nullptr; }
  // Why ready() is false; empty when it is true.
  const std::string& error() const { return problem; }

  void key(unsigned long keysym, bool down) {
    if (!ready()) return;
    fakeKey(display, keysymToKeycode(display, keysym), down ? 1 : 0, 0);
    sync(display, 0);
  }
  void button(unsigned b, bool down) {
    if (!ready()) return;
    fakeButton(display, b, down ? 1 : 0, 0);
    sync(display, 0);
  }
  void moveTo(int x, int y) {
    if (!ready()) return;
    fakeMotion(display, -1, x, y, 0);
    sync(display, 0);
  }
  // A click on the close box of `window` as the window manager reports it:
  // a WM_PROTOCOLS client message holding WM_DELETE_WINDOW.
  void closeBox(unsigned long window) {
    if (!ready()) return;
    // Xlib's XClientMessageEvent, inside the XEvent union of 24 longs.
    struct ClientMessage {
      int type = 33;  // ClientMessage
      unsigned long serial = 0;
      int sendEvent = 0;
      void* display = nullptr;
      unsigned long window = 0;
      unsigned long messageType = 0;
      int format = 32;
      long data[5] = {};
    };
    union Event {
      ClientMessage message;
      long pad[24];
    } event{};
    event.message = ClientMessage{};
    event.message.display = display;
    event.message.window = window;
    event.message.messageType = internAtom(display, "WM_PROTOCOLS", 0);
    event.message.data[0] = long(internAtom(display, "WM_DELETE_WINDOW", 0));
    sendEvent(display, window, 0, 0, &event);
    sync(display, 0);
  }

 private:
  template <typename F>
  void bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr && problem.empty()) problem = std::string("missing symbol ") + name;
  }

  void* x11 = nullptr;
  void* xtst = nullptr;
  void* display = nullptr;
  std::string problem;
  void* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(void*) = nullptr;
  int (*sync)(void*, int) = nullptr;
  unsigned char (*keysymToKeycode)(void*, unsigned long) = nullptr;
  unsigned long (*internAtom)(void*, const char*, int) = nullptr;
  int (*sendEvent)(void*, unsigned long, int, long, void*) = nullptr;
  int (*queryExtension)(void*, int*, int*, int*, int*) = nullptr;
  int (*fakeKey)(void*, unsigned, int, unsigned long) = nullptr;
  int (*fakeButton)(void*, unsigned, int, unsigned long) = nullptr;
  int (*fakeMotion)(void*, int, int, int, unsigned long) = nullptr;
};

}  // namespace qeltest
