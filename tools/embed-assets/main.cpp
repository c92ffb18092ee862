// embed-assets <pages folder> <output .cpp> <function name>
//
// Compiles the page build's output into the program: each file under the key "/" + its path,
// as a brotli stream, with the script hashes that the served security policy needs.
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "pages.hpp"
#include "write_table.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 4) {
    std::cerr << "usage: embed-assets <pages folder> <output .cpp> <function name>\n";
    return 2;
  }
  if (sodium_init() < 0) {
    std::cerr << "embed-assets: libsodium could not start\n";
    return 1;
  }
  const auto pages = zub::embed_assets::read_pages(argv[1]);
  if (!pages) {
    std::cerr << "embed-assets: " << pages.error() << "\n";
    return 1;
  }
  // Written beside the target and renamed, so a failed run never leaves half a table behind.
  const fs::path output = argv[2];
  const fs::path partial = output.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << zub::embed_assets::table_source(*pages, argv[3]);
    if (!out.flush()) {
      std::cerr << "embed-assets: cannot write " << partial << "\n";
      return 1;
    }
  }
  std::error_code error;
  fs::rename(partial, output, error);
  if (error) {
    std::cerr << "embed-assets: cannot write " << output << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
