// The tools the tests call (openssl, minisign), run to their end.
#pragma once

#include <string>
#include <vector>

namespace zub::test_support {

// Runs the program with its arguments and waits; throws when it cannot start or exits non-zero,
// with what it said. Its output goes to a file of its own: on the test's own streams it would
// hide the test's output, or be taken for the app's.
void run_program(const std::vector<std::string>& command);

}  // namespace zub::test_support
