#include "wuxfont/wuxfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wuxsys/wuxsys.h"

/* FreeType, started by the first KIV_load and kept for the process. */
static FT_Library library = NULL;

typedef struct Glyph {
  uint8_t* pixels; /* rows bottom-up, pitch bytes each; NULL for an empty glyph */
  int pitch;
  int rows;
  int left;
  int top;
  int advance;
} Glyph;

/* Bytes of the sequence a byte starts: 1 for ASCII and for a stray
 * continuation byte, else its number of leading one bits. */
static int sequenceLength(unsigned char c) {
  int n = 0;
  if (c < 0x80) return 1;
  while (n < 8 && (c & (0x80u >> n))) ++n;
  return n < 2 ? 1 : n;
}

int KIV_decodeUtf8(const char* text, uint32_t* out, int capacity) {
  const unsigned char* s = (const unsigned char*)text;
  int count = 0;
  size_t i = 0;
  if (!s) return 0;
  while (s[i]) {
    unsigned char c = s[i];
    int n = sequenceLength(c);
    uint32_t value;
    int k;
    if (n == 1) {
      value = c < 0x80 ? c : (uint32_t)(c & 0x3f);
    } else {
      /* The terminating zero ends a sequence cut short: it is dropped. */
      for (k = 1; k < n; ++k)
        if (!s[i + k]) return count;
      value = c & (0xffu >> (n + 1));
      for (k = 1; k < n; ++k) value = (value << 6) | (s[i + k] & 0x3fu);
    }
    if (out && count < capacity) out[count] = value;
    ++count;
    i += (size_t)n;
  }
  return count;
}

/* FreeType reads the font through a stream over a FILE opened by its UTF-8
 * name (WUXS_fopen), so a name holding any folder opens on Windows too. The
 * stream record and the FILE are freed by closeStream when the face is done
 * with them (or the face could not be opened). */
static unsigned long readStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                unsigned long count) {
  FILE* file = (FILE*)stream->descriptor.pointer;
  if (WUXS_fseek64(file, (int64_t)offset, SEEK_SET) != 0) return count == 0 ? 1 : 0;
  return count == 0 ? 0 : (unsigned long)fread(buffer, 1, count, file);
}

static void closeStream(FT_Stream stream) {
  fclose((FILE*)stream->descriptor.pointer);
  free(stream);
}

static FT_Stream openStream(const char* path) {
  int64_t size;
  FT_Stream stream;
  FILE* file = WUXS_fopen(path, "rb");
  if (!file) return NULL;
  if (WUXS_fseek64(file, 0, SEEK_END) != 0 || (size = WUXS_ftell64(file)) < 0 ||
      (uint64_t)size > 0xffffffffu || WUXS_fseek64(file, 0, SEEK_SET) != 0) {
    fclose(file);
    return NULL;
  }
  stream = (FT_Stream)calloc(1, sizeof *stream);
  if (!stream) {
    fclose(file);
    return NULL;
  }
  stream->size = (unsigned long)size;
  stream->descriptor.pointer = file;
  stream->read = readStream;
  stream->close = closeStream;
  return stream;
}

KIV_Face* KIV_load(const char* path, unsigned pixelHeight) {
  FT_Face face;
  FT_Open_Args args;
  if (!path) return NULL;
  if (!library && FT_Init_FreeType(&library) != 0) {
    library = NULL;
    return NULL;
  }
  memset(&args, 0, sizeof args);
  args.flags = FT_OPEN_STREAM;
  args.stream = openStream(path);
  if (!args.stream) return NULL;
  /* FreeType closes the stream whether or not the face opens. */
  if (FT_Open_Face(library, &args, 0, &face) != 0) return NULL;
  if (FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0) {
    FT_Done_Face(face);
    return NULL;
  }
  return (KIV_Face*)face;
}

KIV_Face* KIV_release(KIV_Face* face) {
  if (face) FT_Done_Face((FT_Face)face);
  return NULL;
}

static void freeGlyphs(Glyph* glyphs, int count) {
  int i;
  if (!glyphs) return;
  for (i = 0; i < count; ++i) free(glyphs[i].pixels);
  free(glyphs);
}

/* Renders one code point into g; 0 when memory ran out. A character the
 * face cannot load stays an empty glyph that takes no room. */
static int renderGlyph(FT_Face face, uint32_t codePoint, FT_Bitmap* converted, Glyph* g) {
  FT_GlyphSlot slot;
  int r, x, rows, pitch;
  unsigned grays;
  if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0) return 1;
  slot = face->glyph;
  if (FT_Bitmap_Convert(library, &slot->bitmap, converted, 1) != 0) return 0;
  rows = (int)converted->rows;
  pitch = converted->pitch < 0 ? -converted->pitch : converted->pitch;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->advance = (int)(slot->advance.x >> 6);
  g->rows = rows;
  g->pitch = pitch;
  if (rows <= 0 || pitch <= 0) {
    g->rows = 0;
    return 1;
  }
  g->pixels = (uint8_t*)malloc((size_t)rows * (size_t)pitch);
  if (!g->pixels) return 0;
  for (r = 0; r < rows; ++r) {
    /* Positive pitch: stored top-down, so the rows are reversed. */
    const uint8_t* src = converted->buffer + (size_t)r * (size_t)pitch;
    uint8_t* dst = g->pixels + (size_t)(converted->pitch > 0 ? rows - 1 - r : r) * (size_t)pitch;
    memcpy(dst, src, (size_t)pitch);
  }
  /* Fewer grey levels (a monochrome glyph has two) are stretched to 0..255. */
  grays = converted->num_grays;
  if (grays >= 2 && grays != 256)
    for (x = 0; x < rows * pitch; ++x) {
      unsigned v = g->pixels[x] * 255u / (grays - 1);
      g->pixels[x] = (uint8_t)(v > 255u ? 255u : v);
    }
  return 1;
}

KIV_Bitmap* KIV_createBitmap(KIV_Face* handle, const char* text) {
  FT_Face face = (FT_Face)handle;
  FT_Bitmap converted;
  uint32_t* codePoints;
  Glyph* glyphs;
  uint8_t* bitmap;
  uint8_t* pixels;
  int count, i, ok = 1;
  long long width = 0, height, top, bottom;
  long long pen = 0;
  int32_t size[2];

  if (!face || !text || !library) return NULL;
  count = KIV_decodeUtf8(text, NULL, 0);
  if (count == 0) return (KIV_Bitmap*)calloc(1, 12);

  codePoints = (uint32_t*)malloc(((size_t)count + 1) * sizeof(uint32_t));
  glyphs = (Glyph*)calloc((size_t)count, sizeof(Glyph));
  if (!codePoints || !glyphs) {
    free(codePoints);
    free(glyphs);
    return NULL;
  }
  KIV_decodeUtf8(text, codePoints, count);
  codePoints[count] = 0;

  FT_Bitmap_Init(&converted);
  for (i = 0; i < count && ok; ++i) ok = renderGlyph(face, codePoints[i], &converted, &glyphs[i]);
  FT_Bitmap_Done(library, &converted);
  free(codePoints);
  if (!ok) {
    freeGlyphs(glyphs, count);
    return NULL;
  }

  top = glyphs[0].top;
  bottom = (long long)glyphs[0].top - glyphs[0].rows;
  for (i = 0; i < count; ++i) {
    if (glyphs[i].top > top) top = glyphs[i].top;
    if ((long long)glyphs[i].top - glyphs[i].rows < bottom)
      bottom = (long long)glyphs[i].top - glyphs[i].rows;
    width += glyphs[i].advance;
  }
  height = top - bottom + 2;
  if (width < 0 || width > KIV_MAX_SIDE || height > KIV_MAX_SIDE) {
    freeGlyphs(glyphs, count);
    return NULL;
  }
  bitmap = (uint8_t*)calloc(1, 8 + (size_t)width * (size_t)height + 4);
  if (!bitmap) {
    freeGlyphs(glyphs, count);
    return NULL;
  }
  pixels = bitmap + 8;

  for (i = 0; i < count; ++i) {
    const Glyph* g = &glyphs[i];
    int k;
    if (g->pixels) {
      /* Columns outside the line (negative bearings, combining marks,
       * overhang) are clipped; rows always fall inside the margin. */
      long long first = pen + g->left;
      long long from = first < 0 ? -first : 0;
      long long to = first + g->pitch > width ? width - first : g->pitch;
      long long topRow = (long long)g->top - bottom;
      for (k = 0; k < g->rows && from < to; ++k) {
        long long row = topRow - (g->rows - 1 - k);
        if (row < 0 || row >= height) continue;
        memcpy(pixels + row * width + first + from, g->pixels + (size_t)k * (size_t)g->pitch + from,
               (size_t)(to - from));
      }
    }
    pen += g->advance;
  }
  freeGlyphs(glyphs, count);

  size[0] = (int32_t)width;
  size[1] = (int32_t)height;
  memcpy(bitmap, size, sizeof size);
  return (KIV_Bitmap*)bitmap;
}

const int32_t* KIV_bitmapSize(const KIV_Bitmap* bitmap) {
  return (const int32_t*)(const void*)bitmap;
}

const uint8_t* KIV_bitmapPixels(const KIV_Bitmap* bitmap) { return (const uint8_t*)bitmap + 8; }

int KIV_releaseBitmap(KIV_Bitmap* bitmap) {
  free(bitmap);
  return 0;
}
