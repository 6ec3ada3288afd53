// qel.flags: the progress flags of one save slot, a set of words kept in
// ascending byte-wise order (bytes compared as unsigned values, a prefix
// before the longer word) and without duplicates, so that lookups bisect.
// The save data owns its Flags and stores the list joined with blanks; the
// list it hands back to set() is sorted again here, since a hand-edited
// save may hold the words in any order. Nothing here touches files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

struct Flags {
  std::vector<std::string> list;

  // The first byte difference a[i] - b[i] over the common length, else the
  // difference of the lengths.
  static int32_t sub(std::string_view a, std::string_view b);

  // Position in list, or -1.
  int32_t indexOf(std::string_view flag) const;
  bool contains(std::string_view flag) const { return indexOf(flag) >= 0; }
  Flags* add(std::string_view flag);
  Flags* remove(std::string_view flag);
  // Replaces the list; the words are sorted and duplicates dropped.
  Flags* set(std::span<const std::string> words);
  Flags* set(std::initializer_list<std::string> words) {
    return set(std::span<const std::string>(words.begin(), words.size()));
  }
  const std::vector<std::string>& toArray() const { return list; }
};

}  // namespace qel
