#include "qel/state/ways.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qel::ways {
namespace {

constexpr double PI = 3.14159265358979323846;
// Corners set around each circle to go round it: a polygon of this many
// sides whose edges stay clear of the circle.
constexpr int AROUND = 12;

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

// A leg is open when it keeps clear of every circle that holds neither of
// its ends (a way may start or end inside one, never pass through one).
bool open(Point a, Point b, std::span<const Circle> avoid) {
  for (const Circle& c : avoid) {
    const double keep = c.radius + CLEARANCE;
    if (distance(a, c.centre) < keep || distance(b, c.centre) < keep) continue;
    if (distanceToSegment(c.centre, a, b) < keep) return false;
  }
  return true;
}

bool inside(Point p, double half) { return std::abs(p.x) <= half && std::abs(p.y) <= half; }

}  // namespace

double groundRadius(double triggerRadius) {
  const double r2 = triggerRadius * triggerRadius - LEAD_CENTRE_HEIGHT * LEAD_CENTRE_HEIGHT;
  return r2 > 0 ? std::sqrt(r2) : 0;
}

std::vector<Circle> stairCircles(const qel::Location& place) {
  std::vector<Circle> circles;
  for (const auto& s : place.stairs) circles.push_back({{s.x, s.y}, groundRadius(s.radius)});
  return circles;
}

std::vector<Point> plan(Point from, Point to, std::span<const Circle> avoid, double half) {
  std::vector<Point> nodes = {from, to};
  for (const Circle& c : avoid) {
    // The polygon's edges keep a little more than the clearance.
    const double r = (c.radius + CLEARANCE + 0.2) / std::cos(PI / AROUND);
    for (int k = 0; k < AROUND; ++k) {
      const Point p{c.centre.x + r * std::cos(2 * PI * k / AROUND),
                    c.centre.y + r * std::sin(2 * PI * k / AROUND)};
      bool clear = inside(p, half);
      for (const Circle& other : avoid)
        if (distance(p, other.centre) < other.radius + CLEARANCE) clear = false;
      if (clear) nodes.push_back(p);
    }
  }
  // Dijkstra over the open legs between the nodes.
  const size_t n = nodes.size();
  std::vector<double> cost(n, std::numeric_limits<double>::infinity());
  std::vector<size_t> previous(n, n);
  std::vector<bool> done(n, false);
  cost[0] = 0;
  for (;;) {
    size_t best = n;
    for (size_t i = 0; i < n; ++i)
      if (!done[i] && std::isfinite(cost[i]) && (best == n || cost[i] < cost[best])) best = i;
    if (best == n || best == 1) break;
    done[best] = true;
    for (size_t i = 0; i < n; ++i) {
      if (done[i] || !open(nodes[best], nodes[i], avoid)) continue;
      const double c = cost[best] + distance(nodes[best], nodes[i]);
      if (c < cost[i]) cost[i] = c, previous[i] = best;
    }
  }
  if (!std::isfinite(cost[1])) return {};
  std::vector<Point> corners;
  for (size_t i = 1; i != n; i = previous[i]) corners.push_back(nodes[i]);
  std::reverse(corners.begin(), corners.end());
  return corners;
}

std::vector<Arrival> arrivalsIn(std::string_view place) {
  const qel::Location* here = qel::findLocation(place);
  std::vector<Arrival> arrivals;
  if (here == nullptr) return arrivals;
  if (place == qel::BASE_LOCATION) arrivals.push_back({CAMP_START, -1});
  for (const auto& [name, location] : qel::locations())
    for (const auto& s : location.stairs) {
      if (s.destination != place) continue;
      Arrival a{{s.arrivalX, s.arrivalY}, -1};
      double nearest = std::numeric_limits<double>::infinity();
      for (size_t k = 0; k < here->stairs.size(); ++k) {
        const auto& own = here->stairs[k];
        const double d = distance(a.at, {own.x, own.y});
        if (own.destination == name && d < own.radius + 1.5 && d < nearest)
          nearest = d, a.cameBy = int(k);
      }
      arrivals.push_back(a);
    }
  return arrivals;
}

namespace {

// A stair that comes with a terrain piece of its own flag may be missing
// while the party is in the place: its mark and way belong to that piece.
bool comesAndGoes(const qel::Location& place, const qel::Location::Stair& stair) {
  if (stair.flag.empty()) return false;
  for (const auto& piece : place.terrain)
    if (piece.flag == stair.flag) return true;
  return false;
}

}  // namespace

std::vector<Way> waysOf(const qel::Location& place, double half) {
  const std::vector<Circle> circles = stairCircles(place);
  std::vector<Way> ways;
  for (const Arrival& arrival : arrivalsIn(place.name))
    for (size_t k = 0; k < place.stairs.size(); ++k) {
      if (int(k) == arrival.cameBy || comesAndGoes(place, place.stairs[k])) continue;
      std::vector<Circle> avoid;
      for (size_t j = 0; j < circles.size(); ++j)
        if (j != k) avoid.push_back(circles[j]);
      const Point stair{place.stairs[k].x, place.stairs[k].y};
      std::vector<Point> corners = plan(arrival.at, stair, avoid, half);
      if (corners.empty())
        throw std::runtime_error("no way in " + std::string(place.name) + " to its stair to " +
                                 std::string(place.stairs[k].destination));
      ways.push_back({arrival.at, k, std::move(corners)});
    }
  return ways;
}

std::vector<Arrow> arrowsOf(const qel::Location& place, const Way& way, double laneWidth) {
  const auto& stair = place.stairs.at(way.stair);
  const double stop = groundRadius(stair.radius) + 0.6;
  // Out in its lane a way may pass nearer a stair than its middle line:
  // it leaves out the arrowheads that would touch that stair's circle. It
  // also keeps clear of the other arrival points, where other ways start
  // (and, beside a stair, a way back from it to where this way came from).
  const std::vector<Circle> circles = stairCircles(place);
  const std::vector<Arrival> arrivals = arrivalsIn(place.name);
  auto touches = [&](Point p) {
    for (size_t k = 0; k < circles.size(); ++k)
      if (k != way.stair && distance(p, circles[k].centre) < circles[k].radius + 0.6) return true;
    for (const Arrival& a : arrivals)
      if (distance(a.at, way.from) > 1e-9 && distance(p, a.at) < ARRIVAL_CLEAR) return true;
    return false;
  };
  std::vector<Arrow> arrows;
  double carried = 1.0;  // the first arrowhead a unit ahead of the arrival point
  double along = 0;      // the way's length behind the current leg
  for (size_t k = 0; k + 1 < way.corners.size(); ++k) {
    const Point a = way.corners[k], b = way.corners[k + 1];
    const double length = distance(a, b);
    if (length <= 0) continue;
    const Point d{(b.x - a.x) / length, (b.y - a.y) / length};
    const Point right{d.y, -d.x};
    double t = carried;
    for (; t <= length && arrows.size() < MAX_ARROWS; t += ARROW_SPACING) {
      const double lane = laneWidth * std::min(1.0, (along + t) / LANE_RAMP);
      const Point p{a.x + d.x * t + right.x * lane, a.y + d.y * t + right.y * lane};
      if (distance(p, {stair.x, stair.y}) < stop) return arrows;
      if (!touches(p)) arrows.push_back({p, d});
    }
    carried = t - length;
    along += length;
  }
  return arrows;
}

std::vector<std::vector<Arrow>> paintedArrows(const qel::Location& place,
                                              const std::vector<Way>& ways) {
  std::vector<std::vector<Arrow>> painted;
  std::vector<Arrow> on;
  for (const Way& way : ways) {
    painted.push_back(arrowsOf(place, way));
    if (leadsOn(place, place.stairs.at(way.stair)))
      on.insert(on.end(), painted.back().begin(), painted.back().end());
  }
  for (size_t i = 0; i < ways.size(); ++i) {
    if (leadsOn(place, place.stairs.at(ways[i].stair))) continue;
    std::erase_if(painted[i], [&](const Arrow& b) {
      for (const Arrow& a : on)
        if (a.direction.x * b.direction.x + a.direction.y * b.direction.y < -0.7 &&
            distance(a.at, b.at) < AGAINST)
          return true;
      return false;
    });
  }
  return painted;
}

std::array<Arm, 2> armsOf(const Arrow& arrow) {
  constexpr double LENGTH = 0.8, SPAN = 0.55, ARM = 0.22;
  const double x = arrow.at.x, y = arrow.at.y, dx = arrow.direction.x, dy = arrow.direction.y;
  const double tipX = x + dx * LENGTH / 2, tipY = y + dy * LENGTH / 2;
  std::array<Arm, 2> arms;
  int i = 0;
  for (double side : {-1.0, 1.0}) {
    const double backX = x - dx * LENGTH / 2 + side * -dy * SPAN;
    const double backY = y - dy * LENGTH / 2 + side * dx * SPAN;
    // The arm's width across its own direction.
    const double ax = tipX - backX, ay = tipY - backY, al = std::hypot(ax, ay);
    const double nx = -ay / al * ARM / 2, ny = ax / al * ARM / 2;
    Arm& arm = arms[size_t(i++)];
    arm.corners = {Point{backX - nx, backY - ny}, Point{tipX - nx, tipY - ny},
                   Point{tipX + nx, tipY + ny}, Point{backX + nx, backY + ny}};
    arm.counterClockwise = (ax * ny - ay * nx) >= 0;
  }
  return arms;
}

std::vector<Row> returnRows(const qel::Location& place, Point from,
                            const std::function<bool(size_t)>& present) {
  // Nodes are kept only inside the square of this half size: the places'
  // stairs stand far inside their walls, so no node is ever left out; the
  // painted ways come out the same with the manifest's own half sizes.
  constexpr double OPEN = 1e4;
  std::vector<Row> rows;
  if (!std::isfinite(from.x) || !std::isfinite(from.y)) return rows;
  for (const Arrival& a : arrivalsIn(place.name))
    if (distance(a.at, from) < ARRIVAL_CLEAR) return rows;
  const std::vector<Circle> circles = stairCircles(place);
  std::vector<Arrow> painted;
  try {
    const std::vector<Way> ways = waysOf(place, OPEN);
    for (auto& arrows : paintedArrows(place, ways))
      painted.insert(painted.end(), arrows.begin(), arrows.end());
  } catch (const std::runtime_error&) {
    // A place with a stair no way reaches paints none of its ways.
  }
  for (size_t k = 0; k < place.stairs.size(); ++k) {
    if (!present(k)) continue;
    std::vector<Circle> avoid;
    for (size_t j = 0; j < circles.size(); ++j)
      if (j != k && present(j)) avoid.push_back(circles[j]);
    const Point stair{place.stairs[k].x, place.stairs[k].y};
    Row row{{from, k, plan(from, stair, avoid, OPEN)}, leadsOn(place, place.stairs[k]), {}};
    if (row.way.corners.empty()) continue;
    auto against = [&](const Arrow& b) {
      for (const Arrow& a : painted)
        if (a.direction.x * b.direction.x + a.direction.y * b.direction.y < -0.7 &&
            distance(a.at, b.at) < AGAINST)
          return true;
      return false;
    };
    size_t fewest = MAX_ARROWS + 1;
    for (double lane : RETURN_LANES) {
      std::vector<Arrow> arrows = arrowsOf(place, row.way, lane);
      const size_t lost = size_t(std::erase_if(arrows, against));
      if (lost < fewest) fewest = lost, row.arrows = std::move(arrows);
      if (lost == 0) break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool leadsOn(const qel::Location& place, const qel::Location::Stair& stair) {
  int here = -1, there = -1, i = 0;
  for (const auto& source : qel::locationSources()) {
    if (source.name == place.name) here = i;
    if (source.name == stair.destination) there = i;
    ++i;
  }
  return there > here;
}

}  // namespace qel::ways
