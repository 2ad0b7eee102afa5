// What the end-to-end tests look for in a picture or a file: the share of a picture in a colour,
// the times at which a flash clip's picture turns bright, and each flash of an export with its tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/WinUser.h"
#include "tests/support/LibavProbe.h"

namespace Gdiplus {
class Bitmap;
}

namespace e2e {

// The share of the pixels (0xRRGGBB in the low bytes) within a small distance of the colour.
double ShareNear(const std::vector<uint32_t>& pixels, uint32_t colour);

// The mean colours of the four quarters of a picture (0xRRGGBB in the low bytes, rows top-down),
// each taken over the middle half of its quarter: top left, top right, bottom left, bottom right.
// Empty for a picture of less than 4 x 4 pixels.
std::vector<uint32_t> QuarterColours(const std::vector<uint32_t>& pixels, int width, int height);
std::vector<uint32_t> QuarterColours(const RgbPicture& picture);
// The picture's pixels as 0xRRGGBB, rows top-down.
std::vector<uint32_t> PixelsOf(const RgbPicture& picture);
// The pixels of a bitmap (0xRRGGBB, rows top-down).
std::vector<uint32_t> BitmapPixels(Gdiplus::Bitmap& bitmap);
// The pixels of a picture file as the program's picture loader reads it, and its width and height;
// empty (0 x 0) when it does not load.
std::vector<uint32_t> PictureFilePixels(const std::string& path, int* width, int* height);
// The part of a picture that is not black (a picture shown in its own proportions inside a frame of
// others has black around it): its pixels, rows top-down, and its width and height (0 x 0 when
// all is black).
std::vector<uint32_t> LitPart(const std::vector<uint32_t>& pixels, int width, int height, int* partWidth,
                              int* partHeight);
// Where that part lies in the picture (0 x 0 when all is black).
struct PictureBox {
  int x = 0, y = 0, width = 0, height = 0;
};
PictureBox LitBox(const std::vector<uint32_t>& pixels, int width, int height);
// Whether the box is, within `slack` pixels, the largest box of the proportions `aspect` (width /
// height) that an area of `areaWidth` x `areaHeight` holds, centred in it: a picture shown whole at
// those proportions.
bool IsWholeAndCentred(const PictureBox& box, int areaWidth, int areaHeight, double aspect, int slack = 2);
// The box as text for a failure's message.
std::string BoxText(const PictureBox& box, int areaWidth, int areaHeight);

// The pixels (0xRRGGBB, rows top-down) of the `area` of a window's client area as it shows on the
// screen, and its width and height (0 x 0 and none when the area is empty).
std::vector<uint32_t> VideoAreaPixels(HWND hwnd, const RECT& area, int* width, int* height);
// The same of the screen itself, `area` in screen coordinates: what a display shows there, the
// windows stacked as it stacks them (the headless screen's stacking, user::TestDriver::ReadScreen).
std::vector<uint32_t> ScreenPixels(const RECT& area, int* width, int* height);
// How many pixels of two pictures of one size differ (every pixel of the larger when the sizes do).
size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
// Each of the colours within `slack` of the one expected (and as many of them).
bool ColoursNear(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& expected, int slack = 48);
// Colours as text for a failure's message: RRGGBB and a space each.
std::string ColourText(const std::vector<uint32_t>& colours);

// What the screen shows over a window's video area: where the part that is not black lies, the
// mean colours of that part's quarters, how many pixels show something else than the window there
// (another window over it), and whether the window covers the whole screen.
struct ScreenLook {
  PictureBox box;
  int width = 0, height = 0;
  std::vector<uint32_t> quarters;
  size_t hidden = 0;
  bool coversScreen = false;
  std::string Text() const;
};
// `video` in the window's client coordinates, `videoOnScreen` the same on the screen, `window` the
// window's rectangle on the screen (read on the window's thread).
ScreenLook LookAtScreenOver(HWND hwnd, const RECT& video, const RECT& videoOnScreen, const RECT& window);

// A picture of four coloured quarters, red top left, green top right, blue bottom left, white
// bottom right: where it is shown turned or mirrored, its quarters tell how. As squares for
// MediaMaker::PatternVideo, four rows of four.
constexpr uint32_t kQuarterRed = 0xFF0000, kQuarterGreen = 0x00FF00, kQuarterBlue = 0x0000FF, kQuarterWhite = 0xFFFFFF;
std::vector<uint32_t> QuarterSquares();
// The squares of a picture of four quarters of other colours (top left, top right, bottom left,
// bottom right), as MediaMaker::PatternVideo takes them.
std::vector<uint32_t> QuarterSquares(const std::vector<uint32_t>& quarters);

// The times at which the picture turns bright (a frame brighter than mid-grey after a darker one).
std::vector<double> FlashTimes(const std::vector<FrameLevel>& frames);

// Each flash of the file and its tone lie together where the project has them (`at`, in seconds):
// the flash and the tone each within a frame of 25 fps of its time, and within a frame of each other.
void ExpectFlashesWithTheirTones(const std::string& file, const std::vector<double>& at);

// The amplitude of the `hz` part of the sound (its channels averaged) over `span` seconds centred
// at `centre` (counted from the first sample), Hann-weighted: a tone of amplitude a that covers
// the window gives a; a step into it at the centre gives a / 2; a tone of another pitch, far from
// this one, next to nothing.
double ToneAmplitude(const PcmSound& s, double hz, double centre, double span = 0.010);

// The largest sample size over [from, to) seconds and the smallest and largest root mean square
// of its 5 ms windows, a window every millisecond: a steady tone keeps them near its own, a
// dropout takes the smallest down, a click the largest up.
struct SoundWindows {
  double quietest = 1e9, loudest = 0;
  float peak = 0;
};
SoundWindows LookAtSoundWindows(const PcmSound& s, double from, double to);

}  // namespace e2e
