// The still preview of generated clips, checked by pixel: the first track's clip at its placement
// size in the top-left corner, a higher track's clip through the overlay compositing, and the
// active-effect search.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/ImageWorks/ImageTransition.h"
#include "TestSupport.h"
#include "tests/support/ExifPhoto.h"

using namespace enginetest;

namespace {

Gdiplus::Bitmap* Solid(Gdiplus::ARGB colour, int w, int h) {
  auto* b = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(b);
  g.Clear(Gdiplus::Color(colour));
  return b;
}

// A fade as the transition engine draws it: the step goes onto the target itself, the picture at
// its own size from the rectangle's corner through an alpha of step / steps over what the target
// shows; the result is the engine's memory picture, the whole picture at its own size.
HBITMAP FadeAtOwnSize(HDC target, Gdiplus::Image* picture, const RECT& rect, int, int steps, int step) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const INT pw = static_cast<INT>(picture->GetWidth()), ph = static_cast<INT>(picture->GetHeight());
  HDC memory = CreateCompatibleDC(target);
  HBITMAP result = CreateCompatibleBitmap(target, w, h);
  HGDIOBJ old = SelectObject(memory, result);
  {
    Gdiplus::Graphics g(memory);
    g.DrawImage(picture, Gdiplus::Rect(0, 0, pw, ph));
  }
  if (step < steps) {
    Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
    m.m[3][3] = static_cast<Gdiplus::REAL>(step) / static_cast<Gdiplus::REAL>(steps);
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&m);
    Gdiplus::Graphics g(target);
    g.DrawImage(picture, Gdiplus::Rect(rect.left, rect.top, pw, ph), 0, 0, pw, ph, Gdiplus::UnitPixel, &attributes);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  return result;
}

// The fade drawing its result into `into` when it is a picture of the rectangle's size, as the
// transition engine does with a picture its caller keeps.
HBITMAP FadeAtOwnSizeInto(HDC target, Gdiplus::Image* picture, const RECT& rect, int code, int steps, int step,
                          HBITMAP into) {
  HBITMAP result = FadeAtOwnSize(target, picture, rect, code, steps, step);
  BITMAP given{};
  if (!into || !result || GetObject(into, sizeof(given), &given) != sizeof(given) ||
      given.bmWidth != rect.right - rect.left || given.bmHeight != rect.bottom - rect.top)
    return result;
  HDC from = CreateCompatibleDC(target), to = CreateCompatibleDC(target);
  HGDIOBJ oldFrom = SelectObject(from, result), oldTo = SelectObject(to, into);
  BitBlt(to, 0, 0, given.bmWidth, given.bmHeight, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(result);
  return into;
}

// A memory DC of w x h to compose into, with the fade above as the transition engine while it
// lives.
struct FadeTarget {
  FadeTarget(int w, int h) {
    PlaybackHooks hooks;
    hooks.renderTransition = &FadeAtOwnSize;
    hooks.renderTransitionInto = &FadeAtOwnSizeInto;
    SetPlaybackHooks(hooks);
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    SelectObject(dc, bitmap);
  }
  ~FadeTarget() {
    DeleteDC(dc);
    DeleteObject(bitmap);
    SetPlaybackHooks(PlaybackHooks());
  }
  FadeTarget(const FadeTarget&) = delete;
  FadeTarget& operator=(const FadeTarget&) = delete;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
};

ClipRecord ImageClip(Gdiplus::ARGB colour) {
  ClipRecord c;
  c.start = 0;
  c.timelineLength = c.sourceLength = 1000;
  c.mediaKind = kMediaImage;
  c.frameImage = AdoptBitmap(Solid(colour, 40, 30));
  c.cachedFrame = c.frameImage;
  return c;
}

// A 25 fps video clip whose transition starts `start` ms into it and lasts `duration` ms.
ClipRecord VideoClipWithTransition(int64_t start, int64_t duration) {
  ClipRecord c;
  VideoStreamInfo v{};
  v.frameRate = 25;
  c.streamInfo.assign(VideoStreamInfoLayout::kSize, 0);
  EncodeVideoStreamInfo(v, c.streamInfo.data());
  c.transition.emplace();
  c.transition->start = start;
  c.transition->duration = duration;
  return c;
}

struct PreviewCompose : ::testing::Test {
  void SetUp() override {
    SetGdiplusModelDeleters();
    pm.projectList.projects.emplace_back();
    pm.currentProject = 0;
    ProjectRecord& project = pm.projectList.projects[0];
    project.duration = 1000;
    project.videoInfo.frameRate = 25;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kW, kH);
    SelectObject(dc, bitmap);
    player.projectManager = &pm;
  }
  void TearDown() override {
    SetPlaybackHooks(PlaybackHooks());
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  TrackRecord& AddVideoTrack(ClipRecord clip) {
    TrackRecord t;
    t.kind = kTrackVideo;
    t.clips.push_back(std::move(clip));
    pm.projectList.projects[0].tracks.push_back(std::move(t));
    return pm.projectList.projects[0].tracks.back();
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }

  static constexpr int kW = 80, kH = 60;
  CQorProjManager pm;
  CProjPlayer player;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
};

TEST_F(PreviewCompose, FirstTrackFillsTheFrameWithoutPlacement) {
  AddVideoTrack(ImageClip(0xFFFF0000));
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  for (POINT p : {POINT{0, 0}, POINT{40, 30}, POINT{79, 59}})
    EXPECT_EQ(At(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
  ASSERT_TRUE(pm.positionFrame);
  EXPECT_EQ(pm.positionFrame->GetWidth(), static_cast<UINT>(kW));
  EXPECT_EQ(player.lastFrame, pm.positionFrame);
}

TEST_F(PreviewCompose, FirstTrackKeepsThePlacementSizeButNotItsPosition) {
  ClipRecord clip = ImageClip(0xFF00FF00);
  clip.videoConfig.emplace().placement = {50, 50, 50, 50};
  AddVideoTrack(std::move(clip));
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  EXPECT_EQ(At(5, 5), RGB(0, 255, 0));
  EXPECT_EQ(At(35, 25), RGB(0, 255, 0));
  EXPECT_NE(At(60, 45), RGB(0, 255, 0));
}

// A picture with transparent parts (a PNG with alpha) shows black there, as the played and produced
// frames do, not what the window showed before (the last frame of the clip before it).
TEST_F(PreviewCompose, TransparentPartsOfAPictureShowBlackNotTheWindowsFormerPicture) {
  {
    Gdiplus::Graphics before(dc);
    before.Clear(Gdiplus::Color(0xFFFFFFFF));
  }
  ClipRecord clip = ImageClip(0x00000000);  // wholly transparent
  {
    Gdiplus::Graphics g(clip.frameImage.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
    g.FillRectangle(&red, Gdiplus::Rect(10, 10, 20, 10));
  }
  AddVideoTrack(std::move(clip));
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  EXPECT_EQ(At(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(At(78, 58), RGB(0, 0, 0));
  EXPECT_EQ(At(40, 30), RGB(255, 0, 0));
}

TEST_F(PreviewCompose, HigherTrackWithOverlayIsCompositedIntoTheThirtyPercentBox) {
  AddVideoTrack(ImageClip(0xFFFF0000));
  ClipRecord pip = ImageClip(0xFF0000FF);
  pip.overlay.emplace();
  AddVideoTrack(std::move(pip));
  PlaybackHooks hooks;
  hooks.compositeClipFrame = [](Gdiplus::Graphics* g, const RECT& dest, Gdiplus::Bitmap* frame,
                                const ClipOverlaySettings&, Gdiplus::Bitmap*) {
    g->DrawImage(frame, Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top));
  };
  SetPlaybackHooks(hooks);
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  EXPECT_EQ(At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(30, 22), RGB(0, 0, 255));  // inside (24, 18)-(48, 36)
  EXPECT_EQ(At(60, 50), RGB(255, 0, 0));
}

TEST_F(PreviewCompose, ATransitionLeadsIntoTheNextClipsFirstPicture) {
  ClipRecord outgoing = ImageClip(0xFFC03020);
  outgoing.transition.emplace();
  outgoing.transition->start = 500;
  outgoing.transition->duration = 500;
  ClipRecord incoming = ImageClip(0xFF2050D0);
  incoming.start = 1000;
  TrackRecord& track = AddVideoTrack(std::move(outgoing));
  track.clips.push_back(std::move(incoming));
  pm.projectList.projects[0].duration = 2000;
  PlaybackHooks hooks;
  hooks.renderTransition = &FadeAtOwnSize;
  SetPlaybackHooks(hooks);
  pm.position = 750;
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  for (POINT p : {POINT{2, 2}, POINT{kW / 2, kH / 2}, POINT{kW - 3, kH - 3}}) {
    const COLORREF px = At(p.x, p.y);
    EXPECT_NEAR(GetRValue(px), (0xC0 + 0x20) / 2, 12) << p.x << "," << p.y;
    EXPECT_NEAR(GetGValue(px), (0x30 + 0x50) / 2, 12) << p.x << "," << p.y;
    EXPECT_NEAR(GetBValue(px), (0x20 + 0xD0) / 2, 12) << p.x << "," << p.y;
  }
}

// A transition on a picture in picture leads from the picture under the clip's rectangle into the
// next clip's first picture, as a play's does: not from the whole composed frame squeezed into it.
TEST_F(PreviewCompose, ATransitionOnAPictureInPictureLeadsFromTheAreaUnderIt) {
  AddVideoTrack(ImageClip(0xFFFF0000));
  ClipRecord outgoing = ImageClip(0xFF0000FF);
  outgoing.overlay.emplace();
  outgoing.videoConfig.emplace().placement = {50, 50, 50, 50};
  outgoing.transition.emplace();
  outgoing.transition->start = 500;
  outgoing.transition->duration = 500;
  ClipRecord incoming = ImageClip(0xFF00FF00);
  incoming.start = 1000;
  TrackRecord& track = AddVideoTrack(std::move(outgoing));
  track.clips.push_back(std::move(incoming));
  pm.projectList.projects[0].duration = 2000;
  PlaybackHooks hooks;
  hooks.renderTransition = &FadeAtOwnSize;
  hooks.compositeClipFrame = [](Gdiplus::Graphics* g, const RECT& dest, Gdiplus::Bitmap* frame,
                                const ClipOverlaySettings&, Gdiplus::Bitmap*) {
    g->DrawImage(frame, Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top));
  };
  SetPlaybackHooks(hooks);
  pm.position = 750;
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  // Half way from blue to green over the whole inset, (40, 30) to (80, 60); red around it.
  for (POINT p : {POINT{42, 32}, POINT{60, 45}, POINT{77, 57}}) {
    const COLORREF px = At(p.x, p.y);
    EXPECT_LT(GetRValue(px), 20) << p.x << "," << p.y;
    EXPECT_NEAR(GetGValue(px), 0x80, 12) << p.x << "," << p.y;
    EXPECT_NEAR(GetBValue(px), 0x80, 12) << p.x << "," << p.y;
  }
  EXPECT_EQ(At(20, 15), RGB(255, 0, 0));
  EXPECT_EQ(At(60, 15), RGB(255, 0, 0));
}

// A text callout: the still preview shows it where a play puts it into its frame, with its font
// and colour, wherever the play rectangle lies in its window.
TEST_F(PreviewCompose, ACalloutShowsInTheStillPreviewAsAPlayDrawsIt) {
  CalloutRecord c;
  c.start = 0;
  c.duration = 1000;
  c.SetShapeId("8E9DD123_5DE4_4116_B854_BF0950FD0026");
  c.shapePath = "M0 0;L100 0 100 100 0 100";
  c.text = "Hi";
  c.textColour = RGB(255, 255, 0);
  const int32_t height = 18;
  std::memcpy(c.font, &height, sizeof height);
  std::memcpy(c.font + 28, "DejaVu Sans", 12);
  c.position = StoredRectF{10, 20, 60, 50};
  pm.calloutList.Add(c);
  // The window: the play rectangle lies away from its corner, as in the play window.
  constexpr int kWindowW = kW + 20, kWindowH = kH + 40;
  const CRect r(10, 20, 10 + kW, 20 + kH);
  struct Window {
    Window() : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, kWindowW, kWindowH)) {
      SelectObject(dc, bitmap);
    }
    ~Window() {
      DeleteDC(dc);
      DeleteObject(bitmap);
    }
    std::vector<COLORREF> Pixels() const {
      std::vector<COLORREF> all;
      for (int y = 0; y < kWindowH; ++y)
        for (int x = 0; x < kWindowW; ++x) all.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
      return all;
    }
    HDC dc;
    HBITMAP bitmap;
  };
  Window stillWindow, playWindow;
  HDC still = stillWindow.dc, played = playWindow.dc;
  pm.position = 500;
  player.DrawFrame(still, &r);
  {
    PlayList list;
    pm.BuildPlayList(&list);
    g_stopPlayback = 0;
    CAVPlayer engine;
    engine.interactive = 0;
    engine.targetDC = played;
    engine.targetRect = r;
    engine.SetPlayParams(Range(500, 1000, 25), list.entries);
    engine.ComposeFrame(played);
    engine.Stop();
  }
  g_stopPlayback = 0;
  const std::vector<COLORREF> shown = stillWindow.Pixels(), composed = playWindow.Pixels();
  EXPECT_GT(std::count(composed.begin(), composed.end(), RGB(255, 255, 0)), 10) << "no text in the play's frame";
  EXPECT_TRUE(shown == composed) << "the still preview differs from the play's frame";
}

// A callout filled with the user's photo shows it as any photo viewer does: a phone's upright
// photo (stored lying down, with its orientation entry) upright, and a WebP photo at all.
TEST_F(PreviewCompose, ACalloutsPhotoIsShownAsItsFileSays) {
  TempDir dir;
  const std::string quarters =
      "color=c=red:s=96x64,drawbox=x=48:y=0:w=48:h=32:color=lime:t=fill,drawbox=x=0:y=32:w=48:h=32:color=blue:t="
      "fill,drawbox=x=48:y=32:w=48:h=32:color=white:t=fill";
  const std::string stored = dir.File("stored.jpg"), webp = dir.File("photo.webp");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", quarters, "-frames:v", "1", "-pix_fmt", "yuvj420p", stored}));
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", quarters, "-frames:v", "1", "-c:v", "libwebp", webp}));
  const std::string phone = dir.File("phone.jpg");
  {
    std::ifstream in(stored, std::ios::binary);
    std::ofstream(phone, std::ios::binary) << exifphoto::JpegWithOrientation(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 6);
  }
  const struct {
    std::string path;
    std::vector<COLORREF> shown;  // top left, top right, bottom left, bottom right
  } cases[] = {{phone, {RGB(0, 0, 255), RGB(255, 0, 0), RGB(255, 255, 255), RGB(0, 255, 0)}},
               {webp, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CalloutRecord callout;
    callout.picturePath = c.path.c_str();
    callout.position = StoredRectF{0, 0, 100, 100};
    const CRect whole(0, 0, kW, kH);
    CAVPlayer::DrawCalloutItem(dc, whole, &callout, "M0 0;L100 0 100 100 0 100");
    std::vector<COLORREF> seen;
    for (POINT p :
         {POINT{kW / 4, kH / 4}, POINT{3 * kW / 4, kH / 4}, POINT{kW / 4, 3 * kH / 4}, POINT{3 * kW / 4, 3 * kH / 4}}) {
      const COLORREF px = At(p.x, p.y);
      seen.push_back(RGB(GetRValue(px) > 128 ? 255 : 0, GetGValue(px) > 128 ? 255 : 0, GetBValue(px) > 128 ? 255 : 0));
    }
    EXPECT_EQ(seen, c.shown);
  }
}

TEST_F(PreviewCompose, NothingIsDrawnWhilePlaying) {
  AddVideoTrack(ImageClip(0xFFFF0000));
  player.playing = 1;
  const CRect r(0, 0, kW, kH);
  player.DrawFrame(dc, &r);
  EXPECT_EQ(At(10, 10), RGB(0, 0, 0));
  player.playing = 0;
}

// A transition step leads from the composed picture of the clip that ends into the next clip's
// first picture, whatever that picture's own size: the cross fade's middle step is a blend of the
// two over the whole rectangle, a quarter in the outgoing clip still weighs more.
struct TransitionStepCase {
  int incomingW, incomingH, step;
};
struct TransitionStep : ::testing::TestWithParam<TransitionStepCase> {};

TEST_P(TransitionStep, LeadsFromTheOutgoingIntoTheIncomingPicture) {
  const TransitionStepCase c = GetParam();
  constexpr int kW = 80, kH = 60;
  FadeTarget target(kW, kH);
  HDC dc = target.dc;
  {
    std::unique_ptr<Gdiplus::Bitmap> outgoing(Solid(0xFFC03020, kW, kH));
    std::unique_ptr<Gdiplus::Bitmap> incoming(Solid(0xFF2050D0, c.incomingW, c.incomingH));
    TransitionRecord transition;
    transition.duration = 1000;
    Gdiplus::Graphics g(dc);
    frameops::DrawTransitionStep(&g, dc, outgoing.get(), RECT{0, 0, kW, kH}, c.step * 10, transition, incoming.get());
  }
  const int from[3] = {0xC0, 0x30, 0x20}, to[3] = {0x20, 0x50, 0xD0};
  const double weight = c.step / 100.0;  // of the incoming picture
  for (POINT p : {POINT{2, 2}, POINT{kW / 2, kH / 2}, POINT{kW - 3, kH - 3}}) {
    const COLORREF px = GetPixel(dc, p.x, p.y);
    const int got[3] = {GetRValue(px), GetGValue(px), GetBValue(px)};
    for (int i = 0; i < 3; ++i) {
      const double expected = from[i] + (to[i] - from[i]) * weight;
      EXPECT_NEAR(got[i], expected, 12) << "channel " << i << " at " << p.x << "," << p.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransitionStep,
                         ::testing::Values(TransitionStepCase{80, 60, 50},    // the rectangle's size
                                           TransitionStepCase{40, 30, 50},    // a smaller source frame
                                           TransitionStepCase{160, 120, 50},  // a larger one
                                           TransitionStepCase{40, 30, 25}));

// The rows of a picture read or written as 32-bit pixels, top row first.
BITMAPINFO Rows32(int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  return bmi;
}
// The bytes of a picture as 32-bit pixels.
std::vector<DWORD> PictureBytes(HBITMAP bitmap, int w, int h) {
  std::vector<DWORD> rows(static_cast<size_t>(w) * static_cast<size_t>(h), 0xDEADBEEF);
  BITMAPINFO bmi = Rows32(w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), rows.data(), &bmi, DIB_RGB_COLORS), h);
  DeleteDC(dc);
  return rows;
}

// A kept picture is handed back every byte zero, as a new one is, however it was drawn into: a
// 32-bit picture (cleared where its pixels lie) and a monochrome one (through a copy of a blank
// picture); another size makes another picture.
TEST(KeptPictures, EachTakeIsAsCleanAsANewPicture) {
  constexpr int kW = 37, kH = 21;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);  // its own picture is monochrome
  for (HDC like : {screen, memory}) {
    frameops::KeptPicture kept;
    HBITMAP first = kept.Take(like, kW, kH);
    ASSERT_NE(first, nullptr);
    const BITMAPINFO bmi = Rows32(kW, kH);
    for (int round = 0; round < 2; ++round) {
      std::vector<DWORD> dirty(kW * kH);
      for (size_t i = 0; i < dirty.size(); ++i) dirty[i] = static_cast<DWORD>(0x9E3779B9u * (i + 1));
      ASSERT_EQ(SetDIBits(memory, first, 0, kH, dirty.data(), &bmi, DIB_RGB_COLORS), kH);
      EXPECT_EQ(kept.Take(like, kW, kH), first);
      const std::vector<DWORD> bytes = PictureBytes(first, kW, kH);
      EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](DWORD b) { return b == 0; }));
    }
    EXPECT_TRUE(kept.Holds(kW, kH));
    EXPECT_NE(kept.Take(like, kW + 1, kH), nullptr);
    EXPECT_TRUE(kept.Holds(kW + 1, kH));
  }
  DeleteDC(memory);
  DeleteDC(screen);
}

// A preview draws a transition's step straight on its composed picture: with the editor's
// transitions, every byte of the picture is what the step drawn on a surface primed with the
// composed picture and drawn back gives, for every kind of transition, before, at and past the
// last step, over the whole picture and over a part from its corner, with an incoming picture of
// the rectangle's size or brought to it. Where it cannot give the same (a rectangle away from the
// corner, a turned drawing, a monochrome picture) it draws nothing and says so.
TEST(PreviewTransitionSteps, StepsDrawnInPlaceGiveTheBytesOfStepsDrawnOnASurface) {
  const PlaybackHooks saved = GetPlaybackHooks();
  PlaybackHooks hooks;
  hooks.renderTransitionInto = [](HDC dc, Gdiplus::Image* picture, const RECT& rect, int code, int steps, int step,
                                  HBITMAP into) {
    CImageSpecial transition;
    HDC target = dc;
    transition.SetTarget(&target, picture, &rect);
    transition.SetTransition(2, code, 10);
    transition.RenderStepInto(static_cast<unsigned>(steps), static_cast<unsigned>(step), into);
    HBITMAP result = transition.resultBitmap;
    transition.resultBitmap = nullptr;
    return result;
  };
  SetPlaybackHooks(hooks);
  constexpr int kW = 48, kH = 36;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  auto gradient = [](int w, int h, int shift) {
    auto b = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppRGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        b->SetPixel(x, y, Gdiplus::Color(255, (7 * x + shift) & 0xFF, (11 * y + shift) & 0xFF, (x * y + shift) & 0xFF));
    return b;
  };
  const auto frame = gradient(kW, kH, 0);
  struct Picture {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
  };
  auto composed = [&] {
    Picture p{CreateCompatibleDC(screen), CreateCompatibleBitmap(screen, kW, kH), nullptr};
    p.old = SelectObject(p.dc, p.bitmap);
    Gdiplus::Graphics g(p.dc);
    frameops::DrawWithOpacity(&g, frame.get(), Gdiplus::Rect(0, 0, kW, kH), 1.0f);
    return p;
  };
  auto release = [](Picture& p) {
    SelectObject(p.dc, p.old);
    DeleteObject(p.bitmap);
    DeleteDC(p.dc);
  };
  struct Area {
    int w, h, incomingW, incomingH;
  };
  for (const Area& a : {Area{kW, kH, kW, kH}, Area{40, 30, 40, 30}, Area{40, 30, 52, 39}}) {
    const auto incoming = gradient(a.incomingW, a.incomingH, 90);
    frameops::KeptPicture surface, resultA, resultB;
    for (int index : {0, 2, 4, 5, 7, 9, 11, 14, 15, 19, 21, 25, 26, 31, 32, 33, 34, 41, 42, 43, 59}) {
      for (int step : {0, 13, 50, 99, 100, 120}) {
        SCOPED_TRACE(::testing::Message() << "code " << index + 1 << " step " << step << " over " << a.w << "x" << a.h
                                          << " from " << a.incomingW << "x" << a.incomingH);
        TransitionRecord t;
        t.start = 0;
        t.duration = 1000;
        t.transitionIndex = index;
        const RECT rect{0, 0, a.w, a.h};
        Picture onSurface = composed(), inPlace = composed();
        {
          std::unique_ptr<Gdiplus::Bitmap> view(frameops::PixelsOf(onSurface.dc, onSurface.bitmap));
          ASSERT_NE(view, nullptr);
          std::unique_ptr<Gdiplus::Bitmap> part;
          Gdiplus::Bitmap* what = view.get();
          if (a.w != kW) {
            part.reset(view->Clone(Gdiplus::Rect(0, 0, a.w, a.h), view->GetPixelFormat()));
            what = part.get();
          }
          Gdiplus::Graphics g(onSurface.dc);
          frameops::DrawTransitionStep(&g, onSurface.dc, what, rect, step * 10, t, incoming.get(), &surface, &resultA);
        }
        {
          Gdiplus::Graphics g(inPlace.dc);
          EXPECT_TRUE(
              frameops::DrawTransitionStepInPlace(&g, inPlace.dc, rect, step * 10, t, incoming.get(), &resultB));
        }
        EXPECT_TRUE(PictureBytes(onSurface.bitmap, kW, kH) == PictureBytes(inPlace.bitmap, kW, kH))
            << "the pictures differ";
        release(onSurface);
        release(inPlace);
      }
    }
  }
  TransitionRecord t;
  t.duration = 1000;
  t.transitionIndex = 42;
  const auto incoming = gradient(kW, kH, 90);
  Picture p = composed();
  const std::vector<DWORD> before = PictureBytes(p.bitmap, kW, kH);
  {
    Gdiplus::Graphics g(p.dc);
    EXPECT_FALSE(frameops::DrawTransitionStepInPlace(&g, p.dc, RECT{4, 3, 40, 30}, 500, t, incoming.get()));
    g.TranslateTransform(2, 1);
    EXPECT_FALSE(frameops::DrawTransitionStepInPlace(&g, p.dc, RECT{0, 0, kW, kH}, 500, t, incoming.get()));
  }
  EXPECT_TRUE(PictureBytes(p.bitmap, kW, kH) == before);
  release(p);
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP monoPicture = CreateCompatibleBitmap(mono, kW, kH);
  HGDIOBJ old = SelectObject(mono, monoPicture);
  {
    Gdiplus::Graphics g(mono);
    EXPECT_FALSE(frameops::DrawTransitionStepInPlace(&g, mono, RECT{0, 0, kW, kH}, 500, t, incoming.get()));
  }
  SelectObject(mono, old);
  DeleteObject(monoPicture);
  DeleteDC(mono);
  DeleteDC(screen);
  SetPlaybackHooks(saved);
}

// A play composes a transition's steps one after another on memory pictures it keeps from frame to
// frame, makes them and the incoming picture at the rectangle's size ready in the frames before
// the transition, and brings that picture to size once: each frame shows exactly what that frame
// composed alone by a new engine shows.
TEST(PreviewTransitionSteps, StepsOneAfterAnotherShowWhatEachStepAloneShows) {
  constexpr int kW = 32, kH = 24;
  FadeTarget target(kW, kH);
  HDC dc = target.dc;
  ClipRecord outgoing = VideoClipWithTransition(160, 240);
  ClipRecord incoming = ImageClip(0xFF2050D0);  // 40 x 30: brought to the rectangle's size
  // The clip that ends, its pictures of changing colours, then the still picture it leads into.
  auto chain = [&] {
    std::vector<Gdiplus::ARGB> colours;
    for (int i = 0; i < 10; ++i)
      colours.push_back(0xFF000000u | static_cast<Gdiplus::ARGB>((20 + 20 * i) << 16 | 0x40));
    auto first = VideoTrack(0, 400, std::make_shared<SequenceReader>(colours));
    first->clipRecord = &outgoing;
    auto next = std::make_unique<PlayTrack>();
    next->trackKind = kTrackVideo;
    next->start = 400;
    next->length = next->sourceLength = 400;
    next->clipRecord = &incoming;
    next->frameQueue = first->frameQueue;
    first->nextClip = std::move(next);
    return first;
  };
  auto composeAt = [&](CAVPlayer& engine, PlayTrack* track, int64_t t) {
    engine.SetPlayParams(Range(t, 800, 25), {track});
    engine.ComposeFrame(dc);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
  };
  g_stopPlayback = 0;
  auto played = chain();
  CAVPlayer engine;
  engine.targetDC = dc;
  engine.targetRect = CRect(0, 0, kW, kH);
  engine.SetPlayParams(Range(0, 800, 25), {played.get()});
  engine.DecodeNextFrames();
  engine.DecodeNextFrames();
  // The clock's ticks at 25 fps: three before the transition, four in it.
  for (int64_t t : {40, 80, 120, 160, 200, 280, 360}) {
    SCOPED_TRACE(t);
    const std::vector<COLORREF> step = composeAt(engine, played.get(), t);
    if (t > 160) {
      // Between the two pictures: some red of the clip that ends, some blue of the one that comes.
      const COLORREF middle = step[kH / 2 * kW + kW / 2];
      EXPECT_GT(GetRValue(middle), 0);
      EXPECT_GT(GetBValue(middle), 0x40);
    }
    auto alone = chain();
    CAVPlayer fresh;
    fresh.targetDC = dc;
    fresh.targetRect = CRect(0, 0, kW, kH);
    fresh.SetPlayParams(Range(0, 800, 25), {alone.get()});
    fresh.DecodeNextFrames();
    fresh.DecodeNextFrames();
    EXPECT_EQ(composeAt(fresh, alone.get(), t), step);
    fresh.Stop();
    g_stopPlayback = 0;  // the stop of the engine of one frame is not the play's
  }
  engine.Stop();
}

// A reader of pictures whose left three quarters are one colour and the rest another.
class QuartersReader : public ClipDecoder {
 public:
  bool IsRecording() const override { return false; }
  int Seek(int64_t) override { return 1; }
  Gdiplus::Bitmap* GetFrame(int) override {
    auto* b = new Gdiplus::Bitmap(40, 30, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(0xFF2050D0));
    Gdiplus::SolidBrush right(Gdiplus::Color(0xFFE0E020));
    g.FillRectangle(&right, 30, 0, 10, 30);
    return b;
  }
  void Close() override {}
};

// The picture a transition leads into is made, through the next clip's crop and flip, by the
// thread that opens that clip's reader ahead; it is the picture the transition makes itself with
// a reader of its own when the clip came with one: the steps show the same bytes either way.
TEST(PreviewTransitionSteps, AnIncomingPictureMadeAheadIsThePictureMadeAtTheTransition) {
  constexpr int kW = 32, kH = 24;
  FadeTarget target(kW, kH);
  HDC dc = target.dc;
  ClipRecord outgoing = VideoClipWithTransition(160, 240);
  ClipRecord incoming = outgoing;
  incoming.transition.reset();
  ClipVideoConfig config;
  config.flip = 1;
  config.crop = StoredRectF{50, 0, 50, 100};  // the right half: both colours, turned
  auto chain = [&](bool readerGiven) {
    auto first = VideoTrack(0, 400, std::make_shared<SequenceReader>(std::vector<Gdiplus::ARGB>(10, 0xFFC03020)));
    first->clipRecord = &outgoing;
    auto next = std::make_unique<PlayTrack>();
    next->trackKind = kTrackVideo;
    next->start = 400;
    next->length = next->sourceLength = 400;
    next->clipRecord = &incoming;
    next->videoConfig = &config;
    std::snprintf(next->sourcePath, sizeof next->sourcePath, "next");
    // A reader the play list brought: none is opened ahead.
    if (readerGiven) next->decoder = std::make_shared<QuartersReader>();
    next->frameQueue = first->frameQueue;
    first->nextClip = std::move(next);
    return first;
  };
  std::vector<std::vector<COLORREF>> shown[2];
  for (int readerGiven = 0; readerGiven < 2; ++readerGiven) {
    g_stopPlayback = 0;
    auto played = chain(readerGiven != 0);
    CAVPlayer engine;
    engine.targetDC = dc;
    engine.targetRect = CRect(0, 0, kW, kH);
    int opened = 0;
    engine.createFrameReader = [&opened](const PlayTrack&) -> ClipDecoderRef {
      ++opened;
      return std::make_shared<QuartersReader>();
    };
    engine.SetPlayParams(Range(0, 800, 25), {played.get()});
    engine.DecodeNextFrames();
    engine.DecodeNextFrames();
    for (int64_t t : {200, 280, 360}) {
      engine.SetPlayParams(Range(t, 800, 25), {played.get()});
      engine.ComposeFrame(dc);
      std::vector<COLORREF> pixels;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pixels.push_back(GetPixel(dc, x, y));
      shown[readerGiven].push_back(pixels);
    }
    EXPECT_EQ(opened, 1);  // ahead, or by the transition
    engine.Stop();
  }
  g_stopPlayback = 0;
  ASSERT_EQ(shown[0].size(), 3u);
  EXPECT_EQ(shown[0], shown[1]);
  // Late in the transition: the cropped half turned, its yellow quarter on the left, blue on the
  // right.
  const std::vector<COLORREF>& last = shown[0].back();
  EXPECT_GT(GetGValue(last[kH / 2 * kW + 2]), 0x80);
  EXPECT_GT(GetBValue(last[kH / 2 * kW + kW - 3]), 0x80);
}

TEST(ActiveEffects, MarginsWidenTheSpanAndALaterStartEndsTheSearch) {
  std::vector<EffectEntry> e(3);
  e[0].start = 1000;
  e[0].duration = 500;
  e[1].start = 3000;
  e[1].duration = 1000;
  e[1].leadIn = e[1].leadOut = 1000;
  e[2].start = 3500;
  e[2].duration = 100;
  struct Case {
    int64_t t;
    int first, last;
  } cases[] = {{999, -1, -1}, {1000, 0, 0}, {1500, -1, -1}, {2000, 1, 1}, {3550, 1, 2}, {4999, 1, 1}, {5000, -1, -1}};
  for (const Case& c : cases) {
    int first = 0, last = 0;
    EXPECT_EQ(CProjPlayer::FindActiveEffectsFromStart(c.t, 3, e.data(), &first, &last), 1);
    EXPECT_EQ(first, c.first) << c.t;
    EXPECT_EQ(last, c.last) << c.t;
  }
  int first = 0, last = 0;
  EXPECT_EQ(CProjPlayer::FindActiveEffectsFromStart(0, 0, nullptr, &first, &last), 0);
}

}  // namespace
