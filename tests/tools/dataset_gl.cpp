// The generated meshes under a real window: every mesh of the manifest loads
// through the cache with the parts it promises, and a screenshot shows the
// skinned figure posed by its armature over the terrain, the digits and a
// Japanese label ("dataset.png" in the test's build folder, for people to
// look at). The checks read the drawn pixels back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_writer.h"
#include "tests/support/test_loop.h"
#include "tests/tools/dataset.h"
#include "wux/file/cache.h"
#include "wux/system/gameloop.h"
#include "wux/video/armaturefile.h"
#include "wux/video/basicmesh.h"
#include "wux/video/context.h"
#include "wux/video/font.h"
#include "wux/video/meshfile.h"
#include "wux/video/screen.h"
#include "wux/video/skinningmatrixarray.h"

namespace {

namespace fs = std::filesystem;
using tools::datagen::Entry;
using wux::math::Matrix;
using wux::math::Vector3;
using wux::video::ArmatureFile;
using wux::video::MeshFile;
using wux::video::MeshFilePart;

constexpr int WIDTH = 640, HEIGHT = 480;

wux::system::GameLoop& sharedLoop() { return qeltest::testLoop(WIDTH, HEIGHT); }

class DataSetDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    qeltest::useBuiltData();
    wux::file::Cache::instance().clear();
    context = &sharedLoop().graphicContext();
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }

  // The armature in the mesh's folder, else in the nearest folder above it
  // (the player armature skins every body and weapon below "player/"), that
  // has the bones the mesh needs: a folder may also hold the small armature
  // of an effect beside a mesh skinned to the player's.
  static const Entry* armatureBeside(const Entry& mesh, uint32_t bones) {
    fs::path folder = fs::path(mesh.path).parent_path();
    for (;;) {
      for (const Entry& e : qeltest::manifest().entries)
        if (e.kind == "armature" && fs::path(e.path).parent_path() == folder &&
            e.linesOf("bone").size() >= bones)
          return &e;
      if (folder.empty()) return nullptr;
      folder = folder.parent_path();
    }
  }

  static std::vector<uint8_t> readScreen() {
    glFinish();
    std::vector<uint8_t> pixels(WIDTH * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  void worldPass() {
    glViewport(0, 0, WIDTH, HEIGHT);
    glClearColor(0.15f, 0.2f, 0.35f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context->state({true, true, false, wux::video::LAYER_MIDDLE});
    Matrix projection, view;
    projection.perspective(40.0f, float(WIDTH) / HEIGHT, 0.5f, 60.0f);
    // Looking slightly down: front (0, 4, −1) and up (0, 1, 4), both over √17.
    float k = 1.0f / std::sqrt(17.0f);
    view.view(Vector3(0, -8, 2.5f), Vector3(0, 4 * k, -k), Vector3(0, k, 4 * k), Vector3(1, 0, 0));
    context->projectionMatrix(&projection);
    context->viewMatrix(&view);
  }

  void screenPass() {
    context->state({true, false, false, wux::video::LAYER_SCREEN});
    Matrix projection;
    float aspect = float(WIDTH) / HEIGHT;
    projection.ortho(Vector3(-aspect, -1, -1), Vector3(aspect, 1, 1));
    context->projectionMatrix(&projection);
    context->viewMatrix(&wux::math::IDENTITY_MATRIX);
  }

  // The figure's parts at x, posed by an animation at time t.
  void drawFigure(float x, const std::string& animation, float t) {
    auto armature = ArmatureFile::opCall("$LIB/test/figure.wuxa");
    static std::unique_ptr<wux::video::SkinningMatrixArray> matrices;
    matrices = std::make_unique<wux::video::SkinningMatrixArray>(armature->boneTree());
    wux::video::Pose pose(matrices->numMatrices());
    auto list = armature->animationList();
    list->at(list->indexOf(animation)).getPose(t, pose);
    context->skinningMatrices = matrices->getMatrices(pose);
    for (auto& [name, source] : MeshFile::opCall("$LIB/test/figure.wuxm", *context)) {
      std::dynamic_pointer_cast<MeshFilePart>(source)->checkBones(matrices->numMatrices());
      wux::video::BasicMesh(source).draw(Vector3(x, 0, 0));
    }
  }

  wux::video::GraphicContext* context = nullptr;
};

TEST_F(DataSetDrawing, EveryMeshLoadsThroughTheCacheWithItsParts) {
  for (const Entry& e : qeltest::manifest().entries) {
    if (e.kind != "mesh") continue;
    SCOPED_TRACE(e.path);
    auto parts = MeshFile::opCall(qeltest::lib(e.path), *context);
    uint32_t bones = 0;
    for (const auto& [name, source] : parts)
      if (auto part = std::dynamic_pointer_cast<MeshFilePart>(source))
        bones = std::max(bones, uint32_t(part->bonesNeeded()));
    const Entry* armature = armatureBeside(e, bones);
    for (const auto* line : e.linesOf("part")) {
      SCOPED_TRACE(line->words[0]);
      ASSERT_TRUE(parts.count(line->words[0]));
      auto part = std::dynamic_pointer_cast<MeshFilePart>(parts.at(line->words[0]));
      EXPECT_EQ(part->material()->texture != nullptr, line->has("texture"));
      if (part->bonesNeeded() > 0) {
        ASSERT_NE(armature, nullptr) << "a skinned part needs an armature beside it";
        part->checkBones(
            ArmatureFile::opCall(qeltest::lib(armature->path))->boneTree()->numBones());
      }
    }
    EXPECT_NE(wux::file::Cache::instance().find(qeltest::lib(e.path)), nullptr);
  }
}

TEST_F(DataSetDrawing, ScreenshotOfThePosedFigureDigitsAndLabel) {
  // The same figure at rest and swung differs where the armature moved it.
  worldPass();
  drawFigure(0, "swing", 0.0f);
  auto rest = readScreen();
  worldPass();
  drawFigure(0, "swing", 0.25f);  // a quarter of the swing: the upper bones lean furthest
  auto swung = readScreen();
  int background = 0, changed = 0;
  for (size_t i = 0; i < rest.size(); i += 4) {
    bool isBackground = rest[i] == swung[i] && rest[i + 2] > rest[i] + 40;  // the blue clear colour
    background += isBackground;
    changed += rest[i] != swung[i] || rest[i + 1] != swung[i + 1];
  }
  EXPECT_LT(background, WIDTH * HEIGHT - 2000) << "the figure covers part of the window";
  EXPECT_GT(changed, 500) << "the swing moves the figure";

  // The picture to look at.
  worldPass();
  for (auto& [name, source] : MeshFile::opCall("$LIB/test/terrain.wuxm", *context))
    wux::video::BasicMesh(source).draw(Vector3(0, 4, -0.8f));
  drawFigure(-1.6f, "stand", 0.3f);
  drawFigure(0.0f, "swing", 0.25f);
  drawFigure(1.6f, "spin", 0.5f);
  screenPass();
  auto digits = MeshFile::opCall("$LIB/digit/digit.wuxm", *context);
  const char* NAMES[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "slash"};
  for (int i = 0; i < 11; ++i) {
    wux::video::BasicMesh digit(digits.at(NAMES[i]));
    digit.material()->color = wux::video::YELLOW;
    Matrix m;
    m.setTranslateMatrix(Vector3(-1.0f + 0.2f * i, 0.8f, 0));
    m.scale(0.12f, 0.12f, 1);
    digit.draw(&m);
  }
  wux::video::Font font(*context, sharedLoop().screen(), "$LIB/font.ttf");
  auto label = font.createText("\xE6\x94\xBB\xE6\x92\x83  \xE6\xB1\xBA\xE5\xAE\x9A",
                               wux::video::BLACK);  // 攻撃  決定
  label->draw(0, -0.8f);
  auto shot = readScreen();
  std::string file = std::string(QEL_TEST_BINARY_DIR) + "/dataset.png";
  qeltest::writeRgbaPng(file, WIDTH, HEIGHT, shot);
  EXPECT_TRUE(fs::exists(file));

  // The label: five full-width cells, the middle one the two blanks; each of
  // the other four holds dark glyph strokes on the white quad.
  int cell = static_cast<int>(wux::video::Font::pixelSize(HEIGHT));
  int left = WIDTH / 2 - 5 * cell / 2,
      bottom = static_cast<int>((1 - 0.8f) * HEIGHT / 2) - cell / 2;
  for (int c = 0; c < 5; ++c) {
    int dark = 0, white = 0;
    for (int y = bottom; y < bottom + cell; ++y)
      for (int x = left + c * cell + 1; x < left + (c + 1) * cell - 1; ++x) {
        const uint8_t* p = &shot[(static_cast<size_t>(y) * WIDTH + x) * 4];
        dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
        white += p[0] > 240 && p[1] > 240 && p[2] > 240;
      }
    if (c == 2)
      EXPECT_EQ(dark, 0) << "the blanks";
    else
      EXPECT_GT(dark, 15) << "glyph " << c;
    EXPECT_GT(white, 30) << "cell " << c;
  }
  // A yellow digit segment: the top bar of the "0" at (−1, 0.8 + 0.06).
  int x0 = static_cast<int>(WIDTH / 2 + (-1.0f) * HEIGHT / 2),
      y0 = static_cast<int>((1 + 0.8f + 0.05f) * HEIGHT / 2);
  const uint8_t* p = &shot[(static_cast<size_t>(y0) * WIDTH + x0) * 4];
  EXPECT_TRUE(p[0] > 200 && p[1] > 200 && p[2] < 60)
      << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
}

}  // namespace
