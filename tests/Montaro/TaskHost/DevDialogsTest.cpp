// The developers' test dialogs: the colour test paints the two typed colours, the lab draws its
// text test and runs its audio tests on the fixed files of drive C (here "c:/..." under the
// current folder), answering its closing message; missing files show the message all the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Montaro/Shell/ColorTestDlg.h"
#include "Montaro/Shell/LabDialg.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The buffer holds rows of w pixels with red in bits 16 to 23, while a COLORREF keeps red in its
// lowest byte, so 0x00FF0000 becomes RGB(255, 0, 0). Nothing checks the range: x and y must lie
// inside the picture.
COLORREF PixelAt(const std::vector<uint32_t>& px, int w, int x, int y) {
  uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// A 16-bit mono PCM WAV file of the given samples.
void WriteWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::ofstream f(path, std::ios::binary);
  // Both writers copy the value's bytes as they lie in memory, which matches the little-endian WAV
  // format only on a little-endian machine.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  // The RIFF size leaves out its own eight bytes of tag and length: 800 samples make 1600 data
  // bytes and a size of 1636, in a file of 1644.
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * 2));
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(data);
  f.write(reinterpret_cast<const char*>(samples.data()), data);
}

// A file that can't be opened gives an empty string, so callers assert the size before they look
// inside.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Copying the bytes avoids a misaligned read; the caller must know that at + 4 bytes exist.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

class DevDialogsTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  fs::path before;

  void SetUp() override {
    usertest::UserTest::SetUp();
    // The current folder belongs to the whole process, so it is remembered here and put back in
    // TearDown, before the folder member is destroyed.
    before = fs::current_path();
    fs::current_path(folder.path());
    // Here "c:" is an ordinary folder name relative to the current folder, so this must follow the
    // change of folder.
    fs::create_directories("c:/media");
  }
  void TearDown() override {
    fs::current_path(before);
    usertest::UserTest::TearDown();
  }

  // Presses a button of the dialog; the message box it shows is answered by the application
  // object, whose first line comes back.
  std::string PressAndAnswer(CDialog& dlg, int id) {
    // Old prompts are dropped first, so a press that shows no box returns an empty string and not
    // the answer of an earlier press.
    theTestApp.prompts.clear();
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, id)));
    return theTestApp.prompts.empty() ? std::string() : theTestApp.prompts.back();
  }
};

TEST_F(DevDialogsTest, TheColourTestPaintsBothTypedColours) {
  CColorTestDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_COLORTEST));
  dlg.ShowWindow(SW_SHOW);
  char caption[32] = {};
  dlg.GetWindowText(caption, sizeof(caption));
  EXPECT_STREQ(caption, "ColorTest");
  dlg.SetDlgItemText(IDC_COLOR_VALUE1, "255");       // red
  dlg.SetDlgItemText(IDC_COLOR_VALUE2, "16711680");  // blue
  CRect button;
  ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_COLOR_TEST), &button);
  // GetWindowRect gives screen coordinates, but the click is aimed in the dialog's client
  // coordinates.
  dlg.ScreenToClient(&button);
  driver.Click(dlg.m_hWnd, button.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg.m_dwColor1, 255u);
  EXPECT_EQ(dlg.m_dwColor2, 16711680u);
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(dlg.m_hWnd, true, &w, &h);
  // Row 125 is read below; a shorter picture must stop the test before PixelAt runs past the
  // buffer.
  ASSERT_GT(h, 130);
  EXPECT_EQ(PixelAt(px, w, 85, 85), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(px, w, 85, 125), RGB(0, 0, 255));  // the second overlaps the first
  EXPECT_EQ(PixelAt(px, w, w - 11, h - 11), RGB(0, 0, 255));
  dlg.DestroyWindow();
}

TEST_F(DevDialogsTest, TheLabDrawsItsTextWithHaloAndShadow) {
  CLabDialg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LAB));
  dlg.MoveWindow(0, 0, 700, 420, TRUE);
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CRect client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(dlg.m_rcDraw, CRect(20, 80, client.right - 20, client.bottom - 20));
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LAB_TEXT_TEST, BN_CLICKED), 0);
  driver.PumpUntilIdle();
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(dlg.m_hWnd, true, &w, &h);
  EXPECT_EQ(PixelAt(px, w, 22, 82), RGB(0, 0, 0));  // left of the halo: the black backdrop
  int red = 0, grey = 0;
  // Only exact colours count, so blended edge pixels are left out; the limits below are lower
  // bounds and don't depend on the precise glyph shapes.
  for (int y = dlg.m_rcDraw.top; y < dlg.m_rcDraw.bottom; ++y)
    for (int x = dlg.m_rcDraw.left; x < dlg.m_rcDraw.right; ++x) {
      red += PixelAt(px, w, x, y) == RGB(255, 0, 0);
      grey += PixelAt(px, w, x, y) == RGB(128, 128, 128);
    }
  EXPECT_GT(red, 200);
  EXPECT_GT(grey, 10);
  fs::create_directories("/tmp/montaro_shell");
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, true, "/tmp/montaro_shell/lab.png"));
  dlg.DestroyWindow();
}

TEST_F(DevDialogsTest, TheLabMixesTheTwoFilesIntoTheMixFile) {
  // The lengths differ on purpose, 1600 against 2400 bytes, to show which file sets the length of
  // the mix. Every seventh sample of the first stands out, so shifted data would not compare
  // equal.
  std::vector<int16_t> first(800, 1000), second(1200, -3000);
  for (size_t i = 0; i < first.size(); i += 7) first[i] = 20000;
  WriteWav("c:/media/1_14s.wav", 8000, first);
  WriteWav("c:/media/soundTest03_14.wav", 8000, second);
  CLabDialg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LAB));
  EXPECT_EQ(PressAndAnswer(dlg, IDC_LAB_MIX_AUDIO), "Ok");

  const BYTE* buffers[2] = {reinterpret_cast<const BYTE*>(first.data()), reinterpret_cast<const BYTE*>(second.data())};
  const int lengths[2] = {1600, 2400};
  int mixedLength = 0;
  BYTE* mixed = nullptr;
  // The expected bytes come from the same mixer, fed directly from memory. The test therefore
  // checks how the dialog reads, cuts and writes the files, not the mixing formula. The mixer
  // allocates the result and the caller frees it with delete[].
  CAudioManager::MixPcmBuffers(2, buffers, lengths, nullptr, 16, &mixedLength, &mixed);
  std::string out = ReadAll("c:/media/mixTest.wav");
  ASSERT_EQ(out.size(), 44u + 1600u);  // as many samples as the first file held
  EXPECT_EQ(out.substr(0, 4), "RIFF");
  // In a 44-byte header the data length sits at offset 40 and the sample rate at offset 24.
  EXPECT_EQ(U32At(out, 40), 1600u);
  EXPECT_EQ(std::memcmp(out.data() + 44, mixed, 1600), 0);
  delete[] mixed;
  dlg.DestroyWindow();
}

TEST_F(DevDialogsTest, TheLabPutsAHeaderInFrontOfRawSamples) {
  // This file is both the source of the format and the target: its 50 samples must vanish while
  // its rate of 11025 stays.
  WriteWav("c:/media/playaudioTest.wav", 11025, std::vector<int16_t>(50, 7));
  std::string raw(1000, '\0');
  // The cast keeps the low byte, so i = 9 gives 279 - 256 = 23. The pattern repeats only after 256
  // bytes, which exposes lost or shifted data.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>(i * 31);
  folder.Write("c:/media/AudioResample_Exam_01.dat", raw);
  CLabDialg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LAB));
  EXPECT_EQ(PressAndAnswer(dlg, IDC_LAB_SET_AUDIO_HEADER), "OK.");
  std::string out = ReadAll("c:/media/playaudioTest.wav");
  ASSERT_EQ(out.size(), 44u + raw.size());
  EXPECT_EQ(U32At(out, 24), 11025u);  // the format of the file it replaced
  EXPECT_EQ(U32At(out, 40), 1000u);
  EXPECT_EQ(out.substr(44), raw);
  dlg.DestroyWindow();
}

TEST_F(DevDialogsTest, MissingTestFilesStillEndWithTheMessage) {
  CLabDialg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LAB));
  EXPECT_EQ(PressAndAnswer(dlg, IDC_LAB_MIX_AUDIO), "Ok");
  EXPECT_EQ(PressAndAnswer(dlg, IDC_LAB_SET_AUDIO_HEADER), "OK.");
  // The two play commands have no expected result here; the handlers only have to return when
  // their files are absent.
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LAB_PLAY_AUDIO_DATA, BN_CLICKED), 0);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LAB_PLAY_AUDIO2, BN_CLICKED), 0);
  dlg.DestroyWindow();
}

TEST_F(DevDialogsTest, TheLabPlaysLoadedSampleDataTwiceAndClosesOnCancel) {
  std::vector<int16_t> tone(4000);
  // A sawtooth of 40 samples from -10000 to 9500, well inside 16 bits; at 8000 samples a second
  // that is 200 Hz.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 40) * 500 - 10000);
  fs::create_directories("c:");
  WriteWav("c:/test00.wav", 8000, tone);
  WriteWav("c:/media/pcmTest_00.wav", 8000, tone);
  CLabDialg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LAB));
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LAB_PLAY_AUDIO_DATA, BN_CLICKED), 0);
  EXPECT_EQ(dlg.m_pcm.channels, 1);
  EXPECT_EQ(dlg.m_pcm.frameCount, 4000u);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LAB_PLAY_AUDIO2, BN_CLICKED), 0);
  // The count would be 8000 if the second load were added to the first. Both files hold the same
  // tone, so it can't tell which one is loaded.
  EXPECT_EQ(dlg.m_pcm.frameCount, 4000u);
  // Cancel hides the dialog and closes the audio, but the window of this modeless dialog lives on
  // until DestroyWindow.
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  driver.PumpUntilIdle();
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_FALSE(dlg.m_audio.IsOpen());
  dlg.DestroyWindow();
}

}  // namespace
