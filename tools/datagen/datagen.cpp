// qel-datagen <manifest> <data folder>: see datagen.h.
#include "tools/datagen/datagen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "qel/state/ways.h"
#include "tools/datagen/enemymotions.h"
#include "tools/datagen/strikemotions.h"

namespace tools::datagen {
namespace {

namespace ways = qel::ways;

constexpr double PI = 3.14159265358979323846;

struct GenVertex {
  std::array<double, 3> position{};
  std::array<double, 3> normal{0, 0, 1};
  std::array<double, 2> uv{};
};

struct Shape {
  std::vector<GenVertex> vertices;
  std::vector<std::array<int, 3>> faces;

  int add(const GenVertex& v) {
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
  }
  // A quad of four vertices given counter-clockwise seen from its front.
  void quad(int a, int b, int c, int d) {
    faces.push_back({a, b, c});
    faces.push_back({a, c, d});
  }
};

using Vec3 = std::array<double, 3>;

std::string where(const Entry& entry, const Line& line) {
  return entry.path + " (manifest line " + std::to_string(line.number) + ")";
}

Vec3 vec3(const Line& line, const std::string& key, Vec3 fallback) {
  if (!line.has(key)) return fallback;
  auto v = numbers(line, line.option(key), 3);
  return {v[0], v[1], v[2]};
}

// A flat rectangle in the XY plane facing +z.
void rect(Shape& s, double x0, double y0, double x1, double y1) {
  auto corner = [&](double x, double y, double u, double v) {
    return s.add({{x, y, 0}, {0, 0, 1}, {u, v}});
  };
  // One corner per statement: the order of call arguments is the compiler's,
  // and the file must not depend on it.
  int a = corner(x0, y0, 0, 0);
  int b = corner(x1, y0, 1, 0);
  int c = corner(x1, y1, 1, 1);
  int d = corner(x0, y1, 0, 1);
  s.quad(a, b, c, d);
}

// A box's sides are split into cells of at most this many units a side:
// the physics' contact test of a body against a triangle misses long thin
// triangles, and a wall of two triangles a side (500 by 6 units) let a
// character driven at it pass at some places along it.
constexpr double BOX_CELL = 4;

Shape box(Vec3 size) {
  struct Side {
    Vec3 n, u, v;
  };
  static const Side SIDES[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  auto along = [&](const Vec3& axis) {
    double length = 0;
    for (int i = 0; i < 3; ++i) length += std::abs(axis[i]) * size[i];
    return std::max(1, static_cast<int>(std::ceil(length / BOX_CELL - 1e-9)));
  };
  Shape s;
  for (const Side& side : SIDES) {
    const int first = static_cast<int>(s.vertices.size());
    const int nu = along(side.u), nv = along(side.v);
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) {
        const double cu = -1 + 2.0 * i / nu, cv = -1 + 2.0 * j / nv;
        GenVertex v;
        for (int k = 0; k < 3; ++k)
          v.position[k] = 0.5 * size[k] * (side.n[k] + cu * side.u[k] + cv * side.v[k]);
        v.normal = side.n;
        v.uv = {0.5 + 0.5 * cu, 0.5 + 0.5 * cv};
        s.add(v);
      }
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int a = first + j * (nu + 1) + i;
        s.quad(a, a + 1, a + nu + 2, a + nu + 1);
      }
  }
  return s;
}

Shape capsule(Vec3 size) {
  constexpr int SEGMENTS = 16, CAP_RINGS = 4;
  double r = 0.5 * std::min(size[0], size[1]);
  double h = std::max(size[2], 2 * r);
  Shape s;
  std::vector<std::pair<double, double>> rings;  // latitude, centre height
  for (int k = 0; k <= CAP_RINGS; ++k)
    rings.push_back({-PI / 2 + k * (PI / 2) / CAP_RINGS, -(h / 2 - r)});
  for (int k = 0; k <= CAP_RINGS; ++k) rings.push_back({k * (PI / 2) / CAP_RINGS, h / 2 - r});
  for (size_t a = 0; a < rings.size(); ++a) {
    auto [phi, zc] = rings[a];
    for (int j = 0; j <= SEGMENTS; ++j) {
      double th = 2 * PI * j / SEGMENTS;
      GenVertex v;
      v.normal = {std::cos(phi) * std::cos(th), std::cos(phi) * std::sin(th), std::sin(phi)};
      v.position = {r * v.normal[0], r * v.normal[1], zc + r * v.normal[2]};
      v.uv = {static_cast<double>(j) / SEGMENTS, static_cast<double>(a) / (rings.size() - 1)};
      s.add(v);
    }
  }
  for (int a = 0; a + 1 < static_cast<int>(rings.size()); ++a)
    for (int j = 0; j < SEGMENTS; ++j) {
      int row = a * (SEGMENTS + 1), next = row + SEGMENTS + 1;
      s.quad(row + j, row + j + 1, next + j + 1, next + j);
    }
  return s;
}

Shape disc(Vec3 size, double innerFraction) {
  constexpr int SEGMENTS = 24;
  double rx = 0.5 * size[0], ry = 0.5 * size[1];
  Shape s;
  auto at = [&](double f, int j) {
    double th = 2 * PI * j / SEGMENTS;
    double c = std::cos(th), sn = std::sin(th);
    return s.add(
        {{f * rx * c, f * ry * sn, 0}, {0, 0, 1}, {0.5 + 0.5 * f * c, 0.5 + 0.5 * f * sn}});
  };
  if (innerFraction <= 0) {
    int centre = s.add({{0, 0, 0}, {0, 0, 1}, {0.5, 0.5}});
    for (int j = 0; j < SEGMENTS; ++j) {
      int a = at(1, j), b = at(1, j + 1);
      s.faces.push_back({centre, a, b});
    }
  } else {
    for (int j = 0; j < SEGMENTS; ++j) {
      int i0 = at(innerFraction, j), o0 = at(1, j), o1 = at(1, j + 1),
          i1 = at(innerFraction, j + 1);
      s.quad(i0, o0, o1, i1);
    }
  }
  return s;
}

// Seven-segment glyphs; "slash" is a slanted bar.
Shape digit(const std::string& name, Vec3 size, const std::string& context) {
  static const std::map<std::string, std::string> SEGMENTS = {
      {"0", "abcdef"}, {"1", "bc"},     {"2", "abdeg"}, {"3", "abcdg"},   {"4", "bcfg"},
      {"5", "acdfg"},  {"6", "acdefg"}, {"7", "abc"},   {"8", "abcdefg"}, {"9", "abcdfg"}};
  double w = size[0], h = size[1], t = 0.18 * w;
  double l = -w / 2, r = w / 2, b = -h / 2, top = h / 2;
  Shape s;
  if (name == "slash") {
    double slant = 1.5 * t;
    int p0 = s.add({{l, b, 0}, {0, 0, 1}, {0, 0}});
    int p1 = s.add({{l + slant, b, 0}, {0, 0, 1}, {1, 0}});
    int p2 = s.add({{r, top, 0}, {0, 0, 1}, {1, 1}});
    int p3 = s.add({{r - slant, top, 0}, {0, 0, 1}, {0, 1}});
    s.quad(p0, p1, p2, p3);
    return s;
  }
  auto it = SEGMENTS.find(name);
  if (it == SEGMENTS.end())
    throw ManifestError(context + ": no digit glyph for part \"" + name + "\"");
  for (char segment : it->second) {
    switch (segment) {
      case 'a': rect(s, l, top - t, r, top); break;
      case 'b': rect(s, r - t, 0, r, top); break;
      case 'c': rect(s, r - t, b, r, 0); break;
      case 'd': rect(s, l, b, r, b + t); break;
      case 'e': rect(s, l, b, l + t, 0); break;
      case 'f': rect(s, l, 0, l + t, top); break;
      case 'g': rect(s, l, -t / 2, r, t / 2); break;
    }
  }
  return s;
}

double groundHeight(double x, double y, double amplitude) {
  return amplitude * (0.5 * std::sin(0.7 * x) * std::cos(0.5 * y) + 0.25 * std::sin(0.3 * (x + y)));
}

Shape grid(Vec3 size) {
  constexpr int CELLS = 24;
  Shape s;
  for (int j = 0; j <= CELLS; ++j)
    for (int i = 0; i <= CELLS; ++i) {
      double u = static_cast<double>(i) / CELLS, v = static_cast<double>(j) / CELLS;
      double x = (u - 0.5) * size[0], y = (v - 0.5) * size[1];
      constexpr double D = 0.01;
      double dx = (groundHeight(x + D, y, size[2]) - groundHeight(x - D, y, size[2])) / (2 * D);
      double dy = (groundHeight(x, y + D, size[2]) - groundHeight(x, y - D, size[2])) / (2 * D);
      double len = std::sqrt(dx * dx + dy * dy + 1);
      s.add({{x, y, groundHeight(x, y, size[2])}, {-dx / len, -dy / len, 1 / len}, {u, v}});
    }
  for (int j = 0; j < CELLS; ++j)
    for (int i = 0; i < CELLS; ++i) {
      int a = j * (CELLS + 1) + i;
      s.quad(a, a + 1, a + CELLS + 2, a + CELLS + 1);
    }
  return s;
}

// The place of a part's location= option, and its stair of stair= (by
// index in the place's stairs).
const qel::Location& placeOf(const Entry& entry, const Line& part) {
  const qel::Location* place = qel::findLocation(part.option("location"));
  if (place == nullptr)
    throw ManifestError(where(entry, part) + ": location= names no place of the location table");
  return *place;
}

const qel::Location::Stair& stairOf(const Entry& entry, const Line& part) {
  const qel::Location& place = placeOf(entry, part);
  const double index = number(part, part.option("stair"));
  if (!(index >= 0) || index >= double(place.stairs.size()) || index != std::floor(index))
    throw ManifestError(where(entry, part) + ": stair= is no stair of " + std::string(place.name));
  return place.stairs[size_t(index)];
}

// A flat ring (or disc, inner 0) about (x, y), its outline a polygon of
// `segments` corners.
void flatRing(Shape& s, double x, double y, double inner, double outer, int segments) {
  auto at = [&](double r, int j) {
    double th = 2 * PI * j / segments;
    double c = std::cos(th), sn = std::sin(th);
    double f = outer > 0 ? r / outer : 0;
    return s.add({{x + r * c, y + r * sn, 0}, {0, 0, 1}, {0.5 + 0.5 * f * c, 0.5 + 0.5 * f * sn}});
  };
  if (inner <= 0) {
    int centre = s.add({{x, y, 0}, {0, 0, 1}, {0.5, 0.5}});
    for (int j = 0; j < segments; ++j) {
      int a = at(outer, j), b = at(outer, j + 1);
      s.faces.push_back({centre, a, b});
    }
    return;
  }
  for (int j = 0; j < segments; ++j) {
    int i0 = at(inner, j), o0 = at(outer, j), o1 = at(outer, j + 1), i1 = at(inner, j + 1);
    s.quad(i0, o0, o1, i1);
  }
}

// The part of a stair's mark that takes the party: exactly the circle on
// the ground inside which the lead's feet trigger the stair.
Shape trigger(const Entry& entry, const Line& part) {
  const qel::Location::Stair& stair = stairOf(entry, part);
  Shape s;
  // Enough corners that the outline strays from the circle by under 0.01.
  flatRing(s, stair.x, stair.y, 0, ways::groundRadius(stair.radius), 64);
  return s;
}

// The beacon around a stair's trigger circle, seen from afar: a ring of
// outer diameter size= that starts a clear gap outside the circle, so the
// floor shows between what takes the party and what only marks the place.
Shape beacon(const Entry& entry, const Line& part, Vec3 size) {
  constexpr double GAP = 0.5, WIDTH = 0.6;
  const qel::Location::Stair& stair = stairOf(entry, part);
  const double inner = ways::groundRadius(stair.radius) + GAP;
  const double outer = std::max(0.5 * size[0], inner + WIDTH);
  Shape s;
  flatRing(s, stair.x, stair.y, inner, outer, 64);
  return s;
}

// The ways of a place: from each arrival point to each other stair, a row of
// arrowheads pointing on, each way in its own lane (ways::arrowsOf), up to
// the stair's circle.
// half= is the half size of the walkable square the ways keep inside;
// toward=on keeps the ways to stairs that lead on (deeper), toward=back
// those to stairs that lead back, so that each has its own colour.
Shape waysShape(const Entry& entry, const Line& part) {
  const qel::Location& place = placeOf(entry, part);
  const std::string toward = part.option("toward");
  if (toward != "on" && toward != "back")
    throw ManifestError(where(entry, part) + ": toward= must be on or back");
  std::vector<ways::Way> all;
  try {
    all = ways::waysOf(place, number(part, part.option("half")));
  } catch (const std::runtime_error& e) {
    throw ManifestError(where(entry, part) + ": " + e.what());
  }
  const std::vector<std::vector<ways::Arrow>> painted = ways::paintedArrows(place, all);
  std::vector<ways::Arrow> arrows;
  for (size_t i = 0; i < all.size(); ++i)
    if (ways::leadsOn(place, place.stairs[all[i].stair]) == (toward == "on"))
      arrows.insert(arrows.end(), painted[i].begin(), painted[i].end());
  if (arrows.empty()) throw ManifestError(where(entry, part) + ": the place has no way to paint");
  Shape s;
  auto vertex = [&](double x, double y, double u, double v) {
    return s.add({{x, y, 0}, {0, 0, 1}, {u, v}});
  };
  // An arrowhead: two arms from the back corners to the tip, as the game
  // lays the rows from a return point.
  for (const ways::Arrow& arrow : arrows)
    for (const ways::Arm& arm : ways::armsOf(arrow)) {
      const auto& c = arm.corners;
      int p0 = vertex(c[0].x, c[0].y, 0, 0);
      int p1 = vertex(c[1].x, c[1].y, 1, 0);
      int p2 = vertex(c[2].x, c[2].y, 1, 1);
      int p3 = vertex(c[3].x, c[3].y, 0, 1);
      // Counter-clockwise seen from above whichever way the arm runs.
      if (arm.counterClockwise)
        s.quad(p0, p1, p2, p3);
      else
        s.quad(p0, p3, p2, p1);
    }
  if (s.vertices.size() > 65535)
    throw ManifestError(where(entry, part) + ": the ways need too many corners for one part");
  return s;
}

Shape makeShape(const Entry& entry, const Line& part);

// What the part is to the terrain body. A box with body=<height> holds as a
// box that tall on the same footprint, whatever height it is drawn: a wall
// between the follow camera and the party is drawn low, so that the party
// standing against it is seen whole, and still holds as a full wall.
Shape bodyShape(const Entry& entry, const Line& part) {
  if (!part.has("body")) return makeShape(entry, part);
  if (part.words.size() != 2 || part.words[1] != "box" || !part.has("size"))
    throw ManifestError(where(entry, part) + ": body= needs a box with size=");
  const double height = number(part, part.option("body"));
  auto v = numbers(part, part.option("size"), 3);
  const Vec3 at = vec3(part, "at", {0, 0, 0});
  if (!(height > v[2]))
    throw ManifestError(where(entry, part) + ": body= must exceed the box's height");
  Shape s = box({v[0], v[1], height});
  const double base = at[2] - v[2] / 2;
  for (GenVertex& vertex : s.vertices) {
    vertex.position[0] += at[0];
    vertex.position[1] += at[1];
    vertex.position[2] += base + height / 2;
  }
  return s;
}

Shape makeShape(const Entry& entry, const Line& part) {
  if (part.words.size() != 2)
    throw ManifestError(where(entry, part) + ": part needs a name and a shape");
  const std::string& name = part.words[0];
  const std::string& kind = part.words[1];
  // Flat shapes may give two sizes.
  Vec3 size = {1, 1, 1};
  if (part.has("size")) {
    std::string text = part.option("size");
    auto v = numbers(part, text, std::count(text.begin(), text.end(), ',') == 1 ? 2 : 3);
    size = {v[0], v[1], v.size() == 3 ? v[2] : 0};
  }
  Shape s;
  if (kind == "box")
    s = box(size);
  else if (kind == "capsule")
    s = capsule(size);
  else if (kind == "disc")
    s = disc(size, 0);
  else if (kind == "ring")
    s = disc(size, 0.6);
  else if (kind == "quad") {
    rect(s, -size[0] / 2, -size[1] / 2, size[0] / 2, size[1] / 2);
  } else if (kind == "digit")
    s = digit(name, size, where(entry, part));
  else if (kind == "grid")
    s = grid(size);
  else if (kind == "trigger")
    s = trigger(entry, part);
  else if (kind == "beacon")
    s = beacon(entry, part, size);
  else if (kind == "ways")
    s = waysShape(entry, part);
  else
    throw ManifestError(where(entry, part) + ": unknown shape \"" + kind + "\"");
  if (part.has("tile")) {
    // Texture coordinates in units of the shape's own size: the texture
    // repeats every `tile` units (terrain textures repeat).
    double tile = number(part, part.option("tile"));
    if (!(tile > 0)) throw ManifestError(where(entry, part) + ": tile must be above 0");
    if (kind == "grid") {
      for (GenVertex& v : s.vertices) v.uv = {v.uv[0] * size[0] / tile, v.uv[1] * size[1] / tile};
    } else if (kind == "box") {
      // Each side's u and v run along two axes of the box (see box()).
      for (GenVertex& v : s.vertices) {
        int a = std::abs(v.normal[0]) > 0.5 ? 0 : std::abs(v.normal[1]) > 0.5 ? 1 : 2;
        static const int U[3] = {1, 2, 0}, V[3] = {2, 0, 1};
        int u = U[a], w = V[a];
        if (v.normal[a] < 0) std::swap(u, w);
        v.uv = {v.uv[0] * size[u] / tile, v.uv[1] * size[w] / tile};
      }
    } else {
      throw ManifestError(where(entry, part) + ": tile= needs a grid or a box");
    }
  }
  Vec3 at = vec3(part, "at", {0, 0, 0});
  for (GenVertex& v : s.vertices)
    for (int i = 0; i < 3; ++i) v.position[i] += at[i];
  return s;
}

// The height above the ground at which the figure's character controller
// holds it (held=): figures are modelled standing on z = 0, and their
// armature and meshes are lowered by this much so that they stand on the
// ground where the game draws them. The rest pose stays the identity, so
// points tied to bones keep their meaning relative to the figure.
double heldHeight(const Entry& armature) {
  if (!armature.header.has("held")) return 0;
  const double held = number(armature.header, armature.header.option("held"));
  if (!(held >= 0)) throw ManifestError(armature.path + ": held= must be 0 or more");
  return held;
}

// Bone indices and weights of a vertex in a shape skinned in `bands` bands
// along z: neighbouring bands blend linearly around their boundary.
void skin(const Shape& s, const GenVertex& v, int bands, std::array<int, 4>& bones,
          std::array<double, 4>& weights) {
  bones = {0, 0, 0, 0};
  weights = {1, 0, 0, 0};
  if (bands <= 1) return;
  double low = s.vertices.front().position[2], high = low;
  for (const GenVertex& o : s.vertices) {
    low = std::min(low, o.position[2]);
    high = std::max(high, o.position[2]);
  }
  double f = (high > low ? (v.position[2] - low) / (high - low) : 0) * bands - 0.5;
  int k = static_cast<int>(std::floor(f));
  double w = f - k;
  if (k < 0) return;
  if (k + 1 >= bands) {
    bones[0] = bands - 1;
    return;
  }
  // Rounded as the file will hold it, so both weights sum to one there too.
  w = std::round(w * 1e4) / 1e4;
  bones = {k, k + 1, 0, 0};
  weights = {1 - w, w, 0, 0};
  if (w == 0) weights = {1, 0, 0, 0};
}

struct MeshResult {
  std::string text;
  // Three positions per face of the terrain body, in file order: the drawn
  // faces, but a body= part's body in place of its drawn box.
  std::vector<Vec3> triangles;
};

// How far a mesh is lowered: by the held= height of the armature it is
// skinned with (armature=), or not at all.
double meshLowering(const Entry& entry, const Manifest& manifest) {
  if (!entry.header.has("armature")) return 0;
  const std::string& path = entry.header.option("armature");
  const Entry* armature = manifest.find(path);
  if (armature == nullptr || armature->kind != "armature")
    throw ManifestError(entry.path + ": armature= names no armature of the manifest");
  return heldHeight(*armature);
}

MeshResult meshText(const Entry& entry, double lower) {
  auto parts = entry.linesOf("part");
  if (parts.empty()) throw ManifestError(entry.path + ": a mesh needs at least one part");
  MeshResult result;
  std::ostringstream out;
  out << "\"qel mesh\"\nparts " << parts.size() << "\n";
  for (const Line* part : parts) {
    Shape s = makeShape(entry, *part);
    for (GenVertex& v : s.vertices) v.position[2] -= lower;
    int format = static_cast<int>(number(*part, part->option("format", "2")));
    if (format < 0 || format > 15)
      throw ManifestError(where(entry, *part) + ": format must be 0 to 15");
    std::string texture = part->option("texture");
    if ((format & 1) && texture.empty())
      throw ManifestError(where(entry, *part) + ": textured format without texture=");
    // Lit materials ignore vertex colours: a lit part takes its colour from
    // its texture, or it draws in the material's grey.
    if ((format & 2) && !(format & 1) && !isFixture(entry.path))
      throw ManifestError(where(entry, *part) + ": a lit part (normals) needs a texture");
    int bands = static_cast<int>(number(*part, part->option("bones", "1")));
    int fixedBone = static_cast<int>(number(*part, part->option("bone", "-1")));
    if ((format & 8) == 0 && (part->has("bones") || part->has("bone")))
      throw ManifestError(where(entry, *part) +
                          ": bones= and bone= need a skinned format (8 to 15)");
    Vec3 color = vec3(*part, "color", {255, 255, 255});
    out << "\npart \"" << part->words[0] << "\" texture \"" << texture << "\"\n";
    out << "diffuse " << num(number(*part, part->option("diffuse", "1"))) << " specular "
        << num(number(*part, part->option("specular", "0"))) << " shininess "
        << static_cast<int>(number(*part, part->option("shininess", "0"))) << " flags " << format
        << "\n";
    out << "vertices " << s.vertices.size() << "\n";
    double low = 0, high = 0;
    for (const GenVertex& v : s.vertices) {
      low = std::min(low, v.position[2]);
      high = std::max(high, v.position[2]);
    }
    for (const GenVertex& v : s.vertices) {
      out << num(v.position[0]) << ' ' << num(v.position[1]) << ' ' << num(v.position[2]);
      if (format & 1) out << "  " << num(v.uv[0]) << ' ' << num(v.uv[1]);
      if (format & 2)
        out << "  " << num(v.normal[0]) << ' ' << num(v.normal[1]) << ' ' << num(v.normal[2]);
      if (format & 4) {
        // Shade by height so flat colours still show relief.
        double shade = high > low ? 0.75 + 0.25 * (v.position[2] - low) / (high - low) : 1.0;
        out << "  " << static_cast<int>(color[0] * shade) << ' '
            << static_cast<int>(color[1] * shade) << ' ' << static_cast<int>(color[2] * shade)
            << " 255";
      }
      if (format & 8) {
        std::array<int, 4> bones;
        std::array<double, 4> weights;
        skin(s, v, bands, bones, weights);
        if (fixedBone >= 0) bones = {fixedBone, 0, 0, 0}, weights = {1, 0, 0, 0};
        out << " ";
        for (int k = 0; k < 4; ++k) out << ' ' << bones[k] << ' ' << num(weights[k]);
      }
      out << "\n";
    }
    out << "faces " << s.faces.size() << "\n";
    for (const auto& f : s.faces) out << f[0] << ' ' << f[1] << ' ' << f[2] << "\n";
    Shape body = part->has("body") ? bodyShape(entry, *part) : s;
    if (part->has("body"))
      for (GenVertex& v : body.vertices) v.position[2] -= lower;
    for (const auto& f : body.faces)
      for (int k : f) result.triangles.push_back(body.vertices[k].position);
  }
  result.text = out.str();
  return result;
}

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
};

Quat about(Vec3 axis, double angle) {
  double s = std::sin(angle / 2);
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

// A lunge: the bone draws back, thrusts forward over LUNGE_THRUST frames to
// its peak, holds there LUNGE_HOLD frames either side of the peak and
// comes back to rest by the last frame. How far it is thrust at pose index
// i: -1 drawn back, 0 at rest, 1 thrust out (peak the peak's pose index).
constexpr double LUNGE_THRUST = 6, LUNGE_HOLD = 2, LUNGE_TILT = 0.35, LUNGE_BACK = 0.1;
constexpr double STEP_SWAY = 0.12, STEP_LIFT = 0.15;

double lungeAt(int i, double peak, int frames) {
  auto smooth = [](double w) {
    w = std::clamp(w, 0.0, 1.0);
    return w * w * (3 - 2 * w);
  };
  const double drawn = peak - LUNGE_HOLD - LUNGE_THRUST;  // drawn back here
  if (i <= drawn) return drawn <= 0 ? -1.0 : -smooth(i / drawn);
  if (i < peak - LUNGE_HOLD) return -1.0 + 2.0 * smooth((i - drawn) / LUNGE_THRUST);
  if (i <= peak + LUNGE_HOLD) return 1.0;
  const double last = frames - 1 - (peak + LUNGE_HOLD);
  return last <= 0 ? 1.0 : 1.0 - smooth((i - peak - LUNGE_HOLD) / last);
}

std::string armatureText(const Entry& entry) {
  using Bone = ArmatureBone;
  std::vector<Bone> bones;
  std::map<std::string, int> indexOf;
  for (const Line* line : entry.linesOf("bone")) {
    if (line->words.size() != 2)
      throw ManifestError(where(entry, *line) + ": bone needs a name and a parent");
    int parent = -1;
    if (line->words[1] != "-") {
      auto it = indexOf.find(line->words[1]);
      if (it == indexOf.end())
        throw ManifestError(where(entry, *line) + ": parent \"" + line->words[1] +
                            "\" must be listed before");
      parent = it->second;
    }
    indexOf[line->words[0]] = static_cast<int>(bones.size());
    bones.push_back({line->words[0], parent, vec3(*line, "at", {0, 0, 0})});
    bones.back().head[2] -= heldHeight(entry);
  }
  if (bones.empty()) throw ManifestError(entry.path + ": an armature needs at least one bone");
  auto animations = entry.linesOf("animation");

  std::ostringstream out;
  out << "bones " << bones.size() << "\n";
  for (const Bone& b : bones) {
    // Rest pose to bone space: the bone's head moves to the origin.
    out << "\"" << b.name << "\" " << b.parent << "  1 0 0 " << num(-b.head[0]) << "  0 1 0 "
        << num(-b.head[1]) << "  0 0 1 " << num(-b.head[2]) << "  0 0 0 1\n";
  }
  out << "animations " << animations.size() << "\n";
  for (const Line* line : animations) {
    if (line->words.size() != 3)
      throw ManifestError(where(entry, *line) +
                          ": animation needs a name, a frame count and a motion");
    int frames = static_cast<int>(number(*line, line->words[1]));
    if (frames < 2)
      throw ManifestError(where(entry, *line) + ": an animation moves: at least 2 frames");
    const std::string& motion = line->words[2];
    int only = -1;
    if (line->has("bone")) {
      auto it = indexOf.find(line->option("bone"));
      if (it == indexOf.end())
        throw ManifestError(where(entry, *line) + ": no bone \"" + line->option("bone") + "\"");
      only = it->second;
    }
    out << "\n\"" << line->words[0] << "\" poses " << frames << "\n";
    // Blade strikes sweep as the trail rows ask: an enemy's by its kind's
    // rows (enemymotions.h), a player's by the weapons' (strikemotions.h).
    if (std::string poses = enemyStrikePoses(entry, *line, frames, bones); !poses.empty()) {
      out << poses;
      continue;
    }
    if (motion == "strike") {
      out << strikePoses(entry, *line, frames, bones);
      continue;
    }
    double peak = 0;
    if (motion == "lunge") {
      if (!line->has("peak"))
        throw ManifestError(where(entry, *line) + ": lunge needs peak=<frame>");
      peak = number(*line, line->option("peak"));
      if (peak - 1 < LUNGE_HOLD + LUNGE_THRUST || peak + LUNGE_HOLD > frames)
        throw ManifestError(where(entry, *line) + ": a lunge peaking at frame " +
                            line->option("peak") + " does not fit " + std::to_string(frames) +
                            " frames with its thrust and hold");
    }
    const double lungeReach = number(*line, line->option("reach", "0.3"));
    for (int f = 0; f < frames; ++f) {
      double t = static_cast<double>(f) / (frames - 1);
      double wave = std::sin(2 * PI * t);
      for (size_t i = 0; i < bones.size(); ++i) {
        const Bone& b = bones[i];
        Vec3 location = b.head;
        if (b.parent >= 0)
          for (int k = 0; k < 3; ++k) location[k] -= bones[b.parent].head[k];
        Quat rotation;
        double scale = 1;
        bool root = b.parent < 0;
        bool moved =
            only >= 0
                ? static_cast<int>(i) == only
                : (motion == "swing" || motion == "slash" || motion == "swell" ? !root : root);
        if (moved) {
          if (motion == "grow") {
            scale = 0.3 + t;
            rotation = about({0, 0, 1}, 0.5 * t);
          } else if (motion == "pulse") {
            scale = 1 + 0.35 * wave;
          } else if (motion == "swell") {
            scale = 1.3 * std::sin(PI * t);
          } else if (motion == "spin") {
            rotation = about({0, 0, 1}, 2 * PI * f / frames);
          } else if (motion == "swing") {
            rotation = about({1, 0, 0}, 0.6 * wave);
          } else if (motion == "lunge") {
            const double e = lungeAt(f, peak - 1, frames);
            location[1] += lungeReach * std::max(e, 0.0) - LUNGE_BACK * std::max(-e, 0.0);
            rotation = about({1, 0, 0}, -LUNGE_TILT * e);
          } else if (motion == "step") {
            // Onto one foot, up between the footfalls, down onto the other:
            // a footfall at the first frame and one at the middle frame.
            rotation = about({0, 1, 0}, STEP_SWAY * wave);
            location[2] += STEP_LIFT * std::abs(wave);
          } else if (motion == "slash") {
            // A blade lying along the bone's -x (as the weapon trails
            // read it) turned out in front, from 60 degrees right of
            // straight ahead across to 60 degrees left, and back.
            rotation = about({0, 0, 1}, -PI / 2 - PI / 3 * std::cos(2 * PI * t));
          } else if (motion == "bob") {
            // Up and back down to where it stands, never into the ground.
            location[2] += 0.05 * (1 - std::cos(2 * PI * t));
          } else {
            throw ManifestError(where(entry, *line) + ": unknown motion \"" + motion + "\"");
          }
        } else if (motion == "bob" && only < 0) {
          rotation = about({0, 1, 0}, 0.2 * wave);
        }
        out << num(location[0]) << ' ' << num(location[1]) << ' ' << num(location[2]) << "  "
            << num(rotation.x) << ' ' << num(rotation.y) << ' ' << num(rotation.z) << ' '
            << num(rotation.w) << "  " << num(scale) << ' ' << num(scale) << ' ' << num(scale)
            << "\n";
      }
    }
  }
  return out.str();
}

std::string terrainText(const std::vector<Vec3>& triangles) {
  std::ostringstream out;
  out << triangles.size() << "\n";
  for (const Vec3& p : triangles) out << num(p[0]) << ' ' << num(p[1]) << ' ' << num(p[2]) << "\n";
  return out.str();
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ManifestError(file.string() + ": cannot read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes only when the bytes differ, through a temporary file.
bool writeIfChanged(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code error;
  if (std::filesystem::exists(file, error) &&
      std::filesystem::file_size(file, error) == bytes.size() && readFile(file) == bytes)
    return false;
  std::filesystem::create_directories(file.parent_path());
  auto temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw ManifestError(temporary.string() + ": cannot write");
  }
  std::filesystem::rename(temporary, file);
  return true;
}

}  // namespace

uint32_t seedOf(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

std::string num(double value) {
  if (!std::isfinite(value)) throw ManifestError("cannot write a number that is not finite");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

int generate(const std::string& manifestFile, const std::filesystem::path& folder, bool fixtures) {
  Manifest manifest = readManifest(manifestFile);
  checkMovieBoards(manifest);
  // A mesh whose walls hold taller than they are drawn needs its terrain
  // vertex file beside it, or the game would build its body from the
  // drawn walls.
  for (const Entry& e : manifest.entries) {
    if (e.kind != "mesh") continue;
    bool body = false;
    for (const Line* part : e.linesOf("part")) body = body || part->has("body");
    if (!body) continue;
    const std::string vertices = e.path.substr(0, e.path.size() - 5) + ".wuxt";
    const Entry* t = manifest.find(vertices);
    if (t == nullptr || t->kind != "terrain" || t->header.option("from") != e.path)
      throw ManifestError(e.path + ": a part with body= needs \"terrain " + vertices +
                          " from=" + e.path + "\"");
  }
  if (!fixtures) std::erase_if(manifest.entries, [](const Entry& e) { return isFixture(e.path); });
  std::map<std::string, std::vector<Vec3>> meshTriangles;
  int written = 0;
  // Meshes first: terrain files take their triangles.
  std::vector<const Entry*> order;
  for (const Entry& e : manifest.entries)
    if (e.kind == "mesh") order.push_back(&e);
  for (const Entry& e : manifest.entries)
    if (e.kind != "mesh") order.push_back(&e);
  for (const Entry* entry : order) {
    std::string bytes;
    if (entry->kind == "mesh") {
      MeshResult mesh = meshText(*entry, meshLowering(*entry, manifest));
      meshTriangles[entry->path] = std::move(mesh.triangles);
      bytes = std::move(mesh.text);
    } else if (entry->kind == "armature") {
      bytes = armatureText(*entry);
    } else if (entry->kind == "terrain") {
      auto it = meshTriangles.find(entry->header.option("from"));
      if (it == meshTriangles.end())
        throw ManifestError(entry->path + ": from= must name a mesh of the manifest");
      bytes = terrainText(it->second);
    } else if (entry->kind == "png") {
      bytes = pngBytes(*entry, manifest);
    } else if (entry->kind == "wav") {
      bytes = wavBytes(*entry);
    } else if (entry->kind == "ogg") {
      bytes = oggBytes(*entry);
    } else if (entry->kind == "copy") {
      if (entry->header.words.size() != 1)
        throw ManifestError(entry->path + ": copy needs one source file");
      bytes = readFile(entry->header.words[0]);
    }
    if (writeIfChanged(folder / entry->path, bytes)) ++written;
  }
  std::cout << "qel-datagen: " << manifest.entries.size() << " files, " << written
            << " written into " << folder.string() << "\n";
  return 0;
}

}  // namespace tools::datagen

int main(int argc, char** argv) {
  // --no-fixtures leaves out the tests' files under "test/" (builds without tests).
  bool fixtures = true;
  if (argc == 4 && std::string_view(argv[1]) == "--no-fixtures") {
    fixtures = false;
    ++argv;
    --argc;
  }
  if (argc != 3) {
    std::cerr << "usage: qel-datagen [--no-fixtures] <manifest> <data folder>\n";
    return 2;
  }
  try {
    return tools::datagen::generate(argv[1], argv[2], fixtures);
  } catch (const std::exception& e) {
    std::cerr << "qel-datagen: " << e.what() << "\n";
    return 1;
  }
}
