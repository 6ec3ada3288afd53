// The mesh file text as the reader sees it: token order, stored truncations,
// collected triangle positions and the refusal of malformed files. The
// display lists built from it are tested under a window in mesh_gl.cpp.
#include "wux/video/meshfile.h"

#include <gtest/gtest.h>

#include <string>

using wux::file::FormatError;
using wux::video::MeshData;
using wux::video::parseMesh;
using wux::video::Vertex;

namespace {

constexpr const char* FILE_NAME = "$LIB/enemy/x.wuxm";

MeshData parse(const std::string& text, bool withShape = false) {
  return parseMesh(text, FILE_NAME, withShape);
}

// One part: header fields then the given body (vertex count onwards).
std::string part(const std::string& name, long long flags, const std::string& body,
                 const std::string& texture = "") {
  // Header order is name, texture, diffuse 0.5, specular 0.25, shininess 7, flags. The texture is
  // quoted even when empty. Flags is a long long so that the cases at the end can pass -1 and
  // 99999999999.
  return "\"" + name + "\" \"" + texture + "\" 0.5 0.25 7 " + std::to_string(flags) + "\n" + body +
         "\n";
}

std::string file(const std::string& parts, int count) {
  // The count is passed apart from the parts text so that cases can declare more parts than they
  // supply, or a negative number.
  return "\"mesh\" " + std::to_string(count) + "\n" + parts;
}

// Three position-only vertices of format 0 and one face 0 1 2.
const std::string TRIANGLE0 = "3  0 0 0  1 0 0  0 1 0  1  0 1 2";

TEST(MeshText, ReadsFieldsInFormatOrder) {
  // Format 3: position, texture coordinate, normal per vertex.
  MeshData m = parse(
      file(part("body", 3, "3  1 2 3 0.5 0.25 0 0 1  4 5 6 1 0 0 1 0  7 8 9 0 1 1 0 0  1  0 1 2",
                "x.png"),
           1));
  ASSERT_EQ(m.parts.size(), 1u);
  const auto& p = m.parts[0];
  EXPECT_EQ(p.name, "body");
  EXPECT_EQ(p.texture, "x.png");
  EXPECT_FLOAT_EQ(p.diffuse, 0.5f);
  EXPECT_FLOAT_EQ(p.specular, 0.25f);
  EXPECT_EQ(p.shininess, 7);
  EXPECT_EQ(p.flags, 3u);
  // The vertex vector is picked by the format number, which is 3 here to match the flags.
  const auto& v = std::get<3>(p.vertices);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_FLOAT_EQ(v[1].position.y, 5);
  EXPECT_FLOAT_EQ(v[0].texCoord.u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].texCoord.v, 0.25f);
  EXPECT_FLOAT_EQ(v[1].normal.y, 1);
  EXPECT_FLOAT_EQ(v[2].normal.x, 1);
  // Each format-3 vertex counts 8 floats of 4 bytes, which is 32. Each face counts three 16-bit
  // indices, which is 6. So 3 × 32 + 6.
  EXPECT_EQ(p.size(), 3u * 32 + 6);
}

TEST(MeshText, SkinnedFormatReadsBonePairsAndCountsItsSize) {
  // Format 11: 3 + 2 + 3 reals, then four (bone, weight) pairs.
  std::string v = "0 0 0 0 0 0 0 1  2 0.5 1 0.5 0 0 0 0\n";
  MeshData m = parse(file(part("arm", 11, "3\n" + v + v + v + "2 0 1 2 2 1 0", "t.png"), 1));
  const auto& p = m.parts[0];
  const auto& verts = std::get<11>(p.vertices);
  EXPECT_EQ(verts[0].bones[0], 2);
  EXPECT_EQ(verts[0].bones[1], 1);
  EXPECT_FLOAT_EQ(verts[0].weights[1], 0.5f);
  // A format-11 vertex holds 8 reals (32 bytes) and four bone and weight pairs (32 more), so 64
  // bytes. Two faces add 2 × 6, which is 12.
  EXPECT_EQ(p.size(), 3u * 64 + 2u * 6);
  // The pairs read are bone 2 and bone 1, both at weight 0.5, before a zero weight. The highest
  // bone is 2, so 3 slots are needed.
  EXPECT_EQ(p.bonesNeeded, 3u);
}

// bonesNeeded is one more than the largest bone read before the first zero weight. Case one stops
// after bone 1 (needs 2). Case two reads 0 and 4 (needs 5) and ignores the later 0.7. Case three
// reads 0, 1, 2 and 6 (needs 7).
TEST(MeshText, BonesNeededFollowsTheWeightsSkinningReads) {
  struct Case {
    const char* name;
    const char* pairs;
    uint32_t bones;
  } cases[] = {
      {"second weight 0: only the first bone", "1 0.3 9 0 9 0.5 9 0.5", 2},
      {"third weight 0 stops the list", "0 0.5 4 0.5 9 0 9 0.7", 5},
      {"all four", "0 0.25 1 0.25 2 0.25 6 0.25", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string v = std::string("0 0 0 ") + c.pairs + "\n";
    // Format 8 vertices here are a position followed directly by the four pairs.
    MeshData m = parse(file(part("p", 8, "3\n" + v + v + v + "1 0 1 2"), 1));
    EXPECT_EQ(m.parts[0].bonesNeeded, c.bones);
  }
}

// Colours keep their low 8 bits: 300 becomes 44, 256 becomes 0 and -1 becomes 255. Face indices
// keep their low 16 bits: 65536 becomes 0 and 65537 becomes 1, so this face still passes the index
// check.
TEST(MeshText, KeepsLowBitsOfColoursAndFaceIndices) {
  MeshData m = parse(file(
      part("c", 4, "3  0 0 0 300 256 -1 255  1 0 0 1 2 3 4  0 1 0 5 6 7 8  1  65536 65537 2"), 1));
  const auto& v = std::get<4>(m.parts[0].vertices);
  EXPECT_EQ(v[0].color.r, 44);
  EXPECT_EQ(v[0].color.g, 0);
  EXPECT_EQ(v[0].color.b, 255);
  EXPECT_EQ(m.parts[0].faces[0].indices[0], 0);
  EXPECT_EQ(m.parts[0].faces[0].indices[1], 1);
  EXPECT_EQ(m.parts[0].faces[0].indices[2], 2);
}

// Format 0 has no texture coordinates, yet the name is kept. Part b parsing correctly shows that
// the token stream stayed aligned.
TEST(MeshText, FlagsZeroStillReadsTheTextureName) {
  MeshData m = parse(file(part("a", 0, TRIANGLE0, "unused.png") + part("b", 0, TRIANGLE0), 2));
  ASSERT_EQ(m.parts.size(), 2u);
  EXPECT_EQ(m.parts[0].texture, "unused.png");
  EXPECT_EQ(m.parts[1].name, "b");
}

// The unquoted words in commented are passed over by the reader, so both texts yield the same
// name, size, positions and indices.
TEST(MeshText, CommentWordsBetweenTokensChangeNothing) {
  std::string plain = file(part("a", 0, TRIANGLE0), 1);
  std::string commented =
      "header \"mesh\" parts: 1\npart name \"a\" texture \"\" diffuse 0.5 specular 0.25 shininess "
      "7 flags 0\n"
      "vertices 3 at 0 0 0 then 1 0 0 and 0 1 0\nfaces 1 are 0 1 2 end\n";
  auto a = parse(plain), b = parse(commented);
  EXPECT_EQ(b.parts[0].name, "a");
  EXPECT_EQ(b.parts[0].size(), a.parts[0].size());
  EXPECT_FLOAT_EQ(std::get<0>(b.parts[0].vertices)[1].position.x, 1);
  EXPECT_EQ(b.parts[0].faces[0].indices[2], 2);
}

// Positions are gathered three per face, part after part. Part a's two faces give 6 and part b's
// three give 9, 15 in all. The degenerate face 0 0 0 is collected too.
TEST(MeshText, ShapeCollectsTrianglesOfEveryPartInOrder) {
  std::string two = "4  0 0 0  1 0 0  0 1 0  1 1 0  2  0 1 2  1 3 2";
  std::string three = "3  5 5 5  6 5 5  5 6 5  3  0 1 2  2 1 0  0 0 0";
  MeshData m = parse(file(part("a", 0, two) + part("b", 0, three), 2), true);
  const auto& p = *m.shape.positions;
  ASSERT_EQ(p.size(), 15u);
  EXPECT_FLOAT_EQ(p[3].x, 1);  // second face starts at vertex 1
  EXPECT_FLOAT_EQ(p[4].y, 1);  // its second index is vertex 3 (1, 1, 0)
  EXPECT_FLOAT_EQ(p[6].x, 5);  // the second part follows the first part's 6
  // Index 9 is part b's second face (2 1 0), whose first index, vertex 2 at (5, 6, 5), has y 6.
  EXPECT_FLOAT_EQ(p[9].y, 6);
  EXPECT_TRUE(parse(file(part("a", 0, two), 1), false).shape.positions->empty());
}

TEST(MeshText, MalformedFilesNameTheFileAndPart) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"no parts", file("", 0), "no parts"},
      {"negative part count", file("", -1), "negative part count -1"},
      {"part count past the parts", file(part("a", 0, TRIANGLE0), 2), "gets not found!"},
      {"header missing", "", "gets not found!"},
      {"string not closed", "\"mesh\" 1 \"a", "gets \" not closed!"},
      {"format 16", file(part("a", 16, TRIANGLE0), 1),
       "part \"a\": vertex format 16 is not 0 to 15"},
      {"negative format", file(part("a", -1, TRIANGLE0), 1),
       "part \"a\": vertex format -1 is not 0 to 15"},
      {"negative vertex count", file(part("a", 0, "-3 0 0 0 1 0 0 0 1 0 1 0 1 2"), 1),
       "part \"a\": negative vertex count -3"},
      {"vertex count past the file", file(part("a", 0, "100000000 1 2 3"), 1),
       "part \"a\": vertex count 100000000 larger than the file can hold"},
      {"negative face count", file(part("a", 0, "3 0 0 0 1 0 0 0 1 0 -1 0 1 2"), 1),
       "part \"a\": negative face count -1"},
      {"face count past the file", file(part("a", 0, "3 0 0 0 1 0 0 0 1 0 99999999 0 1 2"), 1),
       "part \"a\": face count 99999999 larger than the file can hold"},
      {"no faces", file(part("a", 0, "3 0 0 0 1 0 0 0 1 0 0"), 1), "part \"a\": no faces"},
      {"face index at the vertex count", file(part("a", 0, "3 0 0 0 1 0 0 0 1 0 1 0 1 3"), 1),
       "part \"a\": face 0: index 3 past the 3 vertices"},
      {"face index past after its low bits",
       file(part("a", 0, "3 0 0 0 1 0 0 0 1 0 1 0 1 65539"), 1),
       "part \"a\": face 0: index 3 past the 3 vertices"},
      {"negative face index", file(part("a", 0, "3 0 0 0 1 0 0 0 1 0 1 0 1 -1"), 1),
       "part \"a\": face 0: index 65535 past the 3 vertices"},
      {"negative bone index",
       file(part("b", 8, "3 0 0 0 -2 1 0 0 0 0 0 0" + std::string(80, ' ') + "1 0 1 2"), 1),
       "part \"b\": vertex 0: negative bone index -2"},
      {"missing vertex value", file(part("a", 0, "3 0 0 0 1 0 0 0 1" + std::string(20, ' ')), 1),
       "part \"a\": getf not found!"},
      {"integer beyond int", file(part("a", 99999999999, TRIANGLE0), 1),
       "part \"a\": Error: overflow 99999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      parse(c.text);
      // ADD_FAILURE rather than FAIL keeps the loop running through the remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      std::string message = e.what();
      // rfind with position 0 matches only at the start, so this checks that the path is a prefix.
      EXPECT_EQ(message.rfind(FILE_NAME, 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

}  // namespace
