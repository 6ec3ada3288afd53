// The platform side of the window layer's library loading: the file names
// GLFW and GLU are loaded by, in the order tried. On Linux "libglfw.so.3",
// "libglfw.so" and "libGLU.so", "libGLU.so.1" (glfw_posix.cpp); on Windows
// "glfw3.dll" from the program's folder and the system's "glu32.dll"
// (glfw_windows.cpp).
#pragma once

#include <initializer_list>

namespace wux::video::glfw {

extern const std::initializer_list<const char*> GLFW_NAMES;
extern const std::initializer_list<const char*> GLU_NAMES;

// Called once GLFW has started: keeps loaded, until the program ends, the
// system libraries GLFW loaded that must not be unloaded while the program
// runs (on Windows the XInput DLL; nothing on Linux).
void keepSystemLibraries();

}  // namespace wux::video::glfw
