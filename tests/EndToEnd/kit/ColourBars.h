// Colour bars as cameras and other programs write them, each file declaring its colours one way
// (or not at all), for the tests of pictures shown and exported in their own colours; and the
// colours of the bars wherever a picture of them is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/EndToEnd/kit/Media.h"
#include "tests/support/LibavProbe.h"

namespace e2e {

struct ColourBarsCase {
  const char* name;  // the file's name
  bool hd;           // SMPTE HD bars, drawn in BT.709; else SMPTE bars, drawn in BT.601
  int width, height;
  std::vector<std::string> options;  // the pixel format and the colour tags the file is written with
  int matrix, range;                 // what the file then declares (AVColorSpace, AVColorRange)
};

// The cases: an HD clip tagged BT.709 as phones, cameras and screen recorders write HD video, a
// full-range BT.601 clip, and a clip that declares nothing.
std::vector<ColourBarsCase> ColourBarsCases();
// The case's file (two seconds), made into the maker's folder; empty when it could not be made.
std::string MakeColourBars(MediaMaker& maker, const ColourBarsCase& c);
// A test's name for case `index`: its file name in letters, digits and '_'.
std::string ColourBarsTestName(size_t index);

// One bar of a picture of bars: where its middle lies (a fraction of the picture's width) and its
// colour there (0xRRGGBB).
struct Bar {
  double at;
  uint32_t colour;
};
// The height (a fraction of the picture's) at which bars are read: where either kind of bars shows
// its row of seven colours.
constexpr double kBarsRow = 0.3;
// The bars of the picture along that row: each run of one colour at least a twentieth of the
// picture wide, its colour taken around its middle.
std::vector<Bar> BarsOf(const RgbPicture& picture);
std::vector<uint32_t> ColoursOf(const std::vector<Bar>& bars);
// The colours a picture shows where the bars lie, in the part of it that is not black (a picture
// shown inside a frame of other proportions has black beside it): pixels 0xRRGGBB, rows top-down.
// Empty when the picture is all black.
std::vector<uint32_t> ColoursAtBars(const std::vector<uint32_t>& pixels, int width, int height,
                                    const std::vector<Bar>& bars);
std::vector<uint32_t> ColoursAtBars(const RgbPicture& picture, const std::vector<Bar>& bars);
// How far a colour shown may lie from the one the file holds: the scaling of pictures shown small
// and the encoding of an export stay inside it; reading the levels in another matrix does not.
constexpr int kBarsSlack = 12;
// Waits until the picture `look` gives (its pixels, width and height) shows the bars in `colours`
// (within kBarsSlack) where `bars` lie; the colours it showed there last.
std::vector<uint32_t> WaitForBars(const std::function<std::vector<uint32_t>(int* width, int* height)>& look,
                                  const std::vector<Bar>& bars, const std::vector<uint32_t>& colours);

}  // namespace e2e
