// qel-timedrows: checks a written data folder against the game's timed rows.
// The rows are the game's own, made by its own code as a build of an enemy
// or a fighter makes them: every enemy kind's timeline (events and strike
// windows, qel::addEventTimeline) and knock-out frame, and for every weapon
// of the equipment table the fighter's event rows and attack-chain links.
// Each must lie inside the animation it waits for, as the armature file of
// the data folder holds it (read by the game's own reader): an event or a
// chain link at frame f needs more than f frames (the animation's clock
// wraps at its last frame, so it fires only while f is below the frame
// count), and a window must end by the last frame. The weapon trails'
// windows are the generator's own check, as it shapes their strikes.
//
// It runs after qel-datagen in the build (giga_dammerl's rows follow its
// generated head, so the rows are read only once the data exists); a row
// outside its animation fails the build, naming the armature, the manifest
// line of the animation, the row and the frame count. No display or sound
// device is needed: sounds are read from their files and nothing plays.
#include <iostream>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/timedrows.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/enemytable.h"
#include "qel/players/attackchains.h"
#include "qel/players/fighter.h"
#include "qel/state/equipment.h"
#include "tools/datagen/manifest.h"
#include "wux/file/path.h"
#include "wux/video/armature.h"
#include "wux/video/armaturefile.h"

namespace {

using tools::datagen::Manifest;

// A row that waits on a frame of an animation: an opening row (event,
// chain link) needs a frame beyond its own; a window ends by the last one
// (qel::fitInAnimation).
struct Row {
  std::string animation;
  std::string what;  // "the event at frame 51"
  double last = 1.0;
  qel::TimedRowEnd end = qel::TimedRowEnd::opens;
  const char* reason;  // why, in the words of the row's sort
};
constexpr qel::TimedRowEnd OPENS = qel::TimedRowEnd::opens;
constexpr qel::TimedRowEnd CLOSES = qel::TimedRowEnd::closes;
constexpr const char* EVENT = "an event fires only while its frame is below the frame count";
constexpr const char* LINK = "a link opens only while its frame is below the frame count";
constexpr const char* WINDOW = "a window must end by the animation's last frame";
constexpr const char* KNOCKOUT = "the knock-out motion must end by the animation's last frame";

class Check {
 public:
  explicit Check(const Manifest& manifest) : manifest_(manifest) {}

  // The rows of one owner (a kind, a weapon) against the armature file,
  // which the owners of a sort (noun: "weapon") may share.
  void rows(const std::string& file, const std::string& noun, const std::string& owner,
            const std::vector<Row>& rows) {
    ++ownersOf_[file];
    auto armature = wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/" + file));
    for (const Row& row : rows) {
      const qel::TimedRowFit fit = qel::fitInAnimation(*armature, row.animation, row.last, row.end);
      if (fit.inside) continue;
      std::ostringstream text;
      if (!fit.found) {
        text << where(file, "") << ": no animation \"" << row.animation << "\" for " << row.what;
      } else {
        text << where(file, row.animation) << ": \"" << row.animation << "\" has " << fit.frames
             << " frames, too few for " << row.what;
      }
      auto [fault, added] = faults_.try_emplace(text.str());
      if (added) {
        order_.push_back(fault->first);
        fault->second.file = file;
        fault->second.noun = noun;
        fault->second.reason = row.reason;
      }
      // A kind's rows at one frame (a sound and a strike) are one fault.
      std::vector<std::string>& owners = fault->second.owners;
      if (owners.empty() || owners.back() != owner) owners.push_back(owner);
    }
  }

  // Prints every fault once, with the owners whose rows it concerns (a row
  // of every weapon's table as such); true when there is none.
  bool report() const {
    for (const std::string& text : order_) {
      const Fault& fault = faults_.at(text);
      std::cerr << "qel-timedrows: " << text << " of ";
      if (fault.owners.size() > 1 && fault.owners.size() == ownersOf_.at(fault.file)) {
        std::cerr << "every " << fault.noun;
      } else {
        std::cerr << fault.owners[0];
        for (size_t i = 1; i < fault.owners.size(); ++i) std::cerr << ", " << fault.owners[i];
      }
      std::cerr << ": " << fault.reason << "\n";
    }
    return order_.empty();
  }

 private:
  // The armature and, when the manifest lists it, the line of the animation.
  std::string where(const std::string& file, const std::string& animation) const {
    const tools::datagen::Entry* entry = manifest_.find(file);
    if (entry == nullptr) return file;
    int line = entry->header.number;
    for (const tools::datagen::Line* l : entry->linesOf("animation"))
      if (!l->words.empty() && l->words[0] == animation) line = l->number;
    return file + " (manifest line " + std::to_string(line) + ")";
  }

  struct Fault {
    const char* reason = "";
    std::string file, noun;
    std::vector<std::string> owners;
  };
  const Manifest& manifest_;
  std::vector<std::string> order_;  // as found
  std::map<std::string, Fault> faults_;
  std::map<std::string, size_t> ownersOf_;  // by armature file
};

std::string number(double frame) {
  std::ostringstream s;
  s << frame;
  return s.str();
}

void checkEnemies(Check& check) {
  for (const auto& [kind, item] : qel::ENEMY_TABLE) {
    const std::string file = "enemy/" + kind + "/armature.wuxa";
    // The build's rows may refer to the source while they are made.
    qel::EnemySource source;
    source.name = kind;
    qel::EnemyBuild b;
    b.source = &source;
    b.item = &item;
    b.armature = wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/" + file));
    qel::addEventTimeline(b);
    std::vector<Row> rows;
    for (const qel::EventSource& e : b.tables.events)
      rows.push_back({e.animation, "the event at frame " + number(e.frame), e.frame, OPENS, EVENT});
    for (const qel::StrikeWindow& w : b.tables.strikes)
      rows.push_back({w.animation, "the strike window " + number(w.from) + " to " + number(w.to),
                      w.to, CLOSES, WINDOW});
    rows.push_back(
        {"ko", "the knock-out frame " + number(item.koFrame), item.koFrame, CLOSES, KNOCKOUT});
    check.rows(file, "kind", kind, rows);
  }
}

// Returns the number of weapons checked.
size_t checkPlayers(Check& check) {
  const std::string file(qel::PLAYER_ARMATURE.substr(std::string_view("$LIB/").size()));
  // The game's hooks but the trails' and the motions', which load the
  // trails' pictures (a graphics context) and add no timed row checked here.
  qel::PlayerHooks hooks = qel::playerHooks();
  hooks.trails = {};
  hooks.motions = {};
  size_t weapons = 0;
  for (const qel::Equipment::Base& base : qel::EQUIPMENTS) {
    const qel::Equipment weapon(&base);
    if (!weapon.isWeapon()) continue;
    ++weapons;
    // The rows do not depend on the character; any one of them builds them.
    std::shared_ptr<qel::PlayerBuild> b =
        qel::buildPlayerTables(hooks, nullptr, "brakkel", std::span(&weapon, 1), qel::CookBonus{});
    std::vector<Row> rows;
    for (const qel::EventSource& e : b->events)
      rows.push_back({e.animation, "the event at frame " + number(e.frame), e.frame, OPENS, EVENT});
    std::vector<qel::ChainLink> links;
    qel::attackChains(b->chains, &links);
    for (const qel::ChainLink& l : links)
      for (const std::string& from : l.from)
        rows.push_back({from, "the chain link to \"" + l.to + "\" at frame " + number(l.frame),
                        l.frame, OPENS, LINK});
    check.rows(file, "weapon", std::string(base.key), rows);
  }
  return weapons;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qel-timedrows <manifest> <data folder>\n";
    return 2;
  }
  try {
    const Manifest manifest = tools::datagen::readManifest(argv[1]);
    // "$LIB/" is the folder of the program named, as for the game.
    wux::file::Path::initialize(std::string(argv[2]) + "/qel-timedrows");
    Check check(manifest);
    checkEnemies(check);
    const size_t weapons = checkPlayers(check);
    if (!check.report()) return 1;
    std::cout << "qel-timedrows: every timed row of " << qel::ENEMY_TABLE.size()
              << " enemy kinds and " << weapons << " weapons lies inside its animation in "
              << argv[2] << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qel-timedrows: " << e.what() << "\n";
    return 1;
  }
}
