// Keeps Mesa's DRI driver loaded for the whole test run. Mesa unloads the
// driver when the last context and display close, while blocks the driver
// still points to stay allocated; once its globals are gone the leak checker
// sees those blocks as leaks from an unknown module, which no suppression can
// name. Pinned, the driver's globals stay visible and nothing is reported.
#pragma once

#include <dlfcn.h>

namespace qeltest {

inline const bool MESA_DRIVER_PINNED = [] {
  const char* const drivers[] = {
      "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
      "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
      "/usr/lib/dri/swrast_dri.so",
  };
  for (const char* driver : drivers)
    if (dlopen(driver, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr) return true;
  return false;  // another driver or layout: nothing to pin
}();

}  // namespace qeltest
