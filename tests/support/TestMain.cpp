// main() of every test program: headless, no sound card, and the sanitizer settings of the tree.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
// Process-lifetime caches that the system libraries keep until exit by design.
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libcairo.so\n"
         "leak:libSDL2-2.0.so\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libpulse.so\n"
         "leak:libasound.so\n";
}
const char* __ubsan_default_options() { return "print_stacktrace=1"; }
}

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
  if (MontaroBeforeTests) {
    int exitCode = 0;
    if (!MontaroBeforeTests(argc, argv, &exitCode)) return exitCode;
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  return MontaroAfterTests ? MontaroAfterTests(result) : result;
}
