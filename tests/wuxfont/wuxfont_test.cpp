// The font wrapper against FreeType itself: UTF-8 decoding, the line layout
// (advances, margins, bottom-up rows) and the clipping of glyphs that reach
// outside the line. The game's font has no negative bearings, so clipping is
// shown with an oblique face whose glyphs lean out of their advance.
#include "wuxfont/wuxfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Installed fonts at fixed paths; open() expects a face, so a test fails where its font is absent.
constexpr const char* GAME_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* OBLIQUE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";

// Two calls: with no buffer and capacity 0 the decoder only counts, then the second call fills a
// vector of that size and must report the same count.
std::vector<uint32_t> decode(const std::string& text) {
  int n = KIV_decodeUtf8(text.c_str(), nullptr, 0);
  std::vector<uint32_t> out(static_cast<size_t>(n));
  EXPECT_EQ(KIV_decodeUtf8(text.c_str(), out.data(), n), n);
  return out;
}

// A continuation byte outside a sequence keeps its low six bits (0x85 & 0x3F = 5). A sequence cut
// short by the end of the text is dropped. A 0xFF lead byte takes the seven bytes after it.
TEST(Utf8, DecodesSequencesAndStrayBytesWithinTheText) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> codePoints;
  } cases[] = {
      {"ASCII", "AB", {'A', 'B'}},
      {"three bytes make one code point", "\xE6\x94\xBB", {0x653B}},
      {"Japanese label with blanks",
       "\xE6\x94\xBB\xE6\x92\x83  \xE6\xB1\xBA\xE5\xAE\x9A",
       {0x653B, 0x6483, ' ', ' ', 0x6C7A, 0x5B9A}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"lone continuation byte is its low 6 bits", "\x85", {5}},
      {"continuation bytes between letters",
       "A\xBF"
       "B",
       {'A', 0x3F, 'B'}},
      {"sequence cut by the end is dropped", "A\xE6\x94", {'A'}},
      {"lead byte at the end is dropped", "AB\xF0", {'A', 'B'}},
      {"eight leading ones read eight bytes", "\xFF\x80\x80\x80\x80\x80\x80\x81Z", {1, 'Z'}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.text), c.codePoints);
  }
}

// The result counts every code point, 3 here, but only the first capacity slots are written, so
// the 7 in out[1] survives.
TEST(Utf8, CountsBeyondTheCapacityWithoutWriting) {
  uint32_t out[2] = {7, 7};
  EXPECT_EQ(KIV_decodeUtf8("abc", out, 1), 3);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 7u);
}

// Copy of a rendered line: width × height coverage bytes, row y = 0 at the bottom, indexed y ×
// width + x.
struct Bitmap {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  long sum() const {
    long s = 0;
    for (uint8_t p : pixels) s += p;
    return s;
  }
};

class FontTest : public ::testing::Test {
 protected:
  // Checks the layout callers rely on: the two int32 sizes at offset 0 and the pixels at byte 8.
  // It copies width × height bytes and requires release to return 0. A null bitmap yields an empty
  // 0 × 0 copy.
  static Bitmap render(KIV_Face* face, const std::string& text) {
    KIV_Bitmap* b = KIV_createBitmap(face, text.c_str());
    EXPECT_NE(b, nullptr);
    Bitmap out;
    if (!b) return out;
    out.width = KIV_bitmapSize(b)[0];
    out.height = KIV_bitmapSize(b)[1];
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(KIV_bitmapSize(b)),
              reinterpret_cast<const uint8_t*>(b));
    EXPECT_EQ(KIV_bitmapPixels(b), reinterpret_cast<const uint8_t*>(b) + 8);
    const uint8_t* p = KIV_bitmapPixels(b);
    out.pixels.assign(p, p + static_cast<size_t>(out.width) * out.height);
    EXPECT_EQ(KIV_releaseBitmap(b), 0);
    return out;
  }

  // FreeType's own rendering of one code point, for comparison.
  struct Glyph {
    int left, top, width, rows, advance;
    std::vector<uint8_t> rowsTopDown;
  };
  // Renders through FreeType directly at the same pixel size. advance.x is 26.6 fixed point, so >>
  // 6 gives pixels (1024 → 16). Rows are copied by pitch, which skips padding bytes. A failed init
  // or face open leaves a zeroed Glyph.
  static Glyph reference(const char* font, unsigned size, uint32_t codePoint) {
    FT_Library library;
    FT_Face face;
    Glyph g{};
    if (FT_Init_FreeType(&library) != 0) return g;
    if (FT_New_Face(library, font, 0, &face) == 0) {
      FT_Set_Pixel_Sizes(face, 0, size);
      FT_Load_Char(face, codePoint, FT_LOAD_RENDER);
      FT_GlyphSlot s = face->glyph;
      g = {s->bitmap_left,
           s->bitmap_top,
           static_cast<int>(s->bitmap.width),
           static_cast<int>(s->bitmap.rows),
           static_cast<int>(s->advance.x >> 6),
           {}};
      for (int r = 0; r < g.rows; ++r)
        for (int x = 0; x < g.width; ++x)
          g.rowsTopDown.push_back(s->bitmap.buffer[r * s->bitmap.pitch + x]);
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return g;
  }

  // Releases every face that open() recorded, null ones included, which KIV_release takes.
  void TearDown() override {
    for (KIV_Face* f : faces) KIV_release(f);
  }
  KIV_Face* open(const char* font, unsigned size) {
    KIV_Face* f = KIV_load(font, size);
    EXPECT_NE(f, nullptr) << font;
    faces.push_back(f);
    return f;
  }
  std::vector<KIV_Face*> faces;
};

// A missing file, an empty file and a null path all give no face. Releasing null returns null, and
// releasing a null bitmap returns 0.
TEST_F(FontTest, LoadRefusesWhatIsNoFace) {
  EXPECT_EQ(KIV_load("/nonexistent/font.ttf", 16), nullptr);
  EXPECT_EQ(KIV_load("/dev/null", 16), nullptr);
  EXPECT_EQ(KIV_load(nullptr, 16), nullptr);
  EXPECT_EQ(KIV_release(nullptr), nullptr);
  EXPECT_EQ(KIV_releaseBitmap(nullptr), 0);
}

TEST_F(FontTest, EmptyTextIsTwelveZeroBytes) {
  KIV_Face* face = open(GAME_FONT, 16);
  KIV_Bitmap* b = KIV_createBitmap(face, "");
  ASSERT_NE(b, nullptr);
  // A text with no glyphs still gets a bitmap, whose first twelve bytes are zero, so width and
  // height read 0.
  uint8_t zeros[12] = {};
  EXPECT_EQ(std::memcmp(b, zeros, 12), 0);
  KIV_releaseBitmap(b);
  // A text of nothing but a cut sequence is empty too.
  Bitmap cut = render(face, "\xE6\x94");
  EXPECT_EQ(cut.width, 0);
  EXPECT_EQ(cut.height, 0);
}

TEST_F(FontTest, LineIsTheSumOfAdvancesWithBottomUpRowsAndMargins) {
  KIV_Face* face = open(GAME_FONT, 16);
  Glyph a = reference(GAME_FONT, 16, 'A'), kou = reference(GAME_FONT, 16, 0x653B);
  Bitmap b = render(face, "A\xE6\x94\xBB");
  // Width is the sum of advances. Height spans the highest top to the lowest bottom, plus one
  // margin row below and one above. For example, tops 14 and 12 with bottoms −2 and 0 give 14 −
  // (−2) + 2 = 18 rows.
  EXPECT_EQ(b.width, a.advance + kou.advance);
  int top = std::max(a.top, kou.top), bottom = std::min(a.top - a.rows, kou.top - kou.rows);
  EXPECT_EQ(b.height, top - bottom + 2);
  for (int x = 0; x < b.width; ++x) {
    EXPECT_EQ(b.at(x, 0), 0) << "bottom margin at column " << x;
    EXPECT_EQ(b.at(x, b.height - 1), 0) << "top margin at column " << x;
  }
  // The second glyph, pixel for pixel: its top row lands at row (top − bottom).
  int pen = a.advance;
  // FreeType counts rows down from the glyph's top, while the bitmap counts up. With kou.top 14
  // and bottom −2, row 0 lands at y = 16, just under the margin row 17.
  for (int r = 0; r < kou.rows; ++r)
    for (int x = 0; x < kou.width; ++x)
      ASSERT_EQ(b.at(pen + kou.left + x, kou.top - bottom - r), kou.rowsTopDown[r * kou.width + x])
          << "row " << r << " column " << x;
}

TEST_F(FontTest, GlyphsReachingOutsideTheLineAreClipped) {
  // An oblique face: 'j' leans left of its pen, 'f' past its advance, and a
  // combining acute has no advance and sits left of its pen.
  struct Case {
    const char* name;
    const char* text;
    uint32_t codePoint;
  } cases[] = {
      {"negative bearing at the start", "j", 'j'},
      {"overhang at the end", "f", 'f'},
      {"combining mark alone", "\xCC\x81", 0x301},
  };
  KIV_Face* face = open(OBLIQUE_FONT, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Glyph g = reference(OBLIQUE_FONT, 40, c.codePoint);
    // A case only tests clipping if its reference glyph starts left of its pen or ends past its
    // advance.
    ASSERT_TRUE(g.left < 0 || g.left + g.width > g.advance) << "the glyph does not reach out";
    Bitmap b = render(face, c.text);
    // A one-glyph line is exactly its advance wide, so coverage left of 0 or right of the advance
    // has nowhere to land.
    ASSERT_EQ(b.width, g.advance);
    // What lies inside the line is kept, the rest is dropped.
    long inside = 0;
    // Sums the reference coverage of the columns g.left + x within [0, advance). Every row counts,
    // so only horizontal clipping is measured.
    for (int r = 0; r < g.rows; ++r)
      for (int x = 0; x < g.width; ++x)
        if (g.left + x >= 0 && g.left + x < g.advance) inside += g.rowsTopDown[r * g.width + x];
    EXPECT_EQ(b.sum(), inside);
  }
}

// A BDF face has no antialiasing, so each pixel must read 0 or 255, and '?' flags anything else.
// Two glyphs 8 wide give 16 columns; 8 rows plus two margin rows give 10.
TEST_F(FontTest, MonochromeFaceGivesFullCoverageOnlyBottomUp) {
  // A bitmap-only face of one 8 × 8 glyph, written as BDF.
  std::string file = ::testing::TempDir() + "qel-mono.bdf";
  {
    std::ofstream out(file);
    out << "STARTFONT 2.1\nFONT -qel-mono-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 "
           "75\n"
           "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\nPIXEL_SIZE 8\nFONT_ASCENT 8\nFONT_DESCENT "
           "0\n"
           "CHARSET_REGISTRY \"ISO10646\"\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING "
           "65\nSWIDTH 1000 0\n"
           "DWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";
  }
  KIV_Face* face = open(file.c_str(), 8);
  ASSERT_NE(face, nullptr);
  Bitmap b = render(face, "AA");
  // Top row first, as the glyph is drawn; the bitmap holds it bottom-up
  // with an empty margin row above and below.
  const char* expected[] = {
      "................", "...##......##...", "..#..#....#..#..", ".#....#..#....#.",
      ".#....#..#....#.", ".######..######.", ".#....#..#....#.", ".#....#..#....#.",
      "................", "................",
  };
  ASSERT_EQ(b.width, 16);
  ASSERT_EQ(b.height, 10);
  for (int row = 0; row < 10; ++row) {
    std::string drawn;
    for (int x = 0; x < 16; ++x) {
      // Row 0 of the picture is the top, which is bitmap row 9, since rows are stored bottom-up.
      uint8_t v = b.at(x, 9 - row);
      drawn += v == 255 ? '#' : v == 0 ? '.' : '?';
    }
    EXPECT_EQ(drawn, expected[row]) << "row " << row << " from the top";
  }
  std::remove(file.c_str());
}

TEST_F(FontTest, OversizedLineGivesNoBitmap) {
  KIV_Face* face = open(GAME_FONT, 16);
  // KIV_MAX_SIDE/8 + 8 letters measure KIV_MAX_SIDE + 64 pixels, past the side limit, so no bitmap
  // is made. A null face gives none either.
  std::string line(KIV_MAX_SIDE / 8 + 8, 'A');  // 8 pixels each
  EXPECT_EQ(KIV_createBitmap(face, line.c_str()), nullptr);
  EXPECT_EQ(KIV_createBitmap(nullptr, "A"), nullptr);
}

}  // namespace
