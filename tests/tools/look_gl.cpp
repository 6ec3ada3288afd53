// The generated data set as a player sees it. Every playable character,
// enemy kind and weapon class of the game's own tables is drawn lit under
// the game's light from the game camera's angle, alone, and its mean colour
// is read back: no two characters (nor two enemy kinds) are alike, none is
// the grey a lit part draws without its texture, none is the ground's. A
// contact sheet of them with their names is saved for review
// (look_sheet.png). Every character, camp character and enemy kind, drawn
// where its character controller holds it (half its height above the
// ground), has its lowest point on the ground, where its shadow lies,
// neither above it nor sunk into it, and each weapon class is held at arm's
// height (read back through the depth buffer; the figures over their
// shadows are saved for review as look_standing.png). The stairs of the
// camp and of floor 1 are seen from the follow camera 20 units away and
// must cover a clear patch of the view (look_stairs_<location>.png). The
// ribbons the swings leave, drawn by adding their colour, fade out at their
// edges instead of showing as white cards. Every place is saved seen from
// above with its ways and the points where the party arrives
// (look_ways.png). New rows of the tables join by themselves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qel/enemies/enemytable.h"
#include "qel/players/fighter.h"
#include "qel/renderers/shadow.h"
#include "qel/scenes/cameras.h"
#include "qel/scenes/campcharacters.h"
#include "qel/state/characters.h"
#include "qel/state/equipment.h"
#include "qel/state/locations.h"
#include "qel/state/ways.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_loop.h"
#include "tests/tools/dataset.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"
#include "wux/video/basicmesh.h"
#include "wux/video/context.h"
#include "wux/video/font.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/light.h"
#include "wux/video/meshfile.h"
#include "wux/video/skinningmatrixarray.h"
#include "wux/video/texture.h"

namespace {

using wux::math::Matrix;
using wux::math::Vector3;
using wux::video::ArmatureFile;
using wux::video::MeshFile;

constexpr int WIDTH = 640, HEIGHT = 480;
// One figure's cell of the sheet: the figure above its name.
constexpr int CELL = 160, FIGURE = 136, COLUMNS = 10;
// A clear difference of two mean colours, in 8-bit RGB units.
constexpr double CLEAR_DISTANCE = 24.0;
// A visible patch: this share of the view.
constexpr double VISIBLE_SHARE = 0.01;

using Rgb = std::array<double, 3>;

double distance(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

std::string text(const Rgb& c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%.0f, %.0f, %.0f)", c[0], c[1], c[2]);
  return buffer;
}

struct Figure {
  std::string group;  // "character", "camp", "enemy" or "weapon"
  std::string name;
  std::string mesh;
  std::string armature;
  float half = 0.0f;          // the height its character controller holds it at
  float shadowRadius = 0.0f;  // its shadow's, as the game builds it
};

std::vector<Figure> figures() {
  const std::string player(qel::PLAYER_ARMATURE);
  const float playerHalf = qel::PLAYER_HEIGHT / 2, campHalf = qel::CAMP_CHARACTER_HEIGHT / 2;
  std::vector<Figure> all;
  for (const qel::Character& c : qel::characterList())
    all.push_back({"character", std::string(c.name),
                   "$LIB/player/" + std::string(c.name) + "/body.wuxm", player, playerHalf,
                   qel::PLAYER_SHADOW});
  for (const auto& [name, kind] : qel::ENEMY_TABLE) {
    std::string folder = "$LIB/enemy/" + name + "/";
    all.push_back({"enemy", name, folder + (kind.part.empty() ? name : kind.part) + ".wuxm",
                   folder + "armature.wuxa", kind.height / 2, kind.radius / 2});
  }
  // Each weapon class by its first item in the equipment table.
  for (int32_t t = 0; t < qel::Equipment::TYPE_COUNT; ++t)
    for (const qel::Equipment::Base& base : qel::EQUIPMENTS) {
      qel::Equipment item(&base);
      if (int32_t(item.type()) != t || !item.isWeapon()) continue;
      all.push_back({"weapon", std::string(qel::TYPE_DIRS[t]), item.path(), player, playerHalf,
                     qel::PLAYER_SHADOW});
      break;
    }
  // The camp's keepers: every figure of the camp skinned with a camp
  // armature; and the party candidates, the first character's body on the
  // candidates' armature.
  for (const tools::datagen::Entry& e : qeltest::manifest().entries)
    if (e.kind == "mesh" && e.path.starts_with("base/") && e.header.has("armature")) {
      // Named by its folder, and by its file when that is not the folder's body.
      const std::filesystem::path path(e.path);
      std::string name = path.parent_path().filename().string();
      if (path.stem() != "body" && path.stem() != name) name += "/" + path.stem().string();
      all.push_back({"camp", name, qeltest::lib(e.path), qeltest::lib(e.header.option("armature")),
                     campHalf, qel::CAMP_CHARACTER_SHADOW});
    }
  all.push_back({"camp", "candidate", all.front().mesh, qel::CANDIDATE_ARMATURE, campHalf,
                 qel::CAMP_CHARACTER_SHADOW});
  return all;
}

// The follow camera's view: 30° down along +y.
Vector3 front() { return Vector3(0, std::cos(float(M_PI) / 6), -std::sin(float(M_PI) / 6)); }
Vector3 up() { return Vector3(0, std::sin(float(M_PI) / 6), std::cos(float(M_PI) / 6)); }

class Look : public ::testing::Test {
 protected:
  void SetUp() override {
    qeltest::useBuiltData();
    wux::file::Cache::instance().clear();
    context = &qeltest::testLoop(WIDTH, HEIGHT).graphicContext();
    context->light(wux::video::defaultLight());
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }

  void worldPass(int x, int y, int w, int h, const Vector3& eye, float near, float far) {
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    context->state({true, true, false, wux::video::LAYER_MIDDLE});
    glClearColor(0.12f, 0.12f, 0.16f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Matrix projection, view;
    projection.perspective(45.0f, float(w) / float(h), near, far);
    view.view(eye, front(), up(), Vector3(1, 0, 0));
    passEye = eye, passNear = near, passFar = far;
    context->projectionMatrix(&projection);
    context->viewMatrix(&view);
  }

  // As modelled; where its controller holds it, without or with its
  // shadow; its shadow alone.
  enum class Drawn { figure, standing, onShadow, shadowOnly };

  // The figure posed by its armature's "stand", framed in the viewport;
  // untextured draws it as its lit parts would look without their textures.
  // Standing, it is drawn where its controller holds it, half its height up
  // (on its shadow: over the disc the game draws under it); framed the same,
  // the shadow can be drawn alone.
  void drawFigure(const Figure& f, int x, int y, bool untextured, Drawn drawn = Drawn::figure) {
    std::vector<Vector3> corners;
    auto parts = MeshFile::opCall(wux::file::Path(f.mesh), *context,
                                  [&](const std::vector<Vector3>& p) { corners = p; });
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const Vector3& p : corners) {
      low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
      high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    if (corners.empty()) low = Vector3(-1, -1, 0), high = Vector3(1, 1, 2);
    const float at = drawn == Drawn::figure ? 0.0f : f.half;
    const Vector3 centre = (low + high) * 0.5f + Vector3(0, 0, at);
    const float radius = std::max(0.2f, (high - low).length() * 0.5f);
    const float away = radius / std::sin(float(M_PI) / 8) * 1.05f;
    worldPass(x, y, CELL, FIGURE, centre - front() * away, 0.05f, away * 3);
    if (drawn == Drawn::onShadow || drawn == Drawn::shadowOnly) {
      // The disc as the game's shadow builds it, just above the ground.
      wux::video::Material black;
      black.color = wux::video::BLACK;
      wux::video::BasicMesh(
          wux::video::createStaticDisplayList<0>(qel::circleVertices(f.shadowRadius, 16), *context),
          [&]() { return &black; })
          .draw(Vector3(0, 0, 0.0078125f));
      if (drawn == Drawn::shadowOnly) return;
    }

    auto armature = ArmatureFile::opCall(wux::file::Path(f.armature));
    wux::video::SkinningMatrixArray matrices(armature->boneTree());
    wux::video::Pose pose(matrices.numMatrices());
    auto list = armature->animationList();
    list->at(list->indexOf("stand")).getPose(0.0f, pose);
    context->skinningMatrices = matrices.getMatrices(pose);
    for (auto& [name, source] : parts) {
      wux::video::Material bare = *source->material();
      bare.texture = nullptr;
      auto getter = [&]() { return untextured ? &bare : source->material(); };
      wux::video::BasicMesh(source->displayList(), getter).draw(Vector3(0, 0, at));
    }
  }

  // Draws the figures a window at a time, cells of CELL × CELL with the
  // figure above its name, and saves them as one sheet.
  void saveSheet(const std::string& file, const std::vector<Figure>& all, Drawn drawn) {
    const int rows = int(all.size() + COLUMNS - 1) / COLUMNS;
    const int sheetWidth = COLUMNS * CELL, sheetHeight = rows * CELL;
    std::vector<uint8_t> sheet(size_t(sheetWidth) * sheetHeight * 4, 0);
    wux::video::Font font(*context, qeltest::testLoop(WIDTH, HEIGHT).screen(), "$LIB/font.ttf");
    constexpr int PER_ROW = WIDTH / CELL, PER_WINDOW = PER_ROW * (HEIGHT / CELL);
    for (size_t first = 0; first < all.size(); first += PER_WINDOW) {
      glViewport(0, 0, WIDTH, HEIGHT);
      glClearColor(0.3f, 0.3f, 0.34f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      const size_t last = std::min(all.size(), first + PER_WINDOW);
      for (size_t i = first; i < last; ++i) {
        const int slot = int(i - first);
        drawFigure(all[i], (slot % PER_ROW) * CELL,
                   HEIGHT - (slot / PER_ROW + 1) * CELL + CELL - FIGURE, false, drawn);
      }
      glViewport(0, 0, WIDTH, HEIGHT);
      context->state({true, false, false, wux::video::LAYER_SCREEN});
      Matrix projection;
      const float aspect = float(WIDTH) / HEIGHT;
      projection.ortho(Vector3(-aspect, -1, -1), Vector3(aspect, 1, 1));
      context->projectionMatrix(&projection);
      context->viewMatrix(&wux::math::IDENTITY_MATRIX);
      for (size_t i = first; i < last; ++i) {
        const int slot = int(i - first);
        const float cx = ((slot % PER_ROW) * CELL + CELL / 2.0f) / (HEIGHT / 2.0f) - aspect;
        const float cy =
            1.0f - ((slot / PER_ROW + 1) * CELL - (CELL - FIGURE) / 2.0f) / (HEIGHT / 2.0f);
        font.createText(all[i].name, wux::video::BLACK)->draw(cx, cy);
      }
      const std::vector<uint8_t> window = readWindow();
      for (size_t i = first; i < last; ++i) {
        const int slot = int(i - first), index = int(i);
        const int wx = (slot % PER_ROW) * CELL, wy = HEIGHT - (slot / PER_ROW + 1) * CELL;
        const int sx = (index % COLUMNS) * CELL, sy = sheetHeight - (index / COLUMNS + 1) * CELL;
        for (int y = 0; y < CELL; ++y)
          std::copy_n(&window[(size_t(wy + y) * WIDTH + wx) * 4], CELL * 4,
                      &sheet[(size_t(sy + y) * sheetWidth + sx) * 4]);
      }
    }
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/" + file, sheetWidth, sheetHeight,
                          sheet);
  }

  // The height above the ground of the lowest point drawn in a viewport of
  // the last worldPass (from the depth of each pixel); above 1e8 when none.
  float lowestDrawn(int x, int y, int w, int h) const {
    glFinish();
    std::vector<float> depth(size_t(w) * h);
    glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    const float n = passNear, f = passFar, slope = std::tan(float(M_PI) / 8);
    float lowest = 1e9f;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const float d = depth[size_t(row) * w + col];
        if (d >= 1.0f) continue;
        const float ahead = 2 * n * f / (f + n - (2 * d - 1) * (f - n));
        const float ndcY = (row + 0.5f) / h * 2 - 1;
        lowest = std::min(lowest, passEye.z + ahead * (front().z + ndcY * slope * up().z));
      }
    return lowest;
  }

  // Mean colour of the drawn pixels (depth written) of a viewport.
  static Rgb meanColour(int x, int y, int w, int h) {
    glFinish();
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    std::vector<float> depth(size_t(w) * h);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    Rgb sum{0, 0, 0};
    int count = 0;
    for (size_t i = 0; i < depth.size(); ++i) {
      if (depth[i] >= 1.0f) continue;
      for (int k = 0; k < 3; ++k) sum[k] += rgba[i * 4 + k];
      ++count;
    }
    if (count == 0) return {-1000, -1000, -1000};
    for (double& s : sum) s /= count;
    return sum;
  }

  static std::vector<uint8_t> readWindow() {
    glFinish();
    std::vector<uint8_t> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // The lit ground of a location where the party starts: the lower third of
  // the follow camera's view at (0, 0).
  Rgb groundColour(std::string_view location) {
    const qel::Location& l = qel::locations().at(location);
    drawTerrain(l, Vector3(0, 0, 0), {});
    return meanColour(0, 0, WIDTH, HEIGHT / 3);
  }

  // The location's terrain pieces (the animated marks aside) from the follow
  // camera over target, leaving out the parts whose name starts with skip.
  // The place's pieces seen from the game's camera; parts whose names start
  // with one of `skip` are left out.
  void drawTerrain(const qel::Location& l, const Vector3& target,
                   std::initializer_list<std::string_view> skip) {
    worldPass(0, 0, WIDTH, HEIGHT, target - front() * qel::CAMERA_DISTANCE, qel::CAMERA_NEAR,
              qel::CAMERA_FAR);
    for (const qel::TerrainMeshSource& piece : l.terrain) {
      if (!piece.armature.empty()) continue;
      for (auto& [name, source] : MeshFile::opCall(
               wux::file::Path("$LIB/" + std::string(piece.mesh) + ".wuxm"), *context)) {
        if (std::any_of(skip.begin(), skip.end(),
                        [&](std::string_view s) { return name.starts_with(s); }))
          continue;
        if (auto& texture = source->material()->texture) texture->repeat();
        wux::video::BasicMesh(source).draw(Vector3(0, 0, 0));
      }
    }
  }

  wux::video::GraphicContext* context = nullptr;
  Vector3 passEye;  // the camera of the last worldPass
  float passNear = 0, passFar = 0;
};

TEST_F(Look, CharactersAndEnemyKindsHaveTheirOwnColoursAndTheSheetShowsThemAll) {
  std::vector<Figure> all = figures();
  std::erase_if(all, [](const Figure& f) { return f.group == "camp"; });
  const Rgb grounds[] = {groundColour(qel::BASE_LOCATION), groundColour("f1")};
  std::vector<Rgb> means;
  for (const Figure& f : all) {
    SCOPED_TRACE(f.group + " " + f.name);
    drawFigure(f, 0, 0, false);
    means.push_back(meanColour(0, 0, CELL, FIGURE));
    if (f.group == "weapon") continue;
    drawFigure(f, 0, 0, true);
    const Rgb grey = meanColour(0, 0, CELL, FIGURE);
    EXPECT_GE(distance(means.back(), grey), CLEAR_DISTANCE)
        << "drawn " << text(means.back()) << ", as without its textures " << text(grey);
    for (const Rgb& ground : grounds)
      EXPECT_GE(distance(means.back(), ground), CLEAR_DISTANCE)
          << "drawn " << text(means.back()) << " on the ground " << text(ground);
  }
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      if (all[i].group == all[j].group && all[i].group != "weapon") {
        EXPECT_GE(distance(means[i], means[j]), CLEAR_DISTANCE)
            << all[i].group << "s " << all[i].name << " " << text(means[i]) << " and "
            << all[j].name << " " << text(means[j]);
      }

  saveSheet("look_sheet.png", all, Drawn::figure);
}

TEST_F(Look, EveryFigureStandsOnItsShadowAndHoldsItsWeaponAtArmsHeight) {
  std::vector<Figure> standing;
  for (const Figure& f : figures()) {
    SCOPED_TRACE(f.group + " " + f.name);
    drawFigure(f, 0, 0, false, Drawn::standing);
    const float lowest = lowestDrawn(0, 0, CELL, FIGURE);
    ASSERT_LT(lowest, 1e8f) << "nothing drawn";
    std::printf("%s %s: lowest point %.3f above the ground\n", f.group.c_str(), f.name.c_str(),
                lowest);
    if (f.group == "weapon") {
      // In the hand: above the knees, below the top of the body.
      EXPECT_GT(lowest, f.half * 2 / 3) << "held too low";
      EXPECT_LT(lowest, f.half * 2) << "held over the fighter's head";
      continue;
    }
    standing.push_back(f);
    drawFigure(f, 0, 0, false, Drawn::shadowOnly);
    // Read back through the depth buffer: the disc lies at 1/128.
    EXPECT_NEAR(lowestDrawn(0, 0, CELL, FIGURE), 0.0078125f, 0.02f)
        << "the check reads heights wrongly";
    // The round bottom of a body seen from above shows its lowest point a
    // little above the ground (at most a sixth of its half height); held up
    // by its whole half height it would show it higher than that again.
    EXPECT_LT(lowest, 0.25f * f.half) << "its feet float above its shadow";
    EXPECT_GT(lowest, -0.02f) << "it reaches into the ground";
  }
  saveSheet("look_standing.png", standing, Drawn::onShadow);
}

TEST_F(Look, StairsOfTheCampAndTheFirstFloorStandOutTwentyUnitsAhead) {
  for (std::string_view where : {qel::BASE_LOCATION, std::string_view("f1")}) {
    const qel::Location& l = qel::locations().at(where);
    ASSERT_FALSE(l.stairs.empty()) << where;
    for (const qel::Location::Stair& stair : l.stairs) {
      SCOPED_TRACE(std::string(where) + " stair to " + std::string(stair.destination));
      const Vector3 target(stair.x, stair.y - 20.0f, 0.0f);
      drawTerrain(l, target, {"stair", "beacon"});
      const std::vector<uint8_t> without = readWindow();
      drawTerrain(l, target, {});
      const std::vector<uint8_t> with = readWindow();
      int standing = 0;
      for (size_t i = 0; i < with.size(); i += 4) {
        int most = 0;
        for (int k = 0; k < 3; ++k)
          most = std::max(most, std::abs(int(with[i + k]) - int(without[i + k])));
        standing += most > 64;
      }
      EXPECT_GE(standing, VISIBLE_SHARE * WIDTH * HEIGHT);
      if (&stair == &l.stairs.front())
        qeltest::writeRgbaPng(
            std::string(QEL_TEST_BINARY_DIR) + "/look_stairs_" + std::string(where) + ".png", WIDTH,
            HEIGHT, with);
    }
  }
}

// Every place of the location table seen from straight above, over the
// square that holds its stairs and the points where the party arrives, with
// every terrain piece (flagged ones too) and a white dot on each arrival
// point, in the table's order, six to a row: the ways start at every
// arrival and a way on (pale cyan) and a way back (orange) between the
// same stairs run side by side (look_ways.png, for review).
TEST_F(Look, TheWaysOfEveryPlaceAreSavedForReview) {
  constexpr int SIDE = 320, GAP = 4, SHEET_COLUMNS = 6;
  const auto& sources = qel::locationSources();
  const int rows = int(sources.size() + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
  const int sheetWidth = SHEET_COLUMNS * SIDE, sheetHeight = rows * SIDE;
  std::vector<uint8_t> sheet(size_t(sheetWidth) * sheetHeight * 4, 0);
  wux::video::Material white;
  white.color = wux::video::WHITE;
  for (size_t n = 0; n < sources.size(); ++n) {
    const qel::Location& l = qel::locations().at(sources[n].name);
    const auto arrivals = qel::ways::arrivalsIn(l.name);
    float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
    auto take = [&](float x, float y) {
      low[0] = std::min(low[0], x), low[1] = std::min(low[1], y);
      high[0] = std::max(high[0], x), high[1] = std::max(high[1], y);
    };
    for (const auto& s : l.stairs) take(s.x, s.y);
    for (const auto& a : arrivals) take(float(a.at.x), float(a.at.y));
    if (low[0] > high[0]) take(0, 0);
    const float half = std::max(high[0] - low[0], high[1] - low[1]) / 2 + 8;
    const Vector3 centre((low[0] + high[0]) / 2, (low[1] + high[1]) / 2, 0);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, HEIGHT - SIDE + GAP, SIDE - GAP, SIDE - GAP);
    context->state({true, true, false, wux::video::LAYER_MIDDLE});
    Matrix projection, view;
    projection.ortho(Vector3(-half, -half, -100), Vector3(half, half, -1));
    view.view(centre + Vector3(0, 0, 50), Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0));
    context->projectionMatrix(&projection);
    context->viewMatrix(&view);
    for (const qel::TerrainMeshSource& piece : l.terrain) {
      if (!piece.armature.empty()) continue;
      for (auto& [name, source] : MeshFile::opCall(
               wux::file::Path("$LIB/" + std::string(piece.mesh) + ".wuxm"), *context)) {
        if (auto& texture = source->material()->texture) texture->repeat();
        wux::video::BasicMesh(source).draw(Vector3(0, 0, 0));
      }
    }
    for (const auto& a : arrivals)
      wux::video::BasicMesh(
          wux::video::createStaticDisplayList<0>(qel::circleVertices(half / 60, 12), *context),
          [&]() { return &white; })
          .draw(Vector3(float(a.at.x), float(a.at.y), 0.5f));
    const std::vector<uint8_t> window = readWindow();
    const int sx = int(n % SHEET_COLUMNS) * SIDE;
    const int sy = sheetHeight - (int(n / SHEET_COLUMNS) + 1) * SIDE;
    for (int y = 0; y < SIDE; ++y)
      std::copy_n(&window[(size_t(HEIGHT - SIDE + y) * WIDTH) * 4], SIDE * 4,
                  &sheet[(size_t(sy + y) * sheetWidth + sx) * 4]);
  }
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/look_ways.png", sheetWidth,
                        sheetHeight, sheet);
}

TEST_F(Look, SwingRibbonsFadeOutAtTheirEdges) {
  // The pictures the weapon trails draw with, added to what lies below
  // (their alpha unread): over the grey of a floor a ribbon shows light in
  // its middle and the floor itself at its rims.
  for (const char* path :
       {"$LIB/player/trajectory.png", "$LIB/player/dagger/killerdagger/trajectory.png",
        "$LIB/player/onehandsword/gersk/trajectory.png",
        "$LIB/player/doll/sotobaff/trajectory.png"}) {
    SCOPED_TRACE(path);
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0.4f, 0.4f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context->state({false, false, true, wux::video::LAYER_SCREEN});
    Matrix projection;
    projection.ortho(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    context->projectionMatrix(&projection);
    context->viewMatrix(&wux::math::IDENTITY_MATRIX);
    wux::video::Material ribbon;
    ribbon.blendMode = wux::video::BLEND_INVERSE_ADDITIVE;
    ribbon.texture = wux::video::Texture::Cached(wux::file::Path(path));
    std::vector<wux::video::Vertex<1>> quad(4);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      quad[size_t(i)].position = Vector3(corners[i][0], corners[i][1], 0);
      quad[size_t(i)].texCoord = {0.5f + 0.5f * corners[i][0], 0.5f + 0.5f * corners[i][1]};
    }
    wux::video::BasicMesh(wux::video::createStaticDisplayList<1>(quad, *context), [&]() {
      return &ribbon;
    }).draw(Vector3(0, 0, 0));
    const std::vector<uint8_t> window = readWindow();
    auto grey = [&](int x, int y) {
      const uint8_t* p = &window[(size_t(y) * WIDTH + x) * 4];
      return (p[0] + p[1] + p[2]) / 3.0;
    };
    EXPECT_GT(grey(WIDTH / 2, HEIGHT / 2), 0.4 * 255 + 60) << "light in the middle";
    for (const auto& [x, y] :
         {std::pair{2, 2}, std::pair{WIDTH - 3, HEIGHT / 2}, std::pair{WIDTH / 2, HEIGHT - 3}})
      EXPECT_NEAR(grey(x, y), 0.4 * 255, 12) << "the floor at the rim " << x << "," << y;
  }
}

}  // namespace
