// Textures, sound effects and music of the placeholder data set, written
// through the shared media writers of tools/media.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qel/scenes/movies.h"
#include "tools/datagen/datagen.h"
#include "tools/media/ogg.h"
#include "tools/media/png.h"
#include "tools/media/wav.h"
#include "wuxfont/wuxfont.h"

namespace tools::datagen {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SAMPLE_RATE = 22050;

// Deterministic noise: a linear congruential generator seeded by the path.
struct Noise {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;  // [-1, 1)
  }
};

std::array<uint8_t, 4> colorOption(const Line& line, const std::string& key,
                                   std::array<uint8_t, 4> fallback) {
  if (!line.has(key)) return fallback;
  std::string text = line.option(key);
  auto v = numbers(line, text, std::count(text.begin(), text.end(), ',') == 2 ? 3 : 4);
  std::array<uint8_t, 4> c{0, 0, 0, 255};
  for (size_t i = 0; i < v.size(); ++i) c[i] = static_cast<uint8_t>(std::clamp(v[i], 0.0, 255.0));
  return c;
}

std::string asString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One sample in [-1, 1] of an effect at time t of a sound `length` long.
double effectSample(const std::string& sound, double frequency, double t, double length,
                    Noise& noise) {
  double left = 1 - t / length;
  double envelope = std::min(1.0, t * 200) * left * left;
  if (sound == "tone")
    return envelope *
           (0.7 * std::sin(2 * PI * frequency * t) + 0.2 * std::sin(4 * PI * frequency * t));
  if (sound == "chirp") {
    // Frequency rises to three times its start over the sound.
    double phase = 2 * PI * frequency * (t + t * t / length);
    return envelope * 0.8 * std::sin(phase);
  }
  if (sound == "noise") return envelope * 0.8 * noise.next();
  if (sound == "thump") {
    double phase = 2 * PI * frequency * t * (1.5 - 0.5 * t / length);
    return envelope * (0.8 * std::sin(phase) + 0.2 * noise.next());
  }
  throw ManifestError("unknown sound \"" + sound + "\"");
}

// The text of the entry's "text=" option in the font of its "font=" option
// (the path of a copied file of the manifest), centred, in `fill` with an
// outline in `outline`, on a transparent picture.
void textPixels(const Entry& entry, const Manifest& manifest, int width, int height,
                std::array<uint8_t, 4> fill, std::array<uint8_t, 4> outline,
                std::vector<uint8_t>& pixels) {
  const Line& h = entry.header;
  const Entry* font = manifest.find(h.option("font"));
  if (font == nullptr || font->kind != "copy" || font->header.words.size() != 1)
    throw ManifestError(entry.path + ": font= must name a copied font of the manifest");
  std::string text = h.option("text");
  if (text.empty()) throw ManifestError(entry.path + ": text= is empty");
  const int border = std::max(1, height / 24);
  // The largest size at which the line fits inside the border.
  unsigned size = static_cast<unsigned>(height * 0.8);
  KIV_Bitmap* bitmap = nullptr;
  for (;;) {
    KIV_Face* face = KIV_load(font->header.words[0].c_str(), size);
    if (face == nullptr)
      throw ManifestError(entry.path + ": cannot open the font " + font->header.words[0]);
    bitmap = KIV_createBitmap(face, text.c_str());
    KIV_release(face);
    if (bitmap == nullptr) throw ManifestError(entry.path + ": cannot draw the text");
    const int32_t* extent = KIV_bitmapSize(bitmap);
    if ((extent[0] + 2 * border <= width && extent[1] + 2 * border <= height) || size <= 4) break;
    KIV_releaseBitmap(bitmap);
    size = size * 9 / 10;
  }
  const int32_t bw = KIV_bitmapSize(bitmap)[0], bh = KIV_bitmapSize(bitmap)[1];
  const uint8_t* coverage = KIV_bitmapPixels(bitmap);
  // Glyph coverage on the picture, rows top-down.
  std::vector<double> glyph(static_cast<size_t>(width) * height, 0.0);
  const int left = (width - bw) / 2, top = (height - bh) / 2;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      int px = left + x, py = top + (bh - 1 - y);
      if (px >= 0 && py >= 0 && px < width && py < height)
        glyph[static_cast<size_t>(py) * width + px] = coverage[static_cast<size_t>(y) * bw + x] / 255.0;
    }
  KIV_releaseBitmap(bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double g = glyph[static_cast<size_t>(y) * width + x], o = 0;
      for (int dy = -border; dy <= border; ++dy)
        for (int dx = -border; dx <= border; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (dx * dx + dy * dy <= border * border && sx >= 0 && sy >= 0 && sx < width &&
              sy < height)
            o = std::max(o, glyph[static_cast<size_t>(sy) * width + sx]);
        }
      // The fill darkens towards the bottom of the line.
      double shade = 1.0 - 0.3 * std::clamp(static_cast<double>(y - top) / bh, 0.0, 1.0);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(g * fill[k] * shade + (1 - g) * outline[k]));
      p[3] = static_cast<uint8_t>(std::lround(std::max(g * fill[3], o * outline[3])));
    }
}

// The copied font file that the entry's font= option names.
std::string fontFile(const Entry& entry, const Manifest& manifest) {
  const Entry* font = manifest.find(entry.header.option("font"));
  if (font == nullptr || font->kind != "copy" || font->header.words.size() != 1)
    throw ManifestError(entry.path + ": font= must name a copied font of the manifest");
  return font->header.words[0];
}

// One line of text in a font: glyph coverage in [0, 1], rows top-down, at
// the largest size (up to `height` pixels) at which it fits the box.
struct Glyphs {
  int width = 0, height = 0;
  std::vector<double> coverage;
};

Glyphs glyphsOf(const std::string& font, const std::string& text, int boxWidth, int boxHeight,
                const std::string& context) {
  unsigned size = static_cast<unsigned>(std::max(4, boxHeight));
  for (;;) {
    KIV_Face* face = KIV_load(font.c_str(), size);
    if (face == nullptr) throw ManifestError(context + ": cannot open the font " + font);
    KIV_Bitmap* bitmap = KIV_createBitmap(face, text.c_str());
    KIV_release(face);
    if (bitmap == nullptr) throw ManifestError(context + ": cannot draw \"" + text + "\"");
    const int32_t w = KIV_bitmapSize(bitmap)[0], h = KIV_bitmapSize(bitmap)[1];
    if ((w <= boxWidth && h <= boxHeight) || size <= 4) {
      Glyphs g{w, h, std::vector<double>(static_cast<size_t>(w) * h)};
      const uint8_t* pixels = KIV_bitmapPixels(bitmap);
      // The bitmap's rows run bottom-up.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          g.coverage[static_cast<size_t>(h - 1 - y) * w + x] =
              pixels[static_cast<size_t>(y) * w + x] / 255.0;
      KIV_releaseBitmap(bitmap);
      return g;
    }
    KIV_releaseBitmap(bitmap);
    // Straight to the size that fits, less a little for rounding: opening
    // the font is the slow part.
    const double fit = std::min(double(boxWidth) / w, double(boxHeight) / h);
    size = std::max(4u, std::min(size - 1, static_cast<unsigned>(size * fit * 0.98)));
  }
}

// Lays a line of text centred in the box (x, y, w, h; y from the top) over
// the picture: white letters with a dark outline, so that it reads on any
// board.
void writeOver(std::vector<uint8_t>& pixels, int width, int height, const Glyphs& g, int boxX,
               int boxY, int boxWidth, int boxHeight) {
  constexpr int OUTLINE = 2;
  const int left = boxX + (boxWidth - g.width) / 2, top = boxY + (boxHeight - g.height) / 2;
  auto at = [&](int x, int y) {
    x -= left, y -= top;
    return x >= 0 && y >= 0 && x < g.width && y < g.height
               ? g.coverage[static_cast<size_t>(y) * g.width + x]
               : 0.0;
  };
  for (int y = std::max(0, top - OUTLINE); y < std::min(height, top + g.height + OUTLINE); ++y)
    for (int x = std::max(0, left - OUTLINE); x < std::min(width, left + g.width + OUTLINE); ++x) {
      double fill = at(x, y), outline = 0;
      for (int dy = -OUTLINE; dy <= OUTLINE; ++dy)
        for (int dx = -OUTLINE; dx <= OUTLINE; ++dx)
          if (dx * dx + dy * dy <= OUTLINE * OUTLINE)
            outline = std::max(outline, at(x + dx, y + dy));
      // The text's own colour and cover: white inside, near black at the rim.
      const double cover = std::max(fill, outline);
      if (cover <= 0) continue;
      const double white = fill / cover;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      const double below = p[3] / 255.0, out = cover + below * (1 - cover);
      for (int k = 0; k < 3; ++k) {
        const double text = 255.0 * white + 16.0 * (1 - white);
        p[k] = static_cast<uint8_t>(std::lround((text * cover + p[k] * below * (1 - cover)) / out));
      }
      p[3] = static_cast<uint8_t>(std::lround(255.0 * out));
    }
}

// The movies whose boards the manifest's pictures are, by the movie= key.
struct Movie {
  std::string_view key;
  std::string_view name;  // as the player reads it
  std::span<const qel::MovieBoardSource> (*boards)();
};
constexpr Movie MOVIES[] = {
    {"opening", "オープニング", &qel::openingMovieBoards},
    {"boss", "最下層へ", &qel::bossMovieBoards},
    {"ending", "エンディング", &qel::endingMovieBoards},
    {"gembrol", "隠しエンディング", &qel::gembrolEndMovieBoards},
};

// Whether the board is shown while a full picture of the movie is (a full
// picture is never, as the tables stand).
bool overFullPicture(std::span<const qel::MovieBoardSource> boards,
                     const qel::MovieBoardSource& board) {
  if (board.opaque) return false;
  for (const qel::MovieBoardSource& other : boards)
    if (!other.picture.empty() && other.opaque && other.start < board.start + board.length &&
        board.start < other.start + other.length)
      return true;
  return false;
}

// Whether a picture carries the movie's words: a full picture does, and an
// overlay that is never shown over one; an overlay shown over a full picture
// leaves the words to it, so that one board count shows at a time.
bool carriesWords(std::span<const qel::MovieBoardSource> boards, const std::string& picture) {
  bool shown = false;
  for (const qel::MovieBoardSource& board : boards) {
    if (board.picture != picture) continue;
    shown = true;
    if (overFullPicture(boards, board)) return false;
  }
  return shown;
}

// The lines a movie's board carries: the movie's name, the board's place
// among the movie's pictures that carry words (a picture shown several times
// names every place), and that the confirm button skips the movie (every
// movie can be skipped). None for an overlay of a full picture.
std::vector<std::string> boardLines(const Entry& entry) {
  const std::string key = entry.header.option("movie");
  const Movie* movie = nullptr;
  for (const Movie& m : MOVIES)
    if (m.key == key) movie = &m;
  if (movie == nullptr)
    throw ManifestError(entry.path + ": movie= must be opening, boss, ending or gembrol");
  const std::string picture = "$LIB/" + entry.path;
  const std::span<const qel::MovieBoardSource> boards = movie->boards();
  if (std::none_of(boards.begin(), boards.end(),
                   [&](const qel::MovieBoardSource& b) { return b.picture == picture; }))
    throw ManifestError(entry.path + ": no board of the movie " + key + " shows this picture");
  if (!carriesWords(boards, picture)) return {};
  std::string places;
  int count = 0;
  for (const qel::MovieBoardSource& board : boards) {
    if (board.picture.empty() || !carriesWords(boards, board.picture)) continue;
    ++count;
    if (board.picture == picture) places += (places.empty() ? "" : "・") + std::to_string(count);
  }
  return {"ムービー「" + std::string(movie->name) + "」",
          places + "枚目 / 全" + std::to_string(count) + "枚",
          "決定ボタン（左クリック）でスキップ"};
}

// Writes the board's lines into its picture. A full picture takes the
// movie's name and the place in a band at its top and the skip line at its
// bottom, clear of the overlays drawn over its middle; an overlay takes all
// three in its middle.
void labelBoard(const Entry& entry, const Manifest& manifest, int width, int height,
                std::vector<uint8_t>& pixels) {
  const std::vector<std::string> lines = boardLines(entry);
  const std::string font = fontFile(entry, manifest);
  const int margin = width / 32;
  struct Box {
    int y, h;
  };
  std::vector<Box> boxes;
  if (height >= 384) {
    const int line = height / 11;
    boxes = {{margin, line},
             {margin + line, line * 3 / 4},
             {height - margin - line * 3 / 4, line * 3 / 4}};
  } else {
    const int line = std::min(48, height * 3 / 10);
    const int top = (height - line * 3) / 2;
    boxes = {{top, line}, {top + line, line}, {top + 2 * line, line}};
  }
  for (size_t k = 0; k < lines.size(); ++k) {
    const Glyphs g = glyphsOf(font, lines[k], width - 2 * margin, boxes[k].h, entry.path);
    writeOver(pixels, width, height, g, margin, boxes[k].y, width - 2 * margin, boxes[k].h);
  }
}

}  // namespace

void checkMovieBoards(const Manifest& manifest) {
  // A manifest that marks no board (a test's small one) holds no movie.
  if (std::none_of(manifest.entries.begin(), manifest.entries.end(),
                   [](const Entry& e) { return e.header.has("movie"); }))
    return;
  for (const Movie& movie : MOVIES)
    for (const qel::MovieBoardSource& board : movie.boards()) {
      if (board.picture.empty()) continue;
      const std::string path = board.picture.substr(std::string_view("$LIB/").size());
      const Entry* entry = manifest.find(path);
      if (entry == nullptr || entry->kind != "png" || entry->header.option("movie") != movie.key)
        throw ManifestError(path + ": a board of the movie " + std::string(movie.key) +
                            " needs a png entry with movie=" + std::string(movie.key));
    }
}

std::string pngBytes(const Entry& entry, const Manifest& manifest) {
  const Line& h = entry.header;
  if (h.words.size() != 3)
    throw ManifestError(entry.path + ": png needs width, height and pattern");
  int width = static_cast<int>(number(h, h.words[0])),
      height = static_cast<int>(number(h, h.words[1]));
  if (width < 1 || height < 1 || width > 4096 || height > 4096)
    throw ManifestError(entry.path + ": png size must be 1 to 4096");
  const std::string& pattern = h.words[2];
  auto first = colorOption(h, "color", {255, 255, 255, 255});
  auto second = colorOption(h, "color2", {0, 0, 0, 255});
  int cells = static_cast<int>(number(h, h.option("cells", "8")));
  if (cells < 1 || cells > std::min(width, height))
    throw ManifestError(entry.path + ": cells must be 1 to the picture's side");
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  if (pattern == "text") {
    textPixels(entry, manifest, width, height, first, second, pixels);
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        std::array<uint8_t, 4> c = first;
        if (pattern == "glow" || pattern == "fade") {
          double dx = (x + 0.5) / width * 2 - 1, dy = (y + 0.5) / height * 2 - 1;
          double f = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy));
          c[3] = static_cast<uint8_t>(first[3] * f * f);
          // Drawn by adding its colour (the alpha unread), the colour itself
          // must fade, or the picture shows as a solid card.
          if (pattern == "fade")
            for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(first[k] * f);
        } else if (pattern != "solid") {
          // The place inside the pattern's cell, in [0, 1).
          double u = (x + 0.5) * cells / width, v = (y + 0.5) * cells / height;
          int i = static_cast<int>(u), j = static_cast<int>(v);
          double fu = u - i - 0.5, fv = v - j - 0.5;
          bool mark;
          if (pattern == "checker")
            mark = (i + j) % 2 != 0;
          else if (pattern == "stripes")
            mark = j % 2 != 0;
          else if (pattern == "bands")
            mark = i % 2 != 0;
          else if (pattern == "diagonal")
            mark = static_cast<int>(std::floor(u + v)) % 2 != 0;
          else if (pattern == "dots")
            mark = fu * fu + fv * fv < 0.09;
          else if (pattern == "diamonds")
            mark = std::abs(fu) + std::abs(fv) < 0.35;
          else if (pattern == "grid")
            mark = std::abs(fu) > 0.3 || std::abs(fv) > 0.3;
          else if (pattern == "bricks") {
            // Rows of bricks two cells long, every other row shifted by one.
            double bu = (u + (j % 2)) / 2;
            mark = std::abs(fv) > 0.38 || std::abs(bu - std::floor(bu) - 0.5) > 0.45;
          } else if (pattern == "rings") {
            // Rings about the centre, `cells` from the middle to the edge.
            double dx = (x + 0.5) / width * 2 - 1, dy = (y + 0.5) / height * 2 - 1;
            mark = static_cast<int>(std::sqrt(dx * dx + dy * dy) * cells) % 2 == 0;
          } else
            throw ManifestError(entry.path + ": unknown pattern \"" + pattern + "\"");
          if (mark) c = second;
        }
        std::memcpy(p, c.data(), 4);
      }
  }

  if (h.has("movie")) labelBoard(entry, manifest, width, height, pixels);

  qelmedia::PngSpec spec;
  spec.width = static_cast<uint32_t>(width);
  spec.height = static_cast<uint32_t>(height);
  spec.colorType = PNG_COLOR_TYPE_RGBA;
  spec.compressionLevel = 9;
  spec.data = std::move(pixels);
  try {
    return asString(qelmedia::encodePng(spec));
  } catch (const std::runtime_error& e) {
    throw ManifestError(entry.path + ": " + e.what());
  }
}

std::string wavBytes(const Entry& entry) {
  const Line& h = entry.header;
  if (h.words.size() != 2) throw ManifestError(entry.path + ": wav needs seconds and a sound");
  double seconds = number(h, h.words[0]);
  if (seconds <= 0 || seconds > 30)
    throw ManifestError(entry.path + ": wav length must be above 0 and at most 30 s");
  double frequency = number(h, h.option("freq", "440"));
  auto samples = static_cast<uint32_t>(seconds * SAMPLE_RATE);
  Noise noise{seedOf(entry.path)};
  std::vector<uint8_t> pcm;
  pcm.reserve(size_t{samples} * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    double v =
        effectSample(h.words[1], frequency, static_cast<double>(i) / SAMPLE_RATE, seconds, noise);
    qelmedia::putLittle16(
        pcm,
        static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000))));
  }
  return asString(qelmedia::encodeWav(1, 16, SAMPLE_RATE, pcm));
}

std::string oggBytes(const Entry& entry) {
  const Line& h = entry.header;
  if (h.words.size() != 1) throw ManifestError(entry.path + ": ogg needs seconds");
  double seconds = number(h, h.words[0]);
  if (seconds <= 0 || seconds > 120)
    throw ManifestError(entry.path + ": ogg length must be above 0 and at most 120 s");
  double tempo = number(h, h.option("tempo", "120"));
  uint32_t seed = seedOf(entry.path);

  // A short loop: a melody of a pentatonic scale over a bass note, picked
  // from the path's seed.
  static const int SCALE[] = {0, 2, 4, 7, 9, 12, 14, 16};
  auto total = static_cast<long>(seconds * SAMPLE_RATE);
  double beat = 60.0 / tempo / 2;
  int root = 45 + static_cast<int>(seed % 12);
  std::vector<float> music(static_cast<size_t>(total));
  Noise pick{seed};
  int note = SCALE[0];
  for (long i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    long step = static_cast<long>(t / beat);
    double inBeat = t - step * beat;
    if (i == 0 || static_cast<long>((t - 1.0 / SAMPLE_RATE) / beat) != step)
      note = SCALE[static_cast<int>((pick.next() + 1) * 4) % 8];
    double melody = 440.0 * std::pow(2.0, (root + 12 + note - 69) / 12.0);
    double bass = 440.0 * std::pow(2.0, (root - 12 + ((step / 8) % 2 ? 5 : 0) - 69) / 12.0);
    double envelope = std::exp(-4 * inBeat / beat);
    music[static_cast<size_t>(i)] = static_cast<float>(
        0.35 * envelope * std::sin(2 * PI * melody * t) + 0.25 * std::sin(2 * PI * bass * t));
  }

  qelmedia::OggSpec spec;
  spec.rate = SAMPLE_RATE;
  spec.quality = 0.1f;
  spec.serial = static_cast<int>(seed & 0x7fffffff);
  spec.title = entry.path;
  try {
    return asString(qelmedia::encodeOgg(spec, {music}));
  } catch (const std::runtime_error& e) {
    throw ManifestError(entry.path + ": " + e.what());
  }
}

}  // namespace tools::datagen
