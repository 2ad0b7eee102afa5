// The player helper that the play window starts to show one media file inside its video host:
// "QorPlay2 -i <file> -x <width> -y <height>", with the host window's number in SDL_WINDOWID. It
// decodes the file's pictures with the media reader, fits each whole in width x height at the
// proportions it is shown at (its samples' and its turn's) and shows it at its time through the
// shared surface of that window (ReUse/VideoSurface), and plays the file's
// sound on the sound device alongside (a file without pictures plays its sound alone); without a
// sound device it shows the pictures only. It ends by itself at the end of the file, when its
// parent process has gone, or when a newer helper has taken the window. What it does goes to its
// standard output, which the play window sends to a file.
#pragma once

#include <string>
#include <vector>

namespace qorplay2 {

struct Options {
  std::string file;
  int width = 0, height = 0;  // 0: the picture's own size
  long window = -1;           // -1: no window to show in
};

// Reads the arguments (after the program name) and the window number; false with a reason when
// they do not name a file or a size is not a number.
bool ParseArguments(const std::vector<std::string>& args, const char* windowId, Options* out, std::string* error);

// Plays the file; the process's exit code (0 at the end of the file, 1 when it cannot be played).
// The last line of the output tells how it ended: "QorPlay2: ended after N pictures and S s of
// sound" (or "stopped" when the window went first).
int Play(const Options& options, const std::string& libraryFolder);

}  // namespace qorplay2
