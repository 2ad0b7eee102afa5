// The overlays of an own recording in the composed frame, checked by pixel: the user-info text
// and graphic, the recorded cursor drawn from the cursor images or with the cursor effect that
// covers the recording's time (its own image and its click shapes), and the image of the second
// cursor section.
#include <cstring>

#include "EngineFixture.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/QorMan/Common/QorRecords.h"
#include "ReUse/QorMan/QorOverlay.h"

using namespace enginetest;

namespace {

constexpr int kW = 80, kH = 60;
constexpr COLORREF kGrey = RGB(90, 90, 90);

Gdiplus::Bitmap* SolidBitmap(COLORREF c, int w, int h) {
  auto* b = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(b);
  g.Clear(Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
  return b;
}

HBITMAP SolidHandle(COLORREF colour, int w, int h) {
  std::unique_ptr<Gdiplus::Bitmap> picture(SolidBitmap(colour, w, h));
  HBITMAP handle = nullptr;
  picture->GetHBITMAP(Gdiplus::Color(0, 0, 0), &handle);
  return handle;
}

// A cursor effect from `start` on, open-ended: its own red image in 10 x 10 and a blue square on a
// right click.
CursorRecord RedCursorEffect(int64_t start) {
  RecordingCursorRecord stored = QorZeroRecord<RecordingCursorRecord>();
  stored.start = start;
  stored.image = 1;
  stored.width = 10;
  stored.height = 10;
  stored.rightShape = SHAPE_FLAT_RECTANGLE;
  stored.rightColour = static_cast<int32_t>(RGB(0, 0, 255));
  uint8_t raw[CursorRecordLayout::kSize];
  QorWriteRecord(stored, raw);
  CursorRecord effect;
  DecodeCursorRecord(raw, &effect);
  effect.cursorImage = AdoptBitmapHandle(SolidHandle(RGB(255, 0, 0), 4, 4));
  return effect;
}

// One recorded frame: its cursor block and the image index of the second cursor section.
struct RecordedFrame {
  int32_t cursor[4];
  uint8_t imageB;
};

// A video PlayTrack of an own recording whose clip plays the recording from 2000 ms, with its
// frames queued (grey pictures), a cursor track and a text overlay.
std::unique_ptr<PlayTrack> RecordingTrack(const std::vector<RecordedFrame>& frames) {
  auto p = std::make_unique<PlayTrack>();
  p->trackKind = kTrackVideo;
  p->ownFormat = 1;
  p->start = p->currentTime = 0;
  p->length = p->sourceLength = 1000;
  p->inPoint = 2000;
  p->decodeDone = 1;
  p->frameQueue = std::make_shared<FrameQueue>();
  FrameNode* previous = nullptr;
  for (const RecordedFrame& f : frames) {
    auto* node = new FrameNode();
    node->recording = new RecordingFrame();
    node->recording->image = SolidBitmap(kGrey, kW, kH);
    std::memcpy(node->recording->cursor, f.cursor, sizeof f.cursor);
    node->recording->flag = f.imageB;
    node->previous = previous;
    if (previous)
      previous->next = node;
    else
      p->frameQueue->head = p->frameQueue->cursor = node;
    p->frameQueue->tail = previous = node;
    ++p->frameQueue->count;
  }
  p->recordingVideoInfo = QorZeroRecord<VideoStreamInfo>();
  p->recordingVideoInfo.cursorFlag = 1;
  p->recordingVideoInfo.cursorImageFlag = 1;

  RecordingTextOverlay text = QorZeroRecord<RecordingTextOverlay>();
  text.showText = 1;
  text.textTop = 750;  // the bottom quarter of the frame
  text.textWidth = 1000;
  text.textHeight = 250;
  text.textColour = static_cast<int32_t>(RGB(255, 255, 255));
  text.textBackColour = static_cast<int32_t>(RGB(0, 0, 0));
  std::strcpy(text.text, "WWWW");
  text.showGraphic = 1;  // at the top-left corner, in its own size
  auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof text);
  QorWriteRecord(text, bytes->data());
  p->textOverlay = bytes;
  p->overlayGraphic = AdoptBitmap(SolidBitmap(RGB(0, 200, 200), 8, 6));

  auto track = std::make_shared<RecordingCursorTrack>();
  track->imagesA.push_back(AdoptBitmapHandle(SolidHandle(RGB(0, 255, 0), 6, 6)));
  track->imagesB.push_back(AdoptBitmapHandle(SolidHandle(RGB(255, 0, 255), 6, 6)));
  track->imagesB.push_back(AdoptBitmapHandle(SolidHandle(RGB(255, 255, 0), 6, 6)));
  // A cursor effect from 2500 ms of the recording on, open-ended.
  track->records.push_back(RedCursorEffect(2500));
  p->cursorTrack = track;
  return p;
}

TEST(RecordingOverlay, TextGraphicCursorAndSecondSectionImageAreDrawnOverTheFrame) {
  SetGdiplusModelDeleters();
  // At (250, 500) thousandths the cursor stands at (20, 30); the second section's image is drawn
  // at the centre (40, 30).
  const struct {
    int64_t t;  // composition time; the recording's time is 2000 ms later
    RecordedFrame frame;
    COLORREF cursorAt22x32, cursorAt28x38, centre;
  } cases[] = {
      // Before the cursor effect: the first section's image 0 in its own 6 x 6 size.
      {100, {{0, 250, 500, 1}, 1}, RGB(0, 255, 0), kGrey, RGB(255, 255, 0)},
      // Within the effect: its own image stretched to 10 x 10; a left click has no shape here.
      {600, {{0, 250, 500, 1}, 0}, RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 255)},
      // A right click: the blue square over the cursor; no second-section image (index -1).
      {700, {{0, 250, 500, 2}, 0xFF}, RGB(0, 0, 255), RGB(0, 0, 255), kGrey},
  };
  std::vector<RecordedFrame> frames;
  for (const auto& c : cases) frames.push_back(c.frame);
  frames.push_back(frames.back());  // the queue's last frame ends the clip
  auto track = RecordingTrack(frames);

  HDC dc = CreateCompatibleDC(nullptr);
  // A colour target: a bitmap compatible with a new memory DC would be monochrome.
  HBITMAP bitmap = QorPictureToBitmap(QorPicture::Make(kW, kH));
  SelectObject(dc, bitmap);
  CAVPlayer engine;
  engine.targetRect = CRect(0, 0, kW, kH);
  g_stopPlayback = 0;
  for (const auto& c : cases) {
    engine.SetPlayParams(Range(c.t, 100000, 25), {track.get()});
    engine.ComposeFrame(dc);
    auto at = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(22, 32), c.cursorAt22x32) << c.t;
    EXPECT_EQ(at(28, 38), c.cursorAt28x38) << c.t;
    EXPECT_EQ(at(42, 32), c.centre) << c.t;
    EXPECT_EQ(at(3, 3), RGB(0, 200, 200)) << c.t;  // the graphic
    EXPECT_EQ(at(60, 10), kGrey) << c.t;           // the frame itself
    int text = 0, elsewhere = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const COLORREF px = at(x, y);
        if (px == RGB(255, 255, 255)) (y >= 45 ? text : elsewhere)++;
      }
    EXPECT_GT(text, 0) << c.t;  // the white text in its box at the bottom
    EXPECT_EQ(elsewhere, 0) << c.t;
  }
  engine.Stop();
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(RecordingOverlay, ACursorPictureIsDrawnAtItsPositionWithTheShapesOfItsSettings) {
  SetGdiplusModelDeleters();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = QorPictureToBitmap(QorPicture::Make(kW, kH));
  SelectObject(dc, bitmap);
  CDC cdc(dc);
  CArray<HBITMAP> images;
  const BitmapHandleRef green = AdoptBitmapHandle(SolidHandle(RGB(0, 255, 0), 6, 6));
  images.Add(green.get());
  const CursorRecord own = RedCursorEffect(0);
  CursorRecord listOnly = own;  // the same settings without a picture of their own
  listOnly.cursorImage = nullptr;
  CursorRecord negative = own;  // a negative start: the list's picture at its own size
  negative.start = -1;
  const RECT frame{0, 0, kW, kH};
  // At (500, 250) thousandths of 80 x 60 the cursor stands at (40, 15).
  const struct {
    const CursorRecord* settings;
    int click;
    COLORREF at42x17, at47x22;
  } cases[] = {
      {nullptr, 1, RGB(0, 255, 0), kGrey},             // the list's picture in its 6 x 6
      {&negative, 2, RGB(0, 255, 0), kGrey},           // the same: the settings are not in use
      {&own, 1, RGB(255, 0, 0), RGB(255, 0, 0)},       // the settings' picture stretched to 10 x 10
      {&listOnly, 1, RGB(0, 255, 0), RGB(0, 255, 0)},  // the list's picture at the settings' size
      {&own, 2, RGB(0, 0, 255), RGB(0, 0, 255)},       // a right click: the blue square over it
  };
  for (const auto& c : cases) {
    HBRUSH grey = CreateSolidBrush(kGrey);
    RECT all{0, 0, kW, kH};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    const int32_t position[4] = {0, 500, 250, c.click};
    CAVPlayer::DrawCursorImage(&cdc, &frame, &images, c.settings, position);
    auto at = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
    const int index = static_cast<int>(&c - cases);
    EXPECT_EQ(at(42, 17), c.at42x17) << index;
    EXPECT_EQ(at(47, 22), c.at47x22) << index;
    EXPECT_EQ(at(38, 13), kGrey) << index;  // nothing above and left of the position
  }
  cdc.Detach();
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
