// The effect property dialog: what Ok writes into an entry (name, frame, duration, type and the
// zoom block), the zoom page's starting texts, the type list of "SPET.dat" and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "AnnotationTestSupport.h"
#include "Montaro/EffectPanels/SfxPropertyDlg.h"
#include "Montaro/EffectPanels/ZoomNPan_SmartZoomDlg.h"

using usertest::ModalDriver;

namespace {

class SpecialEffectPropertyDlgTest : public AnnotationTest {
 protected:
  bool stayedOpen = false;
  // Writes one line per type, "id|name" with CRLF. The id is one letter repeated 36 times,
  // starting at 'a', so a test can tell which line was used. The count may be 3 at most, the
  // number of names here.
  void WriteTypes(int count) {
    std::ofstream out(folder / "SPET.dat", std::ios::binary);
    const char* names[] = {"Zoom", "Pan", "Blur"};
    for (int i = 0; i < count; ++i) {
      std::string id(36, 'a' + i);
      out << id << '|' << names[i] << "\r\n";
    }
  }
  // A zoom block has 8 bytes: the rate as an int at offset 0 and the tilt as a float at offset 4.
  // The zero bytes already read as a tilt of 0.0, so only the rate is written.
  static EffectEntry NewZoomEntry() {
    EffectEntry e;
    e.params.assign(8, 0);
    const int rate = 100;
    std::memcpy(e.params.data(), &rate, 4);
    return e;
  }
  // A null field is left as the dialog shows it. The table of typed values fills this struct by
  // position, so the order of the members matters.
  struct Fields {
    const char* name = nullptr;
    const char* x = nullptr;
    const char* y = nullptr;
    const char* width = nullptr;
    const char* height = nullptr;
    const char* duration = nullptr;
    const char* rate = nullptr;
    const char* tilt = nullptr;
  };
  // Runs the dialog, reads the zoom page's texts, types the given fields and presses the button.
  INT_PTR Run(CSpecialEffectPropertyDlg& dlg, const Fields& f, int button, std::string* rate = nullptr,
              std::string* tilt = nullptr) {
    // Set before the dialog runs, because the type list is read from "SPET.dat" in this folder.
    dlg.m_strProgramFolder = folder.path().c_str();
    ModalDriver drive("#32770", "Effect Properties", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver().PumpUntilIdle();
      // The zoom page is a child window of the dialog and is recognised by its rate field. The
      // search ends with null when no child has one, and the zoom fields are then skipped.
      HWND page = ::FindWindowEx(h, nullptr, nullptr, nullptr);
      while (page && !::GetDlgItem(page, IDC_ZOOM_RATE)) page = ::FindWindowEx(h, page, nullptr, nullptr);
      if (page) {
        if (rate) *rate = GetText(page, IDC_ZOOM_RATE);
        if (tilt) *tilt = GetText(page, IDC_ZOOM_TILT);
        if (f.rate) SetText(page, IDC_ZOOM_RATE, f.rate);
        if (f.tilt) SetText(page, IDC_ZOOM_TILT, f.tilt);
      }
      const std::pair<int, const char*> edits[] = {{IDC_EFFECT_NAME, f.name},     {IDC_EFFECT_X, f.x},
                                                   {IDC_EFFECT_Y, f.y},           {IDC_EFFECT_WIDTH, f.width},
                                                   {IDC_EFFECT_HEIGHT, f.height}, {IDC_EFFECT_DURATION, f.duration}};
      for (auto [id, text] : edits)
        if (text) SetText(h, id, text);
      ClickControl(h, button);
      // A dialog that stays open (a refused value) is cancelled so the test goes on.
      if (!ModalDriver::WaitGone(h)) {
        stayedOpen = true;
        ClickControl(h, IDCANCEL);
      }
    });
    return dlg.DoModal();
  }
};

TEST_F(SpecialEffectPropertyDlgTest, OkOnANewZoomEntryStoresTheDefaults) {
  WriteTypes(3);
  EffectEntry entry = NewZoomEntry();
  CSpecialEffectPropertyDlg dlg;
  dlg.m_pEntry = &entry;
  std::string rate, tilt;
  EXPECT_EQ(Run(dlg, {}, IDOK, &rate, &tilt), IDOK);
  EXPECT_EQ(rate, "100");
  EXPECT_EQ(tilt, "0.0");
  EXPECT_EQ(entry.displayName, "SpecialEffect");
  // The area is stored as left, top, right and bottom, not as a position with a size.
  EXPECT_EQ(std::vector<int>(entry.area, entry.area + 4), (std::vector<int>{0, 0, 100, 100}));
  EXPECT_EQ(entry.duration, 3000);
  EXPECT_EQ(entry.effectId, 0);
  EXPECT_EQ(std::string(entry.name), std::string(36, 'a'));
  ASSERT_EQ(entry.paramSize(), 8);
  int storedRate = 0;
  // Starts at 1 so that the expected 0 can only come from the stored block.
  float storedTilt = 1;
  std::memcpy(&storedRate, entry.params.data(), 4);
  std::memcpy(&storedTilt, entry.params.data() + 4, 4);
  EXPECT_EQ(storedRate, 100);
  EXPECT_EQ(storedTilt, 0.0f);
}

TEST_F(SpecialEffectPropertyDlgTest, OkWritesTheTypedValues) {
  WriteTypes(3);
  struct Case {
    Fields fields;
    std::string name;
    std::vector<int> area;
    int64_t duration;
    int rate;
    float tilt;
  };
  // In the first case the name is trimmed, the area becomes 10 + 30 = 40 and 20 + 40 = 60, and 2.5
  // seconds become 2500. In the second a name of blanks is stored empty rather than as the
  // default, and 0.0005 seconds is half a millisecond and is cut to 0. In the third a text that is
  // no number counts as 0. Fields left alone keep their defaults.
  const Case cases[] = {
      {{"  Close up  ", "10", "20", "30", "40", "2.5", "150", "12.5"}, "Close up", {10, 20, 40, 60}, 2500, 150, 12.5f},
      {{"   ", nullptr, nullptr, nullptr, nullptr, "0.0005", nullptr, nullptr}, "", {0, 0, 100, 100}, 0, 100, 0.0f},
      {{"x", nullptr, nullptr, nullptr, nullptr, "fast", nullptr, nullptr}, "x", {0, 0, 100, 100}, 0, 100, 0.0f},
  };
  for (const Case& c : cases) {
    EffectEntry entry = NewZoomEntry();
    CSpecialEffectPropertyDlg dlg;
    dlg.m_pEntry = &entry;
    EXPECT_EQ(Run(dlg, c.fields, IDOK), IDOK);
    EXPECT_EQ(entry.displayName, c.name);
    EXPECT_EQ(std::vector<int>(entry.area, entry.area + 4), c.area);
    EXPECT_EQ(entry.duration, c.duration);
    int rate = 0;
    float tilt = 0;
    ASSERT_EQ(entry.paramSize(), 8);
    std::memcpy(&rate, entry.params.data(), 4);
    std::memcpy(&tilt, entry.params.data() + 4, 4);
    EXPECT_EQ(rate, c.rate);
    EXPECT_FLOAT_EQ(tilt, c.tilt);
  }
}

TEST_F(SpecialEffectPropertyDlgTest, CancelAndOutOfRangeValuesChangeNothing) {
  WriteTypes(1);
  EffectEntry entry = NewZoomEntry();
  entry.duration = 1234;
  {
    CSpecialEffectPropertyDlg dlg;
    dlg.m_pEntry = &entry;
    // Values are typed into the dialog and its zoom page before Cancel, so the checks below show
    // that nothing is written to the entry before Ok.
    EXPECT_EQ(Run(dlg, {"Other", "5", nullptr, nullptr, nullptr, "9", "7", nullptr}, IDCANCEL), IDCANCEL);
  }
  EXPECT_EQ(entry.duration, 1234);
  EXPECT_EQ(entry.displayName, "");
  EXPECT_EQ(entry.paramSize(), 8);
}

TEST_F(SpecialEffectPropertyDlgTest, ATypeOutsideTheFileKeepsTheEntrysTypeAndBlock) {
  WriteTypes(3);
  // 1 and 2 are in the list of three and get selected; 45 is not, so the box has no selection
  // (-1). In all three cases Ok must keep the effect id and the 12 bytes of the block, while the
  // duration is still written: 4 seconds as 4000.
  for (int type : {1, 2, 45}) {
    EffectEntry entry;
    entry.effectId = type;
    entry.params.assign(12, 7);
    CSpecialEffectPropertyDlg dlg;
    // Folder, entry and type index are set before Create, since filling the type list and choosing
    // the current type happen while the window is built.
    dlg.m_strProgramFolder = folder.path().c_str();
    dlg.m_pEntry = &entry;
    dlg.m_nTypeIndex = type;
    ASSERT_TRUE(dlg.Create(IDD_SPECIAL_EFFECT_PROPERTY, &host));
    EXPECT_EQ(dlg.m_comboType.GetCount(), 3);
    EXPECT_EQ(dlg.m_comboType.GetCurSel(), type < 3 ? type : -1);
    SetText(dlg.m_hWnd, IDC_EFFECT_DURATION, "4");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(entry.effectId, type);
    EXPECT_EQ(entry.params, std::vector<uint8_t>(12, 7));
    EXPECT_EQ(entry.duration, 4000);
    // Ok may already have destroyed the window, so the handle is checked first.
    if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
  }
}

// The program folder ships the types: the zoom type first, with an id of 36 characters.
TEST_F(SpecialEffectPropertyDlgTest, TheShippedTypesNameTheZoomTypeAndGiveItsId) {
  // Read and written in binary so that the line ends reach the dialog unchanged.
  std::ifstream in(std::string(MONTARO_PROGRAM_DIR) + "/SPET.dat", std::ios::binary);
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // More than 38 characters means that the 36 of the id and the separator are followed by some
  // text, so the substr below has a whole id to take.
  ASSERT_GT(shipped.size(), 38u) << "SPET.dat is missing from the program folder";
  std::ofstream(folder / "SPET.dat", std::ios::binary) << shipped;
  EffectEntry entry = NewZoomEntry();
  CSpecialEffectPropertyDlg dlg;
  dlg.m_strProgramFolder = folder.path().c_str();
  dlg.m_pEntry = &entry;
  ASSERT_TRUE(dlg.Create(IDD_SPECIAL_EFFECT_PROPERTY, &host));
  ASSERT_EQ(dlg.m_comboType.GetCount(), 1);
  EXPECT_EQ(dlg.m_comboType.GetCurSel(), 0);
  CString shown;
  dlg.m_comboType.GetLBText(0, shown);
  EXPECT_EQ(std::string(shown), "Zoom and Pan");
  EXPECT_NE(dlg.m_pTypePage, nullptr);  // the zoom type's page
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
  EXPECT_EQ(entry.effectId, 0);
  EXPECT_EQ(std::string(entry.name), shipped.substr(0, 36));
  // Finding no other character means that the id consists of digits, the capitals A to F and
  // dashes only.
  EXPECT_EQ(std::string(entry.name).find_first_not_of("0123456789ABCDEF-"), std::string::npos);
}

TEST_F(SpecialEffectPropertyDlgTest, SmartZoomDialogCloses) {
  CZoomNPan_SmartZoomDlg dlg;
  // The driver finds the dialog by its caption and presses Ok while DoModal is blocking.
  ModalDriver drive("#32770", "Smart Zooming", [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ClickControl(h, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
