// Media for the end-to-end tests, made at test time by the program folder's own FFmpeg program:
// short clips with known pictures and sounds, so that what an export holds can be told apart.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

// Runs a program (no shell) with its output and errors in `log` until it ends; one that outlives
// `limit` is stopped. Its exit code; -1 when it could not start or was stopped.
int RunProgram(const std::vector<std::string>& argv, const std::string& log, std::chrono::seconds limit);

// The program folder's FFmpeg program.
std::string FfmpegTool();

struct VideoSpec {
  double seconds = 2;
  int width = 320, height = 240;
  int fps = 25;
  std::string colour = "0x2060C0";  // the whole picture (an FFmpeg colour)
  int toneHz = 440;                 // 0: no sound
  std::string videoCodec = "libx264";
  std::string audioCodec = "aac";
};

class MediaMaker {
 public:
  // Files go into `folder` (made when missing).
  explicit MediaMaker(std::string folder);

  // Each answers the file's path; empty (with the tool's report in LastLog) when it failed.
  std::string Video(const std::string& name, const VideoSpec& spec = {});
  std::string Mp3(const std::string& name, double seconds, int toneHz = 660);
  std::string Wav(const std::string& name, double seconds, int toneHz = 550);
  std::string Png(const std::string& name, int width, int height, const std::string& colour);

  const std::string& Folder() const { return folder_; }
  std::string LastLog() const;

 private:
  std::string Make(const std::string& name, std::vector<std::string> args);
  std::string folder_;
  std::string log_;
};

}  // namespace e2e
