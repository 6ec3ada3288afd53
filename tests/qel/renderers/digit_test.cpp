// Digits of a value and where each digit of a number lands, with meshes that
// record their draws instead of drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qel/renderers/digit.h"

namespace {

using qel::Digit;
using wux::math::Vector2;
using wux::math::Vector3;

// One draw as the mesh saw it: the glyph the mesh was made for, the position and scale it was
// given, and its material's colour at that moment.
struct Drawn {
  std::string glyph;
  Vector3 position;
  Vector3 scale;
  wux::video::Color colour;
};

// Only the overload taking position, orientation and scale writes to the log; the other three do
// nothing. The tests therefore see a glyph only when Digit draws it through that overload.
class RecordingMesh : public wux::video::Mesh {
 public:
  RecordingMesh(std::string g, std::vector<Drawn>* log) : glyph(std::move(g)), log(log) {}
  void draw() override {}
  void draw(const Vector3&) override {}
  void draw(const Vector3&, const wux::math::Orientation*) override {}
  void draw(const Vector3& p, const wux::math::Orientation*, const Vector3& s) override {
    // The colour is read from the mesh's own material when the draw happens. A colour is logged
    // only if it was put into this material before draw.
    log->push_back({glyph, p, s, mat.color});
  }
  wux::video::Material* material() override { return &mat; }
  std::string glyph;
  std::vector<Drawn>* log;
  wux::video::Material mat;
};

// The digits are inserted at the front, so bcd.used() must give them least significant first for
// 12345 to read back as "12345".
std::string digitsOf(uint32_t v) {
  Digit::BCD bcd;
  bcd.set(v);
  std::string s;
  for (uint8_t d : bcd.used()) s.insert(s.begin(), char('0' + d));
  return s;
}

TEST(DigitBCD, DigitsOfAValue) {
  struct Case {
    uint32_t value;
    const char* shown;
  };
  // Values with more than eight digits come back as eight nines, whether they are 100000000 or the
  // largest uint32_t.
  const Case cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {12345, "12345"},
      {99999999, "99999999"},
      {100000000, "99999999"},
      {4294967295u, "99999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(digitsOf(c.value), c.shown) << c.value;
}

class DigitDrawing : public testing::Test {
 protected:
  // All ten digit meshes and the slash push into the same log, so the log's order is the order
  // Digit drew them in.
  void SetUp() override {
    for (int d = 0; d < 10; ++d)
      digit.digits[d] = std::make_shared<RecordingMesh>(std::to_string(d), &log);
    digit.slash = std::make_shared<RecordingMesh>("/", &log);
  }
  // The glyphs left to right and their x.
  std::vector<std::pair<std::string, float>> row() const {
    std::vector<std::pair<std::string, float>> r;
    for (const Drawn& d : log) r.push_back({d.glyph, d.position.x});
    // The glyphs are sorted by x alone, which puts the screen order back after Digit drew least
    // significant first.
    std::sort(r.begin(), r.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return r;
  }
  Digit digit;
  std::vector<Drawn> log;
};

TEST_F(DigitDrawing, OneNumberIsCentredOnThePosition) {
  // Zero still draws one glyph, and it lies exactly on the given position.
  digit.draw(0, Vector2(0.5f, 0.25f), 0.1f, wux::video::YELLOW);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FLOAT_EQ(log[0].position.x, 0.5f);
  EXPECT_FLOAT_EQ(log[0].position.y, 0.25f);
  // The size scales x and y only; z stays 1.
  EXPECT_EQ(log[0].scale, Vector3(0.1f, 0.1f, 1.0f));
  EXPECT_EQ(log[0].colour, wux::video::YELLOW);

  log.clear();
  digit.draw(12345, Vector2(1.0f, 0.0f), 0.1f, wux::video::WHITE);
  auto r = row();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].first, "1");
  // Five glyphs one size apart, centred on x = 1.0: the outermost ones lie at 1.0 ∓ 2 × 0.1, that
  // is 0.8 and 1.2.
  EXPECT_FLOAT_EQ(r[0].second, 1.0f - 2 * 0.1f);
  EXPECT_EQ(r[4].first, "5");
  EXPECT_FLOAT_EQ(r[4].second, 1.0f + 2 * 0.1f);
  EXPECT_EQ(log[0].glyph, "5") << "least significant first";
}

TEST_F(DigitDrawing, PairReadsAOverBCentredAsOneRow) {
  // "3/10" is four glyphs of size 0.2 in one row centred on x = 0. Their centres are at -0.3,
  // -0.1, 0.1 and 0.3.
  digit.draw(3, 10, Vector2(0.0f, 0.5f), 0.2f, wux::video::RED);
  auto r = row();
  ASSERT_EQ(r.size(), 4u);
  const char* glyphs[] = {"3", "/", "1", "0"};
  const float xs[] = {-0.3f, -0.1f, 0.1f, 0.3f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].first, glyphs[i]);
    EXPECT_NEAR(r[i].second, xs[i], 1e-6f) << glyphs[i];
  }
  for (const Drawn& d : log) EXPECT_EQ(d.colour, wux::video::RED) << d.glyph << " and the slash";
}

TEST_F(DigitDrawing, ValuesAboveTheCapDrawEightNines) {
  // 123456789 has nine digits, so it is drawn as eight glyphs, all of them "9".
  digit.draw(123456789, Vector2(0.0f, 0.0f), 0.1f, wux::video::WHITE);
  ASSERT_EQ(log.size(), 8u);
  for (const Drawn& d : log) EXPECT_EQ(d.glyph, "9");
}

}  // namespace
