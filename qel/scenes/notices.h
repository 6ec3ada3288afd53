// qel.notices on screen: the title and the action scenes show the notices
// posted for the player (qel/core/notices.h) in the game's message window at
// the top of the screen, one after another, each for NOTICE_TIME seconds.
#pragma once

namespace wux::system {
class GameLoop;
class Scene;
}

namespace qel {

inline constexpr double NOTICE_TIME = 8.0;

// Shows, from the scene's next frame on, every notice posted until it ends.
void showNotices(wux::system::Scene& scene);

// The notices still untold when the run ends (a save that failed as the game
// quit) shown before the window closes, in a scene of their own after the
// last one: the same message windows, one after another, until each has had
// its NOTICE_TIME or the player confirms (the first player's confirm or
// cancel button, pressed anew), presses ESC, closes the window or the system
// asks again. Nothing happens when no notice is pending. False then.
bool showLastNotices(wux::system::GameLoop& loop);

}  // namespace qel
