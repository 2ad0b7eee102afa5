#include "tests/EndToEnd/kit/Projects.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Montaro/Shell/QorEditorDlg.h"

namespace e2e {

namespace {
std::string Hex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", colour);
  return text;
}
}  // namespace

BasicMedia MakeBasicMedia(MediaMaker& media) {
  BasicMedia m;
  m.video = media.Video("holiday clip.mp4", VideoSpec{.seconds = 2, .colour = Hex(kVideoColour), .toneHz = kVideoTone});
  EXPECT_FALSE(m.video.empty()) << media.LastLog();
  m.picture = media.Png("still picture.png", 320, 240, Hex(kPictureColour));
  EXPECT_FALSE(m.picture.empty()) << media.LastLog();
  m.mp3 = media.Mp3("music.mp3", 2, kMp3Tone);
  EXPECT_FALSE(m.mp3.empty()) << media.LastLog();
  m.wav = media.Wav("voice.wav", 2, kWavTone);
  EXPECT_FALSE(m.wav.empty()) << media.LastLog();
  return m;
}

void BuildBasicProject(Editor& editor, const BasicMedia& media, bool withWav) {
  editor.ImportIntoClipBin(media.All());
  const std::vector<std::string> bin = editor.ClipBinFiles();
  ASSERT_EQ(bin, media.All());
  editor.AddToTimeline(0);
  editor.MenuCommand(ID_GOTO_END);
  editor.AddToTimeline(1);
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(2);
  if (withWav) editor.AddToTimeline(3);
}

}  // namespace e2e
