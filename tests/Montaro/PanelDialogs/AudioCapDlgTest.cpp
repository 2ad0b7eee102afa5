// The voice recorder: the devices and their inputs, the recording arguments the format buttons
// give, recording through the engine from a generated test source (Record, Pause, Record, Stop),
// playback before a recording, the question of Cancel, the hot keys, the recorder behind the
// clip bin's hook, and the clear end when there is no capture device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Montaro/PanelDialogs/AudioCapDlg.h"
#include "Montaro/PanelDialogs/AudioCapHooks.h"
#include "Montaro/Panels/PanelSeams.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ModalDriver;

namespace {

// The modifiers of the recorder's hot keys (Ctrl and Shift).
constexpr WORD kControlShift = 0x0002 | 0x0004;

// One call of the enableInput hook. Comparing whole vectors of these checks the order and the
// number of the calls as well as their values.
struct EnableCall {
  std::string device;
  int index;
  BOOL enable;
  bool operator==(const EnableCall& o) const { return device == o.device && index == o.index && enable == o.enable; }
};

// Describes a capture device by texts alone: the name is what the device list shows, the format
// and input become the -f and -i arguments of a recording, and the inputs fill the second list.
AudioCaptureDevice Device(const char* name, const char* format, const char* input, std::vector<const char*> inputs) {
  AudioCaptureDevice d;
  d.friendlyName = name;
  d.inputFormat = format;
  d.inputName = input;
  for (const char* i : inputs) d.inputs.Add(i);
  return d;
}

std::vector<std::string> Texts(const std::vector<CString>& v) {
  std::vector<std::string> out;
  for (const CString& s : v) out.push_back(s.str());
  return out;
}

// LB_GETTEXT is not told the size of the buffer, so the texts in these lists must stay below 256
// characters. A bad index leaves the zeroed buffer alone and gives an empty string.
std::string ListText(HWND dialog, int id, int index) {
  char text[256] = {};
  ::SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// Replaces the capture hooks with two generated devices and a log of the inputs switched, so the
// dialog records through the real engine without any sound hardware.
class AudioCapDlgTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  std::vector<EnableCall> enabled;
  // A generated tone that never ends by itself, and a second device with one input.
  std::vector<AudioCaptureDevice> devices = {
      Device("Test tone", "lavfi", "sine=frequency=440:sample_rate=44100", {"Microphone", "Line In"}),
      Device("Second card", "lavfi", "anullsrc=r=22050:cl=mono", {"Line"})};

  void SetUp() override {
    usertest::UserTest::SetUp();
    // The engine's libraries stay bound between tests, so they are looked up once, in the folder
    // of the test program.
    if (!FFmpegBound()) {
      char exe[4096] = {0};
      // readlink writes no terminating zero; the zeroed buffer and the size less one leave one in
      // place.
      const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
      InitFFmpeg(n > 0 ? std::filesystem::path(exe).parent_path().c_str() : ".");
    }
    // The hooks hold a pointer to this fixture. TearDown has to reset them, or a later test would
    // call into a destroyed object.
    AudioCapture().listDevices = [this] { return devices; };
    AudioCapture().enableInput = [this](const AudioCaptureDevice& d, int index, BOOL enable) {
      enabled.push_back({d.friendlyName.str(), index, enable});
    };
    theTestApp.prompts.clear();
    // The answer given to each prompt until a test sets another one.
    theTestApp.answer = IDOK;
  }
  void TearDown() override {
    ResetAudioCapture();
    theTestApp.answer = IDOK;
    usertest::UserTest::TearDown();
  }
  // The picture is there to be looked at; the test checks just that it could be written.
  static void SavePicture(HWND hwnd, const char* name) {
    auto dir = std::filesystem::temp_directory_path() / "montaro_paneldialogs";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(user::TestDriver::SavePng(hwnd, false, (dir / name).string()));
  }
  // Waits, pumping, until the condition holds (false when it still does not after 20 s).
  bool WaitFor(const std::function<bool()>& done) {
    // Pumping between checks keeps the dialog handling its messages, which a plain sleep would
    // hold up.
    return testkit::PumpUntil(done, 20000, [&] { driver.PumpUntilIdle(); });
  }
  // A missing file counts as size 0, so a wait can poll for a recording before its file exists.
  static uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
  }
};

TEST_F(AudioCapDlgTest, DevicesListWithTheirInputsAndOnlyTheChosenInputIsEnabled) {
  CAudioCapDlg dlg;
  dlg.m_strRecordFile = (folder / "voice.wav").c_str();
  ASSERT_TRUE(dlg.Create(IDD_AUDIOCAP));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  const HWND h = dlg.m_hWnd;
  EXPECT_EQ(::SendDlgItemMessage(h, IDC_AUDIOCAP_DEVICES, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ListText(h, IDC_AUDIOCAP_DEVICES, 1), "Second card");
  EXPECT_EQ(ListText(h, IDC_AUDIOCAP_INPUTS, 1), "Line In");
  // The first device and its first input are chosen at the start. Each input of the device gets
  // one call in index order, with TRUE for the chosen one.
  EXPECT_EQ(enabled, (std::vector<EnableCall>{{"Test tone", 0, TRUE}, {"Test tone", 1, FALSE}}));
  // The path controls stay hidden; the start values of the format buttons.
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(h, IDC_AUDIOCAP_PATH)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, IDC_AUDIOCAP_BROWSE)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, IDC_AUDIOCAP_PROPERTIES)));
  for (int id : {IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_16BIT, IDC_AUDIOCAP_44KHZ})
    EXPECT_EQ(::IsDlgButtonChecked(h, id), BST_CHECKED) << id;
  SavePicture(h, "audio_capture.png");

  // Cleared so that the next comparison sees just the calls of the new choice. LB_SETCURSEL sends
  // no LBN_SELCHANGE, so the test sends the notification itself, as a click would.
  enabled.clear();
  ::SendDlgItemMessage(h, IDC_AUDIOCAP_INPUTS, LB_SETCURSEL, 1, 0);
  ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_AUDIOCAP_INPUTS, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(::GetDlgItem(h, IDC_AUDIOCAP_INPUTS)));
  // Choosing an input repeats the calls for the whole device, which switches the earlier input off
  // as well as the new one on.
  EXPECT_EQ(enabled, (std::vector<EnableCall>{{"Test tone", 0, FALSE}, {"Test tone", 1, TRUE}}));

  enabled.clear();
  ::SendDlgItemMessage(h, IDC_AUDIOCAP_DEVICES, LB_SETCURSEL, 1, 0);
  ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_AUDIOCAP_DEVICES, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(::GetDlgItem(h, IDC_AUDIOCAP_DEVICES)));
  EXPECT_EQ(::SendDlgItemMessage(h, IDC_AUDIOCAP_INPUTS, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(ListText(h, IDC_AUDIOCAP_INPUTS, 0), "Line");
  // Changing the device refills the inputs and enables the first; the inputs of the device left
  // behind get no call.
  EXPECT_EQ(enabled, (std::vector<EnableCall>{{"Second card", 0, TRUE}}));
  dlg.DestroyWindow();
}

// The sample size has no argument of its own: the second and third case differ in 16 or 8 bits and
// give the same list.
TEST_F(AudioCapDlgTest, TheFormatButtonsGiveTheChannelAndRateArguments) {
  struct Case {
    int channels;
    int rate;
    int size;
    const char* ac;
    const char* ar;
  } cases[] = {{IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_22KHZ, IDC_AUDIOCAP_16BIT, "2", "22050"},
               {IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_11KHZ, IDC_AUDIOCAP_16BIT, "1", "11025"},
               {IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_11KHZ, IDC_AUDIOCAP_8BIT, "1", "11025"},
               {IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_44KHZ, IDC_AUDIOCAP_8BIT, "2", "44100"}};
  CAudioCapDlg dlg;
  dlg.m_strRecordFile = (folder / "voice.mp3").c_str();
  ASSERT_TRUE(dlg.Create(IDD_AUDIOCAP));
  for (const Case& c : cases) {
    // Checks one button and clears the others between the first and the last id, so each case
    // replaces the choice of the case before it.
    dlg.CheckRadioButton(IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_STEREO, c.channels);
    dlg.CheckRadioButton(IDC_AUDIOCAP_11KHZ, IDC_AUDIOCAP_44KHZ, c.rate);
    dlg.CheckRadioButton(IDC_AUDIOCAP_8BIT, IDC_AUDIOCAP_16BIT, c.size);
    // The order matters to ffmpeg: -f before -i describes the input, while -ac and -ar after it
    // apply to the output file. -y lets an existing file be overwritten without a question that
    // nobody could answer here.
    EXPECT_EQ(Texts(dlg.BuildRecordArguments()),
              (std::vector<std::string>{"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-ac", c.ac,
                                        "-ar", c.ar, folder / "voice.mp3"}));
  }
  dlg.DestroyWindow();
}

// Goes through Record, Pause, Record and Stop on one file, checking the buttons at each stage,
// then reads the file's header to show that a single finished recording came out.
TEST_F(AudioCapDlgTest, RecordPauseRecordStopMakesOneRecording) {
  ASSERT_TRUE(FFmpegBound());
  const std::string file = folder / "voice.wav";
  CAudioCapDlg dlg;
  dlg.m_strRecordFile = file.c_str();
  ASSERT_TRUE(dlg.Create(IDD_AUDIOCAP));
  dlg.ShowWindow(SW_SHOW);
  dlg.CheckRadioButton(IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_MONO);
  // Mono and 22050 Hz differ from the start values (stereo, 44 kHz) and from the tone's own 44100
  // Hz, so the header read at the end shows that the buttons were followed.
  dlg.CheckRadioButton(IDC_AUDIOCAP_11KHZ, IDC_AUDIOCAP_44KHZ, IDC_AUDIOCAP_22KHZ);

  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_RECORD, 0);
  EXPECT_TRUE(dlg.IsRecording());
  EXPECT_FALSE(dlg.m_btnRecord.IsWindowEnabled());
  EXPECT_FALSE(dlg.m_btnPlay.IsWindowEnabled());
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_AUDIOCAP_MONO)));
  // Well beyond the 44 bytes of header read below, so sound has been written before the pause.
  ASSERT_TRUE(WaitFor([&] { return FileSize(file) > 4096; }));

  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_PAUSE, 0);
  // A pause is a flag for the running recording, which does not end: Record is enabled again so
  // that it can go on.
  EXPECT_EQ(dlg.m_ffmpeg.m_pause.load(), 1);
  EXPECT_TRUE(dlg.m_btnRecord.IsWindowEnabled());
  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_RECORD, 0);  // goes on with the same recording
  EXPECT_EQ(dlg.m_ffmpeg.m_pause.load(), 0);
  EXPECT_TRUE(dlg.IsRecording());
  dlg.OnRecord();  // a second start while one runs does nothing
  EXPECT_TRUE(dlg.IsRecording());

  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_STOP, 0);
  // Stop works from the paused and resumed recording too; the buttons and the status are checked
  // after it has ended.
  ASSERT_TRUE(WaitFor([&] { return !dlg.IsRecording(); }));
  EXPECT_EQ(g_progressPercent.load(), 100);
  for (CxSkinButton* b : {&dlg.m_btnRecord, &dlg.m_btnPause, &dlg.m_btnStop, &dlg.m_btnPlay})
    EXPECT_TRUE(b->IsWindowEnabled());
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_AUDIOCAP_MONO)));
  EXPECT_EQ(dlg.m_strStatus, CString("Ready"));

  // One finished WAV file in the chosen format: mono, 22050 Hz.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> head(44);
  in.read(head.data(), 44);
  ASSERT_EQ(in.gcount(), 44);
  EXPECT_EQ(std::string(head.data(), 4), "RIFF");
  uint16_t channels = 0;
  uint32_t rate = 0;
  // In a WAV header the channel count is at byte 22 and the sample rate at byte 24, both
  // little-endian. memcpy reads them from the char buffer without needing alignment.
  std::memcpy(&channels, head.data() + 22, 2);
  std::memcpy(&rate, head.data() + 24, 4);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 22050u);
  uint32_t riffSize = 0;
  std::memcpy(&riffSize, head.data() + 4, 4);
  // The RIFF size leaves out the 8 bytes of the tag and of the size itself: a file of 10044 bytes
  // holds 10036 here.
  EXPECT_EQ(riffSize + 8, FileSize(file));  // the header was completed at the end
  dlg.DestroyWindow();
}

// Stop right after Record ends the recording whatever point its worker has reached (not yet in
// the engine, opening the test tone, or recording it): when Stop returns the recording has ended,
// and so it does after Ok at once. The tone never ends by itself, so a lost stop would leave the
// recording running for good.
TEST_F(AudioCapDlgTest, StopAtOnceAfterRecordEndsTheRecordingEveryTime) {
  ASSERT_TRUE(FFmpegBound());
  const std::string file = folder / "voice.wav";
  CAudioCapDlg dlg;
  dlg.m_strRecordFile = file.c_str();
  ASSERT_TRUE(dlg.Create(IDD_AUDIOCAP));
  // How far the worker gets before Stop differs from run to run, so the round is repeated to meet
  // more than one of those points.
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_RECORD, 0);
    ASSERT_TRUE(dlg.IsRecording());
    dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_STOP, 0);
    // Checked without waiting or pumping: the recording must be over when the Stop message
    // returns.
    ASSERT_FALSE(dlg.IsRecording());
    EXPECT_TRUE(dlg.m_btnRecord.IsWindowEnabled());
  }
  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_RECORD, 0);
  // Ok during a recording has to end it as Stop does, before the dialog goes away.
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(dlg.IsRecording());
  dlg.DestroyWindow();
}

// Play on a file that does not exist still builds a playback graph, which stays stopped. While
// that graph exists, Pause and Stop belong to playback and leave the recorder's flags alone.
TEST_F(AudioCapDlgTest, PlayBeforeARecordingPlaysNothingAndStopReleasesTheGraph) {
  CAudioCapDlg dlg;
  dlg.m_strRecordFile = (folder / "none.wav").c_str();
  ASSERT_TRUE(dlg.Create(IDD_AUDIOCAP));
  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_PLAY, 0);
  EXPECT_EQ(dlg.m_strStatus, CString("Playing ..."));
  ASSERT_NE(dlg.m_pPlayGraph, nullptr);
  // A value that is no filter state, so a GetState that writes nothing fails the comparison.
  OAFilterState state = -1;
  ASSERT_NE(dlg.m_pPlayControl, nullptr);
  dlg.m_pPlayControl->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_FALSE(dlg.m_btnPause.IsWindowEnabled());
  // Pause and Stop act on the playback graph, not on a recording.
  dlg.m_ffmpeg.m_stop = 0;
  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_PAUSE, 0);
  EXPECT_EQ(dlg.m_strStatus, CString("Paused audio playback"));
  // Still 0: the pause went to the graph and did not reach the recorder.
  EXPECT_EQ(dlg.m_ffmpeg.m_pause.load(), 0);
  dlg.SendMessage(WM_COMMAND, IDC_AUDIOCAP_STOP, 0);
  EXPECT_EQ(dlg.m_pPlayGraph, nullptr);
  EXPECT_EQ(dlg.m_strStatus, CString("Ready"));
  // The 0 set above is unchanged, so Stop released the graph without asking a recording to stop.
  EXPECT_EQ(dlg.m_ffmpeg.m_stop.load(), 0);
  dlg.DestroyWindow();
}

// A file that is missing or empty closes without a question. With content the question comes up
// each time: answered with Cancel the dialog stays, answered with Ok it closes, which makes two
// prompts.
TEST_F(AudioCapDlgTest, CancelAsksOnlyWhenTheFileHoldsARecording) {
  const std::string file = folder / "voice.mp3";
  struct Case {
    const char* content;  // null: no file
    std::vector<int> answers;
    size_t questions;
  } cases[] = {{nullptr, {}, 0}, {"", {}, 0}, {"ID3 data", {IDCANCEL, IDOK}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    // The same path serves each case, so what the case before it left there must go first.
    std::filesystem::remove(file);
    if (c.content) std::ofstream(file) << c.content;
    theTestApp.prompts.clear();
    theTestApp.answer = c.answers.empty() ? IDOK : c.answers[0];
    CAudioCapDlg dlg;
    dlg.m_strRecordFile = file.c_str();
    bool stayedOpen = false;
    // Set up before DoModal, which does not return until the dialog closes; the callback gets the
    // dialog's window while it runs.
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      // Sent, so that the question has been answered when the call returns.
      ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
      // Without a question the first Cancel has already closed the dialog, so there is nothing
      // left to send to.
      if (c.answers.size() < 2) return;
      stayedOpen = ::IsWindow(h) && ::IsWindowVisible(h);
      theTestApp.answer = c.answers[1];
      ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(theTestApp.prompts.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(theTestApp.prompts[0], "Are you sure to remove the recorded audio datas?");
      EXPECT_TRUE(stayedOpen);
    }
  }
}

// Sends the hot key messages straight to the dialog, so no keys have to be pressed. The toggle
// hides a visible dialog and shows a hidden one.
TEST_F(AudioCapDlgTest, TheHotKeysHideAndShowAndClose) {
  CAudioCapDlg dlg;
  dlg.m_strRecordFile = (folder / "voice.wav").c_str();
  bool hidden = false;
  bool shownAgain = false;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::SendMessage(h, WM_HOTKEY, AUDIOCAP_HOTKEY_TOGGLE, MAKELPARAM(kControlShift, 'M'));
    hidden = !::IsWindowVisible(h);
    ::SendMessage(h, WM_HOTKEY, AUDIOCAP_HOTKEY_TOGGLE, MAKELPARAM(kControlShift, 'M'));
    shownAgain = ::IsWindowVisible(h);
    ::PostMessage(h, WM_HOTKEY, AUDIOCAP_HOTKEY_QUIT, MAKELPARAM(kControlShift, 'Q'));
  });
  // The quit key ends the dialog with the same result as Cancel.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shownAgain);
}

TEST_F(AudioCapDlgTest, WithoutACaptureDeviceTheRecorderSaysSoAndCloses) {
  // Takes the place of the two devices from SetUp; TearDown resets the hook again.
  AudioCapture().listDevices = [] { return std::vector<AudioCaptureDevice>(); };
  // Cleared first, so that the check after the installation shows that it was the installation
  // that set the hook.
  GetPanelSeams().recordVoice = nullptr;
  InstallAudioCapHooks();
  ASSERT_TRUE(GetPanelSeams().recordVoice);
  std::string text;
  ModalDriver drive("#32770", "No audio capture hardware!", [&](HWND h) {
    ASSERT_NE(h, nullptr);
    // Lets the message box paint itself before its picture is taken.
    user::TestDriver().PumpUntilIdle();
    SavePicture(h, "audio_capture_no_device.png");
    usertest::Press(VK_RETURN);
  });
  // Blocks until the driver has closed the message with Return. Without a device the clip bin gets
  // the same result as from a cancelled recording.
  EXPECT_EQ(GetPanelSeams().recordVoice((folder / "voice.mp3").c_str()), IDCANCEL);
  // The hook is not part of the fixture and TearDown does not clear it, so the test does.
  GetPanelSeams().recordVoice = nullptr;
}

}  // namespace
