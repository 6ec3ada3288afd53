// The one game loop of a game benchmark: a window-backed loop whose frames
// all take 1/60 s, so figures do not depend on the machine's frame rate, and
// the data folder beside the programs. Needs a display (run under xvfb-run).
#pragma once

#include <string>

#include "wux/file/path.h"
#include "wux/system/gameloop.h"

namespace bench {

inline constexpr double FRAME_STEP = 1.0 / 60.0;

class FixedLoop : public wux::system::GameLoop {
 public:
  FixedLoop() : GameLoop("QEL", nullptr) {}
  double deltaTime() const override { return FRAME_STEP; }
};

// Opened on first use, with the data folder set up once.
inline FixedLoop& fixedLoop() {
  static FixedLoop instance;
  static const bool ready = [] {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
    return true;
  }();
  (void)ready;
  return instance;
}

}  // namespace bench
