// Frame markup, line splitting, the stick's focus steps and the layout of
// rows, without a window: components built without a graphic context have
// no focus ring and draw through the test's own delegates.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qel/renderers/frame.h"

namespace {

using qel::Frame;
using qel::FrameComponent;
using qel::FrameComponentPtr;
using qel::FrameToken;
using wux::video::Color;

// MAGENTA is built here as full red and blue at full alpha; the parse cases below expect it for
// text inside angle brackets.
const Color BLACK = wux::video::BLACK, BLUE = wux::video::BLUE, RED = wux::video::RED,
            GREEN = wux::video::GREEN, MAGENTA{255, 0, 255, 255};

}  // namespace

namespace qel {
// PrintTo sits in namespace qel so that gtest finds it by argument-dependent lookup and prints a
// FrameToken as its text and RGB in failure messages; alpha is left out.
void PrintTo(const FrameToken& t, std::ostream* os) {
  *os << "\"" << t.text << "\" (" << int(t.colour.r) << "," << int(t.colour.g) << ","
      << int(t.colour.b) << ")";
}
}  // namespace qel

namespace {

struct ParseCase {
  const char* line;
  std::vector<FrameToken> tokens;
};

TEST(FrameMarkup, TokensOfALine) {
  // As these cases use the markup, [] is red, () blue, {} green and <> magenta, and "$…;" splits
  // off a path token that stays black even inside a coloured bracket, as in "{$LIB/a.png;剣}".
  const ParseCase cases[] = {
      {"[酒場]がオープンしたよ！", {{"酒場", RED}, {"がオープンしたよ！", BLACK}}},
      {"(東)に入口があるよ！", {{"東", BLUE}, {"に入口があるよ！", BLACK}}},
      {"{緑}", {{"緑", GREEN}}},
      {"<お腹がいっぱいなのでやめておこう>", {{"お腹がいっぱいなのでやめておこう", MAGENTA}}},
      {"$LIB/player/sword/icon.png;ロングソード",
       {{"$LIB/player/sword/icon.png", BLACK}, {"ロングソード", BLACK}}},
      {"E $LIB/a.png;剣", {{"E ", BLACK}, {"$LIB/a.png", BLACK}, {"剣", BLACK}}},
      // A run ending at a nested opener takes the opener's colour.
      {"(青[赤]青)", {{"青", RED}, {"赤", RED}, {"青", BLUE}}},
      {"    <→>{$LIB/a.png;剣}",
       {{"    ", BLACK}, {"→", MAGENTA}, {"$LIB/a.png", BLACK}, {"剣", GREEN}}},
      {"16<→>(32)", {{"16", BLACK}, {"→", MAGENTA}, {"32", BLUE}}},
      // Unclosed: the rest is black.
      {"(開いたまま", {{"開いたまま", BLACK}}},
      {"前[途中", {{"前", BLACK}, {"途中", BLACK}}},
      // A ";" that closes no "$" is an ordinary closing brace, also at the
      // start of a line: nothing before the text is read.
      {"ab;cd", {{"ab", BLACK}, {"cd", BLACK}}},
      {";", {}},
      {"a;", {{"a", BLACK}}},
      {"[x;y]", {{"x", BLACK}, {"y", BLACK}}},
      {"", {}},
      {"()", {}},
      {"$;", {}},
  };
  // Each failure names its line, so a broken case can be found in the table.
  for (const ParseCase& c : cases) EXPECT_EQ(Frame::parse(c.line), c.tokens) << c.line;
}

TEST(FrameMarkup, EveryPrefixOfAMarkupLineParsesInsideTheText) {
  // Cut anywhere, also inside a multi-byte character; under the sanitizers a
  // read outside the text would stop the test.
  const std::string line = "($LIB/a.png;剣)[x;]{<y>}$z;;";
  // The loop runs to n == size, so both the empty prefix and the whole line are parsed; substr
  // cuts by bytes, so some prefixes end inside the UTF-8 bytes of 剣.
  for (size_t n = 0; n <= line.size(); ++n) {
    std::string cut = line.substr(0, n);
    // The check relies on parse dropping empty runs, as the "()" and "$;" cases show.
    for (const FrameToken& t : Frame::parse(cut)) EXPECT_FALSE(t.text.empty()) << cut;
  }
}

TEST(FrameMarkup, LinesOfAText) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(Frame::lines(""), V{""}) << "an empty text is one empty row";
  EXPECT_EQ(Frame::lines("a"), V{"a"});
  EXPECT_EQ(Frame::lines("a\nb"), (V{"a", "b"}));
  // "\r\n", a lone "\r" and "\n" each end a row.
  EXPECT_EQ(Frame::lines("a\r\nb\rc"), (V{"a", "b", "c"}));
  EXPECT_EQ(Frame::lines("a\n\nb"), (V{"a", "", "b"}));
  // A trailing newline adds no empty last row, so "\n" gives one empty row, the same as "".
  EXPECT_EQ(Frame::lines("a\n"), V{"a"});
  EXPECT_EQ(Frame::lines("\n"), V{""});
}

TEST(JoystickListener, HeldAxisRepeatsAfterAQuarterThenEveryEighth) {
  qel::JoystickListener j;
  // dt is 1/32, so every multiple of it is exact in float: k runs 0..17 (17/32 = 0.53125 ≤ 0.55),
  // and steps come at k = 0, 8, 12 and 16, which lets the vector compare below use exact equality.
  const float dt = 1.0f / 32.0f;
  std::vector<float> steps;
  for (int k = 0; k * dt <= 0.55f; ++k)
    if (int32_t d = j.dfocus(1.0f, dt); d != 0) {
      EXPECT_EQ(d, -1) << "a positive axis steps up the list";
      steps.push_back(float(k) * dt);
    }
  EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.25f, 0.375f, 0.5f}));
}

TEST(JoystickListener, DirectionsStartBeyondTheThresholdAndEndAtZero) {
  struct Step {
    float axis;
    int32_t expected;
  };
  // One listener runs through the whole script, so each expected value depends on the steps before
  // it.
  const Step script[] = {
      {0.5f, 0},    // not beyond 0.9
      {0.95f, -1},  // starts at once
      {0.3f, 0},    // still held (above 0)
      {0.0f, 0},    // back to 0: ended
      {-0.95f, 1},  // the other way at once
      {0.95f, -1},  // straight across: one step at once
      {-0.95f, 1},
  };
  qel::JoystickListener j;
  for (const Step& s : script) EXPECT_EQ(j.dfocus(s.axis, 0.01f), s.expected) << s.axis;
  // After the last step, direction holds the last value dfocus returned.
  EXPECT_EQ(j.direction, 1);
}

// box makes a component of size w×h whose draw delegate logs the point it is drawn at; its fourth
// argument is null.
FrameComponentPtr box(float w, float h, std::vector<std::pair<float, float>>* log) {
  return std::make_shared<FrameComponent>(
      w, h,
      [log](float x, float y) {
        log->push_back({x, y});
      },
      nullptr);
}

TEST(FrameLayout, StackAndRowSizesAndPlacement) {
  std::vector<std::pair<float, float>> log;
  std::vector<FrameComponentPtr> rows = {box(0.4f, 0.1f, &log), box(0.2f, 0.1f, &log),
                                         box(0.3f, 0.1f, &log)};
  const auto s = Frame::size(rows);
  EXPECT_FLOAT_EQ(s.x, 0.4f);
  // Three rows of 0.1 with two gaps of 1/30 give 0.3 + 2/30. The width is that of the widest row.
  EXPECT_FLOAT_EQ(s.y, 0.3f + 2.0f / 30.0f);

  auto stack = Frame::pack(nullptr, rows);
  stack->draw(1.0f, 0.0f);
  ASSERT_EQ(log.size(), 3u);
  const float top = s.y / 2.0f;
  // Drawn at x = 1, the 0.4 row spans 0.8..1.2. The 0.2 row shares its left edge 0.8, so it is
  // drawn at its centre, 0.9.
  EXPECT_FLOAT_EQ(log[0].first, 1.0f) << "widest row centred";
  EXPECT_FLOAT_EQ(log[1].first, 1.0f - 0.2f + 0.1f) << "left-aligned";
  // With top = s.y/2, row 0 is centred 0.05 below top. Row 1 is centred 0.1 + gap + 0.05 below
  // top.
  EXPECT_FLOAT_EQ(log[0].second, top - 0.05f);
  EXPECT_FLOAT_EQ(log[1].second, top - 0.15f - 1.0f / 30.0f);

  log.clear();
  // packH sums widths with no gap (0.9) and takes the tallest height. Drawn at x = 0, its left
  // edge is -0.45, so the centres are -0.25, 0.05 and 0.3.
  auto line = Frame::packH(nullptr, rows);
  EXPECT_FLOAT_EQ(line->width, 0.9f);
  EXPECT_FLOAT_EQ(line->height, 0.1f);
  line->draw(0.0f, 0.5f);
  const float xs[] = {-0.45f + 0.2f, -0.05f + 0.1f, 0.15f + 0.15f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(log[i].first, xs[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(log[i].second, 0.5f);
  }
  // A single item comes back as the same pointer, not wrapped.
  EXPECT_EQ(Frame::packH(nullptr, std::span(rows).first(1)), rows[0]) << "one item unchanged";
}

TEST(FrameLayout, RenderPositionPutsFramesAgainstTheEdges) {
  const float aspect = 4.0f / 3.0f, w = 0.5f, h = 0.3f;
  struct Case {
    wux::math::Vector3 p;
    float x, y;
  };
  // p scales the offset up to the edge less a 0.05 margin: x = 1 gives aspect - w/2 - 0.05. The y
  // offset is linear, so p.y = -0.75 gives -0.75 × (1 - 0.15 - 0.05) = -0.6.
  const Case cases[] = {
      {{0, 0, 0}, 0.0f, 0.0f},
      {{1, 0, 0}, aspect - 0.25f - 0.05f, 0.0f},
      {{-1, 0, 0}, -(aspect - 0.25f - 0.05f), 0.0f},
      {{0, -1, 0}, 0.0f, -(1.0f - 0.15f - 0.05f)},
      {{0, -0.75f, 0}, 0.0f, -0.75f * 0.8f},
  };
  for (const Case& c : cases) {
    auto r = Frame::renderPosition(c.p, aspect, w, h);
    EXPECT_FLOAT_EQ(r.x, c.x);
    EXPECT_FLOAT_EQ(r.y, c.y);
  }
}

TEST(FrameLayout, BackgroundAndFocusRingExtendBeyondTheContent) {
  auto bg = qel::createFrameVertices({-0.5f, -0.25f}, {0.5f, 0.25f});
  ASSERT_EQ(bg.size(), 16u);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (auto& v : bg) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  // The background reaches 1/32 beyond the content on every side.
  EXPECT_FLOAT_EQ(x0, -0.5f - 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(x1, 0.5f + 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(y0, -0.25f - 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(y1, 0.25f + 1.0f / 32.0f);

  auto ring = qel::createBarFrameVertices({-0.2f, -0.04f}, {0.2f, 0.04f});
  ASSERT_EQ(ring.size(), 10u);
  // The bar is 0.08 tall, and a quarter of that is 0.02, so the ring reaches x = -0.22 and y =
  // 0.06.
  EXPECT_FLOAT_EQ(ring[1].x, -0.22f) << "a ring a quarter of the height wide";
  EXPECT_FLOAT_EQ(ring[5].y, 0.06f);
}

TEST(FrameLayout, AnimationTablesOfFramesAndPages) {
  auto none = qel::frameAnimations(0);
  // frameAnimations(n) yields "select0".."select{n-1}" and then "selectnone", each of length 1.
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].name, "selectnone");
  auto twelve = qel::frameAnimations(12);
  ASSERT_EQ(twelve.size(), 13u);
  EXPECT_EQ(twelve[0].name, "select0");
  EXPECT_EQ(twelve[11].name, "select11");
  EXPECT_EQ(twelve[12].name, "selectnone");
  for (auto& a : twelve) EXPECT_EQ(a.length, 1.0f);
}

}  // namespace
