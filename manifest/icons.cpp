/*
 * Picks the first compiled-in icon image that is 32 pixels square, or none if no image has that
 * size.
 */
#include "manifest/icons.hpp"

#include <algorithm>

namespace zub::manifest {

std::optional<IconImage> default_window_icon() {
  constexpr unsigned standard_size = 32;
  const auto images = icon_images();
  const auto image = std::ranges::find(images, standard_size, &IconImage::size);
  if (image == images.end()) return std::nullopt;
  return *image;
}

}  // namespace zub::manifest
