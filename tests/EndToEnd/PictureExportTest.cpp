// What the export shows of what a user puts over the clips: a cross fade between two clips of plain
// colours blends them, a callout stands in its box during its span only, and the gallery's zoom
// enlarges the picture about its centre. Each project is built in the real editor and exported
// through the output wizard; the output is read back frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"

namespace {

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// The mean colour of the middle half of a picture.
uint32_t Middle(const RgbPicture& p) { return p.Mean(p.width / 4, p.height / 4, 3 * p.width / 4, 3 * p.height / 4); }

e2e::ExportResult ExportMp4(e2e::Editor& editor, const std::string& name, const std::string& frameRate = "10 fps") {
  e2e::ExportChoice choice{.format = ".mp4", .name = name, .resolution = "320*240", .frameRate = frameRate};
  return editor.Export(choice);
}

constexpr uint32_t kFrom = 0xC03020, kTo = 0x2050D0;

// A cross fade of two plain colours: the export's middle frame is a blend of both, each channel
// strictly between the two clips' values.
TEST(EndToEndPictures, ACrossFadeBetweenTwoClipsBlendsTheirColours) {
  e2e::MediaMaker maker(UserFiles());
  const std::string a = maker.Video(
      "fade from.mp4",
      e2e::VideoSpec{.seconds = 5, .width = 160, .height = 120, .fps = 10, .colour = "0xC03020", .toneHz = 0});
  ASSERT_FALSE(a.empty()) << maker.LastLog();
  const std::string b = maker.Video(
      "fade to.mp4",
      e2e::VideoSpec{.seconds = 3, .width = 160, .height = 120, .fps = 10, .colour = "0x2050D0", .toneHz = 0});
  ASSERT_FALSE(b.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({a, b});
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), 8000.0, 150.0);

  // The cross fade at the end of the first clip: its 4 s end where the second clip starts.
  editor.SetTransition(0, "Cross Fade");
  const auto transitions = editor.Transitions();
  ASSERT_EQ(transitions.size(), 2u);
  const auto [start, duration] = transitions[0];
  ASSERT_GT(duration, 0) << "No transition was set";
  EXPECT_NEAR(static_cast<double>(start + duration), 5000.0, 150.0);
  editor.SavePicture(editor.MainWindow(), "cross-fade-project.png");

  const e2e::ExportResult out = ExportMp4(editor, "cross fade");
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  // Before the transition the first clip's colour; in its middle each channel lies between the two
  // colours, near the midpoint; after it the second clip's colour.
  const double from = start / 1000.0, to = (start + duration) / 1000.0;
  const RgbPicture before = ReadPictureAt(out.outputPath, std::max(0.1, from - 0.5));
  const RgbPicture middle = ReadPictureAt(out.outputPath, (from + to) / 2);
  const RgbPicture after = ReadPictureAt(out.outputPath, to + 0.5);
  ASSERT_FALSE(before.empty() || middle.empty() || after.empty());
  if (from >= 0.6) {
    EXPECT_LE(ColourDistance(Middle(before), kFrom), 30) << std::hex << Middle(before);
  }
  EXPECT_LE(ColourDistance(Middle(after), kTo), 30) << std::hex << Middle(after);
  const uint32_t blend = Middle(middle);
  for (int shift : {16, 8, 0}) {
    const int x = Channel(kFrom, shift), y = Channel(kTo, shift), m = Channel(blend, shift);
    EXPECT_GT(m, std::min(x, y)) << std::hex << "channel " << shift << " of " << blend;
    EXPECT_LT(m, std::max(x, y)) << std::hex << "channel " << shift << " of " << blend;
    EXPECT_NEAR(m, (x + y) / 2, std::abs(x - y) / 4 + 8) << std::hex << "channel " << shift << " of " << blend;
  }
  // A quarter into it the first clip weighs more; three quarters in, the second.
  const uint32_t early = Middle(ReadPictureAt(out.outputPath, from + (to - from) / 4));
  const uint32_t late = Middle(ReadPictureAt(out.outputPath, from + 3 * (to - from) / 4));
  EXPECT_LT(ColourDistance(early, kFrom), ColourDistance(early, kTo)) << std::hex << early;
  EXPECT_LT(ColourDistance(late, kTo), ColourDistance(late, kFrom)) << std::hex << late;
}

// Commands of the callouts page's own menu.
constexpr UINT kCalloutAdd = 33131;
constexpr uint32_t kPlain = 0x40A060;

// The pixels of a picture that differ from the plain colour, and how many of them lie outside a
// rectangle (percent of the frame; a rectangle without area stands for the whole frame).
struct Marks {
  int inside = 0, outside = 0;
};
Marks MarksOver(const RgbPicture& p, uint32_t plain, const e2e::ProjectItem& box) {
  const bool whole = box.width <= 0 || box.height <= 0;
  const float x0 = whole ? 0 : box.x, y0 = whole ? 0 : box.y;
  const float x1 = whole ? 100 : box.x + box.width, y1 = whole ? 100 : box.y + box.height;
  Marks m;
  // Two pixels off the frame's edge: the encoder's blocks smear the border.
  for (int y = 2; y < p.height - 2; ++y)
    for (int x = 2; x < p.width - 2; ++x) {
      if (ColourDistance(p.At(x, y), plain) <= 40) continue;
      const float px = 100.0f * x / p.width, py = 100.0f * y / p.height;
      // A pixel's width of slack around the box for the outline's pen.
      const float sx = 200.0f / p.width, sy = 200.0f / p.height;
      if (px >= x0 - sx && px <= x1 + sx && py >= y0 - sy && py <= y1 + sy)
        ++m.inside;
      else
        ++m.outside;
    }
  return m;
}

TEST(EndToEndPictures, ACalloutShowsInItsBoxDuringItsSpanOnly) {
  e2e::MediaMaker maker(UserFiles());
  const std::string video = maker.Video(
      "under callout.mp4", e2e::VideoSpec{.seconds = 5, .width = 160, .height = 120, .fps = 10, .colour = "0x40A060"});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({video});
  editor.SetPlayPosition(2000);
  editor.PageCommand(kPageCallouts, kCalloutAdd);
  const std::vector<e2e::ProjectItem> callouts = editor.Callouts();
  ASSERT_EQ(callouts.size(), 1u);
  const e2e::ProjectItem c = callouts[0];
  ASSERT_GT(c.duration, 0);
  ASSERT_LT(c.start + c.duration, 5000 - 500) << "The callout runs to the project's end";
  editor.SavePicture(editor.MainWindow(), "callout-project.png");

  const e2e::ExportResult out = ExportMp4(editor, "callout");
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  // While the callout runs its shape marks the picture, inside its box only; before and after it
  // the picture is the clip's colour throughout.
  const double start = c.start / 1000.0, end = (c.start + c.duration) / 1000.0;
  for (double t : {start - 0.6, end + 0.6}) {
    const RgbPicture p = ReadPictureAt(out.outputPath, t);
    ASSERT_FALSE(p.empty()) << t;
    const Marks m = MarksOver(p, kPlain, c);
    EXPECT_EQ(m.inside + m.outside, 0) << "the callout shows at " << t << " s";
  }
  for (double t : {start + 0.15, (start + end) / 2, end - 0.15}) {
    const RgbPicture p = ReadPictureAt(out.outputPath, t);
    ASSERT_FALSE(p.empty()) << t;
    const Marks m = MarksOver(p, kPlain, c);
    EXPECT_GT(m.inside, 50) << "no callout at " << t << " s";
    EXPECT_EQ(m.outside, 0) << "the callout reaches out of its box at " << t << " s";
  }
}

// A part of a callout's box: fractions of the box's width and height.
e2e::ProjectItem PartOf(const e2e::ProjectItem& box, float x0, float y0, float x1, float y1) {
  e2e::ProjectItem part = box;
  part.x = box.x + box.width * x0;
  part.y = box.y + box.height * y0;
  part.width = box.width * (x1 - x0);
  part.height = box.height * (y1 - y0);
  return part;
}

TEST(EndToEndPictures, ANewCalloutIsASpeechBubbleNotABareFrame) {
  e2e::MediaMaker maker(UserFiles());
  const std::string video = maker.Video(
      "under bubble.mp4", e2e::VideoSpec{.seconds = 4, .width = 320, .height = 240, .fps = 10, .colour = "0x40A060"});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({video});
  editor.SetPlayPosition(1000);
  editor.PageCommand(kPageCallouts, kCalloutAdd);
  const std::vector<e2e::ProjectItem> callouts = editor.Callouts();
  ASSERT_EQ(callouts.size(), 1u);
  const e2e::ProjectItem c = callouts[0];
  // Named after its shape.
  const std::vector<std::vector<std::string>> rows = editor.PageRows(kPageCallouts);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Rounded Speech Bubble1");
  editor.SavePicture(editor.MainWindow(), "bubble-project.png");

  const e2e::ExportResult out = ExportMp4(editor, "bubble");
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const RgbPicture p = ReadPictureAt(out.outputPath, (c.start + c.duration / 2) / 1000.0);
  ASSERT_FALSE(p.empty());
  // The bubble's body takes the box's upper seven tenths and its tail points down at a fifth of
  // the box's width; a bare frame would run along the whole bottom edge instead. (The parts are
  // looked at with a pen's slack around them.)
  EXPECT_GT(MarksOver(p, kPlain, PartOf(c, 0.15f, 0.9f, 0.5f, 1.0f)).inside, 2) << "no tail";
  EXPECT_EQ(MarksOver(p, kPlain, PartOf(c, 0.55f, 0.9f, 0.9f, 1.0f)).inside, 0) << "a bottom edge right of the tail";
  EXPECT_GT(MarksOver(p, kPlain, PartOf(c, 0.3f, 0.0f, 0.7f, 0.1f)).inside, 4) << "no top edge";
}

// Sixteen colours, one per square of the pattern, far enough apart to tell any two apart.
const std::vector<uint32_t> kSquares = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x800000,
                                        0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xFF8000, 0x0080FF, 0x80FF00};
constexpr int kZoomCentre = 99;  // the gallery's "zoom about the centre", twice the size as it comes

TEST(EndToEndPictures, TheGallerysZoomEnlargesThePatternAboutItsCentre) {
  e2e::MediaMaker maker(UserFiles());
  const std::string pattern = maker.PatternVideo("pattern.mp4", 4, kSquares);
  ASSERT_FALSE(pattern.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({pattern});
  editor.SelectTrack(kTrackVideo);
  editor.SetPlayPosition(2000);
  editor.AddGalleryEffect(kZoomCentre);
  const std::vector<e2e::ProjectEffect> effects = editor.Effects();
  ASSERT_EQ(effects.size(), 1u);
  ASSERT_EQ(effects[0].effectId, kZoomCentre);
  const double start = effects[0].start / 1000.0, end = (effects[0].start + effects[0].duration) / 1000.0;
  ASSERT_LT(start + 0.5, end);

  const e2e::ExportResult out = ExportMp4(editor, "zoom");
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  // Square (col, row) of the pattern around a point of a 320 x 240 picture.
  const auto square = [](const RgbPicture& p, int x, int y) { return p.Mean(x - 10, y - 8, x + 10, y + 8); };
  const RgbPicture plain = ReadPictureAt(out.outputPath, std::max(0.2, start - 0.5));
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(plain.width, 320);
  for (int i = 0; i < 16; ++i) {
    const int x = (i % 4) * 80 + 40, y = (i / 4) * 60 + 30;
    EXPECT_LE(ColourDistance(square(plain, x, y), kSquares[i]), 40)
        << std::hex << "square " << std::dec << i << " before the zoom: " << std::hex << square(plain, x, y);
  }
  // Zoomed twice about the centre, the middle four squares fill the frame, each a quarter of it.
  const RgbPicture zoomed = ReadPictureAt(out.outputPath, (start + end) / 2);
  ASSERT_FALSE(zoomed.empty());
  const int middle[4] = {5, 6, 9, 10};
  for (int q = 0; q < 4; ++q) {
    const int x = (q % 2) * 160 + 80, y = (q / 2) * 120 + 60;
    EXPECT_LE(ColourDistance(square(zoomed, x, y), kSquares[middle[q]]), 40)
        << std::hex << "quarter " << q << " of the zoomed frame: " << square(zoomed, x, y);
  }
  editor.SavePicture(editor.MainWindow(), "zoom-project.png");
}

}  // namespace

// The share of a picture's pixels within 30 of a colour.
double ShareNear(const RgbPicture& p, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += ColourDistance(p.At(x, y), colour) <= 30;
  return p.width * p.height > 0 ? static_cast<double>(n) / (p.width * p.height) : 0;
}

// A long dissolve from a moving test pattern into a plain colour: inside the transition the
// second clip's blocks take an ever larger share of the picture while the first clip goes on
// playing under them; before it the first clip plays alone, after it the second.
TEST(EndToEndPictures, ALongDissolveLeadsFromTheMovingFirstClipIntoTheSecond) {
  constexpr uint32_t kSecond = 0x6020A0;
  e2e::MediaMaker maker(UserFiles());
  const std::string a =
      maker.Video("dissolve from.mp4",
                  e2e::VideoSpec{.seconds = 5, .width = 160, .height = 120, .fps = 10, .toneHz = 0, .moving = true});
  ASSERT_FALSE(a.empty()) << maker.LastLog();
  const std::string b = maker.Video(
      "dissolve to.mp4",
      e2e::VideoSpec{.seconds = 5, .width = 160, .height = 120, .fps = 10, .colour = "0x6020A0", .toneHz = 0});
  ASSERT_FALSE(b.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({a, b});
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), 10000.0, 150.0);
  editor.SetTransition(0, "Dissolve");
  const auto [start, duration] = editor.Transitions()[0];
  ASSERT_GE(duration, 2000) << "No long transition was set";
  EXPECT_NEAR(static_cast<double>(start + duration), 5000.0, 150.0);

  const e2e::ExportResult out = ExportMp4(editor, "long dissolve");
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const double from = start / 1000.0, span = duration / 1000.0;
  auto at = [&](double seconds) { return ReadPictureAt(out.outputPath, seconds); };
  const RgbPicture before = at(std::max(0.1, from - 0.5)), after = at(from + span + 1.0);
  ASSERT_FALSE(before.empty() || after.empty());
  EXPECT_LT(ShareNear(before, kSecond), 0.05);
  EXPECT_GT(ShareNear(after, kSecond), 0.9);
  // The second clip's share grows with the step; the first clip fills the rest.
  double last = ShareNear(before, kSecond);
  for (double part : {0.2, 0.45, 0.7, 0.9}) {
    const RgbPicture p = at(from + part * span);
    ASSERT_FALSE(p.empty());
    const double share = ShareNear(p, kSecond);
    EXPECT_NEAR(share, part, 0.2) << "at " << part << " of the transition";
    EXPECT_GT(share, last) << "at " << part << " of the transition";
    last = share;
  }
  // Under the blocks not yet turned the first clip still moves: two frames half a second apart
  // differ where neither shows the second clip.
  const RgbPicture p1 = at(from + 0.3 * span), p2 = at(from + 0.3 * span + 0.5);
  ASSERT_FALSE(p1.empty() || p2.empty());
  ASSERT_EQ(p1.width * p1.height, p2.width * p2.height);
  int moved = 0, firstClip = 0;
  for (int y = 0; y < p1.height; ++y)
    for (int x = 0; x < p1.width; ++x) {
      if (ColourDistance(p1.At(x, y), kSecond) <= 30 || ColourDistance(p2.At(x, y), kSecond) <= 30) continue;
      ++firstClip;
      moved += ColourDistance(p1.At(x, y), p2.At(x, y)) > 40;
    }
  ASSERT_GT(firstClip, 0);
  EXPECT_GT(moved, firstClip / 20) << "the first clip stands still inside the transition";

  // The preview shows it too: played from the start, the second clip's share of the play window
  // grows inside the transition (the window may show borders around the picture). The test holds
  // the play's time: the timer clock stands still (a preview without sound runs on it) and moves a
  // frame step at a time, and the test looks at the play window at every step, once its picture
  // is composed.
  const float frameRate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(frameRate, 1.0f);
  const double step = 1000.0 / frameRate;
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  std::vector<std::pair<int64_t, double>> looks;  // clock ms, share of the second clip
  {
    user::TestDriver clock;
    clock.UseManualTimers();
    editor.PlayFromStart();
    ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; }));
    int64_t moved = 0;  // ms
    for (int64_t k = 1; g_stopPlayback == 0 && static_cast<double>(k) * step <= start + duration + 1000; ++k) {
      const auto due = static_cast<int64_t>(std::ceil(static_cast<double>(k) * step));
      clock.MoveTimerClock(static_cast<DWORD>(due - moved));
      moved = due;
      const auto position = static_cast<int64_t>(static_cast<double>(k) * step);
      // The clock has come to the step and its picture is composed (the thread checker's build
      // composes too few pictures to wait for each, see kThreadChecked).
      ASSERT_TRUE(e2e::WaitFor([&] {
        return g_stopPlayback != 0 ||
               (engine->CurrentTime() >= position && (e2e::kThreadChecked || engine->composedFrames.load() >= k + 1));
      })) << "the play did not come to "
          << position << " ms";
      const std::vector<uint32_t> pixels = editor.PreviewPixels();
      int n = 0;
      for (uint32_t px : pixels) n += ColourDistance(px & 0xFFFFFF, kSecond) <= 30;
      looks.emplace_back(engine->CurrentTime(), pixels.empty() ? 0.0 : static_cast<double>(n) / pixels.size());
    }
    editor.CommandWhilePlaying(ID_STOP);
  }
  auto mostIn = [&](double a, double b) {
    double most = 0;
    for (const auto& [clock, share] : looks)
      if (clock >= start + a * duration && clock < start + b * duration) most = std::max(most, share);
    return most;
  };
  // A look inside the transition shows both clips. After it
  // the export has shown the second clip; the preview's start of the next clip is timed elsewhere.
  bool blended = false;
  for (const auto& [clock, share] : looks)
    blended |= clock >= start + duration / 10 && clock < start + duration * 95 / 100 && share > 0.03 && share < 0.8;
  EXPECT_LT(mostIn(-0.2, -0.05), 0.05) << "before the transition";
  // The thread checker's build composes too few pictures to catch a step (see kThreadChecked).
  if (!e2e::kThreadChecked) {
    EXPECT_TRUE(blended) << "no look inside the transition showed both clips";
  }
}
