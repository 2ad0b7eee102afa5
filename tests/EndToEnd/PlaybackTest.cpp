// The engine as a user meets it: two videos back to back, the first split, a caption from the
// captions panel. The export shows the caption in its span only and keeps the sound going across
// every join; the preview's clock keeps with the sound the audio device takes; undo and redo while
// the preview plays leave the editor working.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"

namespace {

constexpr uint32_t kFirstColour = 0x2060C0, kSecondColour = 0xC04020;

struct JoinMedia {
  std::string first, second;
};

JoinMedia MakeJoinMedia() {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  JoinMedia m;
  m.first = maker.Video("first.mp4", e2e::VideoSpec{.seconds = 2, .colour = "0x2060C0", .toneHz = 440});
  EXPECT_FALSE(m.first.empty()) << maker.LastLog();
  m.second = maker.Video("second.mp4", e2e::VideoSpec{.seconds = 3, .colour = "0xC04020", .toneHz = 660});
  EXPECT_FALSE(m.second.empty()) << maker.LastLog();
  return m;
}

// Imports both videos and adds them one after the other: the first [0, 2 s), the second
// [2 s, 5 s), each with its sound on the audio track.
void AddBackToBack(e2e::Editor& editor, const JoinMedia& media) {
  editor.ImportIntoClipBin({media.first, media.second});
  editor.AddToTimeline(0);
  editor.MenuCommand(ID_GOTO_END);
  editor.AddToTimeline(1);
}

// Splits every track at `ms`, as the timeline does for a marker.
void SplitAt(e2e::Editor& editor, int64_t ms) {
  editor.OnUi([&] {
    auto* timeline = dynamic_cast<CTimelineDlg*>(editor.Main().m_pTimeline);
    if (timeline)
      ::SendMessage(timeline->GetSafeHwnd(), UM_SPLIT_AT_TIME, static_cast<WPARAM>(ms), static_cast<LPARAM>(-1));
  });
  editor.Idle();
}

// Adds a caption at the start of the timeline through the captions panel's Add button: white text
// on a dark box in the lower part of the frame, for 4 s.
void AddCaptionAtStart(e2e::Editor& editor) {
  const HWND panel = editor.OnUi([&]() -> HWND {
    CQorEditorDlg& main = editor.Main();
    main.m_projManager.position = 0;
    main.m_projManager.NotifyPositionChanged();
    main.m_children->ShowPage(kPageCaptions, TRUE);
    CDataManDlg* host = main.m_children->TaskPanelHost();
    return host && host->m_pPanels && host->m_pPanels->m_dlgCaptions ? host->m_pPanels->m_dlgCaptions->GetSafeHwnd()
                                                                     : nullptr;
  });
  ASSERT_NE(panel, nullptr) << "No captions panel";
  editor.Idle();
  // The panel's Add button, as its click notifies the panel.
  constexpr int kAddButton = 6571;
  editor.OnUi([&] {
    ::SendMessage(panel, WM_COMMAND, MAKEWPARAM(kAddButton, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(panel, kAddButton)));
  });
  editor.Idle();
  const e2e::Box box = editor.ShowingBox();
  EXPECT_EQ(box.hwnd, nullptr) << box.Text();
  if (box.hwnd) editor.Answer(box, true);
  EXPECT_EQ(editor.OnUi([&] { return static_cast<int>(editor.Main().m_projManager.captionList.GetSize()); }), 1);
}

// Counts the pixels of the caption's box (dark) and text (white) in the lower band of a picture
// where the caption stands (10% to 90% across, 80% to 90% down).
struct CaptionPixels {
  int dark = 0, light = 0, total = 0;
};
CaptionPixels CaptionBand(const RgbPicture& p) {
  CaptionPixels c;
  for (int y = p.height * 80 / 100 + 1; y < p.height * 90 / 100 - 1; ++y)
    for (int x = p.width * 10 / 100 + 1; x < p.width * 90 / 100 - 1; ++x) {
      const uint32_t px = p.At(x, y);
      const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      if (r < 40 && g < 40 && b < 40) ++c.dark;
      if (r > 200 && g > 200 && b > 200) ++c.light;
      ++c.total;
    }
  return c;
}

TEST(EndToEndPlayback, ASplitClipAJoinAndACaptionExportWithTheCaptionInItsSpanAndSoundAcrossTheJoins) {
  const JoinMedia media = MakeJoinMedia();
  ASSERT_FALSE(media.first.empty() || media.second.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddBackToBack(editor, media);
  SplitAt(editor, 1000);
  const std::vector<e2e::TimelineTrack> tracks = editor.Timeline();
  size_t videoClips = 0, soundClips = 0;
  for (const e2e::TimelineTrack& t : tracks) {
    if (t.kind == 2) videoClips += t.clips.size();
    if (t.kind == 3) soundClips += t.clips.size();
  }
  EXPECT_EQ(videoClips, 3u);
  EXPECT_EQ(soundClips, 3u);
  EXPECT_NEAR(static_cast<double>(editor.ProjectDuration()), 5000.0, 150.0);
  AddCaptionAtStart(editor);
  editor.SavePicture(editor.MainWindow(), "playback-project.png");

  e2e::ExportChoice choice;
  choice.name = "joins";
  const e2e::ExportResult out = editor.Export(choice);
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  // The caption stands over the first clip in its span, and is gone once its 4 s are over.
  for (double t : {0.5, 1.5, 2.5}) {
    const RgbPicture p = ReadPictureAt(out.outputPath, t);
    ASSERT_FALSE(p.empty()) << t;
    const CaptionPixels c = CaptionBand(p);
    EXPECT_GT(c.dark, c.total / 3) << "no caption box at " << t << " s";
    EXPECT_GT(c.light, 20) << "no caption text at " << t << " s";
  }
  const RgbPicture after = ReadPictureAt(out.outputPath, 4.6);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(CaptionBand(after).dark, 0);
  EXPECT_LT(
      ColourDistance(after.Mean(after.width / 10, after.height * 8 / 10, after.width * 9 / 10, after.height * 9 / 10),
                     kSecondColour),
      40);
  const RgbPicture before = ReadPictureAt(out.outputPath, 0.5);
  EXPECT_LT(ColourDistance(before.Mean(0, 0, before.width, before.height / 2), kFirstColour), 40);

  // The sound goes on across the split (1 s) and the join (2 s): no quiet run longer than a
  // fraction of a tone's period, and the level on both sides of each.
  const PcmSound sound = ReadSound(out.outputPath);
  ASSERT_GT(sound.sampleRate, 0);
  EXPECT_NEAR(sound.Seconds(), 5.0, 0.3);
  for (double join : {1.0, 2.0}) {
    EXPECT_LT(sound.LongestQuiet(0.01f, join - 0.25, join + 0.25), 0.005) << "a gap at " << join << " s";
    EXPECT_GT(sound.Rms(join - 0.1, join - 0.02), 0.03) << "before " << join << " s";
    EXPECT_GT(sound.Rms(join + 0.02, join + 0.1), 0.03) << "after " << join << " s";
  }
  EXPECT_LT(sound.LongestQuiet(0.01f, 0.2, 4.8), 0.005);
}

TEST(EndToEndPlayback, ThePreviewKeepsWithItsSoundAndSurvivesUndoAndRedoWhilePlaying) {
  const JoinMedia media = MakeJoinMedia();
  ASSERT_FALSE(media.first.empty() || media.second.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddBackToBack(editor, media);
  const int64_t duration = editor.ProjectDuration();
  ASSERT_NEAR(static_cast<double>(duration), 5000.0, 150.0);
  // Two splits through the Split command, each of which the user can take back: the second video
  // track clip at 3 s, then the first at 1 s.
  editor.SelectTrack(2);
  for (const auto& [clip, at] : {std::pair<int, int64_t>{1, 3000}, std::pair<int, int64_t>{0, 1000}}) {
    editor.OnUi([&] {
      CQorProjManager& pm = editor.Main().m_projManager;
      pm.currentClip = clip;
      pm.position = at;
      pm.NotifyPositionChanged();
    });
    editor.MenuCommand(ID_SPLIT);
  }
  const auto videoClips = [&] {
    size_t n = 0;
    for (const e2e::TimelineTrack& t : editor.Timeline())
      if (t.kind == 2) n += t.clips.size();
    return n;
  };
  EXPECT_EQ(videoClips(), 4u);

  // A play from the start to the end. The device takes sound at its own pace (SDL's dummy driver
  // here); the clock never runs ahead of what it has taken by more than a step and the carry
  // between two takes, so a project of 5 s does not end before about 5 s of sound was taken.
  editor.PlayFromStart();
  std::vector<e2e::PreviewLook> looks;
  const bool ended = e2e::WaitFor(
      [&] {
        const e2e::PreviewLook look = editor.LookAtPreview();
        if (look.playing) looks.push_back(look);
        return !looks.empty() && !look.playing;
      },
      e2e::kLongLimit, e2e::kUiLookPace);
  ASSERT_TRUE(ended) << "The preview did not end";
  // The clock as the play left it: its last tick (a look while playing may come well before it on
  // a busy machine).
  looks.push_back(editor.LookAtPreview());
  ASSERT_GT(looks.size(), 5u);
  int64_t most = 0;
  double ahead = 0, soundAtEnd = 0;
  for (const e2e::PreviewLook& l : looks) {
    if (l.soundMs > 0) ahead = std::max(ahead, static_cast<double>(l.clockMs) - l.soundMs);
    most = std::max(most, l.clockMs);
    soundAtEnd = std::max(soundAtEnd, l.soundMs);
  }
  EXPECT_LT(ahead, 250.0) << "the clock ran ahead of the sound";
  EXPECT_GT(most, duration - 500) << "the clock stopped short";
  EXPECT_GT(soundAtEnd, duration * 0.8) << "the play ended before its sound was played";
  // The clock moved on through the play, not in one jump at its end.
  const size_t middle = looks.size() / 2;
  EXPECT_GT(looks[middle].clockMs, 0);
  EXPECT_LT(looks[middle].clockMs, duration);

  // Undo and redo while the preview plays: the project changes under the play, which reads its
  // own copies (a read of freed clips is caught by the sanitized build).
  for (int round = 0; round < 3; ++round) {
    editor.PlayFromStart();
    EXPECT_TRUE(e2e::WaitFor(
        [&] {
          const e2e::PreviewLook look = editor.LookAtPreview();
          return look.playing && look.clockMs > 300;
        },
        e2e::kStepLimit, e2e::kUiLookPace));
    editor.CommandWhilePlaying(ID_UNDO);
    editor.CommandWhilePlaying(ID_REDO);
    editor.CommandWhilePlaying(ID_UNDO);
    e2e::WaitFor([&] { return editor.LookAtPreview().clockMs > 600; }, std::chrono::seconds(10), e2e::kUiLookPace);
    editor.CommandWhilePlaying(ID_REDO);
    editor.CommandWhilePlaying(ID_STOP);
    editor.Idle();
    ASSERT_TRUE(editor.Running());
  }
  EXPECT_NEAR(static_cast<double>(editor.ProjectDuration()), static_cast<double>(duration), 150.0);
  EXPECT_EQ(videoClips(), 4u);
  editor.SavePicture(editor.MainWindow(), "playback-after-undo.png");
}

// The caption stands where the stopped preview shows it also while the preview plays: the played
// picture is composed at its own corner and copied into the play rectangle, which lies inside its
// window below the title strip.
TEST(EndToEndPlayback, ACaptionStaysInPlaceWhenThePreviewPlays) {
  const JoinMedia media = MakeJoinMedia();
  ASSERT_FALSE(media.second.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({media.second});
  editor.AddToTimeline(0);
  AddCaptionAtStart(editor);
  // The caption box (dark pixels) in the play rectangle's lower half, in play-window pixels.
  struct Where {
    HWND play = nullptr;
    RECT video{};
  };
  const Where where = editor.OnUi([&] {
    Where w;
    if (CPlayWinDlg* play = dynamic_cast<CPlayWinDlg*>(editor.Main().m_pPlayWin)) {
      w.play = play->GetSafeHwnd();
      w.video = play->m_rcVideo;
    }
    return w;
  });
  ASSERT_NE(where.play, nullptr);
  ASSERT_GT(where.video.left + where.video.top, 0) << "the play rectangle starts at the window's corner";
  const auto captionBox = [&] {
    int width = 0, height = 0;
    const std::vector<uint32_t> px = user::TestDriver::ReadPixels(where.play, true, &width, &height);
    RECT box{INT_MAX, INT_MAX, -1, -1};
    const int middle = (where.video.top + where.video.bottom) / 2;
    for (int y = middle; y < where.video.bottom && y < height; ++y)
      for (int x = where.video.left; x < where.video.right && x < width; ++x) {
        const uint32_t c = px[static_cast<size_t>(y) * width + x];
        if (((c >> 16) & 0xFF) < 40 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) < 40) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
      }
    return box;
  };
  const RECT still = captionBox();
  ASSERT_GT(still.right, still.left) << "no caption in the stopped preview";

  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  editor.PlayFromStart();
  RECT played{};
  const bool seen = e2e::WaitFor(
      [&] {
        if (engine->CurrentTime() < 300) return false;
        played = captionBox();
        return played.right > played.left;
      },
      e2e::kStepLimit, e2e::kUiLookPace);
  editor.CommandWhilePlaying(ID_STOP);
  editor.Idle();
  ASSERT_TRUE(seen) << "no caption in the playing preview";
  EXPECT_NEAR(played.left, still.left, 3);
  EXPECT_NEAR(played.top, still.top, 3);
  EXPECT_NEAR(played.right, still.right, 3);
  EXPECT_NEAR(played.bottom, still.bottom, 3);
}

}  // namespace
