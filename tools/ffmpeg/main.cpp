// The FFmpeg command-line program: runs its arguments as one command line of the engine and
// exits with the run's result (0 success, 1 failure). It prints what the command-line tool prints
// on its console (input and output descriptions, the stream mapping, the progress line and the
// summary at the end) on standard error, at the information level unless -loglevel says
// otherwise. The FFmpeg libraries are taken from the program's folder when they are there, else
// from the system's library path.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string ProgramFolder() {
  char exe[PATH_MAX + 1] = {0};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return ".";
  std::string path(exe, static_cast<size_t>(n));
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  InitFFmpeg(ProgramFolder().c_str());
  if (!FFmpegBound()) {
    fprintf(stderr, "The FFmpeg libraries could not be loaded.\n");
    return 1;
  }
  g_ffmpegConsoleLevel.store(AV_LOG_INFO);
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  return engine.main(argc - 1, argv + 1);
}
