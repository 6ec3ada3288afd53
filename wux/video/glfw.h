// wux.video.glfw: the window system as the engine knows it: one window with
// its OpenGL context, keyboard, mouse, joysticks, a clock and sleep, in the
// terms of GLFW 2 (key codes, actions, callbacks without a window handle).
// GLFW 3 and GLU are loaded by name at run time; this module is the only code
// that knows GLFW 3 exists. It owns the one window; main thread only. Events
// are polled right after each buffer swap, so callbacks fire inside swap().
// A missing library or symbol raises std::runtime_error naming it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace wux::video::glfw {

// Key codes in the GLFW 2 numbering: printable keys are their (upper-case)
// characters, special keys start above 256.
enum Key : int {
  KEY_UNKNOWN = -1,
  KEY_SPACE = 32,
  KEY_SPECIAL = 256,
  KEY_ESC = 257,
  KEY_F1 = 258,  // F1..F25 are 258..282
  KEY_F25 = 282,
  KEY_UP = 283,
  KEY_DOWN = 284,
  KEY_LEFT = 285,
  KEY_RIGHT = 286,
  KEY_LSHIFT = 287,
  KEY_RSHIFT = 288,
  KEY_LCTRL = 289,
  KEY_RCTRL = 290,
  KEY_LALT = 291,
  KEY_RALT = 292,
  KEY_TAB = 293,
  KEY_ENTER = 294,
  KEY_BACKSPACE = 295,
  KEY_INSERT = 296,
  KEY_DEL = 297,
  KEY_PAGEUP = 298,
  KEY_PAGEDOWN = 299,
  KEY_HOME = 300,
  KEY_END = 301,
  KEY_KP_0 = 302,  // KP_0..KP_9 are 302..311
  KEY_KP_9 = 311,
  KEY_KP_DIVIDE = 312,
  KEY_KP_MULTIPLY = 313,
  KEY_KP_SUBTRACT = 314,
  KEY_KP_ADD = 315,
  KEY_KP_DECIMAL = 316,
  KEY_KP_EQUAL = 317,
  KEY_KP_ENTER = 318,
  KEY_KP_NUM_LOCK = 319,
  KEY_CAPS_LOCK = 320,
  KEY_SCROLL_LOCK = 321,
  KEY_PAUSE = 322,
  KEY_LSUPER = 323,
  KEY_RSUPER = 324,
  KEY_MENU = 325,
};

enum Action : int { RELEASE = 0, PRESS = 1 };

enum MouseButton : int { MOUSE_BUTTON_LEFT = 0, MOUSE_BUTTON_RIGHT = 1, MOUSE_BUTTON_MIDDLE = 2 };

// Switches of enable()/disable().
enum Switch : int { MOUSE_CURSOR = 0x30001, KEY_REPEAT = 0x30005 };

// Joystick parameters of getJoystickParam().
enum JoystickParam : int { PRESENT = 0x50001, AXES = 0x50002, BUTTONS = 0x50003 };

constexpr int MAX_JOYSTICKS = 16;

using KeyCallback = void (*)(int key, int action);
using MouseButtonCallback = void (*)(int button, int action);
using WindowSizeCallback = void (*)(int width, int height);

// Binds GLFW ("libglfw.so.3", then "libglfw.so") and GLU ("libGLU.so", then
// "libGLU.so.1"). Idempotent.
void load();
bool isLoaded();

// False when the window system cannot be reached; initError() says why.
bool init();
const std::string& initError();
void terminate();  // closes the window too

// The largest width and the largest height among the primary monitor's
// video modes, after init(); false when there is no monitor to ask.
bool largestVideoMode(int* width, int* height);

// Depth and stencil bits; samples only when not 0. Full screen uses the
// primary monitor. False when no window could be made.
bool openWindow(int width, int height, int depthBits, int stencilBits, int samples,
                bool fullscreen);
void closeWindow();
bool isWindowOpen();
void getWindowSize(int* width, int* height);
// Asks for a new size; the size callback reports it once the window system
// has made it, inside a later swap.
void setWindowSize(int width, int height);
void setWindowTitle(const char* title);
// The title last set on the open window; empty without a window.
const std::string& windowTitle();
// Whether the player asked to close the window (its close box, the window
// manager's WM_DELETE_WINDOW, Windows' WM_CLOSE) since the last call; the
// window stays open, for its program to end as it ends. Asked after polling.
bool takeCloseRequest();
void swapInterval(int interval);
// Swaps the buffers, then polls events: callbacks run inside this call.
void swapBuffers();
void pollEvents();

// The key-repeat switch is a no-op: repeats always arrive as presses.
void enable(int token);
void disable(int token);

// Installing the size callback calls it once with the current size.
void setWindowSizeCallback(WindowSizeCallback callback);
void setKeyCallback(KeyCallback callback);
void setMouseButtonCallback(MouseButtonCallback callback);

// PRESS while held, and also until the next poll when the last poll saw it
// pressed: a press and release between two polls (a quick click, a touchpad
// tap) reads as one press, and a held button reads as before. The key is in
// the GLFW 2 numbering.
int getKey(int key);
int getMouseButton(int button);
// Window pixels, origin top left: where the pointer was at the last poll of
// events (in the swap), or where setMousePos put it since. Asks the window
// system nothing, so a frame that reads it never waits on the display; the
// poll asks only when the window's events say the pointer moved, and a
// pointer that left the window keeps the place where it left.
void getMousePos(int* x, int* y);
void setMousePos(int x, int y);
int getMouseWheel();  // accumulated wheel steps since the window opened

int getJoystickParam(int joystick, int param);
// Fill at most count entries; return how many were filled. Odd axes are
// negated, so that up and forward are positive as GLFW 2 had them.
int getJoystickPos(int joystick, float* pos, int count);
// Joysticks send no events: their buttons are read as they stand when asked.
// An ask takes in every device event since the last one (on Linux in order,
// on Windows as one snapshot), so a press and release that both fall between
// two asks leave no trace; only asking more often catches shorter presses.
int getJoystickButtons(int joystick, unsigned char* buttons, int count);

double getTime();
void setTime(double time);
void sleep(double seconds);  // a plain sleep; nothing for 0, negatives or NaN

// GLU: mipmapped upload of the bound 2-D texture.
int build2DMipmaps(unsigned target, int internalFormat, int width, int height, unsigned format,
                   unsigned type, const void* data);

// GLFW 3 key code to the GLFW 2 numbering; KEY_UNKNOWN for keys GLFW 2 lacked.
int translateKey(int glfw3Key);
// GLFW 2 key code back to GLFW 3; -1 when there is none.
int untranslateKey(int glfw2Key);

// What the installed GLFW 3 callbacks do with an event (a press is also kept
// for getKey and getMouseButton until the next poll), exposed so that the
// translation can be driven without a keyboard.
void deliverKey(int glfw3Key, int glfw3Action);
void deliverMouseButton(int button, int glfw3Action);

// Opens the first library of the list that loads; throws naming all of them.
void* openLibrary(std::initializer_list<const char*> names);
// The symbol, or throws naming the library and the symbol.
void* findSymbol(void* library, const char* libraryName, const char* symbol);

}  // namespace wux::video::glfw
