// Media shaped as cameras, phones and other programs write them, for the end-to-end tests: each a
// flash clip (a white flash and a 1 kHz tone burst together at kShapeFlashAt seconds of the file's
// time, on a blue picture) packed one way: with a timecode, chapter or attachment stream, with its
// sound starting later or earlier than its picture, at a variable frame rate, with sound longer
// than the picture, with its sound stream before its picture stream, or as a bare stream whose
// length no container tells.
#pragma once

#include <string>
#include <vector>

#include "tests/EndToEnd/kit/Media.h"

namespace e2e {

constexpr double kShapeSeconds = 2.5, kShapeFlashAt = 1.2;
constexpr unsigned kShapeColour = 0x2060C0;

struct MediaShapeCase {
  const char* name;  // the file's name, its extension choosing the container
  MediaMaker::FlashShape shape;
  bool editable = true;   // a case of the editor's table (a bare stream is only played)
  bool chapters = false;  // a chapter track is written into the file (the program writes none)
};

// The table of shapes.
std::vector<MediaShapeCase> MediaShapes();
// The file of a shape, made into the maker's folder with the files it names beside it (a chapters
// list, a font); empty when it could not be made.
std::string MakeMediaShape(MediaMaker& maker, const MediaShapeCase& shape);
// A test's name for shape `index`: its file name in letters, digits and '_'.
std::string MediaShapeTestName(size_t index);

// A folder as a phone and a camcorder leave it, made in the maker's folder: a phone's
// "IMG_0001.MOV", a camcorder's "00001.MTS" (MPEG-2 transport in 192-byte packets, AC-3 sound) and
// videos of other programs (.mkv, .webm, .m4v, .mp4), each a flash clip of `seconds`, beside a
// photo ("IMG_0002.JPG") and a note ("notes.txt"). The names of the videos as a listing by name
// orders them; empty when one could not be made (the maker's log tells why).
std::vector<std::string> MakeCameraFolder(MediaMaker& maker, double seconds);

}  // namespace e2e
