/*
 * Each row of a table becomes a flash clip, made by the maker's FlashVideo in its own folder. The
 * table holds no paths: a row marks a neighbouring file with '@', and MakeMediaShape puts the
 * folder in front of it when the clip is made. A row with chapters takes a second step, which
 * copies a plain clip and adds them. Test names come from the same table by index, so index and
 * name agree as long as both use one order. The camera folder has a list of its own.
 */
#include "tests/EndToEnd/kit/MediaShapes.h"

#include <cctype>
#include <fstream>

#include "tests/support/LibavChapters.h"

namespace e2e {

namespace {
// A file a shape names beside it, by the name its arguments give it after a '@'.
constexpr const char* kFont = "caption font.ttf";
}  // namespace

std::vector<MediaShapeCase> MediaShapes() {
  const std::string blue = "0x2060C0";
  // The two flags after a shape are `editable`, then `chapters`; a row that leaves them out is
  // editable and has no chapters.
  return {
      {"camera timecode.mov", {.colour = blue, .options = {"-timecode", "01:00:00:00"}}},
      {"chapters.mp4", {.colour = blue}, true, true},
      {"with font.mkv",
       {.colour = blue,
        .options = {"-attach", std::string("@") + kFont, "-metadata:s:t", "mimetype=application/x-truetype-font"}}},
      // An edit list puts the sound (with its encoder's priming) 0.3 s after the picture.
      {"sound later.mp4", {.colour = blue, .soundDelay = 0.3}},
      {"picture later.ts", {.colour = blue, .soundDelay = -0.4}},
      {"variable rate.mp4", {.colour = blue, .variableRate = true}},
      {"long sound.mp4", {.colour = blue, .soundSeconds = kShapeSeconds + 1}},
      {"sound stream first.flv", {.colour = blue, .options = {"-map", "1:a", "-map", "0:v"}}},
      {"bare stream.h264", {.colour = blue}, false, false},
  };
}

std::string MakeMediaShape(MediaMaker& maker, const MediaShapeCase& shape) {
  const std::string folder = maker.Folder() + "/";
  // Filler bytes stand in for the font, since only an attachment is needed. The temporary stream
  // closes at the end of the statement, so the file is complete before the maker runs.
  std::ofstream(folder + kFont, std::ios::binary) << std::string(2048, '\x5A');
  MediaMaker::FlashShape made = shape.shape;
  // Works on a copy, as the table row is const: "@caption font.ttf" becomes the folder's path
  // followed by "caption font.ttf". Any option that begins with '@' is treated this way.
  for (std::string& a : made.options)
    if (!a.empty() && a[0] == '@') a = folder + a.substr(1);
  if (!shape.chapters) return maker.FlashVideo(shape.name, kShapeSeconds, kShapeFlashAt, made);
  // The program takes no chapters from its inputs: they are written into a copy.
  const std::string plain = maker.FlashVideo(std::string("plain ") + shape.name, kShapeSeconds, kShapeFlashAt, made);
  const std::string path = folder + shape.name;
  // The chapters meet at the flash, 0 to 1.2 s and 1.2 to 2.5 s, and so cover the whole clip. An
  // empty `plain` skips the copy.
  const bool copied = !plain.empty() && CopyWithChapters(plain, path,
                                                         {{0, kShapeFlashAt, "Before the flash"},
                                                          {kShapeFlashAt, kShapeSeconds, "From the flash"}});
  return copied ? path : "";
}

std::vector<std::string> MakeCameraFolder(MediaMaker& maker, double seconds) {
  const struct {
    const char* name;
    std::vector<std::string> options;
  } videos[] = {
      {"00001.MTS", {"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}},
      {"IMG_0001.MOV", {"-f", "mov"}},
      {"clip.m4v", {"-f", "mp4"}},
      {"clip.mkv", {}},
      {"clip.webm", {"-c:v", "libvpx", "-c:a", "libopus"}},
      {"flat.mp4", {}},
  };
  std::vector<std::string> names;
  // The names are returned in this list's order, which must stay sorted by byte value: digits,
  // then capitals, then small letters.
  for (const auto& video : videos) {
    MediaMaker::FlashShape shape;
    shape.options = video.options;
    if (maker.FlashVideo(video.name, seconds, seconds / 2, shape).empty()) return {};
    names.emplace_back(video.name);
  }
  if (maker.Jpeg("IMG_0002.JPG", 160, 120, "0xE02020").empty()) return {};
  std::ofstream(maker.Folder() + "/notes.txt") << "the trip to the sea";
  return names;
}

std::string MediaShapeTestName(size_t index) {
  std::string name;
  // "camera timecode.mov" gives "camera_timecode_mov". The cast is needed because isalnum is
  // undefined for negative char values. `index` must lie within the table, and names that differ
  // only in punctuation would give the same test name.
  for (char c : std::string(MediaShapes()[index].name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace e2e
