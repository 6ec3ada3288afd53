// qel.notices on screen: the title and the action scenes show the notices
// posted for the player (qel/core/notices.h) in the game's message window at
// the top of the screen, one after another, each for NOTICE_TIME seconds.
#pragma once

namespace wux::system {
class Scene;
}

namespace qel {

inline constexpr double NOTICE_TIME = 8.0;

// Shows, from the scene's next frame on, every notice posted until it ends.
void showNotices(wux::system::Scene& scene);

}  // namespace qel
