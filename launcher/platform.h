// Where the launcher keeps its file on this platform: "~/.qel/net.txt" on
// Linux, ".qel\net.txt" with the game's settings on Windows (platform_posix.cpp,
// platform_windows.cpp). Throws std::runtime_error when the place is unknown.
#pragma once

#include <filesystem>

namespace launcher {

std::filesystem::path valuesFile();

}  // namespace launcher
