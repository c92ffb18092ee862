// The app's lines on the standard error stream.
#pragma once

#include <string_view>

namespace zub::runtime {

// Writes "[zub] " and the text as one line, in one write, so that another thread's output never
// tears it. The text may carry outside text (a manifest's addresses and keys): a control character
// in it shows as "\xNN", so that the line stays one line and no terminal acts on it.
void log_line(std::string_view text);

}  // namespace zub::runtime
