// The relay server's Windows entry point: the C runtime splits the UTF-16
// command line, and the arguments reach the server in UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "qel/startup/startup_windows.h"
#include "server/server.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  try {
    for (int i = 0; i < argc; ++i) args.push_back(qel::startup::utf8(argv[i]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return server::main(int(args.size()), pointers.data());
}
