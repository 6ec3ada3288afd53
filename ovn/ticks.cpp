// Millisecond ticks and sleeping for frame pacing; portable through <chrono>.
#include "ovn/ovn.h"

#include <chrono>
#include <thread>

namespace {
const auto START = std::chrono::steady_clock::now();
}

extern "C" uint32_t OVN_getTicks(void) {
  auto elapsed = std::chrono::steady_clock::now() - START;
  // Truncation to 32 bits is the documented wrap-around.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

extern "C" void OVN_delay(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
