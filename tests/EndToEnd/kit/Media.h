// Media for the end-to-end tests, made at test time by the program folder's own FFmpeg program:
// short clips with known pictures and sounds, so that what an export holds can be told apart.
#pragma once

#include <chrono>
#include <cstdint>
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
  bool moving = false;  // a test picture that changes every frame instead of the plain colour
  // The plain colour under strong noise that changes every frame: pictures no encoder can make
  // small, so an output fills the bitrate it is given.
  bool noisy = false;
  // Stereo noise, each side its own, in place of the tone: a sound no encoder can make small, so
  // an output fills the sound bitrate it is given.
  bool noisySound = false;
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
  std::string Jpeg(const std::string& name, int width, int height, const std::string& colour);
  // A PNG with an alpha channel: wholly transparent but for an opaque box of `colour` over its
  // middle half (from a quarter of its width and height to three quarters).
  std::string PngWithTransparentBorder(const std::string& name, int width, int height, const std::string& colour);
  // A black, silent video (H.264/AAC, 25 fps) with a white flash of `flashFrames` frames and a
  // 1 kHz tone burst of 0.1 s that start together at `at` seconds.
  std::string FlashVideo(const std::string& name, double seconds, double at, int width = 160, int height = 120,
                         int flashFrames = 2);
  // The same clip packed as cameras, phones and other programs write their files: the flash and
  // the tone stay together at `at` seconds of the file's time, however its streams lie.
  struct FlashShape {
    std::string colour = "black";  // the picture around the flash
    int width = 160, height = 120;
    int flashFrames = 2;
    double soundSeconds = 0;  // the sound's length; 0: the picture's
    // The sound starts this much later than the picture (the picture later when below 0): each
    // stream is moved so in the file, its flash or tone made that much earlier within it.
    double soundDelay = 0;
    bool variableRate = false;         // frames missing here and there: a picture of variable rate
    std::vector<std::string> options;  // further output options (a timecode, an attachment, maps)
  };
  std::string FlashVideo(const std::string& name, double seconds, double at, const FlashShape& shape);
  // A silent video of a checkerboard of 4 x 4 squares, the colours of `squareColours` (0xRRGGBB)
  // row by row from the top left, each the same in every frame; `options` are further output
  // options (a display rotation: "-metadata:s:v", "rotate=90").
  std::string PatternVideo(const std::string& name, double seconds, const std::vector<uint32_t>& squareColours,
                           int width = 320, int height = 240, int fps = 10,
                           const std::vector<std::string>& options = {});
  // The same, its pictures from `changeAt` seconds on showing the squares of `laterColours`
  // instead: a video whose last picture differs from its first.
  std::string PatternVideo(const std::string& name, double seconds, const std::vector<uint32_t>& squareColours,
                           double changeAt, const std::vector<uint32_t>& laterColours, int width, int height, int fps);

  // Colour bars (silent, H.264, 10 fps) as a camera or another program writes them: SMPTE HD bars
  // when `hd` (drawn in BT.709, as HD video is), else SMPTE bars (drawn in BT.601); `options` are
  // further output options (the pixel format, the colours the file declares).
  std::string ColourBars(const std::string& name, double seconds, int width, int height, bool hd,
                         const std::vector<std::string>& options);
  // A video with sound (H.264/AAC, 25 fps, `colour`, 440 Hz) whose sound packets were damaged on
  // the way into the file: their decoding fails now and then.
  std::string VideoWithDamagedSound(const std::string& name, double seconds, int width, int height,
                                    const std::string& colour);

  // ---- Files as users keep them: sound alone in any container, photos in any picture format ----
  // A tone of `seconds` (stereo, 44.1 kHz) alone in a file, encoded with the output options `codec`
  // (the extension chooses the container).
  std::string Sound(const std::string& name, double seconds, int toneHz, const std::vector<std::string>& codec);
  // A still picture of one colour, encoded with the output options `codec` (none: the extension's
  // own picture format).
  std::string Still(const std::string& name, int width, int height, const std::string& colour,
                    const std::vector<std::string>& codec = {});
  // A photo as a phone takes it: a JPEG of the four quarters (kQuarterRed ... of Looks.h) stored
  // `width` x `height` as the sensor lay, with an EXIF block whose orientation entry (1 to 8; 6 for
  // a phone held upright) says how it is shown, written in the byte order of `bigEndian`.
  std::string Photo(const std::string& name, int width, int height, int orientation, bool bigEndian = true);
  // An MP3 tone with a cover picture of one colour in its tags, as music shops and CD rippers
  // write them.
  std::string Mp3WithCover(const std::string& name, double seconds, int toneHz, const std::string& coverColour);

  const std::string& Folder() const { return folder_; }
  std::string LastLog() const;

 private:
  std::string Make(const std::string& name, std::vector<std::string> args);
  std::string folder_;
  std::string log_;
};

}  // namespace e2e
