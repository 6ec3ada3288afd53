// Reads any bytes as a text tree (save files and peers' mail bodies), writes
// the tree back and checks that the written text reads back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wux/text/tree.h"

using namespace wux::text;

namespace {

void touch(const Tree& tree, int depth) {
  if (depth > 16) std::abort();  // the reader never builds deeper trees
  for (const auto& [key, child] : tree.children()) {
    int32_t i;
    uint32_t u;
    uint16_t s;
    float f;
    double d;
    bool b;
    std::string_view v;
    tree.tryGet(key, i), tree.tryGet(key, u), tree.tryGet(key, s), tree.tryGet(key, f),
        tree.tryGet(key, d);
    tree.tryGet(key, b), tree.tryGet(key, v);
    try {
      tree.get(key, 0);
    } catch (const ConversionError&) {}
    touch(*child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Tree tree = Tree::fromText(text);
  touch(tree, 0);
  std::string written = tree.toString();
  if (!(Tree::fromText(written) == tree)) std::abort();
  // A missing path reads as the default. A present one may hold any text,
  // which get() reports as a ConversionError rather than a number.
  if (!tree.has("a") && tree.at("a").at("b").at("c").get("d", 5) != 5) std::abort();
  return 0;
}
