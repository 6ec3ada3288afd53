/* wuxfont: the font wrapper, a plain C interface over FreeType. It opens one
 * face at a pixel size and rasterises a whole line of UTF-8 text at once into
 * one 8-bit coverage bitmap (rows bottom-up, a one-pixel margin above and
 * below), allocated with the C allocator and freed with KIV_releaseBitmap.
 * FreeType is started on the first KIV_load and kept for the process. Text
 * and font files are untrusted: malformed UTF-8 is read only up to the text's
 * terminating zero, glyphs reaching outside the line are clipped, and an
 * oversized line gives a null bitmap; never a write outside the bitmap.
 * Single-threaded, like the rest of the client. */
#ifndef WUXFONT_WUXFONT_H
#define WUXFONT_WUXFONT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KIV_Face KIV_Face;     /* an open face at its pixel size */
typedef struct KIV_Bitmap KIV_Bitmap; /* int32 width, int32 height, pixels */

/* Largest line accepted, per side in pixels. */
#define KIV_MAX_SIDE 16384

/* The face of a font file at a pixel height, or NULL when FreeType cannot
 * start, the file does not open as a face or the size is refused. */
KIV_Face* KIV_load(const char* path, unsigned pixelHeight);

/* Closes a face (NULL is accepted); returns NULL. */
KIV_Face* KIV_release(KIV_Face* face);

/* The coverage bitmap of a zero-terminated UTF-8 line: width the sum of the
 * glyph advances, height from the lowest glyph bottom to the highest glyph
 * top plus 2. An empty line gives a zero-filled 12-byte block (0 x 0).
 * NULL when memory runs out or the line is larger than KIV_MAX_SIDE. */
KIV_Bitmap* KIV_createBitmap(KIV_Face* face, const char* text);

/* The two int32 width and height at the start of the bitmap. */
const int32_t* KIV_bitmapSize(const KIV_Bitmap* bitmap);

/* width x height coverage bytes (0 none, 255 full), row 0 at the bottom,
 * no row padding, 8 bytes after the start of the bitmap. */
const uint8_t* KIV_bitmapPixels(const KIV_Bitmap* bitmap);

/* Frees a bitmap (NULL is accepted); returns 0. */
int KIV_releaseBitmap(KIV_Bitmap* bitmap);

/* Code points of a zero-terminated UTF-8 text as the bitmap reads them, into
 * out (at most capacity, counting every one); exposed for tests. A lead byte
 * with n >= 2 leading ones starts an n-byte sequence; a stray continuation
 * byte counts as its low 6 bits; a sequence cut short by the end of the text
 * is dropped. */
int KIV_decodeUtf8(const char* text, uint32_t* out, int capacity);

#ifdef __cplusplus
}
#endif

#endif
