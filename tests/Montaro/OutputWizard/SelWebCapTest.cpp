// The camera picker and its preview over stand-in devices (there is no camera here): the camera
// rows, the frame sizes of a clicked camera (sorted, merged across cameras), the format asked of
// the device for Preview, Ok without a camera, the texts of the device list, the system's
// video4linux devices on a machine without any, and the picker installed into the recording dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Montaro/Output/RecordCameraDlg.h"
#include "Montaro/Output/SelWebCapDlg.h"
#include "OutputTestApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

// Devices that exist only in the test; they record what the preview asked of them.
class FakeDevices : public IWebCamDevices {
 public:
  struct Camera {
    WebCamDevice info;
    std::vector<std::pair<int, int>> sizes;
    bool opens = true;
  };
  std::vector<Camera> cameras;
  bool listable = true;
  HRESULT formatResult = S_OK;
  int open = -1;
  struct Format {
    int width, height, bits;
    int64_t duration;
  };
  std::vector<Format> formats;
  HWND shownIn = nullptr;
  int runs = 0, closes = 0;

  bool List(std::vector<WebCamDevice>* devices) override {
    devices->clear();
    for (const Camera& c : cameras) devices->push_back(c.info);
    return listable;
  }
  bool Open(int device) override {
    if (device < 0 || device >= static_cast<int>(cameras.size()) || !cameras[static_cast<size_t>(device)].opens)
      return false;
    open = device;
    return true;
  }
  std::vector<std::pair<int, int>> FrameSizes() override {
    return open >= 0 ? cameras[static_cast<size_t>(open)].sizes : std::vector<std::pair<int, int>>{};
  }
  HRESULT SetFormat(int width, int height, int bits, int64_t duration) override {
    formats.push_back({width, height, bits, duration});
    return formatResult;
  }
  HRESULT Run(HWND window) override {
    shownIn = window;
    ++runs;
    return S_OK;
  }
  void Stop() override {}
  void Close() override {
    ++closes;
    open = -1;
  }
};

class SelWebCapTest : public usertest::UserTest {
 protected:
  FakeDevices devices;
  IWebCamDevices* previous = nullptr;

  void SetUp() override {
    UserTest::SetUp();
    theApp.prompts.clear();
    previous = SetWebCamDevices(&devices);
    devices.cameras = {
        {{"USB Camera", "usb-0000:00:14.0-1", "/dev/video0"}, {{640, 480}, {320, 240}, {1280, 720}, {320, 180}}, true},
        {{"Built-in", "", "/dev/video1"}, {{800, 600}, {160, 120}}, true},
        {{"Broken", "", "/dev/video2"}, {}, false},
    };
  }
  void TearDown() override {
    SetWebCamDevices(previous);
    SetWebCapPicker(nullptr);
    UserTest::TearDown();
  }

  // Selects a camera row and clicks it, as the user does.
  void ClickRow(CSelWebCapDlg& dlg, int row) {
    dlg.m_lstCameras.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMHDR hdr{dlg.m_lstCameras.m_hWnd, static_cast<UINT_PTR>(IDC_WEBCAP_LIST), static_cast<UINT>(NM_CLICK)};
    dlg.SendMessage(WM_NOTIFY, IDC_WEBCAP_LIST, reinterpret_cast<LPARAM>(&hdr));
  }
  std::vector<std::string> Sizes(CSelWebCapDlg& dlg) {
    std::vector<std::string> v;
    for (int i = 0; i < dlg.m_cbResolution.GetCount(); ++i) {
      CString s;
      dlg.m_cbResolution.GetLBText(i, s);
      v.emplace_back(s);
    }
    return v;
  }
};

TEST_F(SelWebCapTest, DeviceTextsCarryNameDescriptionAndPath) {
  CWebCamCapture cap;
  char* names[kWebCamMaxDevices] = {};
  ASSERT_EQ(cap.EnumDevices(names), 3);
  EXPECT_EQ(std::string(names[0]), "USB Camera\tusb-0000:00:14.0-1\t\t/dev/video0");
  EXPECT_EQ(std::string(names[1]), "Built-in\t\t/dev/video1");
  for (int i = 0; i < 3; ++i) delete[] names[i];

  // More devices than the caller's array, and a text longer than one buffer, are cut.
  devices.cameras.assign(120, {{std::string(3000, 'n'), "", "/dev/x"}, {}, true});
  ASSERT_EQ(cap.EnumDevices(names), kWebCamMaxDevices);
  EXPECT_EQ(std::strlen(names[99]), static_cast<size_t>(kWebCamTextSize - 1));
  for (char* n : names) delete[] n;

  devices.listable = false;
  EXPECT_EQ(cap.EnumDevices(names), -1);
}

TEST_F(SelWebCapTest, PreviewCollectsSortedSizesAndAsksForTheFormat) {
  CWebCamCapture cap;
  HWND window = usertest::MakeTop(RECT{0, 0, 100, 80});
  EXPECT_EQ(cap.StartPreview(0, 25, window), 0);
  EXPECT_TRUE(cap.m_bRunning);
  EXPECT_EQ(devices.shownIn, window);
  std::vector<std::pair<int, int>> got;
  for (INT_PTR i = 0; i < g_webcamWidths.GetSize(); ++i) got.emplace_back(g_webcamWidths[i], g_webcamHeights[i]);
  // 320 x 180 comes after 320 x 240 (same width); sizes whose width and height both occur are left out.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{320, 240}, {320, 180}, {640, 480}, {1280, 720}}));
  ASSERT_EQ(devices.formats.size(), 1u);
  EXPECT_EQ(devices.formats[0].width, 640);
  EXPECT_EQ(devices.formats[0].height, 480);
  EXPECT_EQ(devices.formats[0].bits, 32);
  EXPECT_EQ(devices.formats[0].duration, 400000);

  struct Case {
    int mode, bits;
  };
  for (const Case& c : {Case{0, 16}, Case{1, 24}, Case{2, 32}, Case{-1, 32}, Case{7, 32}}) {
    cap.SetFormatParams(640, 480, 2);
    cap.SetFormatParams(320, 240, c.mode);
    EXPECT_EQ(cap.StartPreview(0, 25, window), 0);
    EXPECT_EQ(devices.formats.back().bits, c.bits) << c.mode;
    EXPECT_EQ(devices.formats.back().width, 320);
  }
  cap.SetFormatParams(0, 99, 0);  // no width: nothing changes
  EXPECT_EQ(cap.m_nWidth, 320);
  EXPECT_EQ(cap.m_nColorMode, 2);

  // A missing device, a refused format and a zero frame rate run nothing.
  EXPECT_EQ(cap.StartPreview(2, 25, window), 1);
  EXPECT_EQ(cap.StartPreview(9, 25, window), 1);
  EXPECT_FALSE(cap.m_bRunning);
  EXPECT_EQ(g_webcamWidths.GetSize(), 0);
  EXPECT_EQ(cap.StartPreview(0, 0, window), static_cast<int>(E_INVALIDARG));
  devices.formatResult = E_FAIL;
  EXPECT_EQ(cap.StartPreview(0, 25, window), static_cast<int>(E_FAIL));
  EXPECT_FALSE(cap.m_bRunning);
  cap.Run();
  EXPECT_TRUE(cap.m_bRunning);  // the device is open: Run starts it
  cap.StopPreview();
  EXPECT_FALSE(cap.m_bRunning);
  EXPECT_EQ(devices.open, -1);
  cap.Run();  // nothing open: nothing runs
  EXPECT_FALSE(cap.m_bRunning);
  ::DestroyWindow(window);
}

TEST_F(SelWebCapTest, ClickingCamerasFillsSizesNumberAndQuality) {
  CSelWebCapDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SEL_WEBCAP));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(std::string(dlg.m_strTitle), "Select Web Capture");
  ASSERT_EQ(dlg.m_lstCameras.GetItemCount(), 3);
  EXPECT_EQ(std::string(dlg.m_lstCameras.GetItemText(1, 0)), "2");
  EXPECT_EQ(std::string(dlg.m_lstCameras.GetItemText(0, 1)), "USB Camera");
  EXPECT_EQ(std::string(dlg.m_lstCameras.GetItemText(0, 2)), "usb-0000:00:14.0-1");
  EXPECT_EQ(std::string(dlg.m_lstCameras.GetItemText(1, 2)), "");
  EXPECT_EQ(dlg.m_hPreviewWnd, ::GetDlgItem(dlg.m_hWnd, IDC_WEBCAP_VIDEO));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_WEBCAP_REFRESH)));

  ClickRow(dlg, 0);
  EXPECT_EQ(dlg.m_nDevice, 0);
  EXPECT_EQ(Sizes(dlg), (std::vector<std::string>{"320 * 240", "320 * 180", "640 * 480", "1280 * 720"}));
  EXPECT_EQ(std::string(ItemText(dlg, IDC_WEBCAP_NUMBER)), "1");
  EXPECT_EQ(std::string(ItemText(dlg, IDC_WEBCAP_RESOLUTION)), "320 * 240");
  EXPECT_EQ(std::string(ItemText(dlg, IDC_WEBCAP_QUALITY)), "一般");
  EXPECT_EQ(devices.shownIn, dlg.m_hPreviewWnd);
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false,
                                        (std::filesystem::temp_directory_path() / "sel_webcap.png").string()));

  // A second camera adds its sizes after those of the first; the first camera's again adds none.
  ClickRow(dlg, 1);
  EXPECT_EQ(dlg.m_nDevice, 1);
  EXPECT_EQ(Sizes(dlg),
            (std::vector<std::string>{"320 * 240", "320 * 180", "640 * 480", "1280 * 720", "160 * 120", "800 * 600"}));
  ClickRow(dlg, 0);
  EXPECT_EQ(Sizes(dlg).size(), 6u);
  // A camera that cannot be opened is still the chosen one; its preview stays empty.
  ClickRow(dlg, 2);
  EXPECT_EQ(dlg.m_nDevice, 2);
  EXPECT_FALSE(dlg.m_webcam.m_bRunning);
  EXPECT_EQ(std::string(ItemText(dlg, IDC_WEBCAP_NUMBER)), "3");
  dlg.DestroyWindow();
}

TEST_F(SelWebCapTest, PreviewAsksForTheChosenSizeAndQuality) {
  auto owned = std::make_unique<CSelWebCapDlg>();
  CSelWebCapDlg& dlg = *owned;
  ASSERT_TRUE(dlg.Create(IDD_SEL_WEBCAP));
  ClickRow(dlg, 0);
  struct Case {
    const char* size;
    int quality, bits;
  };
  for (const Case& c : {Case{"320 * 240", 2, 32}, Case{"1280 * 720", 0, 16}, Case{"640 * 480", 1, 24}}) {
    dlg.m_cbResolution.SelectString(-1, c.size);
    ::SendDlgItemMessage(dlg.m_hWnd, IDC_WEBCAP_QUALITY, CB_SETCURSEL, static_cast<WPARAM>(c.quality), 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WEBCAP_PREVIEW, BN_CLICKED), 0);
    const FakeDevices::Format& f = devices.formats.back();
    EXPECT_EQ(std::to_string(f.width) + " * " + std::to_string(f.height), c.size);
    EXPECT_EQ(f.bits, c.bits) << c.size;
    EXPECT_EQ(f.duration, 400000);  // 25 frames per second
    EXPECT_TRUE(dlg.m_webcam.m_bRunning);
  }
  dlg.DestroyWindow();
  owned.reset();
  EXPECT_EQ(devices.open, -1);  // the preview ends with the dialog
}

TEST_F(SelWebCapTest, OkWantsASelectedCamera) {
  devices.cameras.clear();
  CSelWebCapDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SEL_WEBCAP));
  EXPECT_EQ(dlg.m_lstCameras.GetItemCount(), 0);
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  EXPECT_EQ(theApp.prompts, std::vector<std::string>{"请选择摄像头。"});
  EXPECT_EQ(dlg.m_nSelectedItem, -1);
  dlg.DestroyWindow();
}

TEST_F(SelWebCapTest, TheInstalledPickerHandsTheChoiceToTheRecordingDialog) {
  InstallWebCapPicker();
  WebCapChoice choice;
  choice.nDevice = 1;
  choice.strResolution = "160 * 120";
  choice.nQuality = 2;
  usertest::ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    // Ok without a row is refused; then camera 1 is chosen through the list.
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
    HWND list = ::GetDlgItem(h, IDC_WEBCAP_LIST);
    LVITEM item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    ::SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
    NMHDR hdr{list, static_cast<UINT_PTR>(IDC_WEBCAP_LIST), static_cast<UINT>(NM_CLICK)};
    ::SendMessage(h, WM_NOTIFY, IDC_WEBCAP_LIST, reinterpret_cast<LPARAM>(&hdr));
    ::SendDlgItemMessage(h, IDC_WEBCAP_RESOLUTION, CB_SETCURSEL, 1, 0);
    ::PostMessage(h, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(RunWebCapPicker(&choice), IDOK);
  EXPECT_EQ(theApp.prompts.size(), 1u);
  EXPECT_EQ(choice.nDevice, 1);
  EXPECT_EQ(std::string(choice.strResolution), "800 * 600");
  EXPECT_EQ(choice.nQuality, 1);

  usertest::ModalDriver cancel("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
  });
  WebCapChoice untouched;
  untouched.nDevice = 5;
  EXPECT_EQ(RunWebCapPicker(&untouched), IDCANCEL);
  EXPECT_EQ(untouched.nDevice, 5);
}

TEST_F(SelWebCapTest, TheSystemDevicesOfAMachineWithoutCamerasGiveNothing) {
  SetWebCamDevices(nullptr);
  if (std::filesystem::exists("/dev/video0")) GTEST_SKIP() << "this machine has a camera";
  CWebCamCapture cap;
  char* names[kWebCamMaxDevices] = {};
  EXPECT_EQ(cap.EnumDevices(names), 0);
  EXPECT_EQ(cap.StartPreview(0, 25, nullptr), 1);
  EXPECT_FALSE(cap.m_bRunning);
  HWND combo = usertest::MakeTop(RECT{0, 0, 100, 20}, WS_POPUP, 0, "ComboBox");
  EXPECT_EQ(cap.ListDeviceNames(combo), 0);
  EXPECT_EQ(cap.ListDeviceNames(nullptr), -1);
  ::DestroyWindow(combo);
}

}  // namespace

namespace {

TEST(WebCamFrames, YuyvBecomesRgb) {
  struct Case {
    uint8_t y, u, v;
    uint32_t rgb;
  };
  const Case cases[] = {
      {16, 128, 128, 0x000000},   // black
      {235, 128, 128, 0xFFFFFF},  // white
      {81, 90, 240, 0xFF0000},    // red
      {145, 54, 34, 0x00FF00},    // green
      {41, 240, 110, 0x0000FF},   // blue
  };
  for (const Case& c : cases) {
    // Row 0: the case's colour and a darker pixel sharing its U and V; row 1: the colour twice.
    const uint8_t frame[8] = {c.y, c.u, 16, c.v, c.y, c.u, c.y, c.v};
    uint32_t out[4] = {};
    WebCamYuyvToXrgb(frame, 2, 2, 4, out);
    for (int k = 0; k < 3; ++k) {
      const int got = static_cast<int>((out[0] >> (8 * k)) & 0xFF), want = static_cast<int>((c.rgb >> (8 * k)) & 0xFF);
      EXPECT_NEAR(got, want, 3) << std::hex << c.rgb;
    }
    EXPECT_EQ(out[2], out[3]);  // the second row is read at the stride
  }
}

}  // namespace
