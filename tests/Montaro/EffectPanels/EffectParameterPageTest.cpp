// The parameter column of a special effect: the controls per effect id, their binding into the
// page's copy of the block and the copy's way back into the entry, the byte-wide values of effect
// 0 and the closing "Duration" slider.
#include <gtest/gtest.h>

#include <cstring>

#include "AnnotationTestSupport.h"
#include "Montaro/EffectPanels/EffectParameterPage.h"

namespace {

class EffectParameterPageTest : public AnnotationTest {
 protected:
  CImageEffectConfigDlg column{&host};
  CEffectParameterPage page;

  void SetUp() override {
    AnnotationTest::SetUp();
    ASSERT_TRUE(column.Create(IDD_IMAGE_EFFECT_CONFIG, &host));
    column.MoveWindow(0, 0, 400, 600);
  }
  void TearDown() override {
    if (column.GetSafeHwnd()) column.DestroyWindow();
    AnnotationTest::TearDown();
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < column.m_arrButtonLabels.GetSize(); ++i) out.push_back(column.m_arrButtonLabels[i].str());
    for (INT_PTR i = 0; i < column.m_arrSliderLabels.GetSize(); ++i) out.push_back(column.m_arrSliderLabels[i].str());
    return out;
  }
  CBitSlider* Slider(int i) { return static_cast<CBitSlider*>(column.m_arrSliders[i]); }
};

TEST_F(EffectParameterPageTest, ControlsFollowTheEffectId) {
  struct Case {
    int id;
    std::vector<std::string> labels;  // buttons first, then sliders
  };
  const Case cases[] = {
      {3, {"Square Size", "Curvature", "Angle", "Duration"}},
      {15, {"Border", "Vertical", "Size", "Speed", "Duration"}},
      {19, {"From", "To", "Duration"}},
      {93, {"Duration"}},
      {18, {"Duration"}},
      {200, {"Duration"}},
      {100, {"Mirror Type", "Level", "Duration"}},
      {618, {"Alpha", "Line Width", "Start X", "Start Y", "End X", "End Y", "Duration"}},
  };
  for (const Case& c : cases) {
    column.RemoveAllItems();
    EffectEntry entry;
    entry.effectId = c.id;
    entry.params.assign(64, 0);
    page.Build(&column, &entry, 60000);
    EXPECT_EQ(Labels(), c.labels) << "effect " << c.id;
  }
}

TEST_F(EffectParameterPageTest, SlidersChangeTheEntryWhenThePageStoresIntoIt) {
  EffectEntry entry;
  entry.effectId = 69;
  entry.params.assign(12, 0);
  const int offsetX = 30;
  std::memcpy(entry.params.data() + 4, &offsetX, 4);
  entry.duration = 7000;
  page.Build(&column, &entry, 20000);
  EXPECT_EQ(page.Serial(), entry.serial);
  EXPECT_EQ(Slider(1)->GetPos(), 30);
  EXPECT_EQ(Slider(1)->GetRangeMin(), -200);
  Slider(1)->SetPosNotify(-150);
  Slider(3)->SetPosNotify(9000);
  // The controls hold the page's own copy: the entry changes when the page stores into it.
  int stored = 0;
  std::memcpy(&stored, entry.params.data() + 4, 4);
  EXPECT_EQ(stored, 30);
  EXPECT_EQ(entry.duration, 7000);
  page.StoreInto(&entry);
  std::memcpy(&stored, entry.params.data() + 4, 4);
  EXPECT_EQ(stored, -150);
  EXPECT_EQ(entry.duration, 9000);
}

TEST_F(EffectParameterPageTest, ThePageStoresOnlyIntoTheEntryItWasBuiltFor) {
  std::vector<EffectEntry> list(1);
  list[0].effectId = 9;
  list[0].params.assign(12, 0);
  list[0].duration = 6000;
  page.Build(&column, &list[0], 60000);
  // The list moves (an entry is added before it) and the entry is found again by its serial.
  list.insert(list.begin(), EffectEntry{});
  list[0].effectId = 9;
  list[0].params.assign(12, 0);
  Slider(0)->SetPosNotify(150);
  page.StoreInto(&list[0]);  // another entry: nothing changes
  EXPECT_EQ(list[0].params, std::vector<uint8_t>(12, 0));
  page.StoreInto(&list[1]);
  int soft = 0;
  std::memcpy(&soft, list[1].params.data(), 4);
  EXPECT_EQ(soft, 150);
  // A duration the timeline gave the entry meanwhile stays while the page's slider is not moved.
  list[1].duration = 8000;
  page.StoreInto(&list[1]);
  EXPECT_EQ(list[1].duration, 8000);
  page.StoreInto(nullptr);  // the entry is gone: nothing to do
}

TEST_F(EffectParameterPageTest, DurationOfAShortProjectStillGetsItsSlider) {
  EffectEntry entry;
  entry.effectId = 18;
  entry.params.assign(4, 0);
  entry.duration = 2000;
  EXPECT_EQ(page.Build(&column, &entry, 3000), 1);
  EXPECT_EQ(Slider(0)->GetRangeMin(), 5000);
  EXPECT_EQ(entry.duration, 2000);  // kept until the slider is moved
}

TEST_F(EffectParameterPageTest, EffectZeroStartsAtZeroAndChangesOnlyItsByte) {
  EffectEntry entry;
  entry.effectId = 0;
  entry.params.assign(24, 9);
  for (int round = 0; round < 2; ++round) {
    column.RemoveAllItems();
    page.Build(&column, &entry, 60000);
    page.StoreInto(&entry);
    EXPECT_EQ(entry.params, std::vector<uint8_t>(24, 0));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Slider(i)->GetPos(), 0);
    Slider(1)->SetPosNotify(77);
    page.StoreByteValues();
    page.StoreInto(&entry);
    EXPECT_EQ(entry.params[0], 0);
    EXPECT_EQ(entry.params[1], 77);
    EXPECT_EQ(entry.params[2], 0);
  }
}

TEST_F(EffectParameterPageTest, ZoomStartsAtTheFloatTimesHundred) {
  EffectEntry entry;
  entry.effectId = 99;
  entry.params.assign(12, 0);
  const float zoom = 0.05f;
  std::memcpy(entry.params.data(), &zoom, 4);
  page.Build(&column, &entry, 60000);
  EXPECT_EQ(Slider(0)->GetPos(), 5);
}

TEST_F(EffectParameterPageTest, NoBlockNoControls) {
  EffectEntry entry;
  entry.effectId = 3;
  EXPECT_EQ(page.Build(&column, &entry, 60000), 0);
  EXPECT_EQ(column.m_arrSliders.GetSize(), 0);
  // A block too small for the table's places leaves those parameters out.
  entry.params.assign(4, 0);
  page.Build(&column, &entry, 60000);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Square Size", "Duration"}));
}

}  // namespace
