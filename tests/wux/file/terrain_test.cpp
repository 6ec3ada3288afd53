#include "wux/file/terrain.h"

#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

using wux::file::FileError;
using wux::file::FormatError;
using wux::file::loadTerrainVertices;
using wux::file::parseTerrainVertices;
using wux::math::Vector3;

namespace {

std::vector<std::array<float, 3>> components(const std::vector<Vector3>& vertices) {
  std::vector<std::array<float, 3>> out;
  for (const auto& v : vertices) out.push_back({v.x, v.y, v.z});
  return out;
}

TEST(TerrainText, ReadsCountAndVertices) {
  using Rows = std::vector<std::array<float, 3>>;
  struct Case {
    const char* name;
    std::string text;
    Rows vertices;
  } cases[] = {
      {"one triangle", "3 1 2 3 4 5 6 7 8 9", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"empty", "0", {}},
      {"commas, lines, minus and points",
       "3\r\n1,2,3\n-4,5.5,-0.25\n7 8 9\n",
       {{1, 2, 3}, {-4, 5.5f, -0.25f}, {7, 8, 9}}},
      {"letters separate", "count3:x1y2z3 x4y5z6 x7y8z9", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"values after the last vertex are not read",
       "3 1 2 3 4 5 6 7 8 9 garbage 1.2.3",
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"trailing partial triangle dropped",
       "4 1 2 3 4 5 6 7 8 9 10 11 12",
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"a partial triangle alone", "2 1 2 3 4 5 6", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(components(parseTerrainVertices(c.text, "$LIB/t.wuxt")), c.vertices);
  }
}

TEST(TerrainText, MalformedFilesNameTheFile) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"negative count", "-3 1 2 3 4 5 6 7 8 9", "negative vertex count -3"},
      {"count of a billion", "1000000000 1 2 3",
       "vertex count 1000000000 larger than the file can hold"},
      {"count just over the room", "2 1 2 3 4 5", "vertex count 2 larger than the file can hold"},
      {"count beyond int", "99999999999 1", "vertex count: Error: overflow 99999999999"},
      {"no count", "", "vertex count: geti not found!"},
      {"letters only", "abc def", "vertex count: geti not found!"},
      {"letters instead of numbers", "3 a b c d e f g h i j k l m n o p q",
       "vertex 1 of 3: getf not found!"},
      {"truncated list", "3 1 2 3 4 5 6 7 8       ", "vertex 3 of 3: getf not found!"},
      {"two points", "3 1.2.3 4 5 6 7 8 9 1 2 3",
       "vertex 1 of 3: conversion 1.2.3 not representable as a real"},
      {"beyond float", "3 1 2 " + std::string(60, '9') + " 4 5 6 7 8 9",
       "vertex 1 of 3: conversion " + std::string(60, '9') + " not representable as a real"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parseTerrainVertices(c.text, "$LIB/t.wuxt");
      ADD_FAILURE() << "no exception";
    } catch (const FormatError& e) {
      EXPECT_EQ(std::string(e.what()), "$LIB/t.wuxt: " + c.message);
    }
  }
}

class TerrainFileTest : public ::testing::Test {
 protected:
  qeltest::TempLayout layout;
  wux::file::Cache& cache = wux::file::Cache::instance();
  void SetUp() override { cache.clear(); }
  void TearDown() override { cache.clear(); }
};

TEST_F(TerrainFileTest, LoadsOncePerPathThroughTheCache) {
  qeltest::TempLayout::put(layout.program / "ground.wuxt", "3\n0 0 0\n1 0 0\n0 1 0\n");
  auto first = loadTerrainVertices("$LIB/ground.wuxt");
  ASSERT_EQ(first->size(), 3u);
  EXPECT_EQ(cache.total(), 36u);

  // Changed on disk: later loads still see the cached vertices, read once.
  qeltest::TempLayout::put(layout.program / "ground.wuxt", "0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loadTerrainVertices("$LIB/ground.wuxt"), first);
  EXPECT_EQ(cache.total(), 36u);

  // Holders keep their vertices when the cache lets go; the next load reads anew.
  cache.clear();
  EXPECT_EQ(first->size(), 3u);
  EXPECT_TRUE(loadTerrainVertices("$LIB/ground.wuxt")->empty());
}

TEST_F(TerrainFileTest, FailuresCacheNothing) {
  qeltest::TempLayout::put(layout.program / "bad.wuxt", "6 1 2 3");
  EXPECT_THROW(loadTerrainVertices("$LIB/missing.wuxt"), FileError);
  try {
    loadTerrainVertices("$LIB/bad.wuxt");
    FAIL() << "no exception";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "$LIB/bad.wuxt: vertex count 6 larger than the file can hold");
  }
  EXPECT_EQ(cache.count(), 0u);
}

}  // namespace
