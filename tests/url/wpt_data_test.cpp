// The data loader names the file it could not read, so a missing or broken copy says which.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "wpt_data.hpp"

namespace zub::url::wpt {
namespace {

TEST(WptData, AFileThatCannotBeOpenedIsNamed) {
  try {
    (void)load("no-such-file.json");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot open " + std::string(ZUB_WPT_URL_DIR) + "/no-such-file.json");
  }
}

}  // namespace
}  // namespace zub::url::wpt
