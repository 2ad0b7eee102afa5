// The clip bin's recorders as a user runs them: Record and at once Stop, twenty times, in the voice
// recorder and in the camera recorder, each reading a generated source that never ends by itself
// (a tone for the sound input, a test picture for the camera). Every Stop ends its recording,
// wherever the recording had got to, and the editor answers each time; the recorder then closes.
#include <gtest/gtest.h>

#include <string>

#include "Montaro/Output/RecordCameraDlg.h"
#include "Montaro/PanelDialogs/AudioCapDlg.h"
#include "Montaro/PanelDialogs/AudioCaptureDevices.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Shell/MainChildren.h"
#include "ReUse/Camera/CameraRecorder.h"
#include "tests/EndToEnd/kit/Editor.h"

namespace {

constexpr int kTimes = 20;

// The recorder's dialog once it shows: the visible window that has the child `id`.
HWND WaitForRecorder(e2e::Editor& editor, int id) {
  return editor.WaitForWindow([id](HWND h) { return ::GetDlgItem(h, id) != nullptr; });
}

// Closes the recorder with Cancel, answering its question about the recording with Yes.
void CancelRecorder(e2e::Editor& editor, HWND dialog) {
  editor.ClickChild(dialog, IDCANCEL);
  editor.Idle();
  const e2e::Box box = editor.ShowingBox();
  if (box.hwnd) editor.Answer(box, true);
  EXPECT_TRUE(editor.WaitGone(dialog));
}

TEST(EndToEndRecorders, VoiceRecorderStopsAtOnceEveryTime) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OnUi([] {
    AudioCapture().listDevices = [] {
      AudioCaptureDevice tone;
      tone.friendlyName = "Test tone";
      tone.inputFormat = "lavfi";
      tone.inputName = "sine=frequency=440:sample_rate=44100";
      tone.inputs.Add("Microphone");
      return std::vector<AudioCaptureDevice>{tone};
    };
    AudioCapture().enableInput = [](const AudioCaptureDevice&, int, BOOL) {};
  });
  editor.PageCommand(kPageClipBin, ID_CLIP_RECORD_AUDIO);
  const HWND dialog = WaitForRecorder(editor, IDC_AUDIOCAP_RECORD);
  ASSERT_NE(dialog, nullptr) << "The voice recorder did not open";
  for (int i = 0; i < kTimes; ++i) {
    SCOPED_TRACE(i);
    editor.ClickChild(dialog, IDC_AUDIOCAP_RECORD);
    editor.ClickChild(dialog, IDC_AUDIOCAP_STOP);
    ASSERT_TRUE(editor.Idle()) << "The editor does not answer";
    const bool stopped = editor.OnUi([&] {
      auto* recorder = dynamic_cast<CAudioCapDlg*>(CWnd::FromHandlePermanent(dialog));
      return recorder && !recorder->IsRecording() && ::IsWindowEnabled(::GetDlgItem(dialog, IDC_AUDIOCAP_RECORD));
    });
    ASSERT_TRUE(stopped) << "The recording goes on after Stop";
  }
  CancelRecorder(editor, dialog);
  EXPECT_TRUE(editor.Idle());
}

TEST(EndToEndRecorders, CameraRecorderStopsAtOnceEveryTime) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OnUi([] {
    CCameraRecorder::SetCameraInput([](int, int, int) {
      CCameraRecorder::CameraInput camera;
      camera.words = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25"};
      camera.present = true;
      camera.name = "test picture";
      return camera;
    });
  });
  editor.PageCommand(kPageClipBin, ID_CLIP_WEB_CAP);
  const HWND dialog = WaitForRecorder(editor, IDC_CAMERA_RECORD);
  ASSERT_NE(dialog, nullptr) << "The camera recorder did not open";
  for (int i = 0; i < kTimes; ++i) {
    SCOPED_TRACE(i);
    editor.ClickChild(dialog, IDC_CAMERA_RECORD);  // Record
    editor.ClickChild(dialog, IDC_CAMERA_RECORD);  // and at once Stop
    ASSERT_TRUE(editor.Idle()) << "The editor does not answer";
    const bool stopped = editor.OnUi([&] {
      auto* recorder = dynamic_cast<CRecordCameraDlg*>(CWnd::FromHandlePermanent(dialog));
      char text[32] = {};
      ::GetDlgItemText(dialog, IDC_CAMERA_RECORD, text, sizeof text);
      return recorder && !recorder->IsCapturing() && std::string(text) == "Start";
    });
    ASSERT_TRUE(stopped) << "The recording goes on after Stop";
  }
  CancelRecorder(editor, dialog);
  EXPECT_TRUE(editor.Idle());
  editor.OnUi([] { CCameraRecorder::SetCameraInput(nullptr); });
}

}  // namespace
