// The player helper program of the program folder (see QorPlay2.h).
#include <cstdio>
#include <cstdlib>

#include "ReUse/FileManager.h"
#include "tools/qorplay2/QorPlay2.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  qorplay2::Options options;
  std::string error;
  if (!qorplay2::ParseArguments(args, std::getenv("SDL_WINDOWID"), &options, &error)) {
    std::printf("QorPlay2: %s\nusage: QorPlay2 -i <file> [-x <width>] [-y <height>]\n", error.c_str());
    return 1;
  }
  // The FFmpeg libraries of the program folder, where the helper lives.
  return qorplay2::Play(options, std::string(CFileManager::GetAppFolder()));
}
