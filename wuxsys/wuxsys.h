/* wuxsys: file names in UTF-8 towards the system. On Linux a name's bytes are
 * the system's; on Windows a UTF-8 name is turned into UTF-16 and opened by
 * its wide form, so any folder name works whatever the ANSI code page is.
 * Plain C, so the C libraries use it too. */
#ifndef WUXSYS_WUXSYS_H
#define WUXSYS_WUXSYS_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fopen of a UTF-8 file name (mode as fopen's, e.g. "rb"). NULL with errno
 * set when the file cannot be opened; a name that is not valid UTF-8 gives
 * NULL with errno EINVAL on Windows. */
FILE* WUXS_fopen(const char* name, const char* mode);

/* fseek and ftell with 64-bit offsets on every platform. */
int WUXS_fseek64(FILE* file, int64_t offset, int whence);
int64_t WUXS_ftell64(FILE* file);

#ifdef __cplusplus
}
#endif

#endif
