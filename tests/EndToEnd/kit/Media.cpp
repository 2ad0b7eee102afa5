#include "tests/EndToEnd/kit/Media.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/EndToEnd/kit/ProgramCopy.h"

extern char** environ;

namespace e2e {

int RunProgram(const std::vector<std::string>& argv, const std::string& log, std::chrono::seconds limit) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FfmpegTool() {
  const std::string root = ProgramCopyRoot();
  return (root.empty() ? ProgramFolder() : root) + "/ffmpeg";
}

MediaMaker::MediaMaker(std::string folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

std::string MediaMaker::LastLog() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string MediaMaker::Make(const std::string& name, std::vector<std::string> args) {
  const std::string path = folder_ + "/" + name;
  log_ = path + ".log";
  args.insert(args.begin(), {FfmpegTool(), "-y"});
  args.push_back(path);
  const int code = RunProgram(args, log_, std::chrono::seconds(300));
  std::error_code ec;
  if (code != 0 || std::filesystem::file_size(path, ec) == 0 || ec) return "";
  return path;
}

namespace {
std::string Num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
std::string Tone(int hz, double seconds) {
  return "sine=frequency=" + std::to_string(hz) + ":sample_rate=44100:duration=" + Num(seconds);
}
}  // namespace

std::string MediaMaker::Video(const std::string& name, const VideoSpec& v) {
  std::vector<std::string> args{"-f", "lavfi", "-i",
                                "color=c=" + v.colour + ":size=" + std::to_string(v.width) + "x" +
                                    std::to_string(v.height) + ":rate=" + std::to_string(v.fps) +
                                    ":duration=" + Num(v.seconds)};
  if (v.toneHz > 0) {
    for (const char* a : {"-f", "lavfi", "-i"}) args.push_back(a);
    args.push_back(Tone(v.toneHz, v.seconds));
  }
  for (const std::string& a : {std::string("-c:v"), v.videoCodec, std::string("-pix_fmt"), std::string("yuv420p")})
    args.push_back(a);
  if (v.toneHz > 0) {
    args.push_back("-c:a");
    args.push_back(v.audioCodec);
  }
  return Make(name, args);
}

std::string MediaMaker::Mp3(const std::string& name, double seconds, int toneHz) {
  return Make(name, {"-f", "lavfi", "-i", Tone(toneHz, seconds), "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"});
}

std::string MediaMaker::Wav(const std::string& name, double seconds, int toneHz) {
  return Make(name, {"-f", "lavfi", "-i", Tone(toneHz, seconds), "-ac", "2", "-c:a", "pcm_s16le"});
}

std::string MediaMaker::Png(const std::string& name, int width, int height, const std::string& colour) {
  return Make(
      name, {"-f", "lavfi", "-i", "color=c=" + colour + ":size=" + std::to_string(width) + "x" + std::to_string(height),
             "-frames:v", "1"});
}

}  // namespace e2e
