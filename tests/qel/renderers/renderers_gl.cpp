// The renderer structs against recording meshes: the blink restoring the
// shared material, static meshes with the animator's scale and the screen
// layer, shadows on the ground, cursor marks and their bound, the target
// cursor's snap and turn, name tags, and culling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "qel/core/input.h"
#include "qel/renderers/cursor.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/nametag.h"
#include "qel/renderers/shadow.h"
#include "qel/renderers/skinnedmesh.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "wux/video/armaturefile.h"
#include "wux/video/texture.h"

namespace {

using qel::Animator;
using qeltest::RecordingMesh;
using qeltest::RendererTest;
using wux::math::Vector3;

// Adds to the renderer fixture a small test texture and a helper that makes an animator and enters
// it at a point, so a renderer has a position before the first frame.
class StructTest : public RendererTest {
 protected:
  // Any non-null texture is enough here: it lets a test tell textured draws from silhouette draws.
  static std::shared_ptr<wux::video::Texture> texture() {
    const wux::video::Color texels[4] = {wux::video::RED, wux::video::GREEN, wux::video::WHITE,
                                         wux::video::BLACK};
    return std::make_shared<wux::video::Texture>(std::span(texels), 2, 2);
  }
  Animator* entered(qel::RendererFactory factory, Vector3 at = {0.0f, 0.0f, 0.0f}) {
    Animator* a = make(std::move(factory));
    a->enter(at);
    return a;
  }
};

// The recording mesh is listed twice, so each frame draws it twice. Draws pile up across frames,
// so the second frame's draws are at indices 2 and 3.
TEST_F(StructTest, BlinkDrawsASilhouetteAndRestoresTheSharedMaterial) {
  auto armature = wux::video::ArmatureFile::opCall("$LIB/test/renderers/crossfade/twobone.wuxa");
  auto mesh = std::make_shared<RecordingMesh>();
  auto tex = texture();
  mesh->ownMaterial.texture = tex;
  mesh->ownMaterial.lighting = true;
  Animator* a = make(qel::loadMesh(armature, qel::MeshList{mesh, mesh}), {}, nullptr, "first");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // The timer is filled from the armature's animations, and "third" is its third entry.
  EXPECT_EQ(a->timer.indexOf("third"), 2);
  // Game time 0: 0 × 15 is even, so an invincible animator blinks.
  a->regist.invincibility = 1.0f;
  // The blink switches the material to untextured and unlit for the silhouette draws, then puts
  // the texture and lighting back, as the checks after the drawing show.
  frame();
  recording->callQueued();
  ASSERT_EQ(mesh->draws.size(), 2u);
  for (const auto& d : mesh->draws) {
    EXPECT_FALSE(d.textured);
    EXPECT_FALSE(d.lit);
  }
  EXPECT_EQ(mesh->ownMaterial.texture, tex);
  EXPECT_TRUE(mesh->ownMaterial.lighting);
  // The two-bone armature yields one skinning matrix per bone.
  EXPECT_EQ(loop->graphicContext().skinningMatrices.size(), 2u);

  // With invincibility off, the next frame draws with the texture and lighting again.
  a->regist.invincibility = 0.0f;
  recording->clearQueues();
  frame();
  recording->callQueued();
  ASSERT_EQ(mesh->draws.size(), 4u);
  EXPECT_TRUE(mesh->draws[2].textured);
  EXPECT_TRUE(mesh->draws[2].lit);
}

// The body mesh is skinned to bones the two-bone armature lacks, so building the animator must
// throw, and the message must name the mesh file. ADD_FAILURE runs only if make returns.
TEST_F(StructTest, MeshSkinnedToBonesTheArmatureLacksFailsWhenBuilt) {
  auto armature = wux::video::ArmatureFile::opCall("$LIB/test/renderers/crossfade/twobone.wuxa");
  try {
    make(qel::loadMesh(armature, {"$LIB/test/renderers/fighter/body.wuxm"}), {}, nullptr, "first");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("$LIB/test/renderers/fighter/body.wuxm"),
              std::string::npos)
        << e.what();
  }
}

// One factory serves two animators, and each gets its own timer filled from the armature. Every
// part that meshFileParts returns for the file must be marked as a billboard.
TEST_F(StructTest, BillboardsMarkTheSharedPartMaterialsOfEveryFile) {
  auto armature = wux::video::ArmatureFile::opCall("$LIB/test/renderers/fighter/armature.wuxa");
  const char* path = "$LIB/test/renderers/fighter/body.wuxm";
  auto factory = qel::loadBillboard(armature, {path});
  Animator* a = make(factory);
  Animator* b = make(factory);
  EXPECT_EQ(a->timer.indexOf("run"), 1);
  EXPECT_EQ(b->timer.length(0), 1.0);  // "stand": 31 poses
  for (auto& part : qel::meshFileParts(path, loop->graphicContext()))
    EXPECT_TRUE(part->material()->billboard);
}

TEST_F(StructTest, IconIsAUnitPlaneInTheScreenLayerSizedByTheAnimator) {
  Animator* a =
      entered(qel::loadIcon("$LIB/test/renderers/sand.png", 7.0f), Vector3(0.5f, 0.5f, 0.25f));
  EXPECT_EQ(a->timer.indexOf("stand"), 0);
  EXPECT_EQ(a->timer.length(0), 1.0);
  frame();
  ASSERT_EQ(recording->entries.size(), 1u);
  EXPECT_EQ(recording->entries[0].material->queue, wux::video::QUEUE_SCREEN);
  EXPECT_NE(recording->entries[0].material->texture, nullptr);
  EXPECT_EQ(recording->entries[0].key, qel::screenSortKey(0.25f));
}

// isVisible reads visible by reference, so changing the mask between frames changes which meshes
// draw. The scene still gets exactly one entry with mask 0: the bit meshes always queue and skip
// hidden ones at draw time.
TEST_F(StructTest, BitMeshesDrawOnlyTheVisibleOnesButAlwaysQueue) {
  auto armature = wux::video::ArmatureFile::opCall("$LIB/test/renderers/crossfade/twobone.wuxa");
  auto bits = std::make_shared<qel::BitMeshes>();
  std::vector<std::shared_ptr<RecordingMesh>> meshes;
  for (int i = 0; i < 3; ++i) {
    meshes.push_back(std::make_shared<RecordingMesh>());
    bits->meshes.push_back(meshes.back());
  }
  uint32_t visible = 0b101;
  bits->isVisible = [&visible](uint32_t i) { return (visible >> i & 1u) != 0; };
  bits->setArmature(*armature);
  Animator* a =
      make(qel::pack(qeltest::standTable(),
                     qel::RendererFactory(wux::base::curry(&qel::BitMeshes::create, bits))));
  a->enter(Vector3(1.0f, 0.0f, 0.0f));
  for (uint32_t mask : {0b101u, 0u}) {
    visible = mask;
    recording->clearQueues();
    frame();
    EXPECT_EQ(recording->entries.size(), 1u);
    recording->callQueued();
  }
  // Meshes 0 and 2 drew once, in the frame with mask 0b101; the frame with mask 0 drew none.
  EXPECT_EQ(meshes[0]->draws.size(), 1u);
  EXPECT_EQ(meshes[1]->draws.size(), 0u);
  EXPECT_EQ(meshes[2]->draws.size(), 1u);
  EXPECT_EQ(meshes[2]->draws[0].position.x, 1.0f);
}

// The screen queue is set on the material when the factory is made, before any frame runs. The key
// 32767 is screenSortKey(0.5), taken from z = 0.5.
TEST_F(StructTest, StaticMeshAppliesTheScaleAndScreenMeshesTakeTheScreenLayer) {
  auto mesh = std::make_shared<RecordingMesh>();
  auto list = std::make_shared<qel::MeshList>(qel::MeshList{mesh});
  Animator* a =
      entered(qel::loadScreenMesh(list, {qel::animation("stand", 1.0)}), Vector3(1.0f, 2.0f, 0.5f));
  a->scale = Vector3(2.0f, 2.0f, 2.0f);
  EXPECT_EQ(mesh->ownMaterial.queue, wux::video::QUEUE_SCREEN);
  frame();
  ASSERT_EQ(recording->entries.size(), 1u);
  EXPECT_EQ(recording->entries[0].key, 32767);
  recording->callQueued();
  ASSERT_EQ(mesh->draws.size(), 1u);
  // The animator's scale of 2 reaches the mesh draw.
  EXPECT_EQ(mesh->draws[0].scale.x, 2.0f);
  EXPECT_EQ(mesh->draws[0].position.y, 2.0f);

  // A simple-animation mesh ignores the animator's scale.
  auto plain = std::make_shared<RecordingMesh>();
  Animator* b = entered(qel::loadMesh(plain, {qel::animation("stand", 1.0)}));
  b->scale = Vector3(2.0f, 2.0f, 2.0f);
  frame();
  recording->callQueued();
  ASSERT_FALSE(plain->draws.empty());
  EXPECT_EQ(plain->draws.back().scale.x, 1.0f);
}

// The blend mode is read when loadMesh runs. It is alpha at that moment, so the animator goes to
// the alpha meshes even after the material turns opaque. That path never calls the recorded draw,
// so entries stays empty.
TEST_F(StructTest, SimpleAnimationMeshQueueingIsDecidedWhenTheFactoryIsMade) {
  auto mesh = std::make_shared<RecordingMesh>();
  mesh->ownMaterial.blendMode = wux::video::BLEND_ALPHA;
  auto factory = qel::loadMesh(mesh, {qel::animation("stand", 1.0)});
  mesh->ownMaterial.blendMode = wux::video::BLEND_OPAQUE;
  entered(factory, Vector3(1.0f, 2.0f, 3.0f));
  frame();
  EXPECT_TRUE(recording->entries.empty());
  ASSERT_EQ(recording->alphaMeshes.size(), 1u);
  // The queued alpha mesh carries the animator's position, with z = 3.
  EXPECT_EQ(recording->alphaMeshes.items[0].position.z, 3.0f);
}

// Only the first part of the file gets the screen queue and the requested blend mode; the second
// part stays in the middle queue and opaque. Exactly one screen-queue entry appears, alpha or
// opaque by mode.
TEST_F(StructTest, ScreenMeshFromAFileMarksOnlyTheFirstPart) {
  for (auto mode : {wux::video::BLEND_ALPHA, wux::video::BLEND_OPAQUE}) {
    SCOPED_TRACE(mode);
    recording->clearQueues();
    Animator* a = entered(qel::loadScreenMesh("$LIB/test/renderers/twoparts.wuxm", mode,
                                              {qel::animation("stand", 1.0)}));
    auto parts = qel::meshFileParts("$LIB/test/renderers/twoparts.wuxm", loop->graphicContext());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->material()->queue, wux::video::QUEUE_SCREEN);
    EXPECT_EQ(parts[0]->material()->blendMode, mode);
    EXPECT_EQ(parts[1]->material()->queue, wux::video::QUEUE_MIDDLE);
    EXPECT_EQ(parts[1]->material()->blendMode, wux::video::BLEND_OPAQUE);
    frame();
    EXPECT_EQ(recording->opaqueScreenMeshes.size() + recording->alphaScreenMeshes.size(), 1u);
    EXPECT_EQ(recording->alphaScreenMeshes.size(), mode == wux::video::BLEND_OPAQUE ? 0u : 1u);
    // Terminating and running a frame removes the animator before the next mode, so the next count
    // starts empty.
    a->terminate();
    frame();
  }
}

TEST_F(StructTest, MissingPartIsAnErrorNamingFileAndPart) {
  try {
    qel::loadMeshPart("$LIB/cursor/cursor.wuxm", "nothing", loop->graphicContext());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    // The message has the form "path: missing part name".
    EXPECT_STREQ(e.what(), "$LIB/cursor/cursor.wuxm: missing part nothing");
  }
}

// circleVertices(radius, n) gives a strip that alternates above and below the x axis. Index 2k − 1
// sits at +k steps of π/8 and index 2k at −k steps, so index 13 is at +7 steps, 14 at −7, and the
// last, 15, at +8 steps = π.
TEST(ShadowDisc, StripAlternatesAboutTheXAxis) {
  const auto v = qel::circleVertices(2.0f, 16);
  ASSERT_EQ(v.size(), 16u);
  const double step = std::numbers::pi / 8;
  const struct {
    size_t index;
    double angle;
  } cases[] = {{0, 0},         {1, step},      {2, -step},      {3, 2 * step},
               {4, -2 * step}, {13, 7 * step}, {14, -7 * step}, {15, std::numbers::pi}};
  for (const auto& c : cases) {
    EXPECT_NEAR(v[c.index].position.x, 2.0 * std::cos(c.angle), 1e-5) << c.index;
    EXPECT_NEAR(v[c.index].position.y, 2.0 * std::sin(c.angle), 1e-5) << c.index;
    EXPECT_EQ(v[c.index].position.z, 0.0f);
  }
}

// The shadow queues one black material among the opaque unlit middle meshes, with key 0.
TEST_F(StructTest, ShadowIsBlackOnTheGroundUnderAJumpingAnimator) {
  Animator* a =
      entered(qel::pack(qeltest::standTable(), qel::shadow(0.5f)), Vector3(1.0f, 2.0f, 3.0f));
  frame();
  ASSERT_EQ(recording->entries.size(), 1u);
  const wux::video::Material* m = recording->entries[0].material;
  EXPECT_EQ(m->color, wux::video::BLACK);
  EXPECT_EQ(recording->opaqueMiddleUnlitMeshes.size(), 1u);
  EXPECT_EQ(recording->entries[0].key, 0);
  // Drawn at the animator's x and y, just above the ground, whatever its
  // height, turned as the animator is.
  qel::Shadow disc;
  auto mesh = std::make_shared<RecordingMesh>();
  disc.mesh = mesh;
  a->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  disc.draw(a);
  ASSERT_EQ(mesh->draws.size(), 1u);
  // z is 1/128 even though the animator stands at z = 3.
  EXPECT_EQ(mesh->draws[0].position, Vector3(1.0f, 2.0f, 1.0f / 128.0f));
  EXPECT_EQ(mesh->draws[0].orientation.front, a->orientation.front);
}

// ---- cursors ----

class CursorTest : public StructTest {
 protected:
  // The fighter carries the input, and the cursor's animator gets a 2-second "stand". opCall ties
  // the cursor to both. The recording mesh replaces the cursor's mesh so its draws can be
  // inspected.
  void SetUp() override {
    StructTest::SetUp();
    fighter = make(qeltest::standTable());
    fighter->input = &input;
    fighter->position = Vector3(0.0f, 0.0f, 0.0f);
    cursorAnimator = make(qeltest::table({{"stand", 2.0}}));
    cursor = qel::Cursor::opCall(fighter, cursorAnimator);
    cursor->mesh = mesh;
  }
  // Distances of the small marks from the fighter, after the main mark.
  std::vector<float> marks(Vector3 at, double time) {
    input.cursor = at;
    cursorAnimator->timer.position = {0, time};
    mesh->draws.clear();
    cursor->draw(cursorAnimator);
    std::vector<float> out;
    for (size_t i = 1; i < mesh->draws.size(); ++i) {
      EXPECT_EQ(mesh->draws[i].scale.x, 0.25f);
      out.push_back(mesh->draws[i].position.length());
    }
    return out;
  }
  qel::Input input;
  Animator* fighter = nullptr;
  Animator* cursorAnimator = nullptr;
  std::shared_ptr<qel::Cursor> cursor;
  std::shared_ptr<RecordingMesh> mesh = std::make_shared<RecordingMesh>();
};

// The cases fit small marks at INTERVAL + fmod(time, INTERVAL) + k·INTERVAL with an interval of
// 0.4, kept only short of the cursor's distance. At time 0.5 and distance 2 the phase 0.1 gives
// 0.5, 0.9, 1.3 and 1.7. At time 0.3 and distance 1 the next mark, 1.1, is past the cursor,
// leaving only 0.7. A cursor on the fighter gives no small marks.
TEST_F(CursorTest, LineMarksFromTheFighterToTheCursor) {
  EXPECT_EQ(cursorAnimator->parent, fighter);
  EXPECT_EQ(cursorAnimator->input, &input);
  const struct {
    Vector3 at;
    double time;
    std::vector<float> marks;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f}, 0.0, {0.4f, 0.8f}},
      {{1.0f, 0.0f, 0.0f}, 0.3, {0.7f}},
      {{0.0f, 0.0f, 0.0f}, 0.0, {}},
      {{0.0f, 2.0f, 0.0f}, 0.5, {0.5f, 0.9f, 1.3f, 1.7f}},
  };
  for (const auto& c : cases) {
    const auto got = marks(c.at, c.time);
    ASSERT_EQ(got.size(), c.marks.size()) << c.at.x << "," << c.at.y << " t " << c.time;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.marks[i], 1e-5f);
    // The first draw is the main mark, placed at the cursor at full size.
    EXPECT_EQ(mesh->draws.front().position.x, c.at.x);
    EXPECT_EQ(mesh->draws.front().scale.x, 1.0f);
  }
}

// A far cursor's line is capped by the camera's far distance: it has at most far / INTERVAL + 1
// marks, but it is not empty. Infinite and NaN cursors leave only the main mark.
TEST_F(CursorTest, LineIsBoundedForFarAndEndlessCursors) {
  const float far = recording->camera()->far;
  const auto farMarks = marks(Vector3(1e6f, 0.0f, 0.0f), 0.0);
  EXPECT_LE(farMarks.size(), size_t(far / qel::Cursor::INTERVAL) + 1);
  EXPECT_FALSE(farMarks.empty());
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Vector3 at : {Vector3(inf, 0.0f, 0.0f), Vector3(nan, 0.0f, 0.0f)}) {
    EXPECT_TRUE(marks(at, 0.0).empty());
    EXPECT_EQ(mesh->draws.size(), 1u) << "the main mark alone";
  }
}

// Outside menus the cursor uses a billboard material in the front queue. In menu state it switches
// to a screen material and draws one quarter-size mark at the GUI stick, and it draws nothing once
// a joystick drives the input.
TEST_F(CursorTest, MenuStateDrawsAtThePointerUnlessAJoystickDrivesIt) {
  EXPECT_EQ(cursor->material(), &cursor->materials[0]);
  EXPECT_TRUE(cursor->materials[0].billboard);
  EXPECT_EQ(cursor->materials[0].queue, wux::video::QUEUE_FRONT);
  input.state = qel::INPUT_MENU_STATE;
  input.gui.stick = Vector3(0.5f, -0.25f, 0.0f);
  EXPECT_EQ(cursor->material(), &cursor->materials[1]);
  EXPECT_EQ(cursor->materials[1].queue, wux::video::QUEUE_SCREEN);
  cursor->draw(cursorAnimator);
  ASSERT_EQ(mesh->draws.size(), 1u);
  EXPECT_EQ(mesh->draws[0].position.x, 0.5f);
  EXPECT_EQ(mesh->draws[0].scale.x, 0.25f);
  input.joystickDriven = true;
  mesh->draws.clear();
  cursor->draw(cursorAnimator);
  EXPECT_TRUE(mesh->draws.empty());
}

// The cursor's key is fixed at −100 whatever its z of 5, and it goes to the front queue.
TEST_F(CursorTest, CursorIsQueuedWithTheFixedKey) {
  fighter->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* c = make(qel::loadCursor(fighter));
  c->enter(Vector3(0.0f, 0.0f, 5.0f));
  frame();
  ASSERT_EQ(recording->entries.size(), 1u);
  EXPECT_EQ(recording->entries[0].key, -100);
  EXPECT_EQ(recording->opaqueFrontMeshes.size(), 1u);
}

// The target cursor reaches the target through a pointer to a pointer. In "stand" its scale falls
// linearly from 4 at time 0 to 2 at 0.125, passing 3 at 0.0625. In "run" it stays at 1 and rolls
// half a turn per second, so 0.5 s is a quarter turn and 1 s is π. The roll turns front to (−sin,
// cos).
TEST_F(StructTest, TargetCursorSnapsFromFourToTwoThenTurns) {
  Vector3 target(3.0f, 4.0f, 5.0f);
  Vector3* watched = &target;
  Animator* a = make(qel::loadTargetCursor(&watched));
  auto t = qel::TargetCursor::opCall(&watched, a);
  EXPECT_EQ(t->material()->color, (wux::video::Color{255, 128, 0, 255}));
  EXPECT_EQ(t->material()->queue, wux::video::QUEUE_FRONT);
  EXPECT_TRUE(t->material()->billboard);
  auto mesh = std::make_shared<RecordingMesh>();
  t->mesh = mesh;
  const int32_t stand = a->timer.indexOf("stand"), run = a->timer.indexOf("run");
  const struct {
    int32_t index;
    double time;
    float scale;
    double roll;
  } cases[] = {
      {stand, 0.0, 4.0f, 0.0},
      {stand, 0.0625, 3.0f, 0.0},
      {stand, 0.125, 2.0f, 0.0},
      {run, 0.5, 1.0f, 0.25 * 2 * std::numbers::pi},
      {run, 1.0, 1.0f, std::numbers::pi},
  };
  for (const auto& c : cases) {
    a->timer.position = {c.index, c.time};
    t->draw(a);
    const auto& d = mesh->draws.back();
    EXPECT_FLOAT_EQ(d.scale.x, c.scale) << c.time;
    EXPECT_NEAR(d.orientation.front.x, -std::sin(c.roll), 1e-5) << c.time;
    EXPECT_NEAR(d.orientation.front.y, std::cos(c.roll), 1e-5) << c.time;
    EXPECT_EQ(d.position.x, 3.0f);
  }
  // The watched pointer is read at each draw.
  Vector3 other(-1.0f, 0.0f, 0.0f);
  // Pointing watched elsewhere after the cursor was made moves the next draw, so the cursor keeps
  // the pointer's address rather than the point.
  watched = &other;
  t->draw(a);
  EXPECT_EQ(mesh->draws.back().position.x, -1.0f);
}

// ---- name tags and culling ----

TEST_F(StructTest, NameTagSortsByItsScreenHeight) {
  // The camera is updated first so the projection checked below matches the one the tag's drawing
  // uses.
  wux::video::Camera* camera = recording->camera();
  camera->update();
  Animator* player = make(qeltest::standTable());
  player->enter(Vector3(1.0f, 10.0f, 0.0f));
  Animator* tag = make(qel::remotePlayerName("ともだち"), {}, player);
  tag->enter(Vector3(0.0f, 0.0f, 0.0f));
  // The first frame queues the tag. Calling its drawing writes the tag's z as 1024 times the
  // screen height of the point 1 above its parent. The next frame queues with that z, so the key
  // reflects the height from the previous drawing.
  frame();
  recording->callQueued();
  const wux::math::Vector2 screen = camera->toScreenPosition(Vector3(1.0f, 10.0f, 1.0f));
  EXPECT_FLOAT_EQ(tag->position.z, screen.y * 1024.0f);
  recording->clearQueues();
  frame();
  ASSERT_EQ(recording->entries.size(), 1u);
  EXPECT_EQ(recording->entries[0].key, qel::screenSortKey(screen.y * 1024.0f));
  EXPECT_EQ(recording->entries[0].material->queue, wux::video::QUEUE_SCREEN);

  // Without a parent nothing is drawn and the position stays.
  tag->parent = nullptr;
  tag->position = Vector3(0.0f, 0.0f, 7.0f);
  recording->callQueued();
  EXPECT_EQ(tag->position.z, 7.0f);
}

// The camera at the origin looks along +y. A point behind it, one 300 ahead, or one 20 to the side
// at depth 10 is culled unless its radius reaches into view (50 and 30 here). When culled, the
// inner renderer does not run, nothing is queued and the state stays 5. When drawn, the inner
// renderer returns state + 1, giving 6.
TEST_F(StructTest, CullingRunsTheInnerRendererOnlyInView) {
  wux::video::Camera* camera = recording->camera();
  camera->position = Vector3(0.0f, 0.0f, 0.0f);
  camera->update();  // looking along +y
  int32_t innerCalls = 0;
  static const wux::video::Material material;
  // The inner factory adds "stand" so the animator has a timer entry. Its renderer counts its
  // calls and queues exactly one entry.
  qel::RendererFactory inner = [&innerCalls](Animator* a) -> qel::Renderer {
    a->timer.add("stand", 1.0);
    return [&innerCalls](int32_t state, Animator* an, Animator::Context*) {
      ++innerCalls;
      an->scene->draw(
          &material, [] {}, 0);
      return state + 1;
    };
  };
  const struct {
    Vector3 at;
    float r;
    bool drawn;
  } cases[] = {
      {{0.0f, 10.0f, 0.0f}, 0.0f, true},   {{0.0f, -10.0f, 0.0f}, 0.0f, false},
      {{0.0f, 300.0f, 0.0f}, 0.0f, false}, {{0.0f, 300.0f, 0.0f}, 50.0f, true},
      {{20.0f, 10.0f, 0.0f}, 0.0f, false}, {{20.0f, 10.0f, 0.0f}, 30.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " r " << c.r);
    innerCalls = 0;
    Animator* a = make(qel::cull(c.r, inner));
    a->enter(c.at);
    a->rendererState = 5;
    recording->clearQueues();
    frame();
    EXPECT_EQ(innerCalls, c.drawn ? 1 : 0);
    EXPECT_EQ(recording->entries.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(a->rendererState, c.drawn ? 6 : 5);
    // Terminating and running a frame removes the animator, so each case's queue and count stand
    // alone.
    a->terminate();
    frame();
  }
}

}  // namespace
