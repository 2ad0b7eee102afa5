// The fixture of the zoom-and-pan page and its gallery: the annotation fixture with a project of one
// special-effect track made in the test, an effect manager of the test with named effects and
// plain-coloured pictures, the project manager's default parameter blocks taken from that manager,
// a recording window as the timeline, and the page on the test's host window.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "AnnotationTestSupport.h"
#include "Montaro/EffectPanels/SfxPropertyDlg.h"
#include "Montaro/EffectPanels/ZoomNPanDlg.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/HulTimeline/ModelServices.h"

namespace zoomtest {

// Default parameter blocks from the test's effect manager.
class EffectServices : public NullModelServices {
 public:
  explicit EffectServices(CVideoEffectManager* effects) : m_effects(effects) {}
  std::vector<uint8_t> CreateDefaultEffectParams(int effectId) override {
    return m_effects->CreateDefaultParams(effectId);
  }

 private:
  CVideoEffectManager* m_effects;
};

// A picture of one colour that the effect manager owns once it is in one of its lists.
inline Gdiplus::Image* Picture(BYTE r, BYTE g, BYTE b) {
  auto* bitmap = new Gdiplus::Bitmap(16, 16, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics gr(bitmap);
  gr.Clear(Gdiplus::Color(255, r, g, b));
  return bitmap;
}

// The colour of effect i's picture.
inline COLORREF PictureColour(int i) { return RGB(10 + i, 200, 30 + i); }

class ZoomPageTest : public AnnotationTest {
 protected:
  CVideoEffectManager effects;
  EffectServices services{&effects};
  CZoomNPanDlg page;
  HWND timeline = nullptr;

  void SetUp() override {
    AnnotationTest::SetUp();
    app.m_strAppPath = folder.path().c_str();
    WriteTypes();
    manager.SetServices(&services);
    MakeProject();
    manager.effectListPath = (folder / "p.spe").c_str();
    timeline = usertest::MakeTop({0, 0, 50, 50}, WS_POPUP, 0, usertest::RecClass());
    page.m_pProjManager = &manager;
    page.m_hTimelineWnd = timeline;
    page.m_pVideoEffects = &effects;
    page.m_strEffectListPath = manager.effectListPath;
    ResetEffectPickers();
    EffectGallerySearchPrompt() = nullptr;
  }
  void TearDown() override {
    if (page.GetSafeHwnd()) page.DestroyWindow();
    if (timeline) ::DestroyWindow(timeline);
    ResetEffectPickers();
    EffectGallerySearchPrompt() = nullptr;
    AnnotationTest::TearDown();
  }

  // The effect types of the property dialog: the zoom type and two others.
  void WriteTypes() {
    std::ofstream out(folder / "SPET.dat", std::ios::binary);
    const char* names[] = {"Zoom", "Pan", "Blur"};
    for (int i = 0; i < 3; ++i) out << std::string(36, static_cast<char>('a' + i)) << '|' << names[i] << "\r\n";
  }
  // A project of a video track and a special-effect track, the second current, 60 s long.
  void MakeProject() {
    manager.projectList.projects.clear();
    manager.projectList.projects.resize(1);
    ProjectRecord& p = manager.projectList.projects[0];
    for (int8_t kind : {int8_t{2}, int8_t{6}}) {
      TrackRecord t;
      t.kind = kind;
      t.effectListIndex = -1;
      p.tracks.push_back(std::move(t));
    }
    manager.currentProject = 0;
    manager.currentTrack = 1;
    manager.currentClip = -1;
    manager.currentEffectList = -1;
  }
  TrackRecord& Track(int i) { return manager.projectList.projects[0].tracks[static_cast<size_t>(i)]; }
  // The effects of the gallery: "Effect i" shown, "E_i" stored, picture i in PictureColour(i),
  // except the effects listed as without a picture.
  void FillEffects(int count, std::vector<int> withoutPicture = {}) {
    for (int i = 0; i < count; ++i) {
      effects.effectCaptions.Add(CString(("Effect " + std::to_string(i)).c_str()));
      effects.effectNames.Add(CString(("E_" + std::to_string(i)).c_str()));
      const bool none = std::find(withoutPicture.begin(), withoutPicture.end(), i) != withoutPicture.end();
      const COLORREF c = PictureColour(i);
      effects.frameStyleImages.Add(none ? nullptr : Picture(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  }
  void Open() { ShowPage(page, IDD_ZOOMNPAN); }
  EffectList* List() {
    const int i = manager.GetCurrentTrackEffectList();
    return i < 0 ? nullptr : &manager.effectLists[i];
  }
  void Select(int row) {
    for (int i = 0; i < page.m_listEffects.GetItemCount(); ++i)
      page.m_listEffects.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < page.m_listEffects.GetItemCount(); ++i)
      out.push_back(page.m_listEffects.GetItemText(i, 0).str());
    return out;
  }
  // The start of every entry of the current list.
  std::vector<int64_t> Starts() {
    std::vector<int64_t> out;
    if (EffectList* l = List())
      for (const EffectEntry& e : l->entries) out.push_back(e.start);
    return out;
  }
  // Runs the page's Add with the property dialog answered: the name typed when given, then the
  // button pressed.
  void AddThroughDialog(int64_t position, const char* name, int button) {
    manager.position = position;
    usertest::ModalDriver drive("#32770", "Effect Properties", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver().PumpUntilIdle();
      if (name) SetText(h, IDC_EFFECT_NAME, name);
      ClickControl(h, button);
    });
    page.OnAdd();
  }
  int Count(UINT msg) const { return static_cast<int>(Sent(msg).size()); }
  bool Visible(CWnd& w) const { return w.GetSafeHwnd() && (w.GetStyle() & WS_VISIBLE); }
};

}  // namespace zoomtest
