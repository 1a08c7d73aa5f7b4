// The PNG encoder, a module of its own with the PNG library, loaded at the
// first picture (png.cpp): a 4-bit palette picture, two pixels a byte.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The libpng calls; a libpng error comes back here through its longjmp.
bool encode(std::FILE* fp, png_structp png, png_infop info, png_bytepp rows, int width, int height,
            const std::uint8_t (*palette)[3]) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, fp);
  png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
  png_set_PLTE(png, info, colours, 16);
  // Sixteen flat colours: unfiltered rows compress well and fast.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// packed: height rows of width / 2 bytes, the left pixel in the high half;
// palette: the sixteen colours, R G B.
extern "C" bool talo_png_write(const char* path, const std::uint8_t* packed, int width, int height,
                               const std::uint8_t (*palette)[3]) {
  const int row_bytes = width / 2;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(packed) + static_cast<std::size_t>(y) * row_bytes;
  std::FILE* fp = std::fopen(path, "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info && encode(fp, png, info, rows.data(), width, height, palette);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (std::fclose(fp) != 0) ok = false;
  return ok;
}
