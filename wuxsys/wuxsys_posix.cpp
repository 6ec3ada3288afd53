// Linux: a file name's bytes are what the system takes.
#include "wuxsys/wuxsys.h"

#include <sys/types.h>

#include <cstdio>

extern "C" FILE* WUXS_fopen(const char* name, const char* mode) {
  return name && mode ? std::fopen(name, mode) : nullptr;
}

extern "C" int WUXS_fseek64(FILE* file, int64_t offset, int whence) {
  return fseeko(file, off_t(offset), whence);
}

extern "C" int64_t WUXS_ftell64(FILE* file) { return int64_t(ftello(file)); }
