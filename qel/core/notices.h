// qel.notices: what the player must be told in the game's message window
// because it happened out of sight: a save slot kept unread, a save that
// could not be written, an online session that ended. Whoever finds it posts
// a notice (also printing its own line on standard error); the title and the
// action scenes take the pending notices and show them one after another.
// Main thread only, like the rest of the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Queues a notice (frame markup: a line break starts a new line).
void postNotice(std::string text);
// The notices posted since the last call, oldest first; the queue is empty after.
std::vector<std::string> takeNotices();

}  // namespace qel
