// Where each weapon stands, runs and enters the shared attack chains.
#include "qel/players/attackchains.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using qel::PlayerEntries;

// Each row gives a weapon type and unique key and the four entries the chains expect: a stand
// entry, a run entry, then two attack entries. For types 4, 6 and 7 the key alone changes the
// entries. For example, type 4 with "deathscythe" switches even stand and run to the scythe
// versions.
TEST(PlayerEntries, ByTypeAndUniqueKey) {
  struct Case {
    int32_t type;
    const char* key;
    PlayerEntries expected;
  } cases[] = {
      {0, "iron", {"stand", "run", "strike0", "counter0"}},
      {1, "iron", {"stand", "run", "shot", "chargeshot0"}},
      {2, "iron", {"stand", "run", "volmitar_l", "volmitar_r"}},
      {3, "tirmo", {"stand", "run", "twinblade_l0", "twinblade_r0"}},
      {4, "iron", {"stand_greatsword", "run_greatsword", "greatsword_l", "greatsword_r"}},
      {4, "deathscythe", {"stand_scythe", "run_scythe", "scythe_l0", "scythe_r"}},
      {5, "killerdagger", {"stand", "run", "dagger_l", "dagger_r"}},
      {6, "sotobaff", {"stand", "run", "kaopan", "shotsotoba0"}},
      {6, "mini", {"stand", "run", "doll_l", "doll_r"}},
      {7, "krando", {"stand", "run", "onehandsword_l0", "onehandsword_r"}},
      {7, "udrel", {"stand", "run", "udrel_l0", "udrel_r"}},
      {7, "gersk", {"stand", "run", "onehandsword_l0", "dokan"}},
  };
  for (const Case& c : cases) {
    // Labels any failure with its type and key, since several rows share a type.
    SCOPED_TRACE(std::to_string(c.type) + " " + c.key);
    EXPECT_EQ(qel::playerEntries(c.type, c.key), c.expected);
  }
  // Types outside 0 to 7, such as 8 and -1, throw std::invalid_argument whatever the key is, the
  // empty key included.
  EXPECT_THROW(qel::playerEntries(8, "ring"), std::invalid_argument);
  EXPECT_THROW(qel::playerEntries(-1, ""), std::invalid_argument);
}

}  // namespace
