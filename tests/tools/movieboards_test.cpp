// The movies' generated boards as a player sees them: the words of a movie
// (its name, the board's place, how to skip) are written into its pictures
// in white letters, which none of the placeholder patterns holds; at every
// moment of a movie at most one board shown carries them, never two: a full
// picture keeps them while overlays pass over it, and a board shown on its
// own carries them (an overlay that outlasts the full picture it began over
// shows none for the rest of its time). A contact sheet of every movie's
// pictures, in board order over a grey check that shows their transparency,
// is saved for review (movie_boards.png in the build folder). New rows of
// the board tables join by themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "qel/scenes/movies.h"
#include "tests/support/png_writer.h"
#include "tests/tools/dataset.h"
#include "wuxpng/wuxpng.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows bottom-up
};

Picture read(const std::string& picture) {
  const fs::path file = fs::path(qeltest::DATA) / picture.substr(std::string("$LIB/").size());
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  PNG_Image image{};
  if (PNG_read(bytes.data(), int(bytes.size()), &image) == nullptr) return {};
  Picture p{image.width, image.height, {}};
  const auto* pixels = static_cast<const uint8_t*>(image.pixels);
  for (size_t i = 0; i < size_t{image.width} * image.height; ++i)
    for (uint32_t k = 0; k < 4; ++k)
      p.rgba.push_back(k < image.bytesPerPixel ? pixels[i * image.bytesPerPixel + k] : 255);
  PNG_release(image.pixels);
  return p;
}

// The letters' white: no placeholder pattern draws it.
bool hasWords(const Picture& p) {
  int white = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    white += p.rgba[i] > 240 && p.rgba[i + 1] > 240 && p.rgba[i + 2] > 240 && p.rgba[i + 3] > 240;
  return white > 300;
}

std::vector<std::span<const qel::MovieBoardSource>> movies() {
  return {qel::openingMovieBoards(), qel::bossMovieBoards(), qel::endingMovieBoards(),
          qel::gembrolEndMovieBoards()};
}

// The pictures of the four movies in board order, each once.
std::vector<std::string> pictures() {
  std::vector<std::string> all;
  std::set<std::string> seen;
  for (auto boards : movies())
    for (const qel::MovieBoardSource& b : boards)
      if (!b.picture.empty() && seen.insert(b.picture).second) all.push_back(b.picture);
  return all;
}

// Whether no board showing the picture is ever shown over a full picture
// (an overlay partly over one leaves the words to it, and has none when it
// outlasts it).
bool alone(std::span<const qel::MovieBoardSource> boards, const std::string& picture) {
  for (const qel::MovieBoardSource& b : boards) {
    if (b.picture != picture) continue;
    for (const qel::MovieBoardSource& o : boards)
      if (&o != &b && !o.picture.empty() && o.opaque && o.start < b.start + b.length &&
          b.start < o.start + o.length)
        return false;
  }
  return true;
}

TEST(MovieBoards, OneBoardCountShowsAtATimeAndABoardShownAloneHasIt) {
  std::map<std::string, bool> words;
  for (const std::string& picture : pictures()) words[picture] = hasWords(read(picture));
  for (auto boards : movies()) {
    // Early, halfway and late in every board's time.
    std::vector<float> moments;
    for (const qel::MovieBoardSource& b : boards)
      if (!b.picture.empty())
        moments.insert(moments.end(),
                       {b.start + 0.01f, b.start + b.length / 2, b.start + b.length - 0.01f});
    for (float t : moments) {
      std::vector<std::string> shown, worded;
      bool full = false;
      for (const qel::MovieBoardSource& b : boards) {
        if (b.picture.empty() || t < b.start || t >= b.start + b.length) continue;
        shown.push_back(b.picture);
        full = full || b.opaque;
        if (words[b.picture]) worded.push_back(b.picture);
      }
      SCOPED_TRACE(boards.front().picture + " at " + std::to_string(t) + " s");
      EXPECT_LE(worded.size(), 1u) << "counts of " << testing::PrintToString(worded);
      if (full || (shown.size() == 1 && alone(boards, shown.front()))) {
        EXPECT_EQ(worded.size(), 1u) << "no words over " << testing::PrintToString(shown);
      }
    }
  }
}

TEST(MovieBoards, TheSheetShowsThemAll) {
  constexpr uint32_t CELL = 256, COLUMNS = 8;
  const std::vector<std::string> all = pictures();
  ASSERT_FALSE(all.empty());
  const uint32_t rows = uint32_t(all.size() + COLUMNS - 1) / COLUMNS;
  const uint32_t sheetWidth = COLUMNS * CELL, sheetHeight = rows * CELL;
  std::vector<uint8_t> sheet(size_t{sheetWidth} * sheetHeight * 4, 255);
  for (size_t n = 0; n < all.size(); ++n) {
    SCOPED_TRACE(all[n]);
    const Picture p = read(all[n]);
    ASSERT_GT(p.width, 0u) << "cannot read the picture";
    // Scaled to fit the cell, over a grey check.
    const uint32_t scale = std::max(1u, std::max(p.width, p.height) / CELL);
    const uint32_t cx = uint32_t(n % COLUMNS) * CELL,
                   cy = sheetHeight - (uint32_t(n / COLUMNS) + 1) * CELL;
    for (uint32_t y = 0; y < CELL; ++y)
      for (uint32_t x = 0; x < CELL; ++x) {
        uint8_t* out = &sheet[(size_t{cy + y} * sheetWidth + cx + x) * 4];
        const uint8_t grey = ((x / 16 + y / 16) % 2) ? 96 : 128;
        const uint32_t sx = x * scale, sy = y * scale;
        const uint32_t ox = (CELL * scale - p.width) / 2, oy = (CELL * scale - p.height) / 2;
        double r = grey, g = grey, b = grey;
        if (sx >= ox && sy >= oy && sx - ox < p.width && sy - oy < p.height) {
          const uint8_t* in = &p.rgba[(size_t{sy - oy} * p.width + sx - ox) * 4];
          const double a = in[3] / 255.0;
          r = in[0] * a + grey * (1 - a), g = in[1] * a + grey * (1 - a),
          b = in[2] * a + grey * (1 - a);
        }
        out[0] = uint8_t(r), out[1] = uint8_t(g), out[2] = uint8_t(b), out[3] = 255;
      }
  }
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/movie_boards.png", sheetWidth,
                        sheetHeight, sheet);
}

}  // namespace
