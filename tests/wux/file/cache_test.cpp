/*
 * Exercises the process-wide Cache singleton and the Cached loader wrapper built on it. Entries
 * are stored under an exact text key with a declared size, and the cache keeps a running total and
 * a use counter. Adding past the budget first releases least recently used entries. Cached<T>::get
 * builds T from a Path once per path text and records the size T reports, through either a size()
 * method or a size field.
 */
#include "wux/file/cache.h"

#include "tests/wux/file/temp_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>

using wux::file::Cache;
using wux::file::Cached;

namespace {

constexpr uint32_t MIB = 1024 * 1024;

struct Blob {
  int tag;
};

std::shared_ptr<Blob> blob(int tag) { return std::make_shared<Blob>(Blob{tag}); }

class CacheTest : public ::testing::Test {
 protected:
  // Every test shares one instance, so clearing it before and after each test keeps entries from
  // leaking between tests.
  Cache& cache = Cache::instance();
  void SetUp() override { cache.clear(); }
  void TearDown() override { cache.clear(); }

  // Probes a fixed set of keys in order, so the result is alphabetical rather than in insertion
  // order.
  std::vector<std::string> keys() {
    std::vector<std::string> present;
    for (const char* k : {"a", "b", "c", "d", "e"})
      if (cache.find(k)) present.push_back(k);
    return present;
  }
};

TEST_F(CacheTest, EvictsTheLeastRecentlyUsedOnceOverBudget) {
  struct Case {
    const char* name;
    bool hitA;
    std::vector<std::string> left;
  } cases[] = {
      {"no hit: a is oldest", false, {"b", "c", "d"}},
      {"a hit before d: b goes", true, {"a", "c", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts empty, because the singleton is not cleared between loop iterations.
    cache.clear();
    cache.add<Blob>("a", blob(1), 20 * MIB);
    cache.add<Blob>("b", blob(2), 10 * MIB);
    cache.add<Blob>("c", blob(3), 5 * MIB);
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b", "c"})) << "30 MiB is within budget";
    EXPECT_EQ(cache.total(), 35 * MIB) << "the budget is checked before adding";
    if (c.hitA) {
      EXPECT_EQ(cache.get<Blob>("a")->tag, 1);
    }
    // With 35 MiB held, adding d evicts first. Without a hit, a (20) goes, leaving 15 + 1 = 16
    // MiB. With a hit, a becomes newer than b, so b (10) goes, leaving 25 + 1 = 26 MiB.
    cache.add<Blob>("d", blob(4), 1 * MIB);
    EXPECT_EQ(keys(), c.left);
    EXPECT_EQ(cache.total(), (c.hitA ? 26 : 16) * MIB);
  }
}

TEST_F(CacheTest, HitsMissesAndClear) {
  auto a = blob(7);
  cache.add<Blob>("a", a, 100);
  EXPECT_EQ(cache.get<Blob>("a"), a);
  EXPECT_EQ(cache.get<Blob>("A"), nullptr) << "keys are exact texts";
  EXPECT_EQ(cache.get<int>("a"), nullptr) << "a different class is a miss";
  uint32_t counter = cache.counter();
  // A lookup that names no class still hits or misses by key, and a miss must not advance the use
  // counter.
  EXPECT_FALSE(cache.get("missing"));
  EXPECT_EQ(cache.counter(), counter) << "a miss changes nothing";

  cache.clear();
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.total(), 0u);
  EXPECT_EQ(a->tag, 7) << "holders keep cleared objects";
  cache.add<Blob>("b", blob(1), 1);
  // The first add after clear gets use stamp 0.
  EXPECT_EQ(cache.find("b")->lastUse, 0u) << "clear restarts the counter";
}

// Replacing an entry takes its old size off; otherwise the total drifts
// upward until the cache reports itself full while holding nothing.
TEST_F(CacheTest, ReplacingAnEntryCountsOnlyTheNewSize) {
  // Ten adds under one key must leave one entry holding 30 MiB, not 300.
  for (int i = 0; i < 10; ++i) cache.add<Blob>("a", blob(i), 30 * MIB);
  EXPECT_EQ(cache.total(), 30 * MIB);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.get<Blob>("a")->tag, 9);
}

TEST_F(CacheTest, TotalAlwaysMatchesTheLiveEntries) {
  std::mt19937 random(12345);
  // A fixed seed keeps a failure repeatable, and 64 keys make replacements and evictions frequent.
  std::uniform_int_distribution<int> op(0, 2), key(0, 63), size(0, 4 * MIB);
  for (int step = 0; step < 100000; ++step) {
    std::string k = "k" + std::to_string(key(random));
    switch (op(random)) {
      case 0: cache.add<Blob>(k, blob(step), static_cast<uint32_t>(size(random))); break;
      case 1: cache.get(k); break;
      default:  // replace an entry under another class, as a mismatched loader would
        cache.add<int>(k, std::make_shared<int>(step), static_cast<uint32_t>(size(random)));
        break;
    }
    uint64_t sum = 0;
    for (int i = 0; i < 64; ++i)
      if (auto* entry = cache.find("k" + std::to_string(i))) sum += entry->size;
    ASSERT_EQ(cache.total(), sum) << "after step " << step;
    // The budget is checked before adding, so the total can exceed it by at most one entry of up
    // to 4 MiB.
    ASSERT_LE(sum, uint64_t(Cache::BUDGET) + 4 * MIB);
  }
}

// With nothing left to release, the cache reports itself full instead of looping.
TEST_F(CacheTest, ReleaseOldOnEmptyCacheIsFull) {
  try {
    cache.releaseOld();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cache full!");
  }
}

// A loader as the cached constructor expects it: built from a Path, counting
// how often it really loads.
struct CountingLoader {
  // Reset to 0 inside the test, since the static count persists across tests.
  static inline int loads = 0;
  explicit CountingLoader(const wux::file::Path& path) : text(path.read()) { ++loads; }
  uint32_t size() const { return static_cast<uint32_t>(text.size()); }
  std::string text;
};

struct FieldSizedLoader {
  explicit FieldSizedLoader(const wux::file::Path&) {}
  // Size is a field here rather than a method, and Cached must read it either way.
  uint32_t size = 16384;
};

TEST_F(CacheTest, CachedLoadsOncePerPathText) {
  qeltest::TempLayout layout;
  // "twelve bytes" is 12 characters, which is the total expected below.
  qeltest::TempLayout::put(layout.program / "x.txt", "twelve bytes");
  CountingLoader::loads = 0;
  auto first = Cached<CountingLoader>::get("$LIB/x.txt");
  auto second = Cached<CountingLoader>::get("$LIB/x.txt");
  EXPECT_EQ(first, second);
  EXPECT_EQ(CountingLoader::loads, 1);
  EXPECT_EQ(cache.total(), 12u);

  EXPECT_EQ(Cached<FieldSizedLoader>::get("$LIB/other")->size, 16384u);
  EXPECT_EQ(cache.total(), 12u + 16384u);

  // A failing loader caches nothing.
  EXPECT_THROW(Cached<CountingLoader>::get("$LIB/missing.txt"), wux::file::FileError);
  // The failed load leaves only the two earlier entries.
  EXPECT_EQ(cache.find("$LIB/missing.txt"), nullptr);
  EXPECT_EQ(cache.count(), 2u);
}

}  // namespace
