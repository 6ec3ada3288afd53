// Run-time loading of DLLs on Windows (LoadLibrary): GLFW from the program's
// folder, GLU from the system.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "wux/file/path.h"
#include "wux/video/glfw.h"
#include "wux/video/glfw_platform.h"
#include "wuxsys/wide.h"

namespace wux::video::glfw {

const std::initializer_list<const char*> GLFW_NAMES = {"glfw3.dll"};
const std::initializer_list<const char*> GLU_NAMES = {"glu32.dll"};

void* openLibrary(std::initializer_list<const char*> names) {
  std::string tried;
  DWORD error = 0;
  for (const char* name : names) {
    if (HMODULE library = ::LoadLibraryA(name)) return reinterpret_cast<void*>(library);
    error = ::GetLastError();
    tried += tried.empty() ? "" : ", ";
    tried += name;
  }
  // GLFW comes with the game, beside the program: without it the game's
  // folder is incomplete, as without a data file.
  if (names.begin() == GLFW_NAMES.begin() && error == ERROR_MOD_NOT_FOUND) {
    const wux::file::Path file("$LIB/" + std::string(*names.begin()));
    throw wux::file::MissingFile(file.shown(),
                                 "couldn't load " + tried + ": " + wuxsys::systemMessage(error));
  }
  throw std::runtime_error("couldn't load " + tried);
}

// GLFW loads the first XInput DLL it finds and frees it in glfwTerminate.
// Wine's XInput ends its device thread on that unload by an event the thread
// sets as its last call: the DLL can be unmapped before the thread returns
// from it, and the program then crashes on its way out. Pinned, the DLL stays
// mapped until the process ends.
void keepSystemLibraries() {
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll",
                              L"xinput1_2.dll", L"xinput1_1.dll"}) {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
  }
}

void* findSymbol(void* library, const char* libraryName, const char* symbol) {
  void* address = library == nullptr
                      ? nullptr
                      : reinterpret_cast<void*>(
                            ::GetProcAddress(reinterpret_cast<HMODULE>(library), symbol));
  if (address == nullptr)
    throw std::runtime_error(std::string(libraryName) + ": missing symbol " + symbol);
  return address;
}

}  // namespace wux::video::glfw
