// Every file the game can name is one the data set makes. A texture the
// manifest lacks ends the game with a texture error the moment it is drawn
// (a boss's floor, a shop, a movie), a sound plays silence. The names come
// from the complete "$LIB/..." texts of the game's code and from every table
// that builds a path: enemy folders and the names the enemy code joins to
// them, the bosses' texture overrides, location terrain, roster icons,
// bodies and voices, equipment meshes and icons, and the movie boards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "qel/enemies/enemytable.h"
#include "qel/scenes/hud.h"
#include "qel/scenes/movies.h"
#include "qel/state/characters.h"
#include "qel/state/equipment.h"
#include "qel/state/locations.h"
#include "tests/tools/dataset.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view LIB = "$LIB/";

// A file name with where it comes from, for the failure message.
struct Named {
  std::string path;
  std::string from;
};

struct DataFiles {
  std::set<std::string> made;
  std::vector<Named> named;

  DataFiles() {
    for (const auto& e : qeltest::manifest().entries) made.insert(e.path);
  }

  void add(std::string_view path, std::string from) {
    if (path.starts_with(LIB)) path.remove_prefix(LIB.size());
    named.push_back({std::string(path), std::move(from)});
  }

  std::string missing() const {
    std::string list;
    for (const Named& n : named)
      if (!made.contains(n.path)) list += "  " + n.path + "  (" + n.from + ")\n";
    return list;
  }
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quoted texts of the game's sources that match pattern (group 1), with
// "file:line" of each.
std::vector<Named> literals(const std::string& folder, const std::regex& pattern) {
  std::vector<Named> found;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QEL_SOURCE_DIR) / folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = slurp(entry.path());
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern);
         m != std::sregex_iterator(); ++m) {
      const auto line = 1 + std::count(text.begin(), text.begin() + m->position(0), '\n');
      found.push_back({(*m)[1].str(), fs::relative(entry.path(), QEL_SOURCE_DIR).string() + ":" +
                                          std::to_string(line)});
    }
  }
  return found;
}

const std::string DATA_EXTENSIONS = R"(\.(?:png|wuxm|wuxa|wuxt|wav|ogg|ttf))";

TEST(DataFiles, EveryFileTheGameNamesIsMade) {
  DataFiles files;

  // Complete names in the code.
  const std::regex complete("\"(\\$LIB/[^\"%<>\\\\]+" + DATA_EXTENSIONS + ")\"");
  for (const char* folder : {"qel", "wux"})
    for (Named& n : literals(folder, std::regex(complete))) files.add(n.path, n.from);

  // Enemy folders: each kind's armature and body, and every bare file name
  // the enemy code joins to a kind's folder is in at least one of them.
  for (const auto& [kind, item] : qel::ENEMY_TABLE) {
    const std::string folder = "enemy/" + kind + "/";
    files.add(folder + "armature.wuxa", "ENEMY_TABLE " + kind);
    files.add(folder + (item.part.empty() ? kind : item.part) + ".wuxm", "ENEMY_TABLE " + kind);
  }
  const std::regex bare("\"([A-Za-z0-9_]+" + DATA_EXTENSIONS + ")\"");
  for (const Named& n : literals("qel/enemies", bare)) {
    bool inAFolder = false;
    for (const auto& [kind, item] : qel::ENEMY_TABLE)
      inAFolder = inAFolder || files.made.contains("enemy/" + kind + "/" + n.path);
    if (!inAFolder) files.add("enemy/<kind>/" + n.path, n.from);
  }

  // Locations: terrain pieces and the bosses' texture overrides.
  for (const auto& [key, location] : qel::locations()) {
    const std::string from = "location " + std::string(key);
    for (const auto& piece : location.terrain) {
      files.add(std::string(piece.mesh) + ".wuxm", from + " terrain");
      if (!piece.armature.empty()) files.add(std::string(piece.armature) + ".wuxa", from);
    }
    for (const auto* boss : location.bosses)
      if (!boss->texture.empty())
        files.add(boss->texture, from + " boss " + std::string(boss->kind));
  }

  // The roster: icon, body, and a voice for every animation some character
  // voices (an animation no one voices stays silent by design).
  std::set<std::string> voiced;
  for (const std::string& path : files.made)
    if (path.starts_with("voice/"))
      voiced.insert(fs::path(path).filename().string());
  ASSERT_FALSE(voiced.empty());
  for (const qel::Character& c : qel::characterList()) {
    const std::string name(c.name), from = "roster " + name;
    files.add(qel::characterIconPath(name), from + " icon");
    files.add("player/" + name + "/body.wuxm", from + " body");
    for (const std::string& voice : voiced) files.add("voice/" + name + "/" + voice, from);
  }

  // Equipment: the mesh of every weapon (rings are worn unseen), the icon of
  // every base item and of its decayed form.
  for (const auto& base : qel::EQUIPMENTS) {
    const qel::Equipment e(&base);
    const std::string from = "EQUIPMENTS " + std::string(base.key);
    if (e.isWeapon()) files.add(e.path(), from);
    files.add(e.icon(), from + " icon");
    const std::string label = qel::UndefinedEquipment{e}.name();
    files.add(label.substr(0, label.find(';')), from + " decayed");
  }

  // Movies: every board's picture and sounds.
  const std::pair<const char*, std::span<const qel::MovieBoardSource>> movies[] = {
      {"opening", qel::openingMovieBoards()},
      {"boss movie", qel::bossMovieBoards()},
      {"ending", qel::endingMovieBoards()},
      {"gembrol end", qel::gembrolEndMovieBoards()},
  };
  for (const auto& [movie, boards] : movies)
    for (const auto& board : boards) {
      if (!board.picture.empty()) files.add(board.picture, movie);
      for (const auto& sound : board.sounds) files.add(sound.sound, movie);
    }

  EXPECT_GT(files.named.size(), 500u);
  EXPECT_EQ(files.missing(), "") << "named by the game but not made by the data set";
}

}  // namespace
