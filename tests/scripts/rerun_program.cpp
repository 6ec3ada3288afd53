// A test program for scripts/run-tests.sh's rerun after LeakSanitizer's
// tracer crashed: it opens a library for everyone (the dynamic loader then
// keeps blocks that only thread-local data points at), prints what a passed
// test prints, and, as its mode says, leaks a block of its own or fails, or
// ends the way a program whose tracer crashed ends. The crash is told, not
// made: the real one depends on where a library's thread-local block lands.
//   rerun_program MODE
//   MODE: crash-once    the tracer "crashes" unless the thread-local scan is off
//         crash-always  the tracer "crashes" at every exit
//         dlerror       as crash-once, after a failed dlopen (the C library
//                       keeps its error record for the thread)
//         leak          as crash-once, and a block of the program's own leaks
//         fail          the test fails, then the tracer "crashes"
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void* volatile lost;

// The program's own leak: the only pointer to the block is overwritten.
[[gnu::noinline]] void leakABlock() {
  lost = std::malloc(48);
  std::memset(lost, 1, 48);
  lost = nullptr;
}

[[noreturn]] void endAsTracerCrash() {
  std::fflush(stdout);
  std::fprintf(stderr,
               "Tracer caught signal 11: addr=0x7f0000000010 pc=0x7f0000001234 sp=0x7f0000002000\n"
               "==%d==LeakSanitizer has encountered a fatal error.\n"
               "==%d==HINT: For debugging, try setting environment variable "
               "LSAN_OPTIONS=verbosity=1:log_threads=1\n"
               "==%d==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n",
               getpid(), getpid(), getpid());
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "crash-once" && mode != "crash-always" && mode != "dlerror" && mode != "leak" &&
      mode != "fail") {
    std::fprintf(stderr, "usage: rerun_program crash-once|crash-always|dlerror|leak|fail\n");
    return 2;
  }
  // zlib: present wherever the game runs, and not linked into this program.
  if (dlopen("libz.so.1", RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    std::fprintf(stderr, "rerun_program: %s\n", dlerror());
    return 2;
  }
  if (mode == "dlerror" && dlopen("libqel-rerun-no-such-library.so", RTLD_NOW) == nullptr) {
    std::printf("as expected: %s\n", dlerror());
  }
  if (mode == "leak") leakABlock();
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const bool tlsScan = lsan == nullptr || std::strstr(lsan, "use_tls=0") == nullptr;
  if (mode == "fail") {
    std::printf("[  FAILED  ] Rerun.Program\n");
    endAsTracerCrash();
  }
  std::printf("[  PASSED  ] 1 test.\n");
  if (mode == "crash-always" || tlsScan) endAsTracerCrash();
  return 0;
}
