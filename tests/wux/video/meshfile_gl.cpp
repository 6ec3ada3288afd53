// Mesh files loaded through the cache under a real window: materials and
// list kinds per format, textures beside the file, duplicate names, the
// shape receiver, cache sizes, failures that cache nothing, and a part drawn
// and read back.
#include "wux/video/meshfile.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/png_writer.h"
#include "tests/wux/file/temp_layout.h"
#include "tests/wux/video/drawing_fixture.h"
#include "wux/file/cache.h"
#include "wux/video/basicmesh.h"
#include "wux/video/texture.h"

namespace {

using wux::video::MeshFile;
using wux::video::MeshFilePart;
using wux::math::Vector3;
using wux::video::DynamicDisplayList;
using wux::video::StaticDisplayList;

// Format 0: three vertices of three coordinates, then one face of three indices.
const std::string TRIANGLE = "3  -1 -1 0  1 -1 0  0 1 0  1  0 1 2";
// Format 3: position, texture coordinate, normal.
const std::string LIT_TRIANGLE =
    "3  -1 -1 0 0 0 0 0 1  1 -1 0 1 0 0 0 1  0 1 0 0 1 0 0 1  1  0 1 2";

// Header line: quoted name, quoted texture, diffuse, specular 0.5, shininess 12, format.
std::string part(const std::string& name, int flags, const std::string& body,
                 const std::string& texture = "", const std::string& diffuse = "1") {
  return "\"" + name + "\" \"" + texture + "\" " + diffuse + " 0.5 12 " + std::to_string(flags) +
         "\n" + body + "\n";
}

class MeshFileTest : public wux::video::testing::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // Cleared so that each test reads its files from disk.
    wux::file::Cache::instance().clear();
    std::filesystem::create_directory(layout.program / "enemy");
    // The texture sits in the mesh's own folder, so "x.png" in a part resolves to
    // $LIB/enemy/x.png.
    qeltest::writeRgbaPng((layout.program / "enemy" / "x.png").string(), 2, 2,
                          std::vector<uint8_t>(16, 200));
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }

  void put(const std::string& name, const std::string& parts, int count) {
    // The file starts with the mesh name and the part count.
    layout.put(layout.program / name, "\"mesh\" " + std::to_string(count) + "\n" + parts);
  }
  static std::shared_ptr<MeshFilePart> partOf(const MeshFile::Parts& parts,
                                              const std::string& name) {
    auto it = parts.find(name);
    // Gives nullptr when the name is missing or the part is not a MeshFilePart.
    return it == parts.end() ? nullptr : std::dynamic_pointer_cast<MeshFilePart>(it->second);
  }

  qeltest::TempLayout layout;
};

TEST_F(MeshFileTest, FormatsChooseMaterialAndListKind) {
  std::string v11 = "0 0 0 0 0 0 0 1  0 1 0 0 0 0 0 0\n";
  put("enemy/m.wuxm",
      part("lit", 3, LIT_TRIANGLE, "x.png", "0.75") + part("plain", 0, TRIANGLE, "x.png") +
          part("skinned", 11, "3\n" + v11 + v11 + v11 + "1 0 1 2", "x.png"),
      3);
  auto parts = MeshFile::opCall("$LIB/enemy/m.wuxm", *context);
  ASSERT_EQ(parts.size(), 3u);

  auto lit = partOf(parts, "lit");
  EXPECT_NE(dynamic_cast<StaticDisplayList<3>*>(lit->displayList().get()), nullptr);
  EXPECT_TRUE(lit->material()->lighting);
  ASSERT_NE(lit->material()->texture, nullptr);
  EXPECT_EQ(lit->material()->texture, wux::video::Texture::Cached("$LIB/enemy/x.png"));
  EXPECT_FLOAT_EQ(lit->material()->diffuse, 0.75f);
  EXPECT_FLOAT_EQ(lit->material()->specular, 0.5f);
  EXPECT_EQ(lit->material()->shininess, 12);
  EXPECT_EQ(lit->material()->queue, wux::video::QUEUE_MIDDLE);
  EXPECT_EQ(lit->material()->blendMode, wux::video::BLEND_OPAQUE);

  auto plain = partOf(parts, "plain");
  // The plain part names x.png too, yet its format-0 material has no texture.
  EXPECT_EQ(plain->material()->texture, nullptr);
  EXPECT_FALSE(plain->material()->lighting);
  EXPECT_NE(dynamic_cast<StaticDisplayList<0>*>(plain->displayList().get()), nullptr);

  auto skinned = partOf(parts, "skinned");
  EXPECT_NE(dynamic_cast<DynamicDisplayList<11>*>(skinned->displayList().get()), nullptr);
  // Three 64-byte vertices plus 6 bytes for one face of three indices.
  EXPECT_EQ(skinned->size(), 3u * 64 + 6);
  EXPECT_EQ(skinned->bonesNeeded(), 1u);

  const auto* entry = wux::file::Cache::instance().find("$LIB/enemy/m.wuxm");
  ASSERT_NE(entry, nullptr);
  // The cache entry's size is the sum over the parts. Format 3 is 32 bytes a vertex and format 0
  // is 12, each part adding 6 bytes for its face.
  EXPECT_EQ(entry->size, (3u * 32 + 6) + (3u * 12 + 6) + (3u * 64 + 6));
}

TEST_F(MeshFileTest, LaterPartOfOneNameWins) {
  put("twice.wuxm", part("body", 0, TRIANGLE, "", "0.25") + part("body", 0, TRIANGLE, "", "0.5"),
      2);
  auto parts = MeshFile::opCall("$LIB/twice.wuxm", *context);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_FLOAT_EQ(partOf(parts, "body")->material()->diffuse, 0.5f);
}

TEST_F(MeshFileTest, CachedFileIsSharedAndKeepsItsShapeChoice) {
  std::string two = "4  0 0 0  1 0 0  0 1 0  1 1 0  2  0 1 2  1 3 2";
  put("a.wuxm", part("a", 0, two) + part("b", 0, TRIANGLE), 2);
  put("b.wuxm", part("a", 0, two) + part("b", 0, TRIANGLE), 2);

  std::vector<Vector3> received = {Vector3(9, 9, 9)};
  // Starts non-empty so that an untouched receiver can be told apart.
  auto receiver = MeshFile::ShapeReceiver([&](const std::vector<Vector3>& p) { received = p; });
  auto first = MeshFile::opCall("$LIB/a.wuxm", *context);
  auto again = MeshFile::opCall("$LIB/a.wuxm", *context, receiver);
  // a.wuxm was first read without a receiver. The cached copy keeps no shape, and the receiver
  // gets an empty list.
  EXPECT_TRUE(received.empty()) << "read without shape, so the cached file has none";
  EXPECT_EQ(first.at("a"), again.at("a"));

  MeshFile::opCall("$LIB/b.wuxm", *context, receiver);
  // Nine points: three per face, over the two faces of "a" and the one of "b".
  EXPECT_EQ(received.size(), 9u);
  received.clear();
  // Removing the file proves the next call is served from the cache.
  std::filesystem::remove(layout.program / "b.wuxm");
  MeshFile::opCall("$LIB/b.wuxm", *context, receiver);  // from the cache, receiver called again
  EXPECT_EQ(received.size(), 9u);
}

TEST_F(MeshFileTest, AChangedMaterialShowsOnEveryMeshOfThePart) {
  put("m.wuxm", part("p", 0, TRIANGLE), 1);
  auto source = MeshFile::opCall("$LIB/m.wuxm", *context).at("p");
  // Both meshes and the cached part share one material.
  wux::video::BasicMesh a(source), b(source);
  a.material()->color = wux::video::RED;
  EXPECT_EQ(b.material()->color, wux::video::RED);
  EXPECT_EQ(MeshFile::opCall("$LIB/m.wuxm", *context).at("p")->material()->color, wux::video::RED);
  b.draw();
  // The triangle drawn by b shows the colour set through a.
  EXPECT_TRUE(near(pixelAt(0, -0.5f), wux::video::RED)) << describe(pixelAt(0, -0.5f));
  EXPECT_EQ(pixelAt(1.5f, 1.5f), wux::video::BLACK);
}

TEST_F(MeshFileTest, FailuresNameTheFileAndCacheNothing) {
  layout.put(layout.program / "enemy" / "broken.png", "not a png");
  put("enemy/badtexture.wuxm",
      part("p", 1, "3 0 0 0 0 0  1 0 0 1 0  0 1 0 0 1  1 0 1 2", "broken.png"), 1);
  put("enemy/badindex.wuxm", part("p", 0, "3 0 0 0 1 0 0 0 1 0 1 0 1 7"), 1);
  struct Case {
    const char* path;
    std::string message;
  } cases[] = {
      {"$LIB/enemy/badtexture.wuxm", "$LIB/enemy/broken.png: couldn't read texture: "},
      {"$LIB/enemy/badindex.wuxm",
       "$LIB/enemy/badindex.wuxm: part \"p\": face 0: index 7 past the 3 vertices"},
      {"$LIB/enemy/missing.wuxm", "$LIB/enemy/missing.wuxm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      MeshFile::opCall(c.path, *context);
      ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
      // The message must start with the expected text. The missing file only has to begin with its
      // path.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    // A failed load leaves no cache entry behind.
    EXPECT_EQ(wux::file::Cache::instance().find(c.path), nullptr);
  }
}

TEST_F(MeshFileTest, SkinnedPartChecksItsBonesAgainstAnArmature) {
  std::string v = "0 0 0  2 0.5 1 0.5 0 0 0 0\n";
  put("s.wuxm", part("arm", 8, "3\n" + v + v + v + "1 0 1 2"), 1);
  auto arm = partOf(MeshFile::opCall("$LIB/s.wuxm", *context), "arm");
  // The highest bone named is 2, so three bones are needed.
  EXPECT_EQ(arm->bonesNeeded(), 3u);
  EXPECT_NO_THROW(arm->checkBones(3));
  try {
    arm->checkBones(2);
    ADD_FAILURE() << "bone 2 accepted for a two-bone armature";
  } catch (const wux::file::FormatError& e) {
    EXPECT_STREQ(e.what(), "$LIB/s.wuxm: part \"arm\": bone index 2 past the armature's 2 bones");
  }
}

}  // namespace
