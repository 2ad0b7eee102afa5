// What the still preview shows at a time is what the export holds at that time: a text callout in
// its font and colour, a caption box without text, and a cross fade on a picture in picture of a
// second video track. The project is built in the real editor; the preview is read from the frame
// editor's window (where the still preview is drawn) after a click on the timeline's ruler, and the
// export through the output wizard is read back at the same times. The two differ in size, so they
// are compared by the mean colours of parts of the frame (in percent of it), within the encoder's
// loss.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"

namespace {

// Commands of the task pages' own menus.
constexpr UINT kCaptionAdd = 33109, kCalloutAdd = 33131;
constexpr uint32_t kBase = 0x2060C0, kInset = 0xC04020, kNextInset = 0x30B040;
constexpr uint32_t kCalloutText = 0xFFF000;  // 0xRRGGBB
constexpr uint32_t kCaptionBox = 0xD02060;
constexpr int kCrossFade = 42;  // "Cross Fade" in the shipped transition list

// The colour half way between two.
uint32_t Mix(uint32_t a, uint32_t b) {
  uint32_t m = 0;
  for (int shift : {16, 8, 0}) m |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return m;
}

// A part of the frame in percent of its width and height.
struct Part {
  float x0, y0, x1, y1;
};

// The still preview as the frame editor shows it: xRGB pixels, rows top-down.
struct Still {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t Mean(const Part& part) const {
    const int x0 = static_cast<int>(width * part.x0 / 100), x1 = static_cast<int>(width * part.x1 / 100);
    const int y0 = static_cast<int>(height * part.y0 / 100), y1 = static_cast<int>(height * part.y1 / 100);
    uint64_t sum[3] = {}, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n)
        for (int c = 0; c < 3; ++c) sum[c] += (pixels[static_cast<size_t>(y) * width + x] >> (16 - 8 * c)) & 0xFF;
    if (n == 0) return 0;
    return static_cast<uint32_t>(sum[0] / n) << 16 | static_cast<uint32_t>(sum[1] / n) << 8 |
           static_cast<uint32_t>(sum[2] / n);
  }
  // How many pixels of the part lie near the colour.
  int Near(const Part& part, uint32_t colour) const {
    int count = 0;
    for (int y = static_cast<int>(height * part.y0 / 100); y < static_cast<int>(height * part.y1 / 100); ++y)
      for (int x = static_cast<int>(width * part.x0 / 100); x < static_cast<int>(width * part.x1 / 100); ++x)
        if (ColourDistance(pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF, colour) <= 60) ++count;
    return count;
  }
};

Still PreviewAt(e2e::Editor& editor, int64_t ms) {
  editor.SetPlayPosition(ms);
  const HWND frameEditor = editor.OnUi([&] {
    CWnd* w = editor.Main().m_pFrameEditor;
    return w ? w->GetSafeHwnd() : nullptr;
  });
  Still s;
  if (!frameEditor) return s;
  s.pixels = user::TestDriver::ReadPixels(frameEditor, true, &s.width, &s.height);
  if (s.pixels.size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height)) s.pixels.clear();
  return s;
}

uint32_t MeanOf(const RgbPicture& p, const Part& part) {
  return p.Mean(static_cast<int>(p.width * part.x0 / 100), static_cast<int>(p.height * part.y0 / 100),
                static_cast<int>(p.width * part.x1 / 100), static_cast<int>(p.height * part.y1 / 100));
}
int NearIn(const RgbPicture& p, const Part& part, uint32_t colour) {
  int count = 0;
  for (int y = static_cast<int>(p.height * part.y0 / 100); y < static_cast<int>(p.height * part.y1 / 100); ++y)
    for (int x = static_cast<int>(p.width * part.x0 / 100); x < static_cast<int>(p.width * part.x1 / 100); ++x)
      if (ColourDistance(p.At(x, y), colour) <= 60) ++count;
  return count;
}

TEST(EndToEndPreviewAndExport, TheStillPreviewShowsWhatTheExportHoldsAtThatTime) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const auto plain = [&](const char* name, double seconds, const char* colour) {
    return maker.Video(name, e2e::VideoSpec{.seconds = seconds, .fps = 10, .colour = colour, .toneHz = 0});
  };
  const std::string base = plain("base.mp4", 6, "0x2060C0");
  const std::string inset = plain("inset.mp4", 3, "0xC04020");
  const std::string nextInset = plain("next inset.mp4", 3, "0x30B040");
  ASSERT_FALSE(base.empty() || inset.empty() || nextInset.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({base, inset, nextInset});
  editor.AddToTimeline(0);
  editor.AddVideoTrack();
  editor.SelectTrack(2, 1);
  editor.SetPlayPosition(0);
  editor.AddToTimeline(1);
  editor.SetPlayPosition(3000);
  editor.AddToTimeline(2);
  editor.SetPlayPosition(500);
  editor.PageCommand(kPageCallouts, kCalloutAdd);
  ASSERT_EQ(editor.Callouts().size(), 1u);
  editor.SetPlayPosition(4000);
  editor.PageCommand(kPageCaptions, kCaptionAdd);
  ASSERT_EQ(editor.Captions().size(), 1u);

  // What the dialogs store: the callout becomes a text callout in yellow of 14 points, the
  // caption a box of its back colour whose text was emptied, and the first inset fades into the
  // second over the inset's last second.
  struct Placed {
    bool insets = false;
    Part inset{};
    int64_t fadeStart = 0;
  };
  const Placed placed = editor.OnUi([&] {
    Placed p;
    CQorProjManager& pm = editor.Main().m_projManager;
    CalloutRecord& c = pm.calloutList[0];
    c.SetShapeId("8E9DD123_5DE4_4116_B854_BF0950FD0026");
    c.shapePath = "M0 0;L100 0 100 100 0 100";
    c.text = "Look";
    c.textColour = RGB(0xFF, 0xF0, 0x00);
    const int32_t points = 14;
    std::memcpy(c.font, &points, sizeof points);
    std::memset(c.font + 28, 0, 32);
    std::memcpy(c.font + 28, "DejaVu Sans", std::strlen("DejaVu Sans"));
    c.position = StoredRectF{4, 4, 40, 14};
    CaptionRecord& caption = pm.captionList[0];
    caption.text = "";
    captionfields::SetBackColor(caption, RGB(0xD0, 0x20, 0x60));
    ProjectRecord* project = pm.GetCurrentProject();
    int seen = 0;
    for (TrackRecord& track : project->tracks) {
      if (track.kind != 2 || seen++ != 1 || track.clips.size() != 2 || !track.clips[0].videoConfig) continue;
      // The second inset follows the first without a gap, as when dropped against its end.
      ClipRecord& first = track.clips[0];
      track.clips[1].start = first.start + first.timelineLength;
      const StoredRectF& r = first.videoConfig->placement;
      p.inset = Part{r.X, r.Y, r.X + r.Width, r.Y + r.Height};
      p.fadeStart = first.start + first.timelineLength - 1000;
      first.transition.emplace();
      first.transition->start = p.fadeStart;
      first.transition->duration = 1000;
      first.transition->transitionIndex = kCrossFade;
      p.insets = true;
    }
    return p;
  });
  ASSERT_TRUE(placed.insets) << "the second video track does not hold the two insets";
  ASSERT_GT(placed.inset.x1 - placed.inset.x0, 20);

  // The parts looked at, each well inside what it shows (the frame editor draws its frames on the
  // edges of the items of the page it shows, and the encoder's blocks smear them).
  const float iw = placed.inset.x1 - placed.inset.x0, ih = placed.inset.y1 - placed.inset.y0;
  auto insetPart = [&](float a, float b, float c, float d) {
    return Part{placed.inset.x0 + iw * a, placed.inset.y0 + ih * b, placed.inset.x0 + iw * c, placed.inset.y0 + ih * d};
  };
  const std::vector<Part> fadeParts = {insetPart(0.1f, 0.1f, 0.3f, 0.3f), insetPart(0.7f, 0.1f, 0.9f, 0.3f),
                                       insetPart(0.4f, 0.4f, 0.6f, 0.6f), insetPart(0.1f, 0.7f, 0.3f, 0.9f),
                                       insetPart(0.7f, 0.7f, 0.9f, 0.9f)};
  const Part calloutBox{4, 4, 44, 18}, outsideCallout{50, 2, 98, 16};
  const Part captionBox{14, 82, 86, 88}, besideCaption{14, 92, 86, 98};

  const int64_t atCallout = 1000, atFade = placed.fadeStart + 500, atCaption = 5000;
  const Still callout = PreviewAt(editor, atCallout);
  editor.SavePicture(editor.MainWindow(), "preview-callout.png");
  const Still fade = PreviewAt(editor, atFade);
  editor.SavePicture(editor.MainWindow(), "preview-fade.png");
  const Still box = PreviewAt(editor, atCaption);
  editor.SavePicture(editor.MainWindow(), "preview-caption.png");
  ASSERT_FALSE(callout.pixels.empty() || fade.pixels.empty() || box.pixels.empty()) << "no preview to read";

  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.name = "as previewed"});
  ASSERT_TRUE(out.Made()) << out.status << " / " << out.boxText;
  const RgbPicture exportedCallout = ReadPictureAt(out.outputPath, atCallout / 1000.0);
  const RgbPicture exportedFade = ReadPictureAt(out.outputPath, atFade / 1000.0);
  const RgbPicture exportedBox = ReadPictureAt(out.outputPath, atCaption / 1000.0);
  ASSERT_FALSE(exportedCallout.empty() || exportedFade.empty() || exportedBox.empty());

  // The callout's text in its colour inside its box and nowhere beside it, in both.
  EXPECT_GT(NearIn(exportedCallout, calloutBox, kCalloutText), 10) << "no callout text in the export";
  EXPECT_GT(callout.Near(calloutBox, kCalloutText), 10) << "no callout text in its colour in the preview";
  EXPECT_EQ(callout.Near(outsideCallout, kCalloutText), 0);
  EXPECT_LE(ColourDistance(callout.Mean(outsideCallout), kBase), 40);

  // The cross fade on the inset: each part of the inset half way from the first inset's colour to
  // the second's, as the export has it, and the picture under the inset untouched around it.
  for (const Part& part : fadeParts) {
    const uint32_t shown = fade.Mean(part), exported = MeanOf(exportedFade, part);
    EXPECT_LE(ColourDistance(shown, exported), 40) << std::hex << "preview " << shown << ", export " << exported
                                                   << " at " << std::dec << part.x0 << "," << part.y0;
    EXPECT_GT(ColourDistance(shown, kBase), 60) << std::hex << shown << " shows the picture under the inset";
  }
  const uint32_t halfWay = Mix(kInset, kNextInset);
  EXPECT_LE(ColourDistance(fade.Mean(fadeParts[2]), halfWay), 40) << std::hex << fade.Mean(fadeParts[2]);
  EXPECT_LE(ColourDistance(MeanOf(exportedFade, Part{2, 2, 12, 12}), kBase), 40);
  EXPECT_LE(ColourDistance(fade.Mean(Part{2, 2, 12, 12}), kBase), 40);

  // The caption's box of its back colour, with nothing of it beside it.
  EXPECT_LE(ColourDistance(MeanOf(exportedBox, captionBox), kCaptionBox), 40)
      << std::hex << MeanOf(exportedBox, captionBox);
  EXPECT_LE(ColourDistance(box.Mean(captionBox), kCaptionBox), 40) << std::hex << box.Mean(captionBox);
  EXPECT_LE(ColourDistance(box.Mean(besideCaption), MeanOf(exportedBox, besideCaption)), 40);
}

}  // namespace
