/* wuxpng: the PNG wrapper, a plain C interface over libpng. It decodes a PNG
 * held in memory to 8-bit samples, rows bottom-up, in one buffer it allocates
 * with the C allocator and the caller frees with PNG_release. Input is
 * untrusted: a broken, truncated or oversized file gives a null result, never
 * a crash or a huge allocation. Nothing is kept between calls. */
#ifndef WUXPNG_WUXPNG_H
#define WUXPNG_WUXPNG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest image accepted, per side and in decoded bytes. */
#define PNG_MAX_SIDE 4096u
#define PNG_MAX_BYTES (64u * 1024u * 1024u)

typedef struct PNG_Image {
  uint32_t width;
  uint32_t height;
  uint32_t bytesPerPixel; /* 3 RGB, 4 RGBA; grey images keep 1 or 2 */
  void* pixels;           /* width × height × bytesPerPixel, last image row first */
} PNG_Image;

/* Clears image and decodes size bytes at data into it. Returns image when
 * pixels were decoded, NULL otherwise (image then holds no buffer). */
PNG_Image* PNG_read(const void* data, int size, PNG_Image* image);

/* Frees a buffer handed out in PNG_Image.pixels; NULL is accepted. */
void PNG_release(void* pixels);

#ifdef __cplusplus
}
#endif

#endif
