/*
 * Makes the videos, sounds and pictures that the end-to-end tests feed to the program, by
 * composing FFmpeg command lines with generated inputs. The public makers build an argument list
 * and hand it to MediaMaker::Make, which copies a matching file from a shared cache or runs the
 * tool through RunProgram and then stores the result. Success is the path of a file in the maker's
 * folder, failure an empty string, with the tool's output left in the log that LastLog reads.
 * Photo and Mp3WithCover first make a helper picture by the same path, so they stop early when
 * that fails.
 */
#include "tests/EndToEnd/kit/Media.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/ExifPhoto.h"

extern char** environ;

namespace e2e {

// Runs argv[0] with its output going to `log` and polls until it ends or the limit passes. The
// result is the exit code, or -1 for an empty argv, a program that did not start, one killed at
// the limit and one ended by a signal, so a caller needs only to compare with 0.
int RunProgram(const std::vector<std::string>& argv, const std::string& log, std::chrono::seconds limit) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they are added: standard error is pointed at the log only after
  // standard output has been opened on it. Both then share one file position and do not overwrite
  // each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The pointers borrow the strings of `argv`, which must stay alive and unchanged until the
  // spawn; the list has to end in a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program, as FfmpegTool
  // gives.
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + WithinCase(limit);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Waits without WNOHANG this time: the killed child has to be collected, or it would stay as
      // a zombie for the rest of the test run.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool is taken from the root of the program copies, or from the program's own folder when
// there is no such root. CachedMediaPath reads the time and size of this same file, so both must
// go through this function.
std::string FfmpegTool() {
  const std::string root = ProgramCopyRoot();
  return (root.empty() ? ProgramFolder() : root) + "/ffmpeg";
}

MediaMaker::MediaMaker(std::string folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

// Reads the log of the latest Make only. After a maker that calls Make twice, that is the second
// call's log, or the first one's if it failed. A file taken from the cache leaves a single line
// naming its source.
std::string MediaMaker::LastLog() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Where made media are kept for every run of the build: beside the runs' program folders. A file
// is named by what made it (the tool, its arguments and the file's extension), so a file found
// there is the file the same command would make again.
std::string CachedMediaPath(const std::vector<std::string>& args, const std::string& name) {
  // An empty result means no caching: there is no root to put the folder beside, or the tool's
  // time cannot be read. Make then runs the tool each time.
  const std::string root = ProgramCopyRoot();
  if (root.empty()) return "";
  std::error_code ec;
  const auto tool = std::filesystem::last_write_time(FfmpegTool(), ec);
  if (ec) return "";
  uint64_t h = 1469598103934665603ull;
  // Each byte is XORed in and multiplied through. The extra 0xFF closes each text, so that the
  // arguments "ab", "c" and "a", "bc" give different keys.
  const auto mix = [&h](const std::string& text) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xFF) * 1099511628211ull;
  };
  for (const std::string& a : args) mix(a);
  // The tool's time and size are part of the key, so a replaced tool does not get files made by
  // the earlier one.
  mix(std::to_string(tool.time_since_epoch().count()));
  mix(std::to_string(std::filesystem::file_size(FfmpegTool(), ec)));
  char key[32];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
  const std::string folder = std::filesystem::path(root).parent_path().string() + "/MediaCache";
  std::filesystem::create_directories(folder, ec);
  // The extension is kept because FFmpeg chooses the container by it: the same arguments for a
  // .mp4 and a .mkv give two cached files. The rest of the name is not in the key, so tests naming
  // the same media differently share one.
  return folder + "/" + key + std::filesystem::path(name).extension().string();
}

// Holds an exclusive lock on a file while it lives, so that two runs side by side make a cached
// file once.
class FileLock {
 public:
  // Blocks until the other holder lets go. If the lock file cannot be opened, the object holds
  // nothing and the caller goes on without a lock.
  explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) {
      flock(fd_, LOCK_UN);
      close(fd_);
    }
  }
  // A copy would unlock and close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// On an error file_size returns the largest value of its type, which is above 0, so the error code
// has to be tested as well.
bool Filled(const std::string& path) {
  std::error_code ec;
  return std::filesystem::file_size(path, ec) > 0 && !ec;
}

}  // namespace

// Makes `name` in the folder from `args`, which hold the inputs and output options but neither the
// tool nor the output path. Returns the path, or an empty string when the tool fails or leaves an
// empty file.
std::string MediaMaker::Make(const std::string& name, std::vector<std::string> args) {
  namespace fs = std::filesystem;
  const std::string path = folder_ + "/" + name;
  log_ = path + ".log";
  // The key must be taken before the tool and the output path are added to `args` below: the path
  // differs from folder to folder, and no two folders would share a file.
  const std::string cached = CachedMediaPath(args, name);
  // Held until the function returns, through the tool's run and the store into the cache. A second
  // run wanting the same file waits here and then finds it made.
  std::unique_ptr<FileLock> lock;
  if (!cached.empty()) {
    lock = std::make_unique<FileLock>(cached + ".lock");
    std::error_code ec;
    // A copy that fails or comes out empty is no error: the code falls through and makes the file
    // anew.
    if (Filled(cached) && fs::copy_file(cached, path, fs::copy_options::overwrite_existing, ec) && Filled(path)) {
      std::ofstream(log_) << "made before: " << cached << "\n";
      return path;
    }
  }
  // With -y the tool overwrites what is already at the path, such as an incomplete copy from the
  // cache; its standard input is /dev/null, so it could not be answered if it asked.
  args.insert(args.begin(), {FfmpegTool(), "-y"});
  args.push_back(path);
  const int code = RunProgram(args, log_, std::chrono::seconds(300));
  TraceStep(("made " + name).c_str());
  if (code != 0 || !Filled(path)) return "";
  if (!cached.empty()) {
    // Kept whole or not at all: written beside the cache and renamed into it.
    std::error_code ec;
    const std::string part = cached + ".part";
    // A failure to store only sets `ec` and removes the part file; the media at `path` is good and
    // is still returned.
    if (fs::copy_file(path, part, fs::copy_options::overwrite_existing, ec)) fs::rename(part, cached, ec);
    if (ec) fs::remove(part, ec);
  }
  return path;
}

namespace {
// Writes up to six significant digits without trailing zeros: 2.0 becomes "2", 0.98 stays "0.98",
// 1234.567 becomes "1234.57".
std::string Num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
std::string Tone(int hz, double seconds) {
  return "sine=frequency=" + std::to_string(hz) + ":sample_rate=44100:duration=" + Num(seconds);
}
// The bar separates two channels, each with its own random state, so left and right differ.
// 2*random-1 runs from -1 to 1, which leaves samples within 0.4 of zero.
std::string Noise(double seconds) {
  return "aevalsrc=0.4*(2*random(0)-1)|0.4*(2*random(1)-1):s=44100:d=" + Num(seconds);
}
}  // namespace

// A moving test picture or a plain colour, with noise laid over it if asked. Sound is a second
// input, added only for a tone above 0 Hz or for noise; noise wins when both are set, and with
// neither the file has no sound stream.
std::string MediaMaker::Video(const std::string& name, const VideoSpec& v) {
  std::vector<std::string> args{"-f", "lavfi", "-i",
                                (v.moving ? "testsrc=size=" : "color=c=" + v.colour + ":size=") +
                                    std::to_string(v.width) + "x" + std::to_string(v.height) +
                                    ":rate=" + std::to_string(v.fps) + ":duration=" + Num(v.seconds) +
                                    (v.noisy ? ",noise=alls=20:allf=t+u" : "")};
  const bool sound = v.toneHz > 0 || v.noisySound;
  if (sound) {
    for (const char* a : {"-f", "lavfi", "-i"}) args.push_back(a);
    args.push_back(v.noisySound ? Noise(v.seconds) : Tone(v.toneHz, v.seconds));
  }
  // FFmpeg applies options to the next file named, so the encoder settings must come after the
  // last input and before the path that Make appends.
  for (const std::string& a : {std::string("-c:v"), v.videoCodec, std::string("-pix_fmt"), std::string("yuv420p")})
    args.push_back(a);
  // Noise is kept whole (a lossy encoding would smooth most of it away).
  if (v.noisy) args.insert(args.end(), {"-qp", "0"});
  if (sound) {
    args.push_back("-c:a");
    args.push_back(v.audioCodec);
  }
  // Noise is kept as whole as the sound encoder can.
  if (v.noisySound) args.insert(args.end(), {"-b:a", "320k"});
  return Make(name, args);
}

// The tone source has one channel; -ac 2 spreads it over two.
std::string MediaMaker::Mp3(const std::string& name, double seconds, int toneHz) {
  return Make(name, {"-f", "lavfi", "-i", Tone(toneHz, seconds), "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"});
}

// Uncompressed 16-bit stereo at 44100 Hz: 44100 x 2 x 2 = 176400 bytes of samples for each second.
std::string MediaMaker::Wav(const std::string& name, double seconds, int toneHz) {
  return Make(name, {"-f", "lavfi", "-i", Tone(toneHz, seconds), "-ac", "2", "-c:a", "pcm_s16le"});
}

// The colour source has no duration and would go on without end; -frames:v 1 is what stops the
// tool, here and in the other stills.
std::string MediaMaker::Png(const std::string& name, int width, int height, const std::string& colour) {
  return Make(
      name, {"-f", "lavfi", "-i", "color=c=" + colour + ":size=" + std::to_string(width) + "x" + std::to_string(height),
             "-frames:v", "1"});
}

std::string MediaMaker::Jpeg(const std::string& name, int width, int height, const std::string& colour) {
  return Make(
      name, {"-f", "lavfi", "-i", "color=c=" + colour + ":size=" + std::to_string(width) + "x" + std::to_string(height),
             "-frames:v", "1", "-pix_fmt", "yuvj420p"});
}

// The noise bitstream filter alters the sound packets after they are encoded. The picture stream
// is left alone, and the trouble shows only when the sound is decoded.
std::string MediaMaker::VideoWithDamagedSound(const std::string& name, double seconds, int width, int height,
                                              const std::string& colour) {
  return Make(name, {"-f", "lavfi", "-i",
                     "color=c=" + colour + ":size=" + std::to_string(width) + "x" + std::to_string(height) +
                         ":rate=25:duration=" + Num(seconds),
                     "-f", "lavfi", "-i", Tone(440, seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                     "-bsf:a", "noise"});
}

// The coloured box has half the width and height and starts a quarter in: for 200 x 100 it is 100
// x 50 at (50, 25). The rgba formats keep the alpha of the clear background through the overlay.
std::string MediaMaker::PngWithTransparentBorder(const std::string& name, int width, int height,
                                                 const std::string& colour) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string box = std::to_string(width / 2) + "x" + std::to_string(height / 2);
  return Make(name, {"-f", "lavfi", "-i", "color=c=black@0.0:size=" + size + ",format=rgba", "-f", "lavfi", "-i",
                     "color=c=" + colour + ":size=" + box, "-filter_complex",
                     "[0][1]overlay=" + std::to_string(width / 4) + ":" + std::to_string(height / 4) +
                         ":format=auto,format=rgba",
                     "-frames:v", "1", "-update", "1"});
}

std::string MediaMaker::FlashVideo(const std::string& name, double seconds, double at, int width, int height,
                                   int flashFrames) {
  return FlashVideo(name, seconds, at, FlashShape{.width = width, .height = height, .flashFrames = flashFrames});
}

std::string MediaMaker::FlashVideo(const std::string& name, double seconds, double at, const FlashShape& shape) {
  constexpr int kFps = 25;
  const double pictureDelay = shape.soundDelay < 0 ? -shape.soundDelay : 0;
  const double soundDelay = shape.soundDelay > 0 ? shape.soundDelay : 0;
  // The flash covers whole frames from the one that starts at `at`.
  const double flashAt = at - pictureDelay;
  // The bounds lie half a frame outside the wanted frames, so rounding cannot gain or lose one.
  // For a flash at 1 s of 3 frames they are 0.98 and 1.1: the frames at 1.00, 1.04 and 1.08 are
  // white, those at 0.96 and 1.12 are not.
  const std::string from = Num(flashAt - 0.5 / kFps), to = Num(flashAt + (shape.flashFrames - 0.5) / kFps);
  std::string picture = "color=c=" + shape.colour + ":size=" + std::to_string(shape.width) + "x" +
                        std::to_string(shape.height) + ":rate=" + std::to_string(kFps) +
                        ":duration=" + Num(seconds - pictureDelay) +
                        ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(t," + from + "," + to + ")'";
  // Frames left out (with their times kept) in the first part of the picture, away from the flash.
  if (shape.variableRate) picture += ",select='not(between(n,5,9)+between(n,14,15))'";
  const double toneAt = at - soundDelay;
  // Shortened by the delay so that the sound still ends at the wanted time of the file: 4 s with a
  // delay of 0.5 gives 3.5 s of sound, from 0.5 to 4.
  const double soundLength = (shape.soundSeconds > 0 ? shape.soundSeconds : seconds) - soundDelay;
  const std::string sound = "aevalsrc=exprs='if(between(t," + Num(toneAt) + "," + Num(toneAt + 0.1) +
                            "),0.8*sin(2*PI*1000*t),0)':s=44100:d=" + Num(soundLength);
  std::vector<std::string> args;
  // -itsoffset acts on the next input only, so each one must stand directly before the input it
  // delays.
  if (pictureDelay > 0) args.insert(args.end(), {"-itsoffset", Num(pictureDelay)});
  args.insert(args.end(), {"-f", "lavfi", "-i", picture});
  if (soundDelay > 0) args.insert(args.end(), {"-itsoffset", Num(soundDelay)});
  args.insert(args.end(), {"-f", "lavfi", "-i", sound});
  // Without vfr the tool could fill the gaps with repeated frames. The frames left out are 5 to 9
  // and 14 to 15, up to 0.6 s of the picture's own time, so a flash has to start after that.
  if (shape.variableRate) args.insert(args.end(), {"-vsync", "vfr"});
  args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  // The caller's options come last, and FFmpeg takes the last of a repeated option, so they can
  // replace the codecs above.
  args.insert(args.end(), shape.options.begin(), shape.options.end());
  return Make(name, args);
}

namespace {
// Boxes over a picture of `width` x `height` drawing a checkerboard of 4 x 4 squares, the colours
// of `colours` row by row from the top left; drawn only while `enable` holds (an FFmpeg timeline
// expression) where one is given.
std::string SquareBoxes(const std::vector<uint32_t>& colours, int width, int height, const std::string& enable = "") {
  // The mask drops the top byte, so there are always six digits: 0xFF becomes 0x0000FF.
  auto hex = [](uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", c & 0xFFFFFF);
    return std::string(text);
  };
  std::string boxes;
  // Each box begins with a comma, so the result is appended straight to a source. Colours past the
  // sixteenth are ignored, and missing ones leave black squares. Widths and heights that are
  // multiples of 4 tile without black lines; a width of 322 gives boxes 80 wide at 0, 80, 161 and
  // 241.
  for (size_t i = 0; i < colours.size() && i < 16; ++i)
    boxes += ",drawbox=x=" + std::to_string(static_cast<int>(i % 4) * width / 4) +
             ":y=" + std::to_string(static_cast<int>(i / 4) * height / 4) + ":w=" + std::to_string(width / 4) +
             ":h=" + std::to_string(height / 4) + ":color=" + hex(colours[i]) + ":t=fill" +
             (enable.empty() ? "" : ":enable='" + enable + "'");
  return boxes;
}
std::string BlackPicture(double seconds, int width, int height, int fps) {
  return "color=c=black:size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + std::to_string(fps) +
         ":duration=" + Num(seconds);
}
}  // namespace

std::string MediaMaker::PatternVideo(const std::string& name, double seconds, const std::vector<uint32_t>& colours,
                                     int width, int height, int fps, const std::vector<std::string>& options) {
  const std::string graph = BlackPicture(seconds, width, height, fps) + SquareBoxes(colours, width, height);
  std::vector<std::string> args{"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-pix_fmt", "yuv420p"};
  args.insert(args.end(), options.begin(), options.end());
  return Make(name, args);
}

std::string MediaMaker::PatternVideo(const std::string& name, double seconds, const std::vector<uint32_t>& colours,
                                     double changeAt, const std::vector<uint32_t>& laterColours, int width, int height,
                                     int fps) {
  // Both sets of boxes compare with the same rounded time, one with lt and one with gte, so a
  // frame shows exactly one set. For a change at 2 s and 25 fps, the frame at 1.96 has the first
  // colours and the frame at 2.00 the later ones.
  const std::string graph = BlackPicture(seconds, width, height, fps) +
                            SquareBoxes(colours, width, height, "lt(t," + Num(changeAt) + ")") +
                            SquareBoxes(laterColours, width, height, "gte(t," + Num(changeAt) + ")");
  return Make(name, {"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

std::string MediaMaker::ColourBars(const std::string& name, double seconds, int width, int height, bool hd,
                                   const std::vector<std::string>& options) {
  std::vector<std::string> args{"-f",
                                "lavfi",
                                "-i",
                                std::string(hd ? "smptehdbars" : "smptebars") + "=size=" + std::to_string(width) + "x" +
                                    std::to_string(height) + ":rate=10:duration=" + Num(seconds),
                                "-c:v",
                                "libx264"};
  // No pixel format is set above, so the options decide it, or else the encoder.
  args.insert(args.end(), options.begin(), options.end());
  return Make(name, args);
}

std::string MediaMaker::Sound(const std::string& name, double seconds, int toneHz,
                              const std::vector<std::string>& codec) {
  std::vector<std::string> args{"-f", "lavfi", "-i", Tone(toneHz, seconds), "-ac", "2"};
  args.insert(args.end(), codec.begin(), codec.end());
  return Make(name, args);
}

// `codec` holds whole output arguments; when it is empty, FFmpeg picks the encoder by the
// extension of `name`.
std::string MediaMaker::Still(const std::string& name, int width, int height, const std::string& colour,
                              const std::vector<std::string>& codec) {
  std::vector<std::string> args{
      "-f",        "lavfi", "-i", "color=c=" + colour + ":size=" + std::to_string(width) + "x" + std::to_string(height),
      "-frames:v", "1"};
  args.insert(args.end(), codec.begin(), codec.end());
  return Make(name, args);
}

// Red top left, green top right, blue bottom left and white bottom right, as the pixels are
// stored. The orientation is only written into the file as a tag; the pixels are not turned.
std::string MediaMaker::Photo(const std::string& name, int width, int height, int orientation, bool bigEndian) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string half = "w=" + std::to_string(width / 2) + ":h=" + std::to_string(height / 2);
  const std::string right = "x=" + std::to_string(width / 2), bottom = "y=" + std::to_string(height / 2);
  // The colour is lime because FFmpeg's "green" is the darker 0x008000, while the quarter expected
  // is 0x00FF00.
  const std::string stored = Make(
      name + " as stored.jpg",
      {"-f", "lavfi", "-i",
       "color=c=red:size=" + size + ",drawbox=" + right + ":y=0:" + half + ":color=lime:t=fill,drawbox=x=0:" + bottom +
           ":" + half + ":color=blue:t=fill,drawbox=" + right + ":" + bottom + ":" + half + ":color=white:t=fill",
       "-frames:v", "1", "-pix_fmt", "yuvj420p"});
  if (stored.empty()) return "";
  std::ifstream in(stored, std::ios::binary);
  const std::string photo = exifphoto::JpegWithOrientation(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), orientation, bigEndian);
  if (photo.empty()) return "";
  const std::string path = folder_ + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << photo;
  // Flushing first makes a failed write show here instead of being lost when the stream closes.
  return out.flush() ? path : "";
}

std::string MediaMaker::Mp3WithCover(const std::string& name, double seconds, int toneHz,
                                     const std::string& coverColour) {
  const std::string cover = Png(name + " cover.png", 100, 100, coverColour);
  if (cover.empty()) return "";
  // The maps take the sound from the first input and the picture from the second; the PNG stream
  // becomes the cover in the MP3's tag.
  return Make(name, {"-f", "lavfi", "-i", Tone(toneHz, seconds), "-i", cover, "-map", "0:a", "-map", "1:v", "-ac", "2",
                     "-c:a", "libmp3lame", "-b:a", "128k", "-c:v", "png"});
}

}  // namespace e2e
