// Projects that several end-to-end tests start from, built as a user builds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"

namespace e2e {

// The basic project's media: a video with sound (H.264/AAC, 2 s, blue, 440 Hz), a picture (green),
// an MP3 (2 s, 660 Hz) and a WAV (2 s, 550 Hz), made in the run's "UserFiles" folder.
struct BasicMedia {
  std::string video, picture, mp3, wav;
  std::vector<std::string> All() const { return {video, picture, mp3, wav}; }
  bool Made() const { return !video.empty() && !picture.empty() && !mp3.empty() && !wav.empty(); }
};
BasicMedia MakeBasicMedia(MediaMaker& media);

// The colours and tones of the basic media, as an export shows them.
inline constexpr uint32_t kVideoColour = 0x2060C0;
inline constexpr uint32_t kPictureColour = 0x30A040;
inline constexpr int kVideoTone = 440, kMp3Tone = 660, kWavTone = 550;

// Imports the media into the clip bin (one file dialog) and adds them to the timeline as a user
// does (a clip goes in at the play position): the video (its sound goes to the audio track); "go
// to end"; the picture; then, with the audio track chosen, the MP3 and (`withWav`) the WAV, which
// goes in before the MP3. The video track then holds the video [0, 2 s) and the picture
// [2 s, 7 s); the audio track the video's sound [0, 2 s), then the WAV [2 s, 4 s) and the MP3
// [4 s, 6 s) (without the WAV: the MP3 [2 s, 4 s)).
void BuildBasicProject(Editor& editor, const BasicMedia& media, bool withWav = true);

// A project of one video with sound (made as `name`), as long as `seconds`: imported into the clip
// bin and added to the timeline.
void BuildVideoProject(Editor& editor, MediaMaker& media, const std::string& name, double seconds);

// Gives a saved project the rows that a project made from one of the system's own recordings
// brings besides the text row (callouts, cursor items, surveys), with one item each: a callout
// [1 s, 3 s), a cursor item from 1 s and a survey item at 1.5 s, in the project's side files, as
// that project keeps them. Written by the running editor's own project model, in a project
// manager of its own; the editor's current project is left alone.
void AddRecordingRows(Editor& editor, const std::string& projectFile);

// Gives a saved project a quiz row with a quiz item at each of the times (ms, in order): each
// titled `title`, with one question of single choice with the answers, in the project's side file,
// as the project keeps it. Written as AddRecordingRows writes; the editor's current project is left
// alone.
void AddQuizzes(Editor& editor, const std::string& projectFile, const std::vector<int64_t>& at,
                const std::string& title, const std::string& question, const std::vector<std::string>& answers);

}  // namespace e2e
