// The sanitizer settings of the tree's test and fuzz programs. Included by exactly one source file
// of each program (it defines the functions the sanitizer runtimes look for).
#pragma once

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
#ifdef MONTARO_TSAN_SUPPRESSIONS
// The thread build: the suppressions of the libraries that are not instrumented (the file says
// which and why), both stacks of a lock-order report, and a failed run on any report.
#define MONTARO_TSAN_OPTIONS "suppressions=" MONTARO_TSAN_SUPPRESSIONS " second_deadlock_stack=1 exitcode=66"
const char* __tsan_default_options() { return MONTARO_TSAN_OPTIONS; }
#endif
}
