// What the preview player does besides playing: the class of a single media file by its name, the
// callouts of a callout file and the callout worker drawn into its target, a cut of the last still
// frame, a fade of a picture, a caption drawn into the target, and the mask hook it gives the
// engine.
#include <memory>

#include "EngineFixture.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/QorMan/QorOverlay.h"

using namespace enginetest;

namespace {

constexpr int kW = 80, kH = 60;
constexpr COLORREF kGrey = RGB(90, 90, 90);
constexpr const char* kTextShape = "8E9DD123_5DE4_4116_B854_BF0950FD0026";

// A 24-bit memory DC of kW x kH filled with grey.
struct GreyTarget {
  GreyTarget() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = QorPictureToBitmap(QorPicture::Make(kW, kH));
    SelectObject(dc, bitmap);
    Fill(kGrey);
  }
  ~GreyTarget() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  void Fill(COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    RECT all{0, 0, kW, kH};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
  // Pixels of the area that are no longer grey.
  int Changed(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) != kGrey ? 1 : 0;
    return n;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
};

// A text callout over [start, start + duration) in the given percent of the frame.
CalloutRecord TextCallout(int64_t start, int64_t duration, float x, float width) {
  CalloutRecord c;
  c.start = start;
  c.duration = duration;
  c.SetShapeId(kTextShape);
  c.shapePath = "M0 0;L100 0 100 100 0 100";  // a text callout's box, as the shape table gives it
  c.text = "WWWWWW";
  c.position.X = x;
  c.position.Y = 0;
  c.position.Width = width;
  c.position.Height = 100;
  return c;
}

struct ProjPlayerPictures : ::testing::Test {
  void SetUp() override {
    SetGdiplusModelDeleters();
    player.projectManager = &pm;
    player.targetDC = target.dc;
    player.targetRect = CRect(0, 0, kW, kH);
  }
  CQorProjManager pm;
  CProjPlayer player;
  GreyTarget target;
};

TEST_F(ProjPlayerPictures, AFileNameGivesTheClassOfTheFile) {
  const struct {
    const char* path;
    int classified, prepared;  // -1: the class stays as it was
  } cases[] = {
      {"/m/song.wav", 1, 1},    {"/m/song.mp3", 1, 1},  {"/m/song.wma", 1, 1}, {"/m/song.aac", 1, 1},
      {"/m/song.MP3", -1, -1},  {"/m/song.mpa", -1, 1}, {"/m/rec.dqz", 2, 2},  {"/m/rec.DQV", 2, 2},
      {"/m/run.exe", -1, 2},    {"/m/run.EXE", -1, 2},  {"/m/a.bmp", 0, 0},    {"/m/a.png", 0, 0},
      {"/m/a.jpg", 0, 0},       {"/m/a.gif", 0, 0},     {"/m/a.JPG", -1, -1},  {"/m/a.avi", -1, -1},
      {"/m.wav/noext", -1, -1}, {"", -1, -1},
  };
  for (const auto& c : cases) {
    for (int start : {-1, 7}) {
      player.singleFileKind = start;
      EXPECT_EQ(player.ClassifyMediaFile(c.path), 1);
      EXPECT_EQ(player.singleFileKind, c.classified >= 0 ? c.classified : start) << c.path;
      player.singleFileKind = start;
      player.currentSurvey = 3;
      EXPECT_EQ(player.PrepareMediaFile(c.path, 0), 1);
      EXPECT_EQ(player.singleFileKind, c.prepared >= 0 ? c.prepared : start) << c.path;
      EXPECT_EQ(player.currentSurvey, 0) << c.path;
    }
  }
  EXPECT_EQ(target.Changed(0, 0, kW, kH), 0);  // none of them is a callout file
}

TEST_F(ProjPlayerPictures, ACalloutFileDrawsTheCalloutsOfItsTimeIntoTheTarget) {
  pm.calloutList.Add(TextCallout(0, 1000, 0, 50));     // the left half, over [0, 1000)
  pm.calloutList.Add(TextCallout(500, 1000, 50, 50));  // the right half, over [500, 1500)
  const struct {
    int64_t t;
    bool left, right;
  } cases[] = {{200, true, false}, {700, true, true}, {1200, false, true}, {2000, false, false}};
  for (const auto& c : cases) {
    target.Fill(kGrey);
    player.PrepareMediaFile("/m/notes.cot", c.t);
    EXPECT_EQ(target.Changed(0, 0, kW / 2, kH) > 0, c.left) << c.t;
    EXPECT_EQ(target.Changed(kW / 2, 0, kW, kH) > 0, c.right) << c.t;
  }
  target.Fill(kGrey);
  player.PrepareMediaFile("/m/notes.txt", 200);
  EXPECT_EQ(target.Changed(0, 0, kW, kH), 0);
}

TEST_F(ProjPlayerPictures, TheCalloutWorkerDrawsEachCalloutOfItsRangeWhoseSpanHoldsItsTime) {
  // The spans lie far from the time the worker takes to walk its range, however busy the machine.
  constexpr int64_t kLong = 600000;
  CArray<CalloutRecord> list;
  list.Add(TextCallout(0, kLong, 0, 25));       // 0: due at once, outside the range
  list.Add(TextCallout(0, kLong, 25, 25));      // 1: due at once
  list.Add(TextCallout(kLong, kLong, 50, 25));  // 2: not yet due
  list.Add(TextCallout(0, kLong, 75, 25));      // 3: due at once
  player.StartCalloutWorker(&list, 1, 3);
  player.JoinCalloutWorker();
  EXPECT_EQ(player.calloutFrom, 1);
  EXPECT_EQ(player.calloutTo, 3);
  EXPECT_EQ(target.Changed(0, 0, 20, kH), 0);
  EXPECT_GT(target.Changed(20, 0, 40, kH), 0);
  EXPECT_EQ(target.Changed(40, 0, 60, kH), 0);
  EXPECT_GT(target.Changed(60, 0, 80, kH), 0);
  EXPECT_EQ(list[1].styleBytes144[1], 0);  // the worker draws copies: the list stays as it was

  // No worker without callouts or with a negative first index.
  target.Fill(kGrey);
  CArray<CalloutRecord> none;
  player.StartCalloutWorker(&none, 0, 3);
  player.StartCalloutWorker(&list, -1, 3);
  player.JoinCalloutWorker();
  EXPECT_EQ(player.calloutFrom, 1);
  EXPECT_EQ(target.Changed(0, 0, kW, kH), 0);
}

TEST_F(ProjPlayerPictures, TheLastFrameBecomesACutOfAPictureInItsFormat) {
  Gdiplus::Bitmap picture(40, 30, Gdiplus::PixelFormat24bppRGB);
  {
    Gdiplus::Graphics g(&picture);
    g.Clear(Gdiplus::Color(255, 0, 0, 255));
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
    g.FillRectangle(&red, 20, 15, 20, 15);
  }
  player.CropLastFrame(&picture, CRect(20, 15, 40, 30));
  ASSERT_TRUE(player.lastFrame);
  EXPECT_EQ(player.lastFrame->GetWidth(), 20u);
  EXPECT_EQ(player.lastFrame->GetHeight(), 15u);
  EXPECT_EQ(player.lastFrame->GetPixelFormat(), Gdiplus::PixelFormat24bppRGB);
  for (auto [x, y] : {std::pair{0, 0}, {19, 14}, {10, 7}}) {
    Gdiplus::Color px;
    player.lastFrame->GetPixel(x, y, &px);
    EXPECT_EQ(px.GetValue() & 0xFFFFFF, 0xFF0000u) << x << "," << y;
  }

  // A rectangle that does not lie inside the picture leaves the last frame alone.
  Gdiplus::Bitmap* kept = player.lastFrame.get();
  for (const CRect& r : {CRect(30, 20, 50, 40), CRect(-1, 0, 10, 10), CRect(5, 5, 5, 10)}) {
    player.CropLastFrame(&picture, r);
    EXPECT_EQ(player.lastFrame.get(), kept);
  }
  player.CropLastFrame(nullptr, CRect(0, 0, 10, 10));
  EXPECT_EQ(player.lastFrame.get(), kept);
}

TEST_F(ProjPlayerPictures, AFadeInEndsOnThePictureAndAFadeOutOnBlack) {
  HBITMAP red = nullptr;
  {
    Gdiplus::Bitmap picture(kW, kH, Gdiplus::PixelFormat24bppRGB);
    Gdiplus::Graphics g(&picture);
    g.Clear(Gdiplus::Color(255, 255, 0, 0));
    picture.GetHBITMAP(Gdiplus::Color(0, 0, 0), &red);
  }
  ASSERT_NE(red, nullptr);
  player.FadeFrame(target.dc, red, TRUE);
  EXPECT_EQ(target.At(10, 10), RGB(255, 0, 0));
  player.FadeFrame(target.dc, red, FALSE);
  EXPECT_EQ(target.At(10, 10), RGB(0, 0, 0));
  DeleteObject(red);
}

TEST_F(ProjPlayerPictures, ACaptionIsDrawnIntoTheTargetAndItsRectangle) {
  const PlaybackHooks saved = GetPlaybackHooks();
  struct Drawn {
    HDC dc;
    RECT target;
    CString text;
  };
  std::vector<Drawn> drawn;
  PlaybackHooks hooks;
  hooks.drawCaption = [&drawn](HDC dc, const RECT& r, const CaptionRecord& c, float) {
    drawn.push_back({dc, r, c.text});
  };
  SetPlaybackHooks(hooks);
  for (const char* text : {"first", "second"}) {
    CaptionRecord c;
    c.duration = 1000;
    c.text = text;
    pm.captionList.Add(c);
  }
  player.targetRect = CRect(4, 5, 60, 50);
  player.DrawCaptionOnTarget(1);
  player.DrawCaptionOnTarget(2);   // no such caption
  player.DrawCaptionOnTarget(-1);  // no such caption
  SetPlaybackHooks(saved);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].dc, target.dc);
  EXPECT_EQ(CRect(drawn[0].target), CRect(4, 5, 60, 50));
  EXPECT_EQ(drawn[0].text, CString("second"));
}

TEST_F(ProjPlayerPictures, AMaskedFrameIsDrawnThroughTheMaskDrawing) {
  const PlaybackHooks saved = GetPlaybackHooks();
  std::vector<std::pair<RECT, const void*>> drawn;
  PlaybackHooks hooks;
  hooks.drawMask = [&drawn](Gdiplus::Graphics*, RECT* dest, Gdiplus::Image*, ClipMaskSettings* mask) {
    drawn.push_back({*dest, mask});
  };
  SetPlaybackHooks(hooks);
  Gdiplus::Bitmap frame(10, 10, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Bitmap composed(kW, kH, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&composed);
  const RECT dest{2, 3, 12, 13};
  int settings = 0;  // stands for the clip's mask settings
  EXPECT_EQ(CProjPlayer::MaskHook(&g, &frame, &dest, &settings, &player), 1);
  EXPECT_EQ(CProjPlayer::MaskHook(&g, nullptr, &dest, &settings, &player), 1);
  EXPECT_EQ(CProjPlayer::MaskHook(&g, &frame, &dest, nullptr, &player), 1);
  SetPlaybackHooks(saved);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(CRect(drawn[0].first), CRect(dest));
  EXPECT_EQ(drawn[0].second, &settings);
}

}  // namespace
