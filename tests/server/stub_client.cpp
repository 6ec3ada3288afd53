// Stands in for the game client beside a copy of qel-server: writes its
// argument vector, each argument ended by a zero byte, to "qel.args" in its
// own folder. Then, as a game that failed at start, it exits at once with the
// status written in "qel.exit-status" beside it when that file is there;
// otherwise it plays on, as a game does, until the server that started it
// has ended (at most a minute), and writes "qel.outlived" once it has seen
// that: whatever ended the server did not end it.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  const pid_t server = ::getppid();
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::filesystem::path partial = folder / "qel.args.partial";
  {
    std::ofstream out(partial, std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
  }
  // Appears whole or not at all for the test that waits for it.
  std::filesystem::rename(partial, folder / "qel.args");
  if (std::ifstream failed{folder / "qel.exit-status"}) {
    int status = 1;
    failed >> status;
    return status;
  }
  for (int i = 0; i < 6000 && ::getppid() == server; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (::getppid() != server) {
    // The folder may be gone already, with the test that made it.
    std::error_code ignored;
    std::ofstream(folder / "qel.outlived.partial") << "outlived\n";
    std::filesystem::rename(folder / "qel.outlived.partial", folder / "qel.outlived", ignored);
  }
  return 0;
}
