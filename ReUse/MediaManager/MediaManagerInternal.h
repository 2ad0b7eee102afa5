// Pieces shared by the media-information sources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/PictureTurn.h"
#include "platform/base/base.h"

namespace Gdiplus {
class Bitmap;
}  // namespace Gdiplus
struct AVStream;

// True for the system's own recordings (".dqz", ".dqv", ".exe" in any case).
bool IsRecordingPath(const CString& path);
// Runs a program with its output in the report until it ends; one that writes nothing (report or
// output) for `stallMs` is stopped and reported in its report. True when it ran to its end.
bool RunToolAndWait(const std::vector<std::string>& argv, const std::string& report, DWORD stallMs);
// The stored picture turned as `turn` says and reduced to `width` x `height` (at most its shown
// size; its own for no reduction), averaged over areas, in one copy: in its pixel format where
// that is 24 or 32 bits, else in 32 bits with alpha. Null for a size out of range or when memory
// runs out.
std::unique_ptr<Gdiplus::Bitmap> ShownPicture(Gdiplus::Bitmap* stored, const PictureTurn& turn, int width, int height);

// How a still's own picture asks to be turned (a photo's orientation entry, which the decoder
// hands over with the picture), for `stream` of the file at `path` as the media libraries opened
// it. Looked for only where such an entry can be: in a stream of a still picture codec that holds
// one picture; the look is bounded as the look into a file's kind is (its first packets and
// bytes), so a video whose pictures never decode is not read to its end. None otherwise.
PictureTurn StillPictureTurn(const CString& path, const AVStream* stream);
