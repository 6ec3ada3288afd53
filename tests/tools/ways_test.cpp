// The ways the grounds show, for every place of the location table, as the
// data generator paints them: every point where the party arrives starts a
// way (its first arrowhead a step ahead of the party) to every stair it may
// take on, the stair it came by aside, the camp's start included; no
// arrowhead stands on a stair's circle; and no arrowhead of a way on
// (deeper) comes closer to one of a way back that points against it than
// the lanes keep them apart, where the two would read as one row going
// both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel/state/locations.h"
#include "tests/tools/dataset.h"
#include "tools/datagen/ways.h"

namespace {

namespace ways = tools::ways;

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
