// Zub for the desktop.
#include "lib/lib.hpp"

int main() {
  zub::lib::run();
}
