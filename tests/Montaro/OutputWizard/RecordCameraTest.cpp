// The camera recording dialog without a camera: the picker's choice reaches the recording
// settings and comes back on the next opening, Record names a new file in the work folder and
// says why no camera could be recorded, a new recording replaces the earlier file, and Cancel
// deletes the recorded file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Montaro/Output/RecordCameraDlg.h"
#include "OutputTestApp.h"
#include "ReUse/WorkFolder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

class RecordCameraTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    folder = MakeProgramFolder("record_camera");
  }
  void TearDown() override {
    SetWebCapPicker(nullptr);
    CCameraRecorder::SetCameraInput(nullptr);
    if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
    UserTest::TearDown();
    output_paths::SetProgramFolder("");
    fs::remove_all(folder);
  }
  void Click(int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Pumps until the recording run has ended by itself (no camera here).
  bool WaitIdle() {
    return testkit::PumpUntil([&] { return !dlg.m_bRecording; }, 150000, [&] { driver.PumpUntilIdle(100); });
  }
  fs::path folder;
  CRecordCameraDlg dlg;
};

TEST_F(RecordCameraTest, PickerChoiceBecomesTheCaptureAndIsOfferedAgain) {
  ASSERT_TRUE(dlg.Create(IDD_RECORD_CAMERA));
  std::vector<WebCapChoice> offered;
  SetWebCapPicker([&](WebCapChoice* choice) {
    offered.push_back(*choice);
    choice->nDevice = 1;
    choice->strResolution = "640 * 480";
    choice->nQuality = 1;  // 15 frames per second
    return IDOK;
  });
  Click(IDC_CAMERA_WEBCAP_SETTINGS);
  EXPECT_EQ(dlg.m_settings.videoDevice, 1);
  EXPECT_EQ(dlg.m_settings.captureWidth, 640);
  EXPECT_EQ(dlg.m_settings.captureHeight, 480);
  EXPECT_EQ(dlg.m_settings.cameraQuality, 1);
  const std::vector<std::string> args = CCameraRecorder::BuildCaptureArguments(&dlg.m_settings);
  const std::string joined = [&] {
    std::string s;
    for (const auto& a : args) s += a + " ";
    return s;
  }();
  EXPECT_NE(joined.find("15"), std::string::npos) << joined;
  EXPECT_NE(joined.find("640x480"), std::string::npos) << joined;
  EXPECT_EQ(joined.find("audio"), std::string::npos) << joined;  // the sound box changes nothing

  Click(IDC_CAMERA_WEBCAP_SETTINGS);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(std::string(offered[0].strResolution), "");  // nothing chosen yet: nothing preset
  EXPECT_EQ(offered[1].nDevice, 1);
  EXPECT_EQ(std::string(offered[1].strResolution), "640 * 480");
  EXPECT_EQ(offered[1].nQuality, 1);

  // A cancelled picker changes nothing; without a picker nothing changes either.
  SetWebCapPicker([](WebCapChoice* choice) {
    choice->nDevice = 7;
    return IDCANCEL;
  });
  Click(IDC_CAMERA_WEBCAP_SETTINGS);
  SetWebCapPicker(nullptr);
  Click(IDC_CAMERA_WEBCAP_SETTINGS);
  EXPECT_EQ(dlg.m_settings.videoDevice, 1);
}

TEST_F(RecordCameraTest, RecordWithoutACameraNamesTheFileAndSaysWhy) {
  ASSERT_TRUE(dlg.Create(IDD_RECORD_CAMERA));
  dlg.m_settings.videoDevice = 97;  // no such device
  dlg.m_settings.captureWidth = 320;
  dlg.m_settings.captureHeight = 240;
  Click(IDC_CAMERA_RECORD);
  const std::string file = std::string(dlg.m_strRecordFile);
  EXPECT_EQ(fs::path(file).parent_path(), fs::path(std::string(CWorkFolder::Current())));
  const std::string name = fs::path(file).filename().string();  // YYYYmmdd_HHMMSS.mp4
  ASSERT_EQ(name.size(), 19u) << name;
  for (size_t i = 0; i < 15; ++i)
    EXPECT_TRUE(i == 8 ? name[i] == '_' : isdigit(static_cast<unsigned char>(name[i]))) << name;
  EXPECT_EQ(name.substr(15), ".mp4");
  EXPECT_EQ(std::string(dlg.m_settings.outputPath), file);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(std::string(ItemText(dlg, IDC_CAMERA_RECORD)), "Start");
  EXPECT_FALSE(std::string(ItemText(dlg, IDC_CAMERA_STATUS)).empty());

  // Recording again deletes the earlier file; Cancel deletes the last one.
  std::ofstream(file) << "earlier";
  Click(IDC_CAMERA_RECORD);
  EXPECT_FALSE(fs::exists(file));
  const std::string second = std::string(dlg.m_strRecordFile);
  ASSERT_TRUE(WaitIdle());
  std::ofstream(second) << "second";
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(fs::exists(second));
}

// The camera chosen while a recording starts is the next recording's: the running one keeps the
// settings it started with.
TEST_F(RecordCameraTest, SettingsChosenDuringARecordingAreTheNextRecordings) {
  ASSERT_TRUE(dlg.Create(IDD_RECORD_CAMERA));
  dlg.m_settings.videoDevice = 97;  // no such device
  dlg.m_settings.captureWidth = 320;
  dlg.m_settings.captureHeight = 240;
  SetWebCapPicker([](WebCapChoice* choice) {
    choice->nDevice = 96;  // no such device either
    choice->strResolution = "640 * 480";
    return IDOK;
  });
  Click(IDC_CAMERA_RECORD);
  Click(IDC_CAMERA_WEBCAP_SETTINGS);
  EXPECT_EQ(dlg.m_settings.videoDevice, 96);
  ASSERT_TRUE(WaitIdle());
  const std::string first(ItemText(dlg, IDC_CAMERA_STATUS));
  EXPECT_NE(first.find("/dev/video97 "), std::string::npos) << first;
  Click(IDC_CAMERA_RECORD);
  ASSERT_TRUE(WaitIdle());
  const std::string next(ItemText(dlg, IDC_CAMERA_STATUS));
  EXPECT_NE(next.find("/dev/video96 "), std::string::npos) << next;
}

TEST_F(RecordCameraTest, StopEndsARunningRecording) {
  ASSERT_TRUE(dlg.Create(IDD_RECORD_CAMERA));
  Click(IDC_CAMERA_RECORD);
  EXPECT_EQ(std::string(ItemText(dlg, IDC_CAMERA_RECORD)), "Stop");
  Click(IDC_CAMERA_RECORD);  // stops and waits, whether or not the run has ended yet
  EXPECT_FALSE(dlg.m_bRecording);
  EXPECT_FALSE(dlg.IsCapturing());
  EXPECT_EQ(std::string(ItemText(dlg, IDC_CAMERA_RECORD)), "Start");
  driver.PumpUntilIdle(100);  // a late end notice changes nothing
  EXPECT_EQ(std::string(ItemText(dlg, IDC_CAMERA_RECORD)), "Start");
}

// A camera that never ends by itself: a generated test picture.
CCameraRecorder::CameraInput TestCamera() {
  CCameraRecorder::CameraInput camera;
  camera.words = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25"};
  camera.present = true;
  camera.name = "test picture";
  return camera;
}

// A stop belongs to the recording: one asked while the recording's worker has not reached the
// engine yet ends the recording as soon as it starts. The camera's input is looked up by the worker
// just before the engine runs; it is held there until the Stop has been asked, which is the moment
// a stop used to be wiped out.
TEST_F(RecordCameraTest, AStopAskedBeforeTheEngineRunsEndsTheRecording) {
  ASSERT_TRUE(dlg.Create(IDD_RECORD_CAMERA));
  std::atomic<bool> held{false};
  CCameraRecorder::SetCameraInput([&](int, int, int) {
    held = true;
    // Held until Stop has raised the engine's stop flag (Stop then waits for this worker).
    while (dlg.m_recorder.m_engine.m_stop.load() == 0) std::this_thread::yield();
    return TestCamera();
  });
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    held = false;
    Click(IDC_CAMERA_RECORD);
    ASSERT_TRUE(testkit::PumpUntil([&] { return held.load(); }, 150000));
    Click(IDC_CAMERA_RECORD);  // returns once the recording has ended
    EXPECT_FALSE(dlg.IsCapturing());
    EXPECT_EQ(std::string(ItemText(dlg, IDC_CAMERA_RECORD)), "Start");
  }
}

// Record and at once Stop, Ok or Cancel, many times over: each ends the recording wherever its
// worker is, and the window answers.
TEST_F(RecordCameraTest, StopOkOrCancelAtOnceAfterRecordEndsTheRecordingEveryTime) {
  CCameraRecorder::SetCameraInput([](int, int, int) { return TestCamera(); });
  ASSERT_TRUE(dlg.Create(IDD_RECORD_CAMERA));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    Click(IDC_CAMERA_RECORD);
    Click(IDC_CAMERA_RECORD);
    EXPECT_FALSE(dlg.IsCapturing());
    EXPECT_EQ(std::string(ItemText(dlg, IDC_CAMERA_RECORD)), "Start");
  }
  for (const int button : {IDOK, IDCANCEL}) {
    Click(IDC_CAMERA_RECORD);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    EXPECT_FALSE(dlg.IsCapturing()) << button;
  }
}

}  // namespace
