#include "tools/datagen/strikemotions.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

#include "qel/players/trailrows.h"
#include "tools/datagen/datagen.h"

namespace tools::datagen {
namespace {

using Vec3 = std::array<double, 3>;
constexpr double PI = 3.14159265358979323846;

// Where a strike must land: the fighter's body and a target's (a player's,
// the smallest) are 0.2 in radius, and a target may stand up to 0.5 beyond
// touching. A blade's trail strikes with a sphere of half its length about
// its middle, so the middle's distance from the fighter's axis when the
// blade lies straight ahead must stay within half the blade of both the
// touching target's far side and the far target's near side.
constexpr double NEAR_BODY_FAR_SIDE = 0.6;
constexpr double FAR_BODY_NEAR_SIDE = 0.7;
constexpr double MARGIN = 0.1;
// A sweep turns the blade from this far to one side of straight ahead to as
// far to the other.
constexpr double SWEEP = PI / 3;
// A thrust carries the fist (or shin) from this far out to the other and
// back; a kick lifts the shin to the hips' height.
constexpr double THRUST_IN = 0.3, THRUST_OUT = 0.8;
constexpr double KICK_HEIGHT = -0.2;

// leftward: the blade sweeps from the fighter's right across to its left.
enum class Way { leftward, rightward, thrust };

struct TrailRow {
  std::string_view animation;
  std::string_view bone;
  int from, to;  // frames of the window
  Vec3 base, tip;
  Way way;
};

Vec3 vec(const std::array<float, 3>& v) { return {double(v[0]), double(v[1]), double(v[2])}; }

// The game's trail rows of the player weapons (the plain twinblade's and the
// tirmo twinblade's blades share their animations: both are rows).
const std::vector<TrailRow>& rows() {
  static const std::vector<TrailRow> all = [] {
    std::vector<TrailRow> list;
    for (const qel::PlayerTrailRow& r : qel::PLAYER_TRAILS) {
      const Way way = r.sweep == qel::TrailSweep::leftward    ? Way::leftward
                      : r.sweep == qel::TrailSweep::rightward ? Way::rightward
                                                              : Way::thrust;
      list.push_back({r.animation, r.bone, r.from, r.to, vec(r.base), vec(r.tip), way});
    }
    return list;
  }();
  return all;
}

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
};

Quat about(const Vec3& axis, double angle) {
  const double s = std::sin(angle / 2);
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

Quat operator*(const Quat& a, const Quat& b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 rotate(const Quat& q, const Vec3& v) {
  // v + 2w (u × v) + 2 u × (u × v), u the vector part.
  const Vec3 u{q.x, q.y, q.z};
  auto cross = [](const Vec3& a, const Vec3& b) {
    return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const Vec3 c = cross(u, v);
  const Vec3 cc = cross(u, c);
  return {v[0] + 2 * (q.w * c[0] + cc[0]), v[1] + 2 * (q.w * c[1] + cc[1]),
          v[2] + 2 * (q.w * c[2] + cc[2])};
}

Vec3 middle(const TrailRow& r) {
  return {(r.base[0] + r.tip[0]) / 2, (r.base[1] + r.tip[1]) / 2, (r.base[2] + r.tip[2]) / 2};
}
double halfLength(const TrailRow& r) {
  return std::hypot(r.tip[0] - r.base[0], r.tip[1] - r.base[1], r.tip[2] - r.base[2]) / 2;
}
// A shin hangs: its trail is more upright than level.
bool upright(const TrailRow& r) {
  return std::abs(r.tip[2] - r.base[2]) > std::hypot(r.tip[0] - r.base[0], r.tip[1] - r.base[1]);
}
double smooth(double w) {
  w = std::clamp(w, 0.0, 1.0);
  return w * w * (3 - 2 * w);
}

// Where a struck bone is at one moment: turned about the fighter's upright
// axis by yaw, its trail's reference middle at `radius` from that axis (or,
// for a kick, pitched forward about that middle, which stands at `at`).
struct Place {
  double yaw = 0;
  double pitch = 0;
  double radius = 0;
  double height = 0;
  Vec3 at{};
};

struct Window {
  double start, end, zero;  // seconds; the blade lies straight ahead at zero
  Way way;
};

struct BonePlan {
  int bone = -1;
  bool kick = false;
  Vec3 reference{};  // the middle of the bone's first trail, at rest
  double restAngle = 0;
  double front = 0;  // the yaw that brings the reference straight ahead
  double shift = 0;  // how much nearer (negative) or farther a sweep holds it
  std::vector<Window> windows;

  Place rest() const {
    Place p;
    p.radius = std::hypot(reference[0], reference[1]);
    p.height = reference[2];
    p.at = reference;
    return p;
  }

  Place during(const Window& w, double t) const {
    Place p = rest();
    if (w.way == Way::thrust) {
      const double e = std::sin(PI * std::clamp((t - w.start) / (w.end - w.start), 0.0, 1.0));
      const double out = THRUST_IN + (THRUST_OUT - THRUST_IN) * e;
      if (kick) {
        p.pitch = e * PI / 2;
        p.at = {0, out, reference[2] + (KICK_HEIGHT - reference[2]) * e};
      } else {
        p.yaw = front;
        p.radius = out;
      }
      return p;
    }
    const double sign = w.way == Way::leftward ? 1 : -1;
    double phi = 0;
    if (t < w.zero)
      phi = w.zero > w.start ? -(w.zero - t) / (w.zero - w.start) : 0;
    else
      phi = w.end > w.zero ? (t - w.zero) / (w.end - w.zero) : 0;
    p.yaw = front + sign * SWEEP * phi;
    p.radius += shift;
    return p;
  }

  // From a toward b by w; a turn never passes straight ahead on the way
  // (a wind-up swings round behind the fighter rather than through the
  // space the strike is about to sweep).
  Place between(const Place& a, const Place& b, double w) const {
    double to = b.yaw;
    if (!kick) {
      auto passesFront = [&](double target) {
        const double lo = std::min(a.yaw, target), hi = std::max(a.yaw, target);
        for (int k = -2; k <= 2; ++k) {
          const double f = front + 2 * PI * k;
          if (f > lo + 1e-9 && f < hi - 1e-9) return true;
        }
        return false;
      };
      double best = to;
      bool found = false;
      for (double candidate : {b.yaw, b.yaw + 2 * PI, b.yaw - 2 * PI}) {
        if (passesFront(candidate)) continue;
        if (!found || std::abs(candidate - a.yaw) < std::abs(best - a.yaw)) best = candidate;
        found = true;
      }
      to = best;
    }
    Place p;
    p.yaw = a.yaw + (to - a.yaw) * w;
    p.pitch = a.pitch + (b.pitch - a.pitch) * w;
    p.radius = a.radius + (b.radius - a.radius) * w;
    p.height = a.height + (b.height - a.height) * w;
    for (int k = 0; k < 3; ++k) p.at[k] = a.at[k] + (b.at[k] - a.at[k]) * w;
    return p;
  }

  Place at(double t, double last) const {
    const Window& first = windows.front();
    if (t < first.start)
      return between(rest(), during(first, first.start), smooth(t / first.start));
    for (size_t k = 0; k < windows.size(); ++k) {
      const Window& w = windows[k];
      if (t <= w.end) return during(w, std::max(t, w.start));
      if (k + 1 < windows.size() && t < windows[k + 1].start) {
        const Window& next = windows[k + 1];
        return between(during(w, w.end), during(next, next.start),
                       smooth((t - w.end) / (next.start - w.end)));
      }
    }
    const Window& end = windows.back();
    if (!(last > end.end)) return during(end, end.end);
    return between(during(end, end.end), rest(), smooth((t - end.end) / (last - end.end)));
  }

  // The bone's rotation and where its trail's reference middle lies.
  void pose(const Place& p, Quat& rotation, Vec3& middlePoint) const {
    rotation = about({0, 0, 1}, p.yaw) * about({1, 0, 0}, p.pitch);
    if (kick) {
      middlePoint = p.at;
    } else {
      const double angle = restAngle + p.yaw;
      middlePoint = {p.radius * std::cos(angle), p.radius * std::sin(angle), p.height};
    }
  }
};

std::string where(const Entry& entry, const Line& line) {
  return entry.path + " (manifest line " + std::to_string(line.number) + ")";
}

BonePlan planBone(const Entry& entry, const Line& line, int bone,
                  const std::vector<const TrailRow*>& rows) {
  BonePlan plan;
  plan.bone = bone;
  const TrailRow& first = *rows.front();
  plan.kick = upright(first);
  plan.reference = middle(first);
  plan.restAngle = std::atan2(plan.reference[1], plan.reference[0]);
  plan.front = plan.kick ? 0 : PI / 2 - plan.restAngle;
  // Sweeps: the shift that keeps every near blade's middle where it reaches
  // both the touching target and the far one; a far edge rides along.
  double lo = -1e9, hi = 1e9;
  bool near = false;
  for (const TrailRow* r : rows) {
    if (r->way == Way::thrust) continue;
    const Vec3 m = middle(*r);
    const double radius = std::hypot(m[0], m[1]), h = halfLength(*r);
    const double from = FAR_BODY_NEAR_SIDE + MARGIN - h - radius;
    const double to = NEAR_BODY_FAR_SIDE - MARGIN + h - radius;
    if (from > to) continue;
    near = true;
    lo = std::max(lo, from);
    hi = std::min(hi, to);
  }
  if (near) {
    if (lo > hi)
      throw ManifestError(where(entry, line) + ": the blades on " + std::string(first.bone) +
                          " cannot all reach a target straight ahead");
    plan.shift = lo <= 0 && 0 <= hi ? 0 : (lo + hi) / 2;
  }
  // Windows in order; overlapping ones (a blade and its far edge) make one
  // sweep that lies straight ahead in the middle of what they share.
  std::vector<const TrailRow*> sorted = rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TrailRow* a, const TrailRow* b) { return a->from < b->from; });
  for (size_t k = 0; k < sorted.size();) {
    double start = (sorted[k]->from - 1) / 30.0, end = (sorted[k]->to - 1) / 30.0;
    double sharedStart = start, sharedEnd = end;
    size_t j = k + 1;
    for (; j < sorted.size() && (sorted[j]->from - 1) / 30.0 < end; ++j) {
      const double s = (sorted[j]->from - 1) / 30.0, e = (sorted[j]->to - 1) / 30.0;
      end = std::max(end, e);
      sharedStart = std::max(sharedStart, s);
      sharedEnd = std::min(sharedEnd, e);
    }
    const double zero =
        sharedStart <= sharedEnd ? (sharedStart + sharedEnd) / 2 : (start + end) / 2;
    plan.windows.push_back({start, end, zero, sorted[k]->way});
    k = j;
  }
  return plan;
}

}  // namespace

std::string strikePoses(const Entry& armature, const Line& animation, int frames,
                        const std::vector<ArmatureBone>& bones) {
  const std::string& name = animation.words[0];
  std::vector<BonePlan> plans;
  std::vector<std::string> order;
  for (const TrailRow& r : rows())
    if (name == r.animation && std::find(order.begin(), order.end(), r.bone) == order.end())
      order.emplace_back(r.bone);
  if (order.empty())
    throw ManifestError(where(armature, animation) + ": no weapon trail strikes in \"" + name +
                        "\"");
  const double last = (frames - 1) / 30.0;
  for (const std::string& boneName : order) {
    auto it = std::find_if(bones.begin(), bones.end(),
                           [&](const ArmatureBone& b) { return b.name == boneName; });
    if (it == bones.end())
      throw ManifestError(where(armature, animation) + ": no bone \"" + boneName + "\"");
    std::vector<const TrailRow*> ofBone;
    for (const TrailRow& r : rows())
      if (name == r.animation && boneName == r.bone) {
        if ((r.to - 1) / 30.0 > last + 1e-9)
          throw ManifestError(where(armature, animation) + ": a window of " + boneName +
                              " ends after the animation's last frame");
        ofBone.push_back(&r);
      }
    plans.push_back(planBone(armature, animation, int(it - bones.begin()), ofBone));
  }

  std::ostringstream out;
  for (int f = 0; f < frames; ++f) {
    const double t = f / 30.0;
    for (size_t i = 0; i < bones.size(); ++i) {
      const ArmatureBone& b = bones[i];
      Vec3 location = b.head;
      if (b.parent >= 0)
        for (int k = 0; k < 3; ++k) location[k] -= bones[size_t(b.parent)].head[k];
      Quat rotation;
      for (const BonePlan& plan : plans) {
        if (plan.bone != int(i)) continue;
        Vec3 middlePoint;
        plan.pose(plan.at(t, last), rotation, middlePoint);
        // The head goes where the bone's turn about the reference middle
        // takes it; the parents stand at rest, so it is their offset.
        Vec3 offset;
        for (int k = 0; k < 3; ++k) offset[k] = b.head[k] - plan.reference[k];
        const Vec3 turned = rotate(rotation, offset);
        for (int k = 0; k < 3; ++k) {
          location[k] = middlePoint[k] + turned[k];
          if (b.parent >= 0) location[k] -= bones[size_t(b.parent)].head[k];
        }
      }
      out << num(location[0]) << ' ' << num(location[1]) << ' ' << num(location[2]) << "  "
          << num(rotation.x) << ' ' << num(rotation.y) << ' ' << num(rotation.z) << ' '
          << num(rotation.w) << "  1 1 1\n";
    }
  }
  return out.str();
}

}  // namespace tools::datagen
