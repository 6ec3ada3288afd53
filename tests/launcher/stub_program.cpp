// Stands in for qel and qel-server in the launcher's tests: writes the
// arguments it was given, each followed by a zero byte, to its own path with
// ".args" appended (written beside and renamed, so a reader never sees half).
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string file = std::string(argv[0]) + ".args";
  std::string partial = file + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return 1;
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], out);
    std::fputc('\0', out);
  }
  if (std::fclose(out) != 0) return 1;
  return std::rename(partial.c_str(), file.c_str()) == 0 ? 0 : 1;
}
