// The icon images compiled into the program: a white "Z" on #16a34a, as RGBA PNGs. Decoding
// them is the desktop layer's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zub::manifest {

struct IconImage {
  unsigned size;  // width and height in pixels
  std::span<const std::uint8_t> png;
};

// 16, 24, 32, 48, 64 and 256 pixels square, in this order (generated from manifest/icons).
std::span<const IconImage> icon_images();

// The 32-pixel image: the standard icon size where the system names none.
[[nodiscard]] std::optional<IconImage> default_window_icon();

}  // namespace zub::manifest
