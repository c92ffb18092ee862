// A fresh folder of the test's own under the system's temporary folder.
#pragma once

#include <filesystem>

namespace zub::test_support {

// Made at once, removed with all it holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zub::test_support
