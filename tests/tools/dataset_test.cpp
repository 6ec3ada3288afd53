// The generator and the manifest: strict manifest parsing, identical bytes on
// every run, numbers the token scanner reads, and every non-drawing file of
// the data set read back with what the manifest promises (armature bones and
// animations, terrain triangles holding their mesh's body, textures, sounds,
// music and the font).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "qel/state/locations.h"
#include "tests/tools/dataset.h"
#include "wux/file/cache.h"
#include "wux/file/terrain.h"
#include "wux/video/armaturefile.h"
#include "wux/video/meshfile.h"
#include "wuxfont/wuxfont.h"
#include "wuxpng/wuxpng.h"

namespace {

namespace fs = std::filesystem;
using tools::datagen::Entry;
using tools::datagen::ManifestError;
using tools::datagen::parseManifest;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<const Entry*> entriesOf(const std::string& kind) {
  std::vector<const Entry*> found;
  for (const Entry& e : qeltest::manifest().entries)
    if (e.kind == kind) found.push_back(&e);
  return found;
}

TEST(Manifest, ReadsEntriesLinesAndOptions) {
  auto m = parseManifest(
      "# comment\nmesh a/b.wuxm   # trailing\n  part x box size=1,2,3\n\nwav s.wav 0.5 tone "
      "freq=440\n",
      "m");
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0].kind, "mesh");
  EXPECT_EQ(m.entries[0].path, "a/b.wuxm");
  ASSERT_EQ(m.entries[0].lines.size(), 1u);
  EXPECT_EQ(m.entries[0].lines[0].words, (std::vector<std::string>{"x", "box"}));
  EXPECT_EQ(m.entries[0].lines[0].option("size"), "1,2,3");
  EXPECT_EQ(m.entries[1].header.words, (std::vector<std::string>{"0.5", "tone"}));
  EXPECT_EQ(m.entries[1].header.option("freq"), "440");
  EXPECT_EQ(m.find("s.wav"), &m.entries[1]);
}

TEST(Manifest, MalformedLinesNameTheLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"unknown kind", "mesh a.wuxm\nsound b.wav\n", "m:2: unknown kind \"sound\""},
      {"no path", "png\n", "m:1: png without a path"},
      {"indented first", "  part x box\n", "m:1: indented line before any entry"},
      {"listed twice", "wav a.wav 1 tone\nwav a.wav 1 noise\n", "m:2: \"a.wav\" listed twice"},
      {"leaves the folder", "copy ../x /etc/passwd\n",
       "m:1: path \"../x\" must stay inside the data folder"},
      {"absolute", "copy /x y\n", "m:1: path \"/x\" must stay inside the data folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parseManifest(c.text, "m");
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

class GeneratorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qel-datagen-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder); }
  // The command line is made of build and temporary paths only.
  int run(const fs::path& into, const std::string& manifest = qeltest::MANIFEST,
          const std::string& option = "") {
    std::string command = "'" + qeltest::DATA + "/qel-datagen' " + option + " '" + manifest +
                          "' '" + into.string() + "' > '" + (folder / "log").string() + "' 2>&1";
    return std::system(command.c_str());
  }
  // The check of the game's timed rows that the build runs on the folder
  // the generator wrote.
  int checkRows(const fs::path& data, const std::string& manifest = qeltest::MANIFEST) {
    std::string command = "'" + std::string(QEL_PROGRAM_DIR) + "/qel-timedrows' '" + manifest +
                          "' '" + data.string() + "' > '" + (folder / "log").string() + "' 2>&1";
    return std::system(command.c_str());
  }
  fs::path folder;
};

TEST_F(GeneratorRun, WritesTheSameBytesEveryTimeAndOnlyWhatChanged) {
  ASSERT_EQ(run(folder / "data"), 0);
  for (const Entry& e : qeltest::manifest().entries) {
    SCOPED_TRACE(e.path);
    ASSERT_TRUE(fs::exists(folder / "data" / e.path));
    EXPECT_EQ(slurp(folder / "data" / e.path), slurp(fs::path(qeltest::DATA) / e.path))
        << "differs from the build's";
  }
  auto stamp = fs::last_write_time(folder / "data" / "font.ttf");
  ASSERT_EQ(run(folder / "data"), 0);
  EXPECT_NE(slurp(folder / "log").find(" 0 written"), std::string::npos) << slurp(folder / "log");
  EXPECT_EQ(fs::last_write_time(folder / "data" / "font.ttf"), stamp);
}

// A build without tests gets the game's files and none of the fixtures.
TEST_F(GeneratorRun, WithoutFixturesWritesExactlyTheGamesFiles) {
  ASSERT_EQ(run(folder / "data", qeltest::MANIFEST, "--no-fixtures"), 0) << slurp(folder / "log");
  std::set<std::string> expected, written;
  for (const Entry& e : qeltest::manifest().entries)
    if (!tools::datagen::isFixture(e.path)) expected.insert(e.path);
  for (const auto& file : fs::recursive_directory_iterator(folder / "data"))
    if (file.is_regular_file())
      written.insert(fs::relative(file.path(), folder / "data").generic_string());
  EXPECT_EQ(written, expected);
  EXPECT_FALSE(fs::exists(folder / "data" / "test"));
}

TEST_F(GeneratorRun, RefusesEntriesItCannotWriteNamingThem) {
  struct Case {
    const char* name;
    const char* manifest;
    const char* message;
  } cases[] = {
      {"unknown shape", "mesh a.wuxm\n  part x blob\n",
       "a.wuxm (manifest line 2): unknown shape \"blob\""},
      {"textured without texture", "mesh a.wuxm\n  part x box format=1\n",
       "textured format without texture="},
      {"format past 15", "mesh a.wuxm\n  part x box format=16\n", "format must be 0 to 15"},
      {"lit without texture", "mesh a.wuxm\n  part x box format=6 color=200,40,40\n",
       "a.wuxm (manifest line 2): a lit part (normals) needs a texture"},
      {"lit by default", "mesh a.wuxm\n  part x box\n", "a lit part (normals) needs a texture"},
      {"tile on a disc", "mesh a.wuxm\n  part x disc format=4 tile=2\n",
       "tile= needs a grid or a box"},
      {"text without font", "png t.png 64 16 text text=QEL\n",
       "t.png: font= must name a copied font of the manifest"},
      {"unknown pattern", "png t.png 8 8 plaid\n", "t.png: unknown pattern \"plaid\""},
      {"mesh without parts", "mesh a.wuxm\n", "a.wuxm: a mesh needs at least one part"},
      {"parent listed later", "armature a.wuxa\n  bone x y\n  bone y -\n",
       "parent \"y\" must be listed before"},
      {"still animation", "armature a.wuxa\n  bone x -\n  animation stand 1 grow\n",
       "at least 2 frames"},
      // An enemy's blade trail (the game's trail table) strikes only if
      // its animation sweeps it: strike and the trails must agree.
      {"a trail's animation that does not strike",
       "armature enemy/pelmu/armature.wuxa\n  bone root -\n  animation attack_l 45 swing\n",
       "\"attack_l\" strikes along a blade trail: its motion must be strike"},
      {"strike without a trail",
       "armature enemy/pelmu/armature.wuxa\n  bone root -\n  animation hit 10 strike reach=1\n",
       "no blade trail of pelmu names \"hit\""},
      // Outside enemy/ a strike is a player's, swept by the weapons' trails.
      {"a player's strike without a trail", "armature a.wuxa\n  bone x -\n  animation hit 10 strike\n",
       "no weapon trail strikes in \"hit\""},
      {"strike without reach",
       "armature enemy/pelmu/armature.wuxa\n  bone root -\n  bone arm1.L root\n"
       "  animation attack_l 45 strike\n",
       "strike needs reach="},
      {"strike without the trail's bone",
       "armature enemy/pelmu/armature.wuxa\n  bone root -\n"
       "  animation attack_l 45 strike reach=1\n",
       "the trail's bone \"arm1.L\" is not in the armature"},
      {"strike shorter than its trail",
       "armature enemy/pelmu/armature.wuxa\n  bone root -\n  bone arm1.L root\n"
       "  animation attack_l 10 strike reach=1\n",
       "the trail's frames 3 to 12 do not fit 10 frames"},
      {"terrain of no mesh", "terrain t.wuxt from=none.wuxm\n",
       "from= must name a mesh of the manifest"},
      {"skinned with no armature", "mesh a.wuxm armature=none.wuxa\n  part x disc format=4\n",
       "a.wuxm: armature= names no armature of the manifest"},
      {"skinned with a mesh",
       "mesh a.wuxm armature=b.wuxm\n  part x disc format=4\nmesh b.wuxm\n  part y disc format=4\n",
       "a.wuxm: armature= names no armature of the manifest"},
      {"held below the ground", "armature a.wuxa held=-0.7\n  bone x -\n",
       "held= must be 0 or more"},
      {"missing copy source", "copy f.ttf /nonexistent/font.ttf\n",
       "/nonexistent/font.ttf: cannot read"},
      {"held taller without its vertex file",
       "mesh a.wuxm\n  part x box format=4 size=1,1,0.25 body=2\n",
       "a.wuxm: a part with body= needs \"terrain a.wuxt from=a.wuxm\""},
      {"held lower than drawn",
       "mesh a.wuxm\n  part x box format=4 size=1,1,3 body=2\nterrain a.wuxt from=a.wuxm\n",
       "body= must exceed the box's height"},
      {"a movie's boards unmarked", "png t.png 8 8 solid movie=opening\n",
       "a board of the movie opening needs a png entry with movie=opening"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(folder / "manifest.txt") << c.manifest;
    EXPECT_NE(run(folder / "out", (folder / "manifest.txt").string()), 0);
    EXPECT_NE(slurp(folder / "log").find(c.message), std::string::npos) << slurp(folder / "log");
  }
}

// The game's timed rows (the enemies' timelines, the fighters' events and
// chain links) wait on frames of the generated animations; the build checks
// the written folder against them. The build's own data passes. The game's
// manifest with a few animations shorter than their rows (the first spirits'
// swing and gembrol's run as short as they once were, a player's animation
// cut back) is refused, each row named with its frame, its animation's frame
// count and the manifest line of the animation.
TEST_F(GeneratorRun, RefusesAnimationsTooShortForTheGamesTimedRows) {
  ASSERT_EQ(checkRows(qeltest::DATA), 0) << slurp(folder / "log");

  struct Case {
    const char* armature;
    const char* animation;
    const char* line;  // in place of the manifest's line of the animation
    std::vector<std::string> faults;
  } cases[] = {
      {"enemy/onryou_kei/armature.wuxa",
       "attack0",
       "animation attack0 40 swing bone=arm.r",
       {"\"attack0\" has 40 frames, too few for the event at frame 51 of onryou_kei: an event "
        "fires only while its frame is below the frame count",
        "\"attack0\" has 40 frames, too few for the strike window 51 to 53 of onryou_kei: a "
        "window must end by the animation's last frame"}},
      {"enemy/gembrol/armature.wuxa",
       "run",
       "animation run 21 swing bone=root",
       {"\"run\" has 21 frames, too few for the event at frame 21 of gembrol:"}},
      {"player/armature.wuxa",
       "scythe_r",
       "animation scythe_r 24 spin",
       {"\"scythe_r\" has 24 frames, too few for the chain link to \"scythe_l0\" at frame 24 of "
        "every weapon: a link opens only while its frame is below the frame count"}},
      {"player/armature.wuxa",
       "volmitar_l",
       "animation volmitar_l 60 swing bone=arm_r",
       {"\"volmitar_l\" has 60 frames, too few for the event at frame 73 of every weapon"}},
  };
  // The manifest's lines, each case's animation line replaced.
  std::vector<std::string> lines;
  {
    std::ifstream in(qeltest::MANIFEST);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::vector<int> numbers;
  for (const Case& c : cases) {
    const Entry* entry = qeltest::manifest().find(c.armature);
    ASSERT_NE(entry, nullptr) << c.armature;
    int number = 0;
    for (const auto* line : entry->linesOf("animation"))
      if (line->words.at(0) == c.animation) number = line->number;
    ASSERT_GT(number, 0) << c.armature << " has no \"" << c.animation << "\"";
    lines.at(size_t(number) - 1) = std::string("  ") + c.line;
    numbers.push_back(number);
  }
  {
    std::ofstream out(folder / "manifest.txt");
    for (const std::string& line : lines) out << line << "\n";
  }
  ASSERT_EQ(run(folder / "data", (folder / "manifest.txt").string(), "--no-fixtures"), 0)
      << slurp(folder / "log");
  EXPECT_NE(checkRows(folder / "data", (folder / "manifest.txt").string()), 0);
  const std::string log = slurp(folder / "log");
  for (size_t i = 0; i < std::size(cases); ++i)
    for (const std::string& fault : cases[i].faults) {
      const std::string whole = std::string(cases[i].armature) + " (manifest line " +
                                std::to_string(numbers[i]) + "): " + fault;
      EXPECT_NE(log.find(whole), std::string::npos) << whole << "\nnot in:\n" << log;
    }
}

TEST(DataSet, RectanglesListTheirCornersFromTheLowerLeftWhateverTheCompiler) {
  // The corners are written in the order the generator names them, not in
  // the order a compiler happens to evaluate call arguments: two builds of
  // the generator must write the same bytes.
  const Entry* digits = qeltest::manifest().find("digit/digit.wuxm");
  ASSERT_NE(digits, nullptr);
  auto mesh =
      wux::video::parseMesh(slurp(fs::path(qeltest::DATA) / digits->path), digits->path, false);
  for (const auto& part : mesh.parts) {
    if (part.name == "slash") continue;
    SCOPED_TRACE(part.name);
    const auto& v = std::get<0>(part.vertices);
    ASSERT_EQ(v.size() % 4, 0u);
    ASSERT_EQ(part.faces.size(), v.size() / 2);
    for (size_t k = 0; k < v.size(); k += 4) {
      SCOPED_TRACE(k);
      EXPECT_LT(v[k].position.x, v[k + 1].position.x);
      EXPECT_EQ(v[k].position.y, v[k + 1].position.y);
      EXPECT_EQ(v[k + 1].position.x, v[k + 2].position.x);
      EXPECT_LT(v[k + 1].position.y, v[k + 2].position.y);
      EXPECT_EQ(v[k + 3].position.x, v[k].position.x);
      EXPECT_EQ(v[k + 3].position.y, v[k + 2].position.y);
      auto first = part.faces[k / 2].indices, second = part.faces[k / 2 + 1].indices;
      EXPECT_EQ((std::array<size_t, 3>{first[0], first[1], first[2]}),
                (std::array<size_t, 3>{k, k + 1, k + 2}));
      EXPECT_EQ((std::array<size_t, 3>{second[0], second[1], second[2]}),
                (std::array<size_t, 3>{k, k + 2, k + 3}));
    }
  }
}

TEST(DataSet, ModelNumbersAreWhatTheScannerReads) {
  // A number with an exponent or a NaN would be read as other numbers.
  std::regex bad("[0-9.]e[-+0-9]|nan|inf|[0-9]\\.[^0-9]|(^|[^0-9])\\.[0-9]", std::regex::icase);
  for (const Entry& e : qeltest::manifest().entries) {
    if (e.kind != "mesh" && e.kind != "armature" && e.kind != "terrain") continue;
    SCOPED_TRACE(e.path);
    std::string text = slurp(fs::path(qeltest::DATA) / e.path);
    std::string numbers = std::regex_replace(text, std::regex("\"[^\"]*\""), "\"\"");
    std::smatch match;
    EXPECT_FALSE(std::regex_search(numbers, match, bad)) << "\"" << match.str() << "\"";
  }
}

class DataSetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    qeltest::useBuiltData();
    wux::file::Cache::instance().clear();
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }
};

TEST_F(DataSetFiles, ArmaturesHoldThePromisedBonesAndAnimations) {
  for (const Entry* e : entriesOf("armature")) {
    SCOPED_TRACE(e->path);
    auto armature = wux::video::ArmatureFile::opCall(qeltest::lib(e->path));
    auto bones = armature->boneTree()->getIndexTable();
    auto promised = e->linesOf("bone");
    EXPECT_EQ(bones.size(), promised.size());
    for (const auto* line : promised) EXPECT_TRUE(bones.count(line->words[0])) << line->words[0];
    auto list = armature->animationList();
    for (const auto* line : e->linesOf("animation")) {
      SCOPED_TRACE(line->words[0]);
      ASSERT_TRUE(list->contains(line->words[0]));
      const auto& animation = list->at(list->indexOf(line->words[0]));
      EXPECT_GE(animation.poses.size(), std::stoul(line->words[1]));
      // It moves: some pose differs from the first.
      bool moved = false;
      for (const auto& pose : animation.poses)
        for (size_t i = 0; i < pose->orientations.size(); ++i) {
          const auto &a = animation.poses[0]->orientations[i], &b = pose->orientations[i];
          moved |= a.location.x != b.location.x || a.location.y != b.location.y ||
                   a.location.z != b.location.z || a.rotation.x != b.rotation.x ||
                   a.rotation.y != b.rotation.y || a.rotation.z != b.rotation.z ||
                   a.scale.x != b.scale.x;
        }
      EXPECT_TRUE(moved);
    }
    EXPECT_NE(wux::file::Cache::instance().find(qeltest::lib(e->path)), nullptr);
  }
}

// A terrain vertex file holds the body of its mesh: every triangle of the
// mesh's parts as drawn, but for a part drawn lower than it holds (body=) a
// body on the same footprint that reaches as high as body= says.
TEST_F(DataSetFiles, TerrainFilesHoldTheirMeshBodies) {
  auto terrains = entriesOf("terrain");
  ASSERT_FALSE(terrains.empty());
  for (const Entry* e : terrains) {
    SCOPED_TRACE(e->path);
    auto vertices = wux::file::loadTerrainVertices(qeltest::lib(e->path));
    std::string meshPath = e->header.option("from");
    auto mesh = wux::video::parseMesh(slurp(fs::path(qeltest::DATA) / meshPath), meshPath, true);
    const auto& positions = *mesh.shape.positions;
    auto key = [](const wux::math::Vector3* corner) {
      std::array<long, 9> k{};
      for (int c = 0; c < 3; ++c) {
        k[size_t(3 * c)] = std::lround(corner[c].x * 1e4);
        k[size_t(3 * c + 1)] = std::lround(corner[c].y * 1e4);
        k[size_t(3 * c + 2)] = std::lround(corner[c].z * 1e4);
      }
      return k;
    };
    ASSERT_EQ(vertices->size() % 3, 0u);
    std::set<std::array<long, 9>> held;
    for (size_t i = 0; i < vertices->size(); i += 3) held.insert(key(&(*vertices)[i]));
    const Entry* meshEntry = qeltest::manifest().find(meshPath);
    ASSERT_NE(meshEntry, nullptr);
    const auto lines = meshEntry->linesOf("part");
    ASSERT_EQ(lines.size(), mesh.parts.size());
    size_t offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]->words[0]);
      const size_t count = 3 * mesh.parts[i].faces.size();
      if (!lines[i]->has("body")) {
        for (size_t k = offset; k < offset + count; k += 3)
          ASSERT_TRUE(held.contains(key(&positions[k]))) << "a drawn triangle the body lacks";
      } else {
        float low[3] = {1e9f, 1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        for (size_t k = offset; k < offset + count; ++k) {
          low[0] = std::min(low[0], positions[k].x), high[0] = std::max(high[0], positions[k].x);
          low[1] = std::min(low[1], positions[k].y), high[1] = std::max(high[1], positions[k].y);
          low[2] = std::min(low[2], positions[k].z);
        }
        float top = -1e9f;
        for (const auto& v : *vertices)
          if (v.x >= low[0] - 1e-3f && v.x <= high[0] + 1e-3f && v.y >= low[1] - 1e-3f &&
              v.y <= high[1] + 1e-3f)
            top = std::max(top, v.z);
        EXPECT_NEAR(top, low[2] + std::stof(lines[i]->option("body")), 1e-4f)
            << "the body does not reach as high as body= says";
      }
      offset += count;
    }
    EXPECT_EQ(offset, positions.size());
    EXPECT_EQ(wux::file::Cache::instance().find(qeltest::lib(e->path))->size,
              12u * vertices->size());
  }
}

TEST_F(DataSetFiles, TexturesSoundsMusicAndFontDecode) {
  for (const Entry* e : entriesOf("png")) {
    SCOPED_TRACE(e->path);
    std::string bytes = slurp(fs::path(qeltest::DATA) / e->path);
    PNG_Image image{};
    ASSERT_NE(PNG_read(bytes.data(), static_cast<int>(bytes.size()), &image), nullptr);
    EXPECT_EQ(image.width, std::stoul(e->header.words[0]));
    EXPECT_EQ(image.height, std::stoul(e->header.words[1]));
    PNG_release(image.pixels);
  }
  for (const Entry* e : entriesOf("wav")) {
    SCOPED_TRACE(e->path);
    std::string b = slurp(fs::path(qeltest::DATA) / e->path);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(b[20], 1);   // PCM
    EXPECT_EQ(b[22], 1);   // mono
    EXPECT_EQ(b[34], 16);  // bits
    uint32_t data = static_cast<uint8_t>(b[40]) | static_cast<uint8_t>(b[41]) << 8 |
                    static_cast<uint8_t>(b[42]) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(b[43])) << 24;
    EXPECT_EQ(data + 44, b.size());
    EXPECT_NEAR(data / 2 / 22050.0, std::stod(e->header.words[0]), 0.001);
  }
  for (const Entry* e : entriesOf("ogg")) {
    SCOPED_TRACE(e->path);
    OggVorbis_File file;
    ASSERT_EQ(ov_fopen((fs::path(qeltest::DATA) / e->path).c_str(), &file), 0);
    EXPECT_NEAR(ov_time_total(&file, -1), std::stod(e->header.words[0]), 0.05);
    ov_clear(&file);
  }
  for (const Entry* e : entriesOf("copy")) {
    SCOPED_TRACE(e->path);
    EXPECT_EQ(slurp(fs::path(qeltest::DATA) / e->path), slurp(e->header.words[0]));
  }
  KIV_Face* font = KIV_load((qeltest::DATA + "/font.ttf").c_str(), 16);
  EXPECT_NE(font, nullptr);
  KIV_release(font);
}

// The terrain pieces of every location: their ground lies at z = 0, the
// ground plane the shadows are drawn just above (1/128), and no face lies
// between the ground and well above the shadows, where the two would fight
// over the same depth in stripes; the ground's texture repeats every few
// units so running shows; every part has a texture (the terrain renderer
// repeats it) and every stair of the table has its mark, a part named
// "stair<N>" centred on it.
TEST_F(DataSetFiles, LocationTerrainsLieFlatUnderTheShadowsAndShowMotion) {
  constexpr float SHADOW_HEIGHT = 1.0f / 128, CLEAR_ABOVE = 0.02f, REPEAT = 8.0f;
  for (const auto& [key, location] : qel::locations())
    for (const qel::TerrainMeshSource& piece : location.terrain) {
      if (!piece.armature.empty()) continue;  // the animated marks
      std::string path = std::string(piece.mesh) + ".wuxm";
      SCOPED_TRACE(path);
      auto mesh = wux::video::parseMesh(slurp(fs::path(qeltest::DATA) / path), path, true);
      for (const wux::math::Vector3& p : *mesh.shape.positions)
        ASSERT_TRUE(p.z == 0.0f || p.z >= CLEAR_ABOVE) << "a face at z = " << p.z
                                                        << ", near the shadows at "
                                                        << SHADOW_HEIGHT;
      // The stair marks: each part's centre and its nearest and farthest
      // corner from that centre.
      struct Mark {
        std::string name;
        wux::math::Vector3 centre;
        float nearest, farthest;
      };
      std::vector<Mark> marks;
      for (const auto& part : mesh.parts) {
        EXPECT_FALSE(part.texture.empty()) << part.name;
        if (part.name.starts_with("stair") || part.name.starts_with("beacon"))
          std::visit(
              [&](const auto& vertices) {
                wux::math::Vector3 sum(0, 0, 0);
                for (const auto& v : vertices) sum = sum + v.position;
                Mark m{part.name, sum * (1.0f / float(vertices.size())), 1e9f, 0.0f};
                for (const auto& v : vertices) {
                  const float d = std::hypot(v.position.x - m.centre.x, v.position.y - m.centre.y);
                  m.nearest = std::min(m.nearest, d), m.farthest = std::max(m.farthest, d);
                }
                marks.push_back(m);
              },
              part.vertices);
        if (part.name != "ground") continue;
        std::visit(
            [&](const auto& vertices) {
              if constexpr (requires { vertices[0].texCoord; }) {
                float x0 = 1e9f, x1 = -1e9f, u0 = 1e9f, u1 = -1e9f;
                for (const auto& v : vertices) {
                  x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
                  u0 = std::min(u0, v.texCoord.u), u1 = std::max(u1, v.texCoord.u);
                }
                EXPECT_LE((x1 - x0) / (u1 - u0), REPEAT) << "units per repeat of the ground";
              } else {
                ADD_FAILURE() << "the ground has no texture coordinates";
              }
            },
            part.vertices);
      }
      // A stair's mark lies in the place's first piece, or, for a stair
      // that needs a flag, in the piece built with that flag when there is one.
      auto holdsMarkOf = [&](const qel::Location::Stair& stair) {
        bool flaggedPiece = false;
        for (const auto& p : location.terrain) flaggedPiece |= !stair.flag.empty() && p.flag == stair.flag;
        return flaggedPiece ? piece.flag == stair.flag
                            : path == std::string(location.terrain.front().mesh) + ".wuxm";
      };
      for (size_t k = 0; k < location.stairs.size(); ++k) {
        const qel::Location::Stair& stair = location.stairs[k];
        if (!holdsMarkOf(stair)) continue;
        SCOPED_TRACE("stair " + std::to_string(k) + " of " + std::string(key));
        // The gold disc is exactly the circle on the ground inside which the
        // lead (its centre 0.7 above the ground) is within the trigger radius.
        const float ground = std::sqrt(stair.radius * stair.radius - 0.49f);
        auto at = [&](const std::string& name) -> const Mark* {
          for (const Mark& m : marks)
            if (m.name == name && std::hypot(m.centre.x - stair.x, m.centre.y - stair.y) < 0.01f)
              return &m;
          return nullptr;
        };
        const Mark* disc = at("stair" + std::to_string(k));
        const Mark* beacon = at("beacon" + std::to_string(k));
        ASSERT_NE(disc, nullptr) << "no mark on the stair at " << stair.x << ", " << stair.y;
        ASSERT_NE(beacon, nullptr) << "no beacon around the stair at " << stair.x << ", " << stair.y;
        EXPECT_NEAR(disc->farthest, ground, 0.01f);
        EXPECT_GE(beacon->nearest, ground + 0.3f) << "the beacon touches the circle that takes the party";
      }
      // No mark where the table has no stair.
      for (const Mark& m : marks)
        EXPECT_TRUE(std::any_of(location.stairs.begin(), location.stairs.end(), [&](const auto& stair) {
          return std::hypot(m.centre.x - stair.x, m.centre.y - stair.y) < 0.01f;
        })) << m.name << " at " << m.centre.x << ", " << m.centre.y << " marks no stair of " << key;
    }
}

TEST_F(DataSetFiles, EveryManifestMeshParsesWithItsParts) {
  for (const Entry* e : entriesOf("mesh")) {
    SCOPED_TRACE(e->path);
    auto mesh = wux::video::parseMesh(slurp(fs::path(qeltest::DATA) / e->path), e->path, false);
    std::vector<std::string> names, promised;
    for (const auto& p : mesh.parts) names.push_back(p.name);
    for (const auto* line : e->linesOf("part")) promised.push_back(line->words[0]);
    EXPECT_EQ(names, promised);
  }
}

}  // namespace
