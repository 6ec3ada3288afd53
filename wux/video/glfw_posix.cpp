// Run-time loading of shared libraries on POSIX systems (dlopen).
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "wux/video/glfw.h"
#include "wux/video/glfw_platform.h"

namespace wux::video::glfw {

// Tried in this order by openLibrary; the first name that loads wins.
const std::initializer_list<const char*> GLFW_NAMES = {"libglfw.so.3", "libglfw.so"};
const std::initializer_list<const char*> GLU_NAMES = {"libGLU.so", "libGLU.so.1"};

// RTLD_NOW resolves every symbol at load, so a broken library fails here, and RTLD_LOCAL keeps its
// symbols out of other libraries' lookups; the error lists each name tried, comma-separated.
void* openLibrary(std::initializer_list<const char*> names) {
  std::string tried;
  for (const char* name : names) {
    if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
    tried += tried.empty() ? "" : ", ";
    tried += name;
  }
  throw std::runtime_error("couldn't load " + tried);
}

// Nothing needs pinning here.
void keepSystemLibraries() {}

// A null library handle gets the same missing-symbol error as an absent symbol.
void* findSymbol(void* library, const char* libraryName, const char* symbol) {
  void* address = library == nullptr ? nullptr : dlsym(library, symbol);
  if (address == nullptr)
    throw std::runtime_error(std::string(libraryName) + ": missing symbol " + symbol);
  return address;
}

}  // namespace wux::video::glfw
