// Stands in for the game client beside a copy of qel-server: writes its
// argument vector, each argument ended by a zero byte, to "qel.args" in its
// own folder, then exits.
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::filesystem::path partial = folder / "qel.args.partial";
  {
    std::ofstream out(partial, std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
  }
  // Appears whole or not at all for the test that waits for it.
  std::filesystem::rename(partial, folder / "qel.args");
  return 0;
}
