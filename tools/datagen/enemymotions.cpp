// The enemies' strike motions: see enemymotions.h.
#include "tools/datagen/enemymotions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string_view>

#include "qel/enemies/trailrows.h"
#include "tools/datagen/datagen.h"
#include "wux/math/quaternion.h"
#include "wux/math/vector.h"

namespace tools::datagen {
namespace {

using wux::math::Quaternion;
using wux::math::Vector3;

constexpr double PI = std::numbers::pi;
// Half the sweep: the blade comes in from 60 degrees to one side of straight
// ahead and leaves 60 degrees to the other.
constexpr double HALF_SWEEP = PI / 3;
// Frames of the wind-up before the first window and of the return to rest
// after the last one (fewer when the animation has fewer to spare).
constexpr int EASE_FRAMES = 12;
// The base never comes nearer the figure's axis than this.
constexpr double NEAREST_BASE = 0.1;

std::string where(const Entry& entry, const Line& line) {
  return entry.path + " (manifest line " + std::to_string(line.number) + ")";
}

// "enemy/<kind>/armature.wuxa" gives the kind; any other path none.
std::string_view kindOf(const std::string& path) {
  constexpr std::string_view PREFIX = "enemy/", FILE = "/armature.wuxa";
  std::string_view p = path;
  if (!p.starts_with(PREFIX) || !p.ends_with(FILE)) return {};
  p = p.substr(PREFIX.size(), p.size() - PREFIX.size() - FILE.size());
  return p.find('/') == std::string_view::npos ? p : std::string_view();
}

Quaternion yaw(double angle) {
  Quaternion q;
  q.set(Vector3(0.0f, 0.0f, 1.0f), float(angle));
  return q;
}

Quaternion identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }

Vector3 rotated(const Quaternion& q, Vector3 v) {
  q.rotate(v);
  return v;
}

// A bone's place in the figure's space: p goes to t + r(p - head) for the
// points the bone carries.
struct World {
  Vector3 t;
  Quaternion r;
};

double smooth(double s) { return s * s * (3 - 2 * s); }

// The blade of one trail row and where it lies at the middle of its window.
struct Blade {
  Vector3 base;      // the end nearer the figure's axis, at rest
  Quaternion ahead;  // turns the blade to lie straight ahead (+y)
  Vector3 mid;       // where the base is then
  int side;          // +1: the blade rests to the left (-x), so it comes in from there
};

Blade bladeOf(const qel::EnemyTrailRow& row, double reach, const double* height) {
  Vector3 a(row.p1[0], row.p1[1], row.p1[2]), b(row.p2[0], row.p2[1], row.p2[2]);
  const auto flat = [](const Vector3& v) { return std::hypot(double(v.x), double(v.y)); };
  if (flat(b) < flat(a)) std::swap(a, b);
  Vector3 u = b - a;
  const double length = u.length();
  u.normalize();
  // Level the blade within its own vertical plane, then turn that plane
  // to face ahead.
  Vector3 level(u.x, u.y, 0.0f);
  if (level.length() < 1e-4f) level = Vector3(0.0f, 1.0f, 0.0f);
  level.normalize();
  Quaternion tilt = identity();
  if (!tilt.set(u, level)) tilt = identity();
  const double heading = std::atan2(double(level.y), double(level.x));
  Blade blade;
  blade.base = a;
  blade.ahead = yaw(PI / 2 - heading) * tilt;
  const double z = height != nullptr ? *height : 0.5 * (double(a.z) + double(b.z));
  blade.mid = Vector3(0.0f, float(std::max(NEAREST_BASE, reach - length)), float(z));
  blade.side = (a.x + b.x) * 0.5f < 0.0f ? 1 : -1;
  return blade;
}

// The bone carrying the blade, turned by sweep radians about the figure's
// axis from straight ahead and engaged by engage (0: at rest, 1: striking).
World bladeBone(const Blade& blade, const Vector3& head, double sweep, double engage) {
  const Quaternion turn = yaw(sweep);
  const Quaternion striking = turn * blade.ahead;
  const Vector3 at = rotated(turn, blade.mid + rotated(blade.ahead, head - blade.base));
  World w;
  w.r = identity();
  w.r.slerp(striking, float(engage));
  w.r.normalize();
  w.t = head + (at - head) * float(engage);
  return w;
}

// One bone's windows in order; each sweeps across, the next back again.
struct Swing {
  std::vector<const qel::EnemyTrailRow*> rows;
  std::vector<Blade> blades;
};

// The sweep angle and engagement of a swing at pose index i (frame i + 1).
void swingAt(const Swing& s, int i, int frames, size_t& which, double& sweep, double& engage) {
  const auto startOf = [&](size_t k) { return s.rows[k]->from - 1; };
  const auto endOf = [&](size_t k) { return s.rows[k]->to - 1; };
  const auto sideOf = [&](size_t k) { return s.blades[0].side * (k % 2 == 0 ? 1 : -1); };
  const size_t n = s.rows.size();
  // Before the first window: at rest, then the wind-up to where it comes in.
  if (i <= startOf(0)) {
    which = 0;
    sweep = sideOf(0) * HALF_SWEEP;
    const int ease = std::min(EASE_FRAMES, startOf(0));
    engage = ease == 0 ? 1.0 : smooth(std::clamp(1.0 - double(startOf(0) - i) / ease, 0.0, 1.0));
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    if (i > endOf(k)) continue;
    which = k;
    engage = 1.0;
    if (i < startOf(k)) {
      // Between two windows: held where the last one left the blade,
      // which is where the next comes in.
      sweep = sideOf(k) * HALF_SWEEP;
      return;
    }
    const double f = double(i - startOf(k)) / double(endOf(k) - startOf(k));
    sweep = sideOf(k) * HALF_SWEEP * (1.0 - 2.0 * f);
    return;
  }
  // After the last window: back to rest.
  which = n - 1;
  sweep = -sideOf(n - 1) * HALF_SWEEP;
  const int ease = std::min(EASE_FRAMES, frames - 1 - endOf(n - 1));
  engage = ease == 0 ? 1.0 : smooth(std::clamp(1.0 - double(i - endOf(n - 1)) / ease, 0.0, 1.0));
}

}  // namespace

std::string enemyStrikePoses(const Entry& armature, const Line& animation, int frames,
                             const std::vector<ArmatureBone>& bones) {
  const std::string& name = animation.words[0];
  const bool striking = animation.words[2] == "strike";
  const std::string_view kind = kindOf(armature.path);
  if (kind.empty()) return "";
  std::vector<const qel::EnemyTrailRow*> rows;
  for (const qel::EnemyTrailRow& row : qel::enemyTrailsOf(kind))
    if (row.animation == name) rows.push_back(&row);
  if (!striking) {
    if (!rows.empty())
      throw ManifestError(where(armature, animation) + ": \"" + name +
                          "\" strikes along a blade trail: its motion must be strike");
    return "";
  }
  if (rows.empty())
    throw ManifestError(
        where(armature, animation) + ": no blade trail of " + std::string(kind) + " names \"" +
        name + "\"");
  if (!animation.has("reach"))
    throw ManifestError(where(armature, animation) + ": strike needs reach=");
  const double reach = number(animation, animation.option("reach"));
  double height = 0;
  if (animation.has("height"))
    height = number(animation, animation.option("height")) -
             number(armature.header, armature.header.option("held", "0"));

  std::map<int, Swing> swings;  // by bone
  for (const qel::EnemyTrailRow* row : rows) {
    auto bone = std::find_if(bones.begin(), bones.end(),
                             [&](const ArmatureBone& b) { return b.name == row->bone; });
    if (bone == bones.end())
      throw ManifestError(where(armature, animation) + ": the trail's bone \"" +
                          std::string(row->bone) + "\" is not in the armature");
    if (row->from < 1 || row->to <= row->from || row->to > frames)
      throw ManifestError(where(armature, animation) + ": the trail's frames " +
                          std::to_string(row->from) + " to " + std::to_string(row->to) +
                          " do not fit " + std::to_string(frames) + " frames");
    Swing& s = swings[int(bone - bones.begin())];
    if (!s.rows.empty() && row->from <= s.rows.back()->to)
      throw ManifestError(where(armature, animation) + ": two trails of \"" +
                          std::string(row->bone) + "\" overlap");
    s.rows.push_back(row);
    s.blades.push_back(bladeOf(*row, reach, animation.has("height") ? &height : nullptr));
  }

  std::ostringstream out;
  std::vector<World> world(bones.size());
  for (int i = 0; i < frames; ++i) {
    for (size_t b = 0; b < bones.size(); ++b) {
      const Vector3 head(float(bones[b].head[0]), float(bones[b].head[1]), float(bones[b].head[2]));
      world[b] = {head, identity()};
      auto swing = swings.find(int(b));
      if (swing == swings.end()) continue;
      size_t which = 0;
      double sweep = 0, engage = 0;
      swingAt(swing->second, i, frames, which, sweep, engage);
      world[b] = bladeBone(swing->second.blades[which], head, sweep, engage);
    }
    // Each bone's pose relative to its parent's.
    for (size_t b = 0; b < bones.size(); ++b) {
      Vector3 location = world[b].t;
      Quaternion rotation = world[b].r;
      if (bones[b].parent >= 0) {
        const World& p = world[size_t(bones[b].parent)];
        Quaternion back = p.r;
        back.invert();
        location = rotated(back, world[b].t - p.t);
        rotation = back * world[b].r;
      }
      out << num(location.x) << ' ' << num(location.y) << ' ' << num(location.z) << "  "
          << num(rotation.x) << ' ' << num(rotation.y) << ' ' << num(rotation.z) << ' '
          << num(rotation.w) << "  1 1 1\n";
    }
  }
  return out.str();
}

}  // namespace tools::datagen
