// The editor's frame renderers at work in the still preview: what an effect writes into its own
// settings stays in the project, a damaged effect area is held to the frame, and a caption without
// text still paints its back box.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/App/CaptionRenderer.h"
#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/VideoEffect/EffectParams.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/StringManager.h"

namespace {

constexpr int kW = 80, kH = 60;
constexpr int kParticles = 17, kInvert = 44;

// A still preview of one picture clip of a grey colour over the whole frame, through the editor's
// renderers.
class StillPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetPlaybackHooks();
    InstallPlaybackRenderers();
    SetGdiplusModelDeleters();
    pm.projectList.projects.emplace_back();
    pm.currentProject = 0;
    ProjectRecord& project = pm.projectList.projects[0];
    project.duration = 1000;
    project.videoInfo.frameRate = 25;
    ClipRecord clip;
    clip.timelineLength = clip.sourceLength = 1000;
    clip.mediaKind = kMediaImage;
    auto* picture = new Gdiplus::Bitmap(kW, kH, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(picture);
      g.Clear(Gdiplus::Color(0xFF404040));
    }
    clip.frameImage = AdoptBitmap(picture);
    clip.cachedFrame = clip.frameImage;
    TrackRecord track;
    track.kind = kTrackVideo;
    track.effectListIndex = 0;
    track.clips.push_back(std::move(clip));
    project.tracks.push_back(std::move(track));
    pm.effectLists.Add(EffectList());
    player.projectManager = &pm;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kW, kH);
    SelectObject(dc, bitmap);
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bitmap);
    SetPlaybackHooks(saved_);
  }
  // Adds an effect over the clip's whole span and shows the still preview.
  void ShowWith(const EffectEntry& entry) {
    EffectEntry e = entry;
    e.start = 0;
    e.duration = 1000;
    pm.effectLists[0].entries.push_back(e);
    pm.position = 500;
    const CRect r(0, 0, kW, kH);
    player.DrawFrame(dc, &r);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }

  CQorProjManager pm;
  CProjPlayer player;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;

 private:
  PlaybackHooks saved_;
};

// The particle effect takes its picture's size for a stored particle size of 0 and keeps it in its
// settings: the project's entry holds it afterwards.
TEST_F(StillPreview, AnEffectsChangeToItsOwnSettingsStaysInTheProject) {
  CVideoEffectManager& effects = EditorVideoEffects();
  if (CStringManager::FindInStringArray(&effects.folderImageTitles, "16", TRUE) < 0) {
    // The particle picture new particle effects show; it lives as long as the manager.
    auto* particle = new Gdiplus::Bitmap(12, 10, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics(particle).Clear(Gdiplus::Color(0xFFFFFFFF));
    effects.folderImages.Add(particle);
    effects.folderImageTitles.Add("16");
  }
  EffectEntry e;
  e.effectId = kParticles;
  e.params = effects.CreateDefaultParams(kParticles);
  ASSERT_EQ(e.params.size(), 28u);
  auto* picture = static_cast<Gdiplus::Image*>(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(e.params.data(), 8)), EffectRefKind::Picture));
  ASSERT_NE(picture, nullptr);
  WriteBlockInt(e.params.data(), 16, 0);
  WriteBlockInt(e.params.data(), 20, 0);
  ShowWith(e);
  const std::vector<uint8_t>& kept = pm.effectLists[0].entries[0].params;
  ASSERT_EQ(kept.size(), 28u);
  EXPECT_EQ(ReadBlockInt(kept.data(), 16), static_cast<int32_t>(picture->GetWidth()));
  EXPECT_EQ(ReadBlockInt(kept.data(), 20), static_cast<int32_t>(picture->GetHeight()));
}

// An effect area read from a damaged project, its edges as far apart as a stored value can put
// them, covers the whole frame.
TEST_F(StillPreview, ADamagedEffectAreaIsHeldToTheFrame) {
  EffectEntry e;
  e.effectId = kInvert;
  const int32_t area[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  std::copy(area, area + 4, e.area);
  ShowWith(e);
  for (POINT p : {POINT{1, 1}, POINT{kW / 2, kH / 2}, POINT{kW - 2, kH - 2}})
    EXPECT_EQ(At(p.x, p.y), RGB(0xBF, 0xBF, 0xBF)) << p.x << "," << p.y;
}

// A caption whose text is empty is a plain box of its back colour, in the play and in the preview.
TEST(CaptionRenderer, ACaptionWithoutTextPaintsItsBackBox) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kW, kH);
  SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, kW, kH, WHITENESS);
  CaptionRecord c;
  c.start = 0;
  c.duration = 1000;
  c.position = StoredRectF{10, 50, 80, 30};  // (8, 30) to (72, 48)
  captionfields::SetBackColor(c, RGB(200, 0, 0));
  captionfields::SetTransparency(c, 0);
  DrawCaptionRecord(dc, RECT{0, 0, kW, kH}, c, 0.5f);
  EXPECT_EQ(GetPixel(dc, 40, 40) & 0xFFFFFF, RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(dc, 40, 10) & 0xFFFFFF, RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 40) & 0xFFFFFF, RGB(255, 255, 255));
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
