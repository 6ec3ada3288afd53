// qel.player, the slot file's reading: how the text of a save file becomes
// the tree SaveData loads, and when a file is too damaged to load. A leading
// UTF-8 byte-order mark and the trailing blanks of values (a text editor may
// leave either) are ignored. A file that lacks a key every save writes
// ("playtime", "money", "player", "cp0", "characters") or holds a number that
// does not read into its field (no number, a negative count, a value too
// large for the field) is damaged: SaveData::open refuses it, so the title's
// slot list leaves it out, tells the player in a message window which slot
// and file it kept unread, and no save ever writes over it. A key given
// twice is read from its last line, as the settings are, and named on the
// error output. Pure functions; nothing here touches files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wux/text/tree.h"

namespace qel {

// The tree of a slot file's text, without a leading byte-order mark and with
// the values' trailing blanks cut.
wux::text::Tree readSaveTree(std::string_view text);
// The keys a slot file's text gives more than once in one place, one line
// each: where, and which one is read ("money is given on lines 2 and 5; the
// last, "77", is used"). Values are shown printable.
std::vector<std::string> repeatedKeys(std::string_view text);
// Why a slot file's tree is damaged (a key every save writes is missing, a
// number does not read); empty when it is whole.
std::string saveDamage(const wux::text::Tree& tree);

}  // namespace qel
