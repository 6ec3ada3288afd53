#include "wux/video/glfw.h"
#include "wux/video/glfw_platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace wux::video::glfw {

namespace {

// The GLFW 3 and GLU entry points the engine uses, bound by name.
struct Api {
  decltype(&::glfwInit) init;
  decltype(&::glfwSetErrorCallback) setErrorCallback;
  decltype(&::glfwTerminate) terminate;
  decltype(&::glfwDefaultWindowHints) defaultWindowHints;
  decltype(&::glfwWindowHint) windowHint;
  decltype(&::glfwCreateWindow) createWindow;
  decltype(&::glfwDestroyWindow) destroyWindow;
  decltype(&::glfwMakeContextCurrent) makeContextCurrent;
  decltype(&::glfwGetPrimaryMonitor) getPrimaryMonitor;
  decltype(&::glfwGetVideoModes) getVideoModes;
  decltype(&::glfwGetFramebufferSize) getFramebufferSize;
  decltype(&::glfwSetWindowTitle) setWindowTitle;
  decltype(&::glfwWindowShouldClose) windowShouldClose;
  decltype(&::glfwSetWindowShouldClose) setWindowShouldClose;
  decltype(&::glfwSetWindowSize) setWindowSize;
  decltype(&::glfwSwapInterval) swapInterval;
  decltype(&::glfwSwapBuffers) swapBuffers;
  decltype(&::glfwPollEvents) pollEvents;
  decltype(&::glfwSetInputMode) setInputMode;
  decltype(&::glfwSetFramebufferSizeCallback) setFramebufferSizeCallback;
  decltype(&::glfwSetKeyCallback) setKeyCallback;
  decltype(&::glfwSetMouseButtonCallback) setMouseButtonCallback;
  decltype(&::glfwSetScrollCallback) setScrollCallback;
  decltype(&::glfwSetCursorPosCallback) setCursorPosCallback;
  decltype(&::glfwSetCursorEnterCallback) setCursorEnterCallback;
  decltype(&::glfwSetWindowPosCallback) setWindowPosCallback;
  decltype(&::glfwGetKey) getKey;
  decltype(&::glfwGetMouseButton) getMouseButton;
  decltype(&::glfwGetCursorPos) getCursorPos;
  decltype(&::glfwSetCursorPos) setCursorPos;
  decltype(&::glfwJoystickPresent) joystickPresent;
  decltype(&::glfwGetJoystickAxes) getJoystickAxes;
  decltype(&::glfwGetJoystickButtons) getJoystickButtons;
  decltype(&::glfwGetTime) getTime;
  decltype(&::glfwSetTime) setTime;
  int (*build2DMipmaps)(unsigned, int, int, int, unsigned, unsigned, const void*);
};

Api api;
bool loaded = false;
GLFWwindow* window = nullptr;
// GLFW 3.3 cannot read a title back: the layer keeps what it set.
std::string windowTitleSet;
KeyCallback keyCallback = nullptr;
MouseButtonCallback mouseButtonCallback = nullptr;
WindowSizeCallback sizeCallback = nullptr;
double wheel = 0.0;
// The pointer as the last poll found it, or where setMousePos put it since.
// Asking GLFW asks the X server and waits for its answer, so it is asked in
// the poll, and only when the window's events say the pointer moved (an
// event may be older than a warp: it only says to ask). GLFW drops a motion
// that ends on the spot it last warped the pointer to, taking it for the
// warp's own, so a poll without an event still asks every ASK_EVERY polls,
// and at least every ASK_AFTER: in a game slowed to a few frames a second,
// ten polls would leave its player walking toward a stale pointer for
// seconds. A window moved under a still pointer sends no motion either, yet
// the pointer now lies elsewhere in it: the move says to ask too.
double cursorX = 0.0, cursorY = 0.0;
bool cursorMoved = false;
constexpr int ASK_EVERY = 10;
constexpr std::chrono::milliseconds ASK_AFTER{100};
int pollsUnasked = 0;
std::chrono::steady_clock::time_point lastAsked;
// Keys and mouse buttons pressed during the last poll (GLFW 3 numbering).
// GLFW reports a button as it stands after the poll, so a press whose release
// came in the same poll (a touchpad tap, a quick click or key) would never be
// seen by a frame that reads states: it reads as held until the next poll.
bool keyPressedInPoll[GLFW_KEY_LAST + 1] = {};
bool buttonPressedInPoll[GLFW_MOUSE_BUTTON_LAST + 1] = {};

template <class F>
void bind(F& slot, void* library, const char* libraryName, const char* symbol) {
  slot = reinterpret_cast<F>(findSymbol(library, libraryName, symbol));
}

// GLFW 3 reports a held key's repeats; GLFW 2 delivered them as presses.
int toAction(int glfw3Action) { return glfw3Action == GLFW_RELEASE ? RELEASE : PRESS; }

void onKey(GLFWwindow*, int key, int, int action, int) { deliverKey(key, action); }
void onMouseButton(GLFWwindow*, int button, int action, int) { deliverMouseButton(button, action); }
void onSize(GLFWwindow*, int width, int height) {
  if (sizeCallback != nullptr) sizeCallback(width, height);
}
void onScroll(GLFWwindow*, double, double yoffset) {
  if (std::isfinite(yoffset)) wheel += yoffset;
}
void onCursorPos(GLFWwindow*, double, double) { cursorMoved = true; }
void onCursorEnter(GLFWwindow*, int) { cursorMoved = true; }
void onWindowPos(GLFWwindow*, int, int) { cursorMoved = true; }

void forgetPresses() {
  std::fill(std::begin(keyPressedInPoll), std::end(keyPressedInPoll), false);
  std::fill(std::begin(buttonPressedInPoll), std::end(buttonPressedInPoll), false);
}

void poll() {
  forgetPresses();
  api.pollEvents();
  if (window == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (!cursorMoved && ++pollsUnasked < ASK_EVERY && now - lastAsked < ASK_AFTER) return;
  cursorMoved = false;
  pollsUnasked = 0;
  lastAsked = now;
  double x = 0.0, y = 0.0;
  api.getCursorPos(window, &x, &y);
  if (std::isfinite(x) && std::isfinite(y)) {
    cursorX = x;
    cursorY = y;
  }
}

}  // namespace

int translateKey(int key) {
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) return KEY_F1 + (key - GLFW_KEY_F1);
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return KEY_KP_0 + (key - GLFW_KEY_KP_0);
  switch (key) {
    case GLFW_KEY_ESCAPE: return KEY_ESC;
    case GLFW_KEY_ENTER: return KEY_ENTER;
    case GLFW_KEY_TAB: return KEY_TAB;
    case GLFW_KEY_BACKSPACE: return KEY_BACKSPACE;
    case GLFW_KEY_INSERT: return KEY_INSERT;
    case GLFW_KEY_DELETE: return KEY_DEL;
    case GLFW_KEY_RIGHT: return KEY_RIGHT;
    case GLFW_KEY_LEFT: return KEY_LEFT;
    case GLFW_KEY_DOWN: return KEY_DOWN;
    case GLFW_KEY_UP: return KEY_UP;
    case GLFW_KEY_PAGE_UP: return KEY_PAGEUP;
    case GLFW_KEY_PAGE_DOWN: return KEY_PAGEDOWN;
    case GLFW_KEY_HOME: return KEY_HOME;
    case GLFW_KEY_END: return KEY_END;
    case GLFW_KEY_CAPS_LOCK: return KEY_CAPS_LOCK;
    case GLFW_KEY_SCROLL_LOCK: return KEY_SCROLL_LOCK;
    case GLFW_KEY_NUM_LOCK: return KEY_KP_NUM_LOCK;
    case GLFW_KEY_PAUSE: return KEY_PAUSE;
    case GLFW_KEY_KP_DECIMAL: return KEY_KP_DECIMAL;
    case GLFW_KEY_KP_DIVIDE: return KEY_KP_DIVIDE;
    case GLFW_KEY_KP_MULTIPLY: return KEY_KP_MULTIPLY;
    case GLFW_KEY_KP_SUBTRACT: return KEY_KP_SUBTRACT;
    case GLFW_KEY_KP_ADD: return KEY_KP_ADD;
    case GLFW_KEY_KP_ENTER: return KEY_KP_ENTER;
    case GLFW_KEY_KP_EQUAL: return KEY_KP_EQUAL;
    case GLFW_KEY_LEFT_SHIFT: return KEY_LSHIFT;
    case GLFW_KEY_LEFT_CONTROL: return KEY_LCTRL;
    case GLFW_KEY_LEFT_ALT: return KEY_LALT;
    case GLFW_KEY_LEFT_SUPER: return KEY_LSUPER;
    case GLFW_KEY_RIGHT_SHIFT: return KEY_RSHIFT;
    case GLFW_KEY_RIGHT_CONTROL: return KEY_RCTRL;
    case GLFW_KEY_RIGHT_ALT: return KEY_RALT;
    case GLFW_KEY_RIGHT_SUPER: return KEY_RSUPER;
    case GLFW_KEY_MENU: return KEY_MENU;
    default: break;
  }
  // Printable keys (and the two non-US keys) keep their character codes.
  if (key >= GLFW_KEY_SPACE && key < KEY_SPECIAL) return key;
  return KEY_UNKNOWN;  // print screen and anything GLFW 2 had no code for
}

int untranslateKey(int key) {
  if (key >= GLFW_KEY_SPACE && key < KEY_SPECIAL) return key;
  for (int k = GLFW_KEY_ESCAPE; k <= GLFW_KEY_LAST; ++k)
    if (translateKey(k) == key) return k;
  return -1;
}

void deliverKey(int glfw3Key, int glfw3Action) {
  if (glfw3Action == GLFW_PRESS && glfw3Key >= 0 && glfw3Key <= GLFW_KEY_LAST)
    keyPressedInPoll[glfw3Key] = true;
  int key = translateKey(glfw3Key);
  if (key == KEY_UNKNOWN || keyCallback == nullptr) return;
  keyCallback(key, toAction(glfw3Action));
}

void deliverMouseButton(int button, int glfw3Action) {
  if (glfw3Action == GLFW_PRESS && button >= 0 && button <= GLFW_MOUSE_BUTTON_LAST)
    buttonPressedInPoll[button] = true;
  if (mouseButtonCallback != nullptr) mouseButtonCallback(button, toAction(glfw3Action));
}

void load() {
  if (loaded) return;
  void* glu = openLibrary(GLU_NAMES);
  void* lib = openLibrary(GLFW_NAMES);
  const char* name = "GLFW";
  Api a;
  bind(a.init, lib, name, "glfwInit");
  bind(a.setErrorCallback, lib, name, "glfwSetErrorCallback");
  bind(a.terminate, lib, name, "glfwTerminate");
  bind(a.defaultWindowHints, lib, name, "glfwDefaultWindowHints");
  bind(a.windowHint, lib, name, "glfwWindowHint");
  bind(a.createWindow, lib, name, "glfwCreateWindow");
  bind(a.destroyWindow, lib, name, "glfwDestroyWindow");
  bind(a.makeContextCurrent, lib, name, "glfwMakeContextCurrent");
  bind(a.getPrimaryMonitor, lib, name, "glfwGetPrimaryMonitor");
  bind(a.getVideoModes, lib, name, "glfwGetVideoModes");
  bind(a.getFramebufferSize, lib, name, "glfwGetFramebufferSize");
  bind(a.setWindowTitle, lib, name, "glfwSetWindowTitle");
  bind(a.windowShouldClose, lib, name, "glfwWindowShouldClose");
  bind(a.setWindowShouldClose, lib, name, "glfwSetWindowShouldClose");
  bind(a.setWindowSize, lib, name, "glfwSetWindowSize");
  bind(a.swapInterval, lib, name, "glfwSwapInterval");
  bind(a.swapBuffers, lib, name, "glfwSwapBuffers");
  bind(a.pollEvents, lib, name, "glfwPollEvents");
  bind(a.setInputMode, lib, name, "glfwSetInputMode");
  bind(a.setFramebufferSizeCallback, lib, name, "glfwSetFramebufferSizeCallback");
  bind(a.setKeyCallback, lib, name, "glfwSetKeyCallback");
  bind(a.setMouseButtonCallback, lib, name, "glfwSetMouseButtonCallback");
  bind(a.setScrollCallback, lib, name, "glfwSetScrollCallback");
  bind(a.setCursorPosCallback, lib, name, "glfwSetCursorPosCallback");
  bind(a.setCursorEnterCallback, lib, name, "glfwSetCursorEnterCallback");
  bind(a.setWindowPosCallback, lib, name, "glfwSetWindowPosCallback");
  bind(a.getKey, lib, name, "glfwGetKey");
  bind(a.getMouseButton, lib, name, "glfwGetMouseButton");
  bind(a.getCursorPos, lib, name, "glfwGetCursorPos");
  bind(a.setCursorPos, lib, name, "glfwSetCursorPos");
  bind(a.joystickPresent, lib, name, "glfwJoystickPresent");
  bind(a.getJoystickAxes, lib, name, "glfwGetJoystickAxes");
  bind(a.getJoystickButtons, lib, name, "glfwGetJoystickButtons");
  bind(a.getTime, lib, name, "glfwGetTime");
  bind(a.setTime, lib, name, "glfwSetTime");
  bind(a.build2DMipmaps, glu, "GLU", "gluBuild2DMipmaps");
  api = a;
  loaded = true;
}

bool isLoaded() { return loaded; }

namespace {
bool initializing = false;
std::string initFailure;
}  // namespace

// GLFW 3 says why a call failed only through this callback; the reason goes
// to the error output beside the engine's own message. While init() runs it
// is kept for initError() instead: a failed start is reported once, by the
// caller, with its cause.
static void reportError(int code, const char* description) {
  if (initializing) {
    initFailure = description != nullptr ? description : "unknown reason";
    return;
  }
  std::fprintf(stderr, "GLFW error 0x%08X: %s\n", unsigned(code),
               description != nullptr ? description : "");
}

bool init() {
  load();
  api.setErrorCallback(reportError);
  initializing = true;
  initFailure.clear();
  bool started = api.init() == GLFW_TRUE;
  initializing = false;
  if (started) keepSystemLibraries();
  if (started && !initFailure.empty()) std::fprintf(stderr, "GLFW: %s\n", initFailure.c_str());
  return started;
}

const std::string& initError() { return initFailure; }

void terminate() {
  if (!loaded) return;
  window = nullptr;
  windowTitleSet.clear();
  keyCallback = nullptr;
  mouseButtonCallback = nullptr;
  sizeCallback = nullptr;
  forgetPresses();
  api.terminate();
}

bool largestVideoMode(int* width, int* height) {
  GLFWmonitor* monitor = loaded ? api.getPrimaryMonitor() : nullptr;
  int count = 0;
  const GLFWvidmode* modes = monitor != nullptr ? api.getVideoModes(monitor, &count) : nullptr;
  if (modes == nullptr || count <= 0) return false;
  int w = 0, h = 0;
  for (int i = 0; i < count; ++i) {
    w = std::max(w, modes[i].width);
    h = std::max(h, modes[i].height);
  }
  *width = w;
  *height = h;
  return true;
}

bool openWindow(int width, int height, int depthBits, int stencilBits, int samples,
                bool fullscreen) {
  load();
  if (window != nullptr) return false;  // one window only, as GLFW 2 had
  api.defaultWindowHints();
  api.windowHint(GLFW_DEPTH_BITS, depthBits);
  api.windowHint(GLFW_STENCIL_BITS, stencilBits);
  if (samples != 0) api.windowHint(GLFW_SAMPLES, samples);
  GLFWmonitor* monitor = fullscreen ? api.getPrimaryMonitor() : nullptr;
  if (fullscreen && monitor == nullptr) return false;
  window = api.createWindow(width, height, "", monitor, nullptr);
  if (window == nullptr) return false;
  api.makeContextCurrent(window);
  wheel = 0.0;
  api.setKeyCallback(window, onKey);
  api.setMouseButtonCallback(window, onMouseButton);
  api.setFramebufferSizeCallback(window, onSize);
  api.setScrollCallback(window, onScroll);
  cursorX = cursorY = 0.0;
  cursorMoved = true;  // asked at the first poll
  api.setCursorPosCallback(window, onCursorPos);
  api.setCursorEnterCallback(window, onCursorEnter);
  api.setWindowPosCallback(window, onWindowPos);
  return true;
}

void closeWindow() {
  if (window == nullptr) return;
  api.destroyWindow(window);
  window = nullptr;
  windowTitleSet.clear();
  forgetPresses();
}

bool isWindowOpen() { return window != nullptr; }

void getWindowSize(int* width, int* height) {
  int w = 0, h = 0;
  if (window != nullptr) api.getFramebufferSize(window, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

void setWindowSize(int width, int height) {
  if (window != nullptr && width > 0 && height > 0) api.setWindowSize(window, width, height);
}

void setWindowTitle(const char* title) {
  if (window == nullptr || title == nullptr) return;
  api.setWindowTitle(window, title);
  windowTitleSet = title;
}

const std::string& windowTitle() { return windowTitleSet; }

bool takeCloseRequest() {
  if (window == nullptr || api.windowShouldClose(window) == GLFW_FALSE) return false;
  api.setWindowShouldClose(window, GLFW_FALSE);
  return true;
}

void swapInterval(int interval) {
  if (window != nullptr) api.swapInterval(interval);
}

void swapBuffers() {
  if (window == nullptr) return;
  api.swapBuffers(window);
  poll();
}

void pollEvents() {
  if (window != nullptr) poll();
}

void enable(int token) {
  if (token == MOUSE_CURSOR && window != nullptr)
    api.setInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
}

void disable(int token) {
  if (token == MOUSE_CURSOR && window != nullptr)
    api.setInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}

void setWindowSizeCallback(WindowSizeCallback callback) {
  sizeCallback = callback;
  if (callback != nullptr && window != nullptr) {
    int w, h;
    getWindowSize(&w, &h);
    callback(w, h);
  }
}

void setKeyCallback(KeyCallback callback) { keyCallback = callback; }
void setMouseButtonCallback(MouseButtonCallback callback) { mouseButtonCallback = callback; }

int getKey(int key) {
  int k = untranslateKey(key);
  if (window == nullptr || k < 0) return RELEASE;
  if (k <= GLFW_KEY_LAST && keyPressedInPoll[k]) return PRESS;
  return api.getKey(window, k) == GLFW_RELEASE ? RELEASE : PRESS;
}

int getMouseButton(int button) {
  if (window == nullptr || button < 0 || button > GLFW_MOUSE_BUTTON_LAST) return RELEASE;
  if (buttonPressedInPoll[button]) return PRESS;
  return api.getMouseButton(window, button) == GLFW_PRESS ? PRESS : RELEASE;
}

void getMousePos(int* x, int* y) {
  const double fx = window != nullptr ? cursorX : 0.0;
  const double fy = window != nullptr ? cursorY : 0.0;
  if (x != nullptr) *x = static_cast<int>(std::floor(fx));
  if (y != nullptr) *y = static_cast<int>(std::floor(fy));
}

void setMousePos(int x, int y) {
  if (window == nullptr) return;
  api.setCursorPos(window, x, y);
  // Seen at once; the next poll asks where the display really put it.
  cursorX = x;
  cursorY = y;
  cursorMoved = true;
}

int getMouseWheel() { return static_cast<int>(std::lround(wheel)); }

int getJoystickParam(int joystick, int param) {
  if (!loaded || joystick < 0 || joystick >= MAX_JOYSTICKS) return 0;
  if (!api.joystickPresent(joystick)) return 0;
  int count = 0;
  switch (param) {
    case PRESENT: return 1;
    case AXES: api.getJoystickAxes(joystick, &count); return count;
    case BUTTONS: api.getJoystickButtons(joystick, &count); return count;
    default: return 0;
  }
}

int getJoystickPos(int joystick, float* pos, int count) {
  if (!loaded || joystick < 0 || joystick >= MAX_JOYSTICKS || pos == nullptr) return 0;
  int available = 0;
  const float* axes = api.getJoystickAxes(joystick, &available);
  if (axes == nullptr) return 0;
  int n = available < count ? available : count;
  for (int i = 0; i < n; ++i) pos[i] = (i & 1) ? -axes[i] : axes[i];
  return n < 0 ? 0 : n;
}

int getJoystickButtons(int joystick, unsigned char* buttons, int count) {
  if (!loaded || joystick < 0 || joystick >= MAX_JOYSTICKS || buttons == nullptr) return 0;
  int available = 0;
  const unsigned char* state = api.getJoystickButtons(joystick, &available);
  if (state == nullptr) return 0;
  int n = available < count ? available : count;
  for (int i = 0; i < n; ++i) buttons[i] = state[i] == GLFW_PRESS ? PRESS : RELEASE;
  return n < 0 ? 0 : n;
}

double getTime() { return loaded ? api.getTime() : 0.0; }

void setTime(double time) {
  if (loaded && std::isfinite(time) && time >= 0.0) api.setTime(time);
}

void sleep(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int build2DMipmaps(unsigned target, int internalFormat, int width, int height, unsigned format,
                   unsigned type, const void* data) {
  load();
  return api.build2DMipmaps(target, internalFormat, width, height, format, type, data);
}

}  // namespace wux::video::glfw
