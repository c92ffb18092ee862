/*
 * Checks the generated icon set by reading each PNG's header bytes directly and decoding it with
 * libpng's simplified API into RGBA pixels. The decoded pixels are sampled at corners and at
 * fractions of the size, so the same checks apply to every size from 16 to 256 pixels.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <vector>

#include "manifest/icons.hpp"

namespace zub::manifest {
namespace {

// Decoded pixels, row by row, four bytes per pixel.
struct Rgba {
  std::vector<std::uint8_t> pixels;
  unsigned width = 0;
  unsigned height = 0;
  // The pixel starts at byte (y * width + x) * 4: x = 1, y = 2 at width 16 gives (32 + 1) * 4 =
  // 132.
  std::array<std::uint8_t, 4> at(unsigned x, unsigned y) const {
    const auto* p = &pixels[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// On any decoding failure the result has width 0, so the size checks in the tests fail instead of
// reading pixels.
Rgba decode(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgba rgba;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return rgba;
  // Asks libpng to convert whatever the file stores into 8-bit RGBA before the buffer is sized for
  // it.
  image.format = PNG_FORMAT_RGBA;
  rgba.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng work it out from the width.
  if (!png_image_finish_read(&image, nullptr, rgba.pixels.data(), 0, nullptr)) return {};
  rgba.width = image.width;
  rgba.height = image.height;
  return rgba;
}

constexpr std::array<std::uint8_t, 4> kGreen = {0x16, 0xa3, 0x4a, 0xff};
constexpr std::array<std::uint8_t, 4> kWhite = {0xff, 0xff, 0xff, 0xff};

TEST(Icons, SixSquareRgbaImages) {
  std::vector<unsigned> sizes;
  for (const auto& image : icon_images()) {
    sizes.push_back(image.size);
    // The header itself: 8-bit samples, colour type 6 (RGBA).
    ASSERT_GT(image.png.size(), 26u);
    EXPECT_EQ(image.png[24], 8) << image.size;
    EXPECT_EQ(image.png[25], 6) << image.size;
    const auto rgba = decode(image.png);
    EXPECT_EQ(rgba.width, image.size);
    EXPECT_EQ(rgba.height, image.size);
  }
  EXPECT_EQ(sizes, (std::vector<unsigned>{16, 24, 32, 48, 64, 256}));
}

TEST(Icons, AWhiteZOnTheLogoGreen) {
  for (const auto& image : icon_images()) {
    const auto rgba = decode(image.png);
    ASSERT_EQ(rgba.width, image.size);
    const auto last = image.size - 1;
    for (const auto& [x, y] : {std::pair{0u, 0u}, {last, 0u}, {0u, last}, {last, last}}) {
      EXPECT_EQ(rgba.at(x, y), kGreen) << image.size;
    }
    // The top bar, the middle of the diagonal and the bottom bar; beside the diagonal, green.
    const auto s = image.size;
    // Points are taken as percentages of the size: at 16 pixels s * 27 / 100 is 4, at 256 it is
    // 69.
    EXPECT_EQ(rgba.at(s / 2, s * 27 / 100), kWhite) << image.size;
    // The diagonal is about three pixels wide at 16 pixels, so its middle may be blended.
    EXPECT_GT(rgba.at(s / 2, s / 2)[0], 0xe0) << image.size;
    EXPECT_EQ(rgba.at(s / 2, s * 73 / 100), kWhite) << image.size;
    // Points on either side of the diagonal: at 16 pixels these are (4, 6) and (11, 9).
    EXPECT_EQ(rgba.at(s * 30 / 100, s * 40 / 100), kGreen) << image.size;
    EXPECT_EQ(rgba.at(s * 70 / 100, s * 60 / 100), kGreen) << image.size;
  }
}

TEST(Icons, TheDefaultWindowIconIsThe32PixelImage) {
  const auto icon = default_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size, 32u);
  // The same buffer address shows the default icon refers to the third image, the 32-pixel one,
  // rather than a copy of it.
  EXPECT_EQ(icon->png.data(), icon_images()[2].png.data());
}

}  // namespace
}  // namespace zub::manifest
