/*
 * Reads any text as window states and checks that each kept entry has a positive width and height
 * and an x within ±1,000,000.
 */
#include "fuzz_input.hpp"
#include "platform/gtk/window_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& [label, state] :
       zub::platform::gtk::read_window_states(zub::fuzz::text_of(data, size))) {
    zub::fuzz::check(state.width > 0 && state.height > 0, "a kept window has a size");
    zub::fuzz::check(state.x >= -1'000'000 && state.x <= 1'000'000, "a kept x is in range");
  }
  return 0;
}
