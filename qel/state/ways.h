// The ways painted on the grounds and the stair marks, made from the
// location table: where the party arrives in a place (radius + 1 south of
// the stair it came by, or wherever the table says, and the camp's start),
// the stairs' trigger circles as they lie on the ground, and for each
// arrival point a way to every other stair of the place that keeps clear of
// the stairs it does not lead to, the stair the party came by first of all.
// Each way is painted as a row of arrowheads that starts at its arrival
// point and then keeps to its right, like traffic, so that a way on and a
// way back between the same stairs run side by side, never on one line.
// The data generator paints them into the grounds; the action scene lays
// the rows from a return point, which can be anywhere, the same way when
// the party arrives there (returnRows); the whole-game runs walk them. No
// drawing, no engine.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "qel/state/locations.h"

namespace qel::ways {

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
// The camp adds its start first, CAMP_START: where every game begins and
// where a knocked-out party and the camp menu's way home bring it back.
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


inline constexpr Point CAMP_START = {0, 0};

// One arrowhead of a painted way: its middle on the ground and the unit
// direction it points.
struct Arrow {
  Point at, direction;
};

// Between arrowheads along a way, and how far to the right of its middle
// line a way keeps once it has left its arrival point (over the first
// LANE_RAMP units it moves out from the arrival point to its lane).
inline constexpr double ARROW_SPACING = 1.6;
inline constexpr double LANE = 1.0;
inline constexpr double LANE_RAMP = 4.0;

// The arrowheads of a way of the place: the first a unit ahead of the
// arrival point, then every ARROW_SPACING units along the way, moved out to
// its lane, up to 0.6 beyond the circle of the stair it leads to; none
// within 0.6 of another stair's circle nor within ARRIVAL_CLEAR of another
// arrival point, where the ways from there start. At most MAX_ARROWS (far
// more than the longest way across the largest place needs).
inline constexpr double ARRIVAL_CLEAR = 2.0;
inline constexpr size_t MAX_ARROWS = 1000;
// lane: how far right of its middle line the way keeps (LANE painted).
std::vector<Arrow> arrowsOf(const qel::Location& place, const Way& way, double lane = LANE);

// The arrowheads painted for each of the given ways of the place, in their
// order: arrowsOf each, but a way back leaves out those of its arrowheads
// that come closer than AGAINST to one of a way on that points against it
// (where lanes meet), so that no two rows going opposite ways read as one.
inline constexpr double AGAINST = 1.2;
std::vector<std::vector<Arrow>> paintedArrows(const qel::Location& place,
                                              const std::vector<Way>& ways);

// How an arrowhead is drawn on the ground: two arms from its back corners
// to its tip, each a quad of four corners (texture coordinates (0, 0),
// (1, 0), (1, 1), (0, 1) in that order) that faces up when taken in the
// order 0, 1, 2, 3 if counterClockwise, else 0, 3, 2, 1.
struct Arm {
  std::array<Point, 4> corners;
  bool counterClockwise = true;
};
std::array<Arm, 2> armsOf(const Arrow& arrow);

// A row of arrowheads laid when the party arrives where no painted way
// starts: the way to a stair and whether that stair leads on.
struct Row {
  Way way;
  bool on = false;
  std::vector<Arrow> arrows;
};
// The rows from `from` to every stair of the place that `present` accepts
// (by index: the stairs the scene has built), each planned as a painted way
// is (around the other present stairs' circles) and laid by arrowsOf;
// an arrowhead that would point against a painted one closer than AGAINST
// is left out, so no row reads as running both ways; where a painted way
// runs against the row in its lane, the row keeps a wider lane (of
// RETURN_LANES, the one that leaves out fewest). None when a painted
// way starts within ARRIVAL_CLEAR of `from` (at a stair's arrival point or
// the camp's start its ways are on the ground already) or when `from` is
// not a finite point.
inline constexpr double RETURN_LANES[] = {LANE, 2.2 * LANE, 3.4 * LANE};
std::vector<Row> returnRows(const qel::Location& place, Point from,
                            const std::function<bool(size_t)>& present);

}  // namespace qel::ways
