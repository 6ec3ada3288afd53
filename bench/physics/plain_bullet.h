// The baseline scene on Bullet alone (its own file: Bullet's headers and the
// wrapper's opaque handles are kept apart).
#pragma once

#include <memory>

namespace bench {

class PlainScene {
 public:
  PlainScene();
  ~PlainScene();
  void step();
  long contacts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench
