// Fixtures of the AVI tests: DIB sections with a known picture, WAV images, and a reader that
// reopens written files with libavformat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReUse/AVI/AVIFileManager.h"
#include "tests/support/LibavProbe.h"

// A bottom-up DIB section whose pixel (x, y) has the colour of PatternColour(x, y, seed).
HBITMAP MakeDib(int width, int height, int bits, int seed, void** pixels = nullptr);
// Blue, green, red of the test picture.
void PatternColour(int x, int y, int seed, uint8_t* b, uint8_t* g, uint8_t* r);
// The image of a WAV file of 16-bit samples: the 44-byte header and `frames` sample frames.
std::string MakeWav(int rate, int channels, int frames);
