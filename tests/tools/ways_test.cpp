// The ways the grounds show, for every place of the location table, as the
// data generator paints them: every point where the party arrives starts a
// way (its first arrowhead a step ahead of the party) to every stair it may
// take on, the stair it came by aside, the camp's start included; no
// arrowhead stands on a stair's circle; and no arrowhead of a way on
// (deeper) comes closer to one of a way back that points against it than
// the lanes keep them apart, where the two would read as one row going
// both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qel/state/locations.h"
#include "qel/state/ways.h"
#include "tests/tools/dataset.h"

namespace {

namespace ways = qel::ways;

// The half size of the walkable square the manifest gives the ways it
// paints in the place; 0 when it paints none there.
double halfOf(const qel::Location& place) {
  for (const auto& entry : qeltest::manifest().entries)
    for (const auto* part : entry.linesOf("part"))
      if (part->words.size() == 2 && part->words[1] == "ways" &&
          part->option("location") == place.name)
        return std::stod(part->option("half"));
  return 0;
}

// Half the size of the place's ground (the grid of one of its terrain
// pieces) less the walls' thickness: where a return point can be.
double groundHalf(const qel::Location& place) {
  for (const auto& piece : place.terrain)
    for (const auto& entry : qeltest::manifest().entries)
      if (entry.path == std::string(piece.mesh) + ".wuxm")
        for (const auto* part : entry.linesOf("part"))
          if (part->words.size() == 2 && part->words[1] == "grid")
            return std::stod(part->option("size")) / 2 - 2;
  return 0;
}

double distance(ways::Point a, ways::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

class PlaceWays : public testing::TestWithParam<std::string> {};

TEST_P(PlaceWays, StartAtEveryArrivalAndNeverRunAgainstEachOtherOnOneLine) {
  const qel::Location& place = *qel::findLocation(GetParam());
  const double half = halfOf(place);
  const std::vector<ways::Way> all = ways::waysOf(place, half > 0 ? half : 248);
  const std::vector<std::vector<ways::Arrow>> painted = ways::paintedArrows(place, all);
  if (half == 0) {
    EXPECT_TRUE(all.empty()) << "the data set paints none of the place's ways";
    return;
  }

  for (const ways::Arrival& arrival : ways::arrivalsIn(place.name))
    for (size_t k = 0; k < place.stairs.size(); ++k) {
      const auto& stair = place.stairs[k];
      // A stair that comes with a flagged piece of the place paints its way there.
      bool flagged = false;
      for (const auto& piece : place.terrain)
        flagged = flagged || (!stair.flag.empty() && piece.flag == stair.flag);
      if (int(k) == arrival.cameBy || flagged) continue;
      bool found = false;
      for (size_t i = 0; i < all.size(); ++i) {
        const ways::Way& way = all[i];
        if (way.stair != k || distance(way.from, arrival.at) > 1e-9) continue;
        found = true;
        const std::vector<ways::Arrow>& arrows = painted[i];
        ASSERT_FALSE(arrows.empty());
        EXPECT_LT(distance(arrows.front().at, arrival.at), 1.5)
            << "the way to " << stair.destination << " starts away from the party at "
            << arrival.at.x << ", " << arrival.at.y;
      }
      EXPECT_TRUE(found) << "no way from " << arrival.at.x << ", " << arrival.at.y << " to "
                         << stair.destination;
    }

  std::vector<ways::Arrow> on, back;
  const std::vector<ways::Circle> circles = ways::stairCircles(place);
  for (size_t i = 0; i < all.size(); ++i)
    for (const ways::Arrow& a : painted[i]) {
      (ways::leadsOn(place, place.stairs[all[i].stair]) ? on : back).push_back(a);
      // Off its lane's middle, an arrowhead still stands clear of every
      // stair's circle: none looks like a step onto a stair.
      for (const ways::Circle& c : circles)
        EXPECT_GE(distance(a.at, c.centre), c.radius + 0.55)
            << "an arrowhead at " << a.at.x << ", " << a.at.y << " on a stair's circle";
    }
  int against = 0;
  for (const ways::Arrow& a : on)
    for (const ways::Arrow& b : back) {
      const double dot = a.direction.x * b.direction.x + a.direction.y * b.direction.y;
      // Pointing against each other closer than a lane apart: read as one
      // row going both ways.
      if (dot < -0.7 && distance(a.at, b.at) < ways::AGAINST && ++against <= 3)
        ADD_FAILURE() << "arrowheads at " << a.at.x << ", " << a.at.y << " and " << b.at.x << ", "
                      << b.at.y << " point against each other on one line";
    }
  EXPECT_EQ(against, 0);
}

TEST(CampWays, TheCampsStartLeadsToTheDungeon) {
  const qel::Location& camp = *qel::findLocation(qel::BASE_LOCATION);
  bool found = false;
  for (const ways::Way& way : ways::waysOf(camp, halfOf(camp)))
    found =
        found || (way.from.x == 0 && way.from.y == 0 && camp.stairs[way.stair].destination == "f1");
  EXPECT_TRUE(found);
}

// The rows the game lays from a return point, over a grid of points across
// the place's walkable square and points on and beside each stair's circle:
// they start at the party, keep inside the square and off the stairs'
// circles, reach every stair, and never point against a painted arrowhead
// beside them. The painted ways the game keeps clear of are the ones the
// data set paints.
TEST_P(PlaceWays, ReturnPointsStartRowsToEveryStair) {
  const qel::Location& place = *qel::findLocation(GetParam());
  const double half = halfOf(place) > 0 ? halfOf(place) : groundHalf(place);
  ASSERT_GT(half, 0);
  // The pictures the game draws them with, beside the first terrain mesh.
  const std::string mesh(place.terrain.front().mesh);
  const std::string folder = mesh.substr(0, mesh.rfind('/') + 1);
  for (const char* picture : {"way.png", "wayback.png"}) {
    bool listed = false;
    for (const auto& entry : qeltest::manifest().entries)
      listed = listed || (entry.kind == "png" && entry.path == folder + picture);
    EXPECT_TRUE(listed) << folder + picture;
  }
  const std::vector<ways::Way> painted = halfOf(place) > 0 ? ways::waysOf(place, half)
                                                           : std::vector<ways::Way>{};
  if (!painted.empty()) {
    ASSERT_EQ(ways::waysOf(place, 1e4).size(), painted.size());
  }
  std::vector<ways::Arrow> paintedArrows;
  for (const auto& arrows : ways::paintedArrows(place, painted))
    paintedArrows.insert(paintedArrows.end(), arrows.begin(), arrows.end());
  const std::vector<ways::Circle> circles = ways::stairCircles(place);
  const std::vector<ways::Arrival> arrivals = ways::arrivalsIn(place.name);

  std::vector<ways::Point> points;
  const double step = half / 4;
  for (double x = -half + step / 2; x < half; x += step)
    for (double y = -half + step / 2; y < half; y += step) points.push_back({x, y});
  for (const ways::Circle& c : circles)
    for (double d : {0.0, 0.5 * c.radius, c.radius + 0.3, c.radius + 3.0})
      points.push_back({c.centre.x + d, c.centre.y - d / 2});

  int checked = 0;
  for (const ways::Point& from : points) {
    bool byArrival = false;
    for (const auto& a : arrivals) byArrival = byArrival || distance(a.at, from) < ways::ARRIVAL_CLEAR;
    const std::vector<ways::Row> rows = ways::returnRows(place, from, [](size_t) { return true; });
    if (byArrival) {
      EXPECT_TRUE(rows.empty()) << "painted ways start beside " << from.x << ", " << from.y;
      continue;
    }
    ++checked;
    EXPECT_EQ(rows.size(), place.stairs.size()) << "from " << from.x << ", " << from.y;
    // Beside an arrival point the rows may give way to the painted ones
    // that start there.
    bool clearOfAll = true;
    for (size_t k = 0; k < circles.size(); ++k)
      clearOfAll = clearOfAll && distance(from, circles[k].centre) > circles[k].radius + 3.0;
    for (const auto& a : arrivals) clearOfAll = clearOfAll && distance(a.at, from) > 4.0;
    for (const ways::Row& row : rows) {
      const auto& stair = place.stairs[row.way.stair];
      SCOPED_TRACE(testing::Message() << "from " << from.x << ", " << from.y << " to "
                                      << stair.destination);
      EXPECT_EQ(row.on, ways::leadsOn(place, stair));
      const double toStair = distance(from, {stair.x, stair.y});
      if (toStair > circles[row.way.stair].radius + 8.0) {
        ASSERT_FALSE(row.arrows.empty());
        // A step ahead of the party, or a few where a painted arrowhead
        // pointing against it stands on the first ones' spots.
        if (clearOfAll) {
          EXPECT_LT(distance(row.arrows.front().at, from), 1.0 + 3 * ways::ARROW_SPACING + 0.1);
        }
        // On toward the stair's mark; near the stair's arrival point the
        // ways painted from there may take over.
        EXPECT_LT(distance(row.arrows.back().at, {stair.x, stair.y}), std::max(20.0, toStair / 2))
            << "the row stops short of its stair";
      }
      for (const ways::Arrow& a : row.arrows) {
        EXPECT_LE(std::max(std::abs(a.at.x), std::abs(a.at.y)), half) << a.at.x << ", " << a.at.y;
        for (const ways::Circle& c : circles) {
          if (distance(from, c.centre) > c.radius + 0.6) {
            EXPECT_GE(distance(a.at, c.centre), c.radius + 0.55)
                << "an arrowhead at " << a.at.x << ", " << a.at.y << " on a stair's circle";
          }
        }
        for (const ways::Arrow& b : paintedArrows)
          EXPECT_FALSE(a.direction.x * b.direction.x + a.direction.y * b.direction.y < -0.7 &&
                       distance(a.at, b.at) < ways::AGAINST)
              << "arrowheads at " << a.at.x << ", " << a.at.y << " and " << b.at.x << ", "
              << b.at.y << " point against each other on one line";
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(ReturnRows, ADamagedPointGivesNoneOrABoundedRow) {
  const qel::Location& f2 = *qel::findLocation("f2");
  auto all = [](size_t) { return true; };
  EXPECT_TRUE(ways::returnRows(f2, {std::nan(""), 0}, all).empty());
  EXPECT_TRUE(ways::returnRows(f2, {0, INFINITY}, all).empty());
  for (const ways::Row& row : ways::returnRows(f2, {1e30, -1e30}, all))
    EXPECT_LE(row.arrows.size(), ways::MAX_ARROWS);
  // A stair the scene has not built gets no row, and the others go round
  // only the stairs that are there.
  const auto rows = ways::returnRows(f2, {0, 0}, [](size_t k) { return k == 0; });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().way.stair, 0u);
}

std::vector<std::string> places() {
  std::vector<std::string> names;
  for (const auto& loc : qel::locationSources()) names.emplace_back(loc.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(LocationTable, PlaceWays, testing::ValuesIn(places()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
