// The manifest of the game's data folder: one entry per file with the
// arguments the generator needs and the names the code relies on (mesh part
// names, armature bone names, animation names with their frame counts).
// Read by the generator and by the tests that load every generated file.
// Parsing is strict: a malformed line is an error naming the manifest's line.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools::datagen {

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line: positional words and key=value options.
struct Line {
  std::string keyword;
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  int number = 0;  // line number in the manifest, for messages

  // The option as text, or fallback when absent.
  std::string option(const std::string& key, const std::string& fallback = "") const;
  bool has(const std::string& key) const { return options.count(key) != 0; }
};

struct Entry {
  std::string kind;  // mesh, armature, terrain, png, wav, ogg, copy
  std::string path;  // relative to the data folder
  Line header;       // the opening line (words after the path)
  std::vector<Line> lines;

  // Indented lines of one keyword, in order.
  std::vector<const Line*> linesOf(std::string_view keyword) const;
};

// Files under "test/" are the tests' fixtures: written only into builds with
// tests, never installed with the game.
inline bool isFixture(std::string_view path) { return path.starts_with("test/"); }

struct Manifest {
  std::vector<Entry> entries;

  const Entry* find(std::string_view path) const;
};

Manifest parseManifest(std::string_view text, const std::string& name);
Manifest readManifest(const std::string& file);

// Splits "1,2,3" into numbers; throws ManifestError naming the line.
std::vector<double> numbers(const Line& line, const std::string& text, size_t count);
double number(const Line& line, const std::string& text);

}  // namespace tools::datagen
