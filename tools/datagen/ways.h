// The ways painted on the grounds and the stair marks, made from the
// location table: where the party arrives in a place (radius + 1 south of
// the stair it came by, or wherever the table says), the stairs' trigger
// circles as they lie on the ground, and for each arrival point a way to
// every other stair of the place that keeps clear of the stairs it does not
// lead to, the stair the party came by first of all. The data generator
// paints them; the whole-game runs walk them. No drawing, no engine.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "qel/state/locations.h"

namespace tools::ways {

struct Point {
  double x = 0, y = 0;
};

struct Circle {
  Point centre;
  double radius = 0;
};

// The lead's centre stands this high above flat ground (half of the
// character controller's height 1.4), and a stair's trigger measures the
// distance in three dimensions from the stair, which lies on the ground.
inline constexpr double LEAD_CENTRE_HEIGHT = 0.7;

// The circle on the ground inside which the lead's feet take a stair of
// trigger radius r: sqrt(r² − 0.7²).
double groundRadius(double triggerRadius);

// Every stair of the place as its trigger circle on the ground.
std::vector<Circle> stairCircles(const qel::Location& place);

// How far a way keeps from a stair it does not lead to, beyond its circle:
// less than the 1 unit by which an arrival point lies outside its stair's
// circle, so every arrival point is outside every circle it must avoid.
inline constexpr double CLEARANCE = 0.8;

// The shortest way of straight legs from `from` to `to` that keeps
// CLEARANCE away from every circle of `avoid` and inside the square of half
// size `half` about the origin (corners of the way included), as its
// corners from `from` to `to`; empty when there is none.
std::vector<Point> plan(Point from, Point to, std::span<const Circle> avoid, double half);

// Where the party arrives in the place, in the table's order, each with the
// index of the place's stair it came by (the nearest one within radius + 1.5;
// none for an arrival from a one-way stair whose other end is no stair).
struct Arrival {
  Point at;
  int cameBy = -1;
};
std::vector<Arrival> arrivalsIn(std::string_view place);

// One painted way: from an arrival point to a stair (index into the place's
// stairs), its corners from start to end. Every stair but the one the party
// came by gets a way from every arrival point, but a stair that comes and
// goes with a flagged terrain piece of the place (its mark is in that
// piece); throws
// std::runtime_error naming the place and the stair when there is none.
struct Way {
  Point from;
  size_t stair = 0;
  std::vector<Point> corners;
};
std::vector<Way> waysOf(const qel::Location& place, double half);

// Whether a stair of the place leads on, deeper into the game: to a place
// later in the location table's order than the place itself.
bool leadsOn(const qel::Location& place, const qel::Location::Stair& stair);

}  // namespace tools::ways
