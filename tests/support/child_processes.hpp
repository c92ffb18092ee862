// The processes a test's own process started, such as WebKit's helpers.
#pragma once

namespace zub::test_support {

// Ends the processes this one started that still run, and returns once each has ended; false
// when one has not within a few seconds. WebKit's network process outlives the web context that
// started it, as long as this process lives, and would write into a test's folders after the test
// removed them.
bool end_child_processes();

}  // namespace zub::test_support
