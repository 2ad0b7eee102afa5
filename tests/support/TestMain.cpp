// main() of every test program: headless, no sound card, and the sanitizer settings of the tree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SanitizerDefaults.h"

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("MONTARO_HEADLESS", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
