// The rule of a timed row against its animation, at its edges: an opening
// row needs a frame beyond its own, an ending row its own frame at least,
// and a row of an animation the armature lacks fits nowhere.
#include "qel/core/timedrows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qel::TimedRowEnd;

// An armature with one animation, "swing", of 21 frames.
class SwingArmature : public wux::video::Armature {
 public:
  SwingArmature() {
    auto pose = std::make_shared<const wux::video::Pose>(
        std::vector<wux::video::Pose::BoneOrientation>(1));
    list_ = std::make_shared<wux::video::AnimationList>(
        std::vector<std::shared_ptr<wux::video::Animation>>{std::make_shared<wux::video::Animation>(
            std::vector<std::shared_ptr<const wux::video::Pose>>(21, pose), "swing")});
  }
  std::shared_ptr<wux::video::BoneTree> boneTree() override { return nullptr; }
  std::shared_ptr<wux::video::AnimationList> animationList() override { return list_; }

 private:
  std::shared_ptr<wux::video::AnimationList> list_;
};

TEST(TimedRowFit, OpeningRowsNeedAFrameBeyondTheirsAndEndingRowsTheirOwn) {
  struct Case {
    const char* animation;
    double frame;
    TimedRowEnd end;
    bool found, inside;
  } cases[] = {
      {"swing", 20.0, TimedRowEnd::opens, true, true},
      {"swing", 20.5, TimedRowEnd::opens, true, true},
      {"swing", 21.0, TimedRowEnd::opens, true, false},  // the clock wraps at frame 21
      {"swing", 21.0, TimedRowEnd::closes, true, true},
      {"swing", 21.5, TimedRowEnd::closes, true, false},
      {"stand", 1.0, TimedRowEnd::opens, false, false},
      {"stand", 1.0, TimedRowEnd::closes, false, false},
  };
  SwingArmature armature;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.frame) +
                 (c.end == TimedRowEnd::opens ? " opening" : " ending"));
    const qel::TimedRowFit fit = qel::fitInAnimation(armature, c.animation, c.frame, c.end);
    EXPECT_EQ(fit.found, c.found);
    EXPECT_EQ(fit.frames, c.found ? 21u : 0u);
    EXPECT_EQ(fit.inside, c.inside);
  }
}

}  // namespace
