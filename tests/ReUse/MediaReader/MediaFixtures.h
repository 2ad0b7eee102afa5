// Media made by the tests themselves through the engine's command line: grey ramps whose frame
// number can be read back from the picture, tones, and helpers that read bitmaps.
#pragma once

#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

// Runs one command line of a fresh engine (an output is overwritten); true when it succeeded.
bool RunTool(std::vector<std::string> words);

struct RampOptions {
  int width = 64;
  int height = 48;
  int frames = 50;
  int step = 4;  // luma of frame N is 40 + step * N
  std::vector<std::string> codec = {"-c:v", "mpeg4", "-qscale:v", "2"};
  std::vector<std::string> extra;  // further output options
};
// A 25 fps clip of grey frames whose brightness counts the frames.
bool MakeGreyRamp(const std::string& path, const RampOptions& ramp);
// A clip of one solid colour ("red", "0x3060C0") in the pixel format, with the codec.
bool MakeSolidClip(const std::string& path, const std::string& colour, int w, int h, int frames,
                   std::vector<std::string> codec);
// The four-quarter picture (tests/support/Quarters.h) stored at w x h, `seconds` at 25 fps in
// H.264, written with a display rotation of `rotate` clockwise degrees ("" none), as a phone writes
// an upright recording.
bool MakeQuarters(const std::string& path, int w, int h, const std::string& rotate, double seconds = 0.4);
// A tone of `seconds` at the rate and channel count (a sine of `frequency` Hz at an eighth of full
// scale).
bool MakeTone(const std::string& path, double seconds, int rate, int channels, std::vector<std::string> codec = {},
              int frequency = 440);

// A long sound made quickly: a 10 s ADTS tone (8 kHz, one channel, 8 kbit/s: 10 KB; its frames
// follow one another in any number) written `copies` times over into one file; the part is made
// in `folder`.
bool MakeLongAdts(const std::string& folder, const std::string& path, int copies);

// The frame number a ramp picture shows (from its centre pixel), or -1 without a picture.
int RampFrameNumber(Gdiplus::Bitmap* bitmap, int step = 4);
// Blue, green, red of one pixel.
struct Bgr {
  int b, g, r;
};
Bgr PixelAt(Gdiplus::Bitmap* bitmap, int x, int y);
// Number of file descriptors the process holds open.
int OpenFileCount();
