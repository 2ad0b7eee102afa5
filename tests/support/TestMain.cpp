// main() of every test program: headless, no sound card, and the sanitizer settings of the tree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SanitizerDefaults.h"

// A test program may define these in one of its own sources (the end-to-end tests move into a
// private copy of the program folder first and remove it afterwards). The first runs before the
// tests and answers whether they run (else *exitCode is the program's result); the second gets the
// tests' result and answers the program's.
__attribute__((weak)) bool MontaroBeforeTests(int argc, char** argv, int* exitCode);
__attribute__((weak)) int MontaroAfterTests(int result);

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("MONTARO_HEADLESS", "1", 1);
#ifdef MONTARO_TSAN_OPTIONS
  // The programs a test starts (the tools of the program folder) are built the same way.
  setenv("TSAN_OPTIONS", MONTARO_TSAN_OPTIONS, 0);
#endif
  if (MontaroBeforeTests) {
    int exitCode = 0;
    if (!MontaroBeforeTests(argc, argv, &exitCode)) return exitCode;
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  return MontaroAfterTests ? MontaroAfterTests(result) : result;
}
