// The life bar drawn in a real frame at full, half and zero life and with a
// maximum of 0 (pixels read back), the page counter's digits (the frames of
// a list of 1 to 100,000 items saved for review as page_counter_*.png), the scene's
// drop list kept by the enter and leave events of the drops it links, and the
// radar centred on the ground at the middle of the view, turned with it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/wiring.h"
#include "qel/renderers/digit.h"
#include "qel/renderers/droplist.h"
#include "qel/renderers/frame.h"
#include "qel/renderers/lifebar.h"
#include "qel/renderers/radar.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_loop.h"

#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/camera.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using wux::video::Color;

constexpr int WIDTH = 640, HEIGHT = 480;

wux::system::GameLoop& sharedLoop() { return qeltest::testLoop(WIDTH, HEIGHT); }

Animator::UpdaterFactory standTable() {
  return [](Animator* a) -> Animator::Updater {
    a->timer.add("stand", 1.0);
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

class HudTest : public testing::Test {
 protected:
  void SetUp() override {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    scene = std::make_unique<wux::system::Scene>(sharedLoop());
    scene->fade = 0.0f;
  }
  void TearDown() override {
    scene.reset();
    wux::file::Cache::instance().clear();
  }
  static Color pixel(float x, float y) {
    Color c;
    glFinish();
    glReadPixels(int(WIDTH / 2 + x * HEIGHT / 2), int(HEIGHT / 2 + y * HEIGHT / 2), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, &c);
    return c;
  }
  static bool green(Color c) { return c.r < 60 && c.g > 200 && c.b < 60; }
  // Pixels of a colour inside a screen rectangle.
  static int count(float x0, float y0, float x1, float y1, bool (*match)(Color)) {
    int n = 0;
    for (float y = y0; y <= y1; y += 2.0f / HEIGHT)
      for (float x = x0; x <= x1; x += 2.0f / HEIGHT) n += match(pixel(x, y));
    return n;
  }
  std::unique_ptr<wux::system::Scene> scene;
};

TEST_F(HudTest, LifeBarGaugeFollowsTheLifeAndDigitsTurnYellowAtFull) {
  struct Case {
    qel::Capacity life;
    float right;  // the gauge's right edge from the bar's position
    bool yellow;
  };
  const Case cases[] = {
      {{32, 32}, 0.78f, true},
      {{16, 32}, 0.50f, false},
      {{0, 32}, 0.22f, false},
      {{0, 0}, 0.22f, true},  // no NaN: an empty gauge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.life.value << "/" << c.life.max);
    auto s = std::make_unique<wux::system::Scene>(sharedLoop());
    s->fade = 0.0f;
    qel::Capacity life = c.life;
    Animator* bar =
        Animator::create(*s, nullptr, "stand", qel::lifebar(&life, "$LIB/player/dalvek/icon.png"));
    const float px = -1.0f, py = 0.5f;
    bar->enter(Vector3(px, py, 0.0f));
    s->execute();
    s->execute();
    const float y = py - 0.03f;  // above the digits
    if (c.right > 0.25f) {
      EXPECT_TRUE(green(pixel(px + 0.23f, y))) << "the gauge starts at 0.22";
      EXPECT_TRUE(green(pixel(px + c.right - 0.01f, y)));
    } else {
      EXPECT_FALSE(green(pixel(px + 0.23f, y))) << "empty gauge";
    }
    EXPECT_FALSE(green(pixel(px + c.right + 0.01f, y))) << "beyond the right edge";
    auto yellow = [](Color k) { return k.r > 200 && k.g > 200 && k.b < 60; };
    auto white = [](Color k) { return k.r > 200 && k.g > 200 && k.b > 200; };
    const float dx0 = px + 0.5f - 0.17f, dx1 = px + 0.5f + 0.17f, dy0 = py - 0.11f,
                dy1 = py - 0.05f;
    EXPECT_EQ(count(dx0, dy0, dx1, dy1, yellow) > 0, c.yellow) << "digits in yellow";
    EXPECT_EQ(count(dx0, dy0, dx1, dy1, white) > 0, !c.yellow) << "digits in white";
  }
}

TEST_F(HudTest, DamageNumbersAreDrawnWithTheScenesDigits) {
  qel::Wiring w;
  w.digitRenderer = &qel::digitRenderer;
  qel::wire(std::move(w));
  const Vector3 at(0.0f, 10.0f, 0.0f);  // straight ahead of the default camera
  qel::runDamageViewer(*scene, &at, 88);
  scene->execute();
  auto white = [](Color k) { return k.r > 200 && k.g > 200 && k.b > 200; };
  EXPECT_GT(count(-0.15f, -0.15f, 0.15f, 0.15f, white), 10) << "the digits of 88";
  EXPECT_EQ(qel::sceneDigit(*scene).material()->queue, wux::video::QUEUE_SCREEN);
  qel::wire({});
}

TEST_F(HudTest, MissingIconIsAnEmptyBoxReportedOnce) {
  testing::internal::CaptureStdout();
  qel::FrameComponentPtr a, b;
  ASSERT_NO_THROW(a = qel::Frame::create("$LIB/nothing/here.png;名前", *scene));
  ASSERT_NO_THROW(b = qel::Frame::create("$LIB/nothing/here.png;名前", *scene));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("nothing/here.png"), std::string::npos) << "reported";
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "once: " << out;
  EXPECT_GT(a->width, 32.0f / 240.0f) << "the box keeps the icon's place before the name";
  a->draw(0.0f, 0.0f);  // draws the outline; nothing to read back here
  auto empty = qel::Frame::create("", *scene);
  EXPECT_EQ(empty->width, 0.0f) << "an empty text is one empty row";
  qel::Frame frame(sharedLoop().graphicContext(), {empty});
  EXPECT_EQ(frame.rowCount(), 1u);
}

qel::FrameComponentPtr row(float w, float h) {
  return std::make_shared<qel::FrameComponent>(
      w, h, [](float, float) {}, nullptr);
}

TEST_F(HudTest, RowsAreHitFromTheTopAndGapsHitNothing) {
  qel::Frame frame(sharedLoop().graphicContext(),
                   {row(0.5f, 0.1f), row(0.3f, 0.1f), row(0.4f, 0.1f)});
  EXPECT_FLOAT_EQ(frame.height, 0.3f + 2.0f / 30.0f) << "three rows of 0.1 and two gaps";
  const float top = frame.height / 2.0f, gap = 1.0f / 30.0f;
  struct Case {
    float y;
    int32_t row;
  };
  const Case cases[] = {
      {top - 0.01f, 0},
      {top - 0.09f, 0},
      {top - 0.1f - gap / 2, -1},  // between rows 0 and 1
      {top - 0.1f - gap - 0.05f, 1},
      {0.0f, 1},
      {-top + 0.01f, 2},
      {-top - 0.01f, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(frame.rowAt(0.0f, c.y), c.row) << c.y;
}

// A page button animator over pages of one row each, driven by the mouse.
struct Pages {
  std::shared_ptr<qel::PageButton> button;
  Animator* animator;
};

Pages pages(wux::system::Scene& scene, qel::Input* input, int n) {
  std::vector<std::shared_ptr<qel::Frame>> frames;
  for (int i = 0; i < n; ++i)
    frames.push_back(std::make_shared<qel::Frame>(
        sharedLoop().graphicContext(),
        std::vector<qel::FrameComponentPtr>{row(0.2f + 0.1f * float(i), 0.1f)}));
  auto button = std::make_shared<qel::PageButton>(frames, sharedLoop().graphicContext());
  Animator* a = Animator::create(scene, input, "0", qel::pageButtonRenderer(button),
                                 qel::pageButtonUpdater(button));
  a->enter(Vector3(0, 0, 0));
  return {button, a};
}

// The page counter "page/pages" stays inside its page however many pages a
// list has: its digits shrink when the full size would be wider. Pages not
// built yet wait for the list box to build them as it shows them.
TEST_F(HudTest, ThePageCounterFitsItsPage) {
  struct Case {
    uint32_t pages;
    int32_t shown;
    uint32_t glyphs;  // of "shown + 1/pages"
  } cases[] = {{2, 0, 3}, {100, 99, 7}, {26559, 0, 7}, {26559, 26558, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    std::vector<std::shared_ptr<qel::Frame>> frames(c.pages);
    qel::PageButton button(frames, sharedLoop().graphicContext());
    button.setPage(
        uint32_t(c.shown),
        std::make_shared<qel::Frame>(sharedLoop().graphicContext(),
                                     std::vector<qel::FrameComponentPtr>{row(0.3f, 0.1f)}),
        sharedLoop().graphicContext());
    EXPECT_EQ(button.currentFrame(c.shown == 0 ? 1 : 0), nullptr) << "another page is not built";
    const float size = button.digitSize(c.shown);
    EXPECT_LE(size * float(c.glyphs), 0.3f + 1e-6f);
    EXPECT_LE(size, qel::PageButton::DIGIT_SIZE);
    if (c.pages == 2) {
      EXPECT_EQ(size, qel::PageButton::DIGIT_SIZE) << "a short counter keeps its size";
    }
  }
}

// A list box as the camp menu's equip list shows it: pages of seven rows of
// an item's width and height (icon and name; drawn blank here, so that only
// the page counter can darken the page), against the left edge of the
// screen, and the page button over them. Nothing but the page arrows may lie
// outside the page's box (above it stand the HUD's panels), and the counter
// must be there whenever there are pages to count. Lists of 1 and 7 items
// have one page and no counter; 8 items two; 100,000 items 14,286, shown at
// the first page and at the last ("14286/14286", the widest counter).
TEST_F(HudTest, ThePageCounterLiesInsideItsPageForAnyNumberOfItems) {
  struct Case {
    uint32_t items;
    uint32_t shown;  // page
  } cases[] = {{1, 0}, {7, 0}, {8, 1}, {100000, 0}, {100000, 14285}};
  constexpr float ROW_WIDTH = 0.9f, ROW_HEIGHT = 32.0f / 240.0f;
  sharedLoop().screen().setClearColor(0.25f, 0.3f, 0.4f);
  qel::Input input;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, page " << c.shown + 1);
    auto s = std::make_unique<wux::system::Scene>(sharedLoop());
    s->fade = 0.0f;
    auto& context = sharedLoop().graphicContext();
    const uint32_t pageCount = (c.items + 6) / 7;
    const uint32_t rows = std::min(7u, c.items - 7 * c.shown);
    auto button = std::make_shared<qel::PageButton>(pageCount, c.shown, context);
    auto page = std::make_shared<qel::Frame>(
        context, std::vector<qel::FrameComponentPtr>(rows, row(ROW_WIDTH, ROW_HEIGHT)));
    button->setPage(c.shown, page, context);
    Animator* list =
        Animator::create(*s, &input, std::to_string(c.shown), qel::pageButtonRenderer(button));
    list->enter(Vector3(-1, 0, 0));
    Animator* frame = Animator::create(*s, &input, "selectnone", qel::frameRenderer(page));
    frame->enter(Vector3(-1, 0, 2));
    s->execute();
    s->execute();

    std::vector<Color> shot(size_t(WIDTH) * HEIGHT);
    glFinish();
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
    // The page's box in pixels, the rounded background included, and a
    // pixel more for the edge.
    const auto centre = page->renderPosition(frame);
    const float halfW = page->width / 2.0f + qel::Frame::RADIUS;
    const float halfH = page->height / 2.0f + qel::Frame::RADIUS;
    auto px = [](float x) { return float(WIDTH) / 2.0f + x * float(HEIGHT) / 2.0f; };
    auto py = [](float y) { return float(HEIGHT) / 2.0f + y * float(HEIGHT) / 2.0f; };
    const float left = px(centre.x - halfW) - 1.5f, right = px(centre.x + halfW) + 1.5f;
    const float bottom = py(centre.y - halfH) - 1.5f, top = py(centre.y + halfH) + 1.5f;
    auto clear = [](Color k) {
      return k.r > 55 && k.r < 75 && k.g > 70 && k.g < 85 && k.b > 95 && k.b < 110;
    };
    auto arrow = [](Color k) { return k.r < 40 && k.b > 200; };
    auto paper = [](Color k) { return k.r > 245 && k.g > 245 && k.b > 245; };
    int outside = 0, counter = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        const Color k = shot[size_t(y) * WIDTH + size_t(x)];
        const bool inBox =
            float(x) >= left && float(x) <= right && float(y) >= bottom && float(y) <= top;
        if (!inBox && !clear(k) && !arrow(k)) ++outside;
        if (inBox && !paper(k) && !clear(k) && !arrow(k)) ++counter;
      }
    std::vector<uint8_t> bytes(shot.size() * 4);
    std::memcpy(bytes.data(), shot.data(), bytes.size());
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/page_counter_" +
                              std::to_string(c.items) + "_" + std::to_string(c.shown + 1) + ".png",
                          WIDTH, HEIGHT, bytes);
    EXPECT_EQ(outside, 0) << "pixels drawn outside the page's box that are no arrow";
    if (pageCount >= 2)
      EXPECT_GT(counter, 20) << "the counter is not shown on its page";
    else
      EXPECT_EQ(counter, 0) << "one page: nothing to count";
  }
  sharedLoop().screen().setClearColor(0.0f, 0.0f, 0.0f);
}

TEST_F(HudTest, PagesShareOneBoxAndTurnByArrowClicksAfterARelease) {
  qel::Input input;
  Pages p = pages(*scene, &input, 2);
  EXPECT_EQ(p.button->pageCount(), 2u);
  EXPECT_FLOAT_EQ(p.button->pages[0]->width, 0.3f) << "resized to the widest page";
  auto frame = [&] { scene->tasks.execute(); };
  auto aimAt = [&](int32_t direction) {
    const auto at =
        p.button->renderPosition(p.animator, p.animator->timer.position.index, direction);
    input.gui.stick = Vector3(at.x + float(direction) * 0.05f, at.y, 0.0f);
  };
  frame();
  aimAt(-1);
  input.gui.buttons[qel::Input::attack] = true;
  frame();
  frame();
  EXPECT_EQ(p.animator->timer.position.index, 0) << "no page before the first";
  input.gui.buttons[qel::Input::attack] = false;
  frame();
  aimAt(1);
  input.gui.buttons[qel::Input::attack] = true;
  frame();
  frame();
  EXPECT_EQ(p.animator->timer.position.index, 1) << "the next arrow";
  aimAt(-1);
  frame();
  frame();
  EXPECT_EQ(p.animator->timer.position.index, 1) << "held: waits for the release";
  input.gui.buttons[qel::Input::attack] = false;
  frame();
  input.gui.buttons[qel::Input::attack] = true;
  frame();
  frame();
  EXPECT_EQ(p.animator->timer.position.index, 0) << "back by the previous arrow";
}

TEST_F(HudTest, ArrowsAndCounterOnlyWhereThereArePages) {
  auto cyan = [](Color k) { return k.r < 40 && k.g > 220 && k.b > 220; };
  qel::Input input;
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    auto s = std::make_unique<wux::system::Scene>(sharedLoop());
    s->fade = 0.0f;
    Pages p = pages(*s, &input, n);
    // The page itself, as the list box shows it: the counter lies on it.
    Animator::create(*s, &input, "selectnone", qel::frameRenderer(p.button->pages[0]))
        ->enter(Vector3(0, 0, 2));
    s->execute();
    s->execute();
    const float y = p.button->renderPosition(p.animator, 0, 1).y;
    EXPECT_EQ(count(0.02f, y - 0.1f, 0.4f, y + 0.1f, cyan) > 0, n == 2) << "next arrow";
    EXPECT_EQ(count(-0.4f, y - 0.1f, -0.06f, y + 0.1f, cyan), 0) << "no previous on page 1";
    const float dy = p.button->digitPosition(p.animator, 0).y;
    auto darkDigit = [](Color k) { return k.r < 60 && k.g < 60 && k.b < 60; };
    EXPECT_EQ(count(-0.12f, dy - 0.04f, 0.02f, dy + 0.04f, darkDigit) > 0, n == 2) << "counter";
  }
}

TEST_F(HudTest, DropListFollowsEnterAndLeaveInOrder) {
  qel::DropItemList& list = qel::dropItemList(*scene);
  EXPECT_EQ(&qel::dropItemList(*scene), &list) << "one list per scene";
  wux::system::Scene other(sharedLoop());
  EXPECT_NE(&qel::dropItemList(other), &list);
  EXPECT_TRUE(qel::dropItemList(other).dropped.empty());

  Animator* a = list.link(Animator::create(*scene, nullptr, "stand", standTable()));
  Animator* b = list.link(Animator::create(*scene, nullptr, "stand", standTable()));
  Animator* c = list.link(list.link(Animator::create(*scene, nullptr, "stand", standTable())));
  EXPECT_TRUE(list.dropped.empty()) << "linked, not started";
  a->enter(Vector3(0, 0, 0));
  c->enter(Vector3(0, 0, 0));
  b->enter(Vector3(0, 0, 0));
  EXPECT_EQ(list.dropped, (std::vector<Animator*>{a, c, c, b})) << "linked twice, listed twice";
  c->terminate();
  scene->tasks.execute();
  EXPECT_EQ(list.dropped, (std::vector<Animator*>{a, b})) << "both entries go, order kept";
  c->enter(Vector3(0, 0, 0));
  EXPECT_EQ(list.dropped, (std::vector<Animator*>{a, b, c, c})) << "listed again when reused";
}

TEST_F(HudTest, TheRadarCentresOnTheGroundAtTheMiddleOfTheViewAndTurnsWithIt) {
  // Players 10 units from (5, 5), where the middle of the view meets the
  // cursor plane 0.7 above the ground.
  qel::Radar radar(
      [](qel::RadarTargets& t) {
        t.players = {{15, 5, 0}, {5, 15, 0}, {-5, 5, 0}};
      },
      nullptr, sharedLoop().graphicContext());
  const float aspect = 4.0f / 3.0f;
  const double x0 = aspect - qel::Radar::SIZE - qel::Radar::MARGIN, y0 = qel::Radar::CENTRE_Y;
  const double d = 10.0 * qel::Radar::SIZE / qel::Radar::MINIMUM_RANGE;
  struct Case {
    const char* name;
    Vector3 eye, front;
    qel::Vector2 marks[3];  // offsets from the radar's centre
  } cases[] = {
      {"looking north", {5, -15, 12.7f}, {0, 20, -12}, {{d, 0}, {0, d}, {-d, 0}}},
      {"looking west", {25, 5, 12.7f}, {-20, 0, -12}, {{0, -d}, {d, 0}, {0, d}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wux::video::Camera camera;
    camera.position = c.eye;
    Vector3 front = c.front;
    front.normalize();
    camera.orientation()->lookat(front);
    camera.projection()->aspect = aspect;
    camera.update();
    radar.prepare(camera, aspect);
    ASSERT_EQ(radar.marks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(radar.marks[i].position.x, x0 + c.marks[i].x, 1e-4) << i;
      EXPECT_NEAR(radar.marks[i].position.y, y0 + c.marks[i].y, 1e-4) << i;
    }
  }
}

}  // namespace
