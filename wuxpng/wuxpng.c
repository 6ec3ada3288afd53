#include "wuxpng/wuxpng.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>

#define PNG_MAX_EXPANSION (1032u * 32u)

typedef struct ReadStream {
  int32_t remaining;
  const unsigned char* cursor;
} ReadStream;

/* A short read fills dst with zeros and returns NULL. */
static ReadStream* readStream(ReadStream* stream, unsigned char* dst, size_t len) {
  if (stream->remaining < 0 || (size_t)stream->remaining < len) {
    memset(dst, 0, len);
    return NULL;
  }
  memcpy(dst, stream->cursor, len);
  stream->cursor += len;
  stream->remaining -= (int32_t)len;
  return stream;
}

/* Past the end of the data libpng would take the zeros as more chunks and,
 * given a chunk length near 2 GiB, checksum zeros for seconds: stop at once. */
static void userReadData(png_structp png, png_bytep dst, png_size_t len) {
  if (readStream((ReadStream*)png_get_io_ptr(png), dst, len) == NULL)
    png_error(png, "read past the end of the data");
}

/* Keeps libpng quiet: a broken file is reported by the null result. */
static void silentError(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

static void silentWarning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

PNG_Image* PNG_read(const void* data, int size, PNG_Image* image) {
  if (image == NULL) return NULL;
  memset(image, 0, sizeof *image);
  if (data == NULL || size < 8) return NULL;

  ReadStream stream = {size, (const unsigned char*)data};
  unsigned char signature[8];
  if (readStream(&stream, signature, sizeof signature) == NULL) return NULL;
  if (png_sig_cmp(signature, 0, sizeof signature) != 0) return NULL;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, silentError, silentWarning);
  if (png == NULL) return NULL;
  png_infop info = png_create_info_struct(png);
  if (info == NULL) {
    png_destroy_read_struct(&png, NULL, NULL);
    return NULL;
  }

  /* volatile: both are changed between setjmp and a possible longjmp. */
  unsigned char* volatile pixels = NULL;
  png_bytepp volatile rows = NULL;

  if (setjmp(png_jmpbuf(png))) {
    free(rows);
    free(pixels);
    png_destroy_read_struct(&png, &info, NULL);
    memset(image, 0, sizeof *image);
    return NULL;
  }

  /* libpng refuses larger headers before anything is allocated for them. */
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_chunk_cache_max(png, 128);
  png_set_chunk_malloc_max(png, PNG_MAX_BYTES);

  png_set_read_fn(png, &stream, userReadData);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  int colorType = png_get_color_type(png, info);

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  png_uint_32 channels = png_get_channels(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  if (width == 0 || height == 0 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE || channels == 0 ||
      channels > 4 || rowBytes != (size_t)width * channels)
    png_longjmp(png, 1);
  /* width, height ≤ 4096 and channels ≤ 4: the product fits, then the cap. */
  size_t total = rowBytes * height;
  if (total > PNG_MAX_BYTES) png_longjmp(png, 1);
  /* Deflate packs at most 1032 bytes into one, and unpacking 1-bit palette
   * samples multiplies them by 32 at most: a file too small for its header's
   * size is refused before its buffer is made. */
  if (total / PNG_MAX_EXPANSION > (size_t)size) png_longjmp(png, 1);

  pixels = (unsigned char*)malloc(total);
  rows = (png_bytepp)malloc(sizeof(png_bytep) * height);
  if (pixels == NULL || rows == NULL) png_longjmp(png, 1);
  for (png_uint_32 i = 0; i < height; ++i) rows[i] = pixels + (size_t)(height - 1 - i) * rowBytes;

  png_read_image(png, rows);

  free(rows);
  png_destroy_read_struct(&png, &info, NULL);
  image->width = width;
  image->height = height;
  image->bytesPerPixel = channels;
  image->pixels = pixels;
  return image;
}

void PNG_release(void* pixels) { free(pixels); }
