// qel-datagen: writes the game's placeholder data folder from the manifest.
// Models (meshes, armatures, terrain vertex files) are written as the token
// streams the engine's readers scan; textures, sounds and music through
// libpng, our own WAV writer and libvorbisenc. Everything is deterministic:
// fixed seeds derived from the file's path, no timestamps. A file is replaced
// only when its bytes change, so an unchanged data set keeps its times.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datagen/manifest.h"

namespace tools::datagen {

// A bone of an armature being written: its parent's position in the list
// (-1 for a root) and its head where the file's rest pose puts it (already
// lowered by the armature's held= height).
struct ArmatureBone {
  std::string name;
  int parent = -1;
  std::array<double, 3> head{};
};

// A stable 32-bit seed of a text (FNV-1a).
uint32_t seedOf(std::string_view text);

// A number as the token scanner reads it: a leading digit (or '-' and a
// digit), a point, no exponent; "0" for values too small to show.
std::string num(double value);

// Pictures may draw text in a font the manifest copies.
std::string pngBytes(const Entry& entry, const Manifest& manifest);
std::string wavBytes(const Entry& entry);

// Throws unless every picture of the four movies' board tables is a png
// entry of the manifest marked as a board of its movie (movie=), once the
// manifest marks any.
void checkMovieBoards(const Manifest& manifest);
std::string oggBytes(const Entry& entry);

}  // namespace tools::datagen
