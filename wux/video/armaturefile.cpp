#include "wux/video/armaturefile.h"

#include <map>
#include <memory>
#include <string>

#include "wux/file/tokens.h"
#include "wux/file/cache.h"

namespace wux::video {

using wux::file::FileError;
using wux::file::FormatError;
using wux::file::readToken;

using wux::text::Parser;
using wux::video::Animation;
using wux::video::BoneTreeComponent;
using wux::video::Pose;

namespace {

template <class Read>
auto scan(std::string_view name, Read read) {
  return readToken(
      name, [] { return std::string(); }, read);
}

// The least text an item of n numbers takes (a digit and a separator each);
// counts beyond what the rest of the file could hold are refused before
// anything is allocated for them.
uint32_t readCount(Parser& parser, std::string_view text, std::string_view name,
                   const std::string& what, uint64_t numbersPerItem) {
  int count = scan(name, [&] { return parser.geti(); });
  if (count < 0) throw FormatError(name, "negative " + what + " count " + std::to_string(count));
  if (static_cast<uint64_t>(count) * 2 * numbersPerItem > text.size() - parser.position())
    throw FormatError(name,
                      what + " count " + std::to_string(count) + " larger than the file can hold");
  return static_cast<uint32_t>(count);
}

constexpr uint64_t NUMBERS_PER_BONE = 1 + 16;       // parent and matrix
constexpr uint64_t NUMBERS_PER_RECORD = 3 + 4 + 3;  // location, rotation, scale

}  // namespace

std::vector<FileBone> loadBones(Parser& parser, std::string_view text, std::string_view name) {
  uint32_t count = readCount(parser, text, name, "bone", NUMBERS_PER_BONE);
  if (count == 0) throw FormatError(name, "no bones");
  std::vector<FileBone> bones(count);
  for (uint32_t i = 0; i < count; ++i) {
    FileBone& bone = bones[i];
    bone.name = std::string(scan(name, [&] { return parser.gets(); }));
    bone.parent = scan(name, [&] { return parser.geti(); });
    for (float& m : bone.matrix.m) m = scan(name, [&] { return parser.getf(); });
    if (bone.parent == static_cast<int32_t>(i)) bone.parent = -1;
    if (bone.parent >= static_cast<int32_t>(count))
      throw FormatError(name, "bone \"" + bone.name + "\": parent " + std::to_string(bone.parent) +
                                  " is not one of the " + std::to_string(count) + " bones");
  }
  return bones;
}

std::vector<std::shared_ptr<BoneTreeComponent>> getRootBones(const std::vector<FileBone>& bones,
                                                             std::string_view name) {
  std::vector<std::shared_ptr<BoneTreeComponent>> components;
  components.reserve(bones.size());
  for (size_t i = 0; i < bones.size(); ++i)
    components.push_back(std::make_shared<BoneTreeComponent>(
        bones[i].matrix, static_cast<uint32_t>(i), bones[i].name));
  std::vector<std::shared_ptr<BoneTreeComponent>> roots;
  for (size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].parent < 0)
      roots.push_back(components[i]);
    else
      components[bones[i].parent]->children.push_back(components[i]);
  }
  // Every bone must descend from a root. Each parent chain is followed until
  // it meets a root or a bone already known to reach one, so every bone is
  // walked once; meeting a bone of the chain being walked is a cycle.
  enum : uint8_t { UNSEEN, ON_CHAIN, ROOTED };
  std::vector<uint8_t> state(bones.size(), UNSEEN);
  std::vector<int32_t> chain;
  for (size_t i = 0; i < bones.size(); ++i) {
    chain.clear();
    int32_t at = static_cast<int32_t>(i);
    while (at >= 0 && state[at] == UNSEEN) {
      state[at] = ON_CHAIN;
      chain.push_back(at);
      at = bones[at].parent;
    }
    if (at >= 0 && state[at] == ON_CHAIN) {
      // Break the links so the components can be released.
      for (auto& c : components) c->children.clear();
      throw FormatError(name, "bone \"" + bones[i].name + "\": its parents form a cycle");
    }
    for (int32_t b : chain) state[b] = ROOTED;
  }
  return roots;
}

std::vector<std::shared_ptr<Animation>> loadAnimations(Parser& parser, std::string_view text,
                                                       uint32_t numBones, std::string_view name) {
  int count = scan(name, [&] { return parser.geti(); });
  if (count < 0) throw FormatError(name, "negative animation count " + std::to_string(count));
  std::vector<std::shared_ptr<Animation>> animations;
  for (int a = 0; a < count; ++a) {
    std::string action(scan(name, [&] { return parser.gets(); }));
    uint32_t poseCount =
        readCount(parser, text, name, "action " + action + " pose", NUMBERS_PER_RECORD * numBones);
    if (poseCount == 0) throw FormatError(name, "action " + action + " has no poses!");
    std::vector<std::shared_ptr<const Pose>> poses;
    poses.reserve(poseCount + 1);
    for (uint32_t p = 0; p < poseCount; ++p) {
      std::vector<Pose::BoneOrientation> records(numBones);
      for (auto& r : records) {
        auto real = [&] { return scan(name, [&] { return parser.getf(); }); };
        // One read per statement: the order of the tokens is the file's.
        r.location.x = real();
        r.location.y = real();
        r.location.z = real();
        r.rotation.x = real();  // x y z w in the file
        r.rotation.y = real();
        r.rotation.z = real();
        r.rotation.w = real();
        r.scale.x = real();
        r.scale.y = real();
        r.scale.z = real();
      }
      poses.push_back(std::make_shared<const Pose>(std::move(records)));
    }
    // A single pose stands for a still animation of two equal frames.
    if (poses.size() == 1) poses.push_back(poses.front());
    animations.push_back(std::make_shared<Animation>(std::move(poses), std::move(action)));
  }
  return animations;
}

ArmatureFile::ArmatureFile(const Path& path) : ArmatureFile(path.read(), path.path) {}

ArmatureFile::ArmatureFile(std::string_view text, std::string_view name) {
  Parser parser(text);
  std::vector<FileBone> bones = loadBones(parser, text, name);
  tree = std::make_shared<wux::video::BoneTree>(getRootBones(bones, name));
  animations = std::make_shared<wux::video::AnimationList>(
      loadAnimations(parser, text, tree->numBones(), name));
}

uint32_t ArmatureFile::size() const { return animations->size(); }

namespace {

// What the files loaded hold, by path text, while anyone holds it: a file
// the cache evicted while animators still use its poses is cached again
// rather than read and parsed a second time (a rebuilt fighter would
// otherwise parse the player armature inside its frame and keep a second
// copy of its poses).
struct Held {
  std::weak_ptr<wux::video::AnimationList> animations;
  std::weak_ptr<wux::video::BoneTree> tree;
};
std::map<std::string, Held, std::less<>>& held() {
  static std::map<std::string, Held, std::less<>> files;
  return files;
}

}  // namespace

std::shared_ptr<wux::video::Armature> ArmatureFile::opCall(const Path& path) {
  auto& cache = wux::file::Cache::instance();
  if (auto file = cache.get<ArmatureFile>(path.path)) return file;
  Held& h = held()[path.path];
  auto animations = h.animations.lock();
  auto tree = h.tree.lock();
  std::shared_ptr<ArmatureFile> file;
  if (animations && tree) {
    file = std::make_shared<ArmatureFile>(std::move(animations), std::move(tree));
  } else {
    file = std::make_shared<ArmatureFile>(path);
    h = Held{file->animations, file->tree};
  }
  cache.add<ArmatureFile>(path.path, file, file->size());
  return file;
}

}  // namespace wux::video
