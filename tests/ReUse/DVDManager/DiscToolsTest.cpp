// The still-picture clips and the disc tools started as the program folder ships them: the
// subpicture multiplexer and the authoring tool run for real on clips the burn manager made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "platform/base/Process.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kAuthorFolder = std::string(MONTARO_PROGRAM_DIR) + "/author";

// A picture of two colour halves (left red, right blue) saved as PNG.
std::string SavePicture(const TempFolder& dir, const char* name, int w, int h) {
  Gdiplus::Bitmap picture(w, h, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture.SetPixel(x, y, x < w / 2 ? Gdiplus::Color(255, 220, 30, 30) : Gdiplus::Color(255, 30, 30, 220));
  const std::string path = dir / name;
  EXPECT_EQ(CGdiplusDrawing::SaveImageAs(&picture, "image/png", CString(path.c_str())), 1);
  return path;
}

// The streams of a file by type ("video", "audio", "subtitle"); empty when it does not open.
std::vector<ProbedStream> StreamsOf(const std::string& path, const char* type) {
  std::vector<ProbedStream> found;
  for (const ProbedStream& s : ProbeWithLibav(path))
    if (s.type == type) found.push_back(s);
  return found;
}

size_t FileCount(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Gives each test a picture of 100 by 60 and an empty temporary folder. Clips and sounds go into
// dir itself while the burner works in the Temp subfolder, so whatever FileCount finds there is a
// leftover of the burner. dir must stay declared before temp, because members are initialised in
// declaration order and temp is built from dir.
class StillClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFFmpeg("");
    fs::create_directories(temp);
    picture = SavePicture(dir, "still.png", 100, 60);
  }
  TempFolder dir;
  const std::string temp = dir / "Temp";
  std::string picture;
  CBurnManager burner;
};

TEST_F(StillClipTest, TwelveMpeg1PicturesOfDvdSize) {
  const std::string clip = dir / "menu.m1v";
  // none.wav is never created: a sound path without a file is accepted and the call still
  // succeeds.
  ASSERT_EQ(burner.MakeStillClip(temp.c_str(), picture.c_str(), 12.5f, (dir / "none.wav").c_str(), clip.c_str()), 1);
  const std::vector<ProbedStream> video = StreamsOf(clip, "video");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].codec, "mpeg1video");
  EXPECT_EQ(video[0].width, 720);
  EXPECT_EQ(video[0].height, 480);
  EXPECT_EQ(video[0].decodedFrames, 12);
  EXPECT_DOUBLE_EQ(video[0].frameRate, 25.0);  // the rate asked for is not used
  // The picture is stretched: red on the left, blue on the right.
  const std::vector<uint8_t>& rgb = video[0].firstFrameRgb;
  ASSERT_EQ(rgb.size(), 720u * 480 * 3);
  // Offsets into packed RGB, three bytes a pixel: row 240 is half way down, column 100 lies in the
  // red half and 620 in the blue one, so left is (172800 + 100) * 3 = 518700. Adding 2 reaches the
  // blue byte. The limits of 150 and 100 are loose because lossy coding shifts the picture's 220
  // and 30.
  const size_t left = (240 * 720 + 100) * 3, right = (240 * 720 + 620) * 3;
  EXPECT_GT(rgb[left], 150);
  EXPECT_LT(rgb[left + 2], 100);
  EXPECT_GT(rgb[right + 2], 150);
  EXPECT_LT(rgb[right], 100);
  EXPECT_EQ(FileCount(temp), 0u);  // nothing is left in the temporary folder
}

TEST_F(StillClipTest, WithSoundTheClipIsADvdProgramStream) {
  const std::string tone = dir / "tone.wav";
  ASSERT_TRUE(MakeTone(tone, 1.0, 48000, 2));
  const std::string clip = dir / "menu.mpg";
  ASSERT_EQ(burner.MakeStillClip(temp.c_str(), picture.c_str(), 25, tone.c_str(), clip.c_str()), 1);
  const std::vector<ProbedStream> video = StreamsOf(clip, "video"), audio = StreamsOf(clip, "audio");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].width, 720);
  EXPECT_EQ(video[0].height, 480);
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].sampleRate, 48000);
  EXPECT_EQ(FileCount(temp), 0u);
}

TEST_F(StillClipTest, AnEmptySoundFileCountsAsNoSound) {
  const std::string empty = dir.Write("empty.wav", "");
  const std::string clip = dir / "menu.m1v";
  // The file exists but holds no bytes, so a check for existence alone would not be enough to
  // decide that there is no sound.
  ASSERT_EQ(burner.MakeStillClip(temp.c_str(), picture.c_str(), 25, empty.c_str(), clip.c_str()), 1);
  EXPECT_EQ(StreamsOf(clip, "video").size(), 1u);
  EXPECT_TRUE(StreamsOf(clip, "audio").empty());
}

TEST_F(StillClipTest, AtRateOnePictureOf720x536) {
  const std::string clip = dir / "still.mpg";
  ASSERT_EQ(burner.MakeStillClipAtRate(temp.c_str(), picture.c_str(), 25.0f, (dir / "none.wav").c_str(), clip.c_str()),
            1);
  const std::vector<ProbedStream> video = StreamsOf(clip, "video");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].width, 720);
  // The height does not follow the picture: keeping the proportions of 100 by 60 at a width of 720
  // would give 432.
  EXPECT_EQ(video[0].height, 536);
  EXPECT_EQ(video[0].decodedFrames, 1);
  EXPECT_EQ(FileCount(temp), 0u);
}

TEST_F(StillClipTest, AtRateWithSoundJoinsItInTheOutputsFormat) {
  const std::string tone = dir / "tone.wav";
  ASSERT_TRUE(MakeTone(tone, 0.5, 44100, 1));
  const std::string clip = dir / "still.mp4";
  ASSERT_EQ(burner.MakeStillClipAtRate(temp.c_str(), picture.c_str(), 30.0f, tone.c_str(), clip.c_str()), 1);
  EXPECT_EQ(StreamsOf(clip, "video").size(), 1u);
  EXPECT_EQ(StreamsOf(clip, "audio").size(), 1u);
  EXPECT_EQ(FileCount(temp), 0u);
}

// Each case starts from a freshly written old.mpg whose text must survive, so the burner may
// replace the output only once the clip has been made. The temporary folder has to be emptied on
// these paths too.
TEST_F(StillClipTest, FailuresGiveZeroAndLeaveTheOutputAlone) {
  const std::string notPicture = dir.Write("notes.png", "not a picture");
  struct Case {
    const char* what;
    std::string picture;
    float rate;
  };
  for (const Case& c : {Case{"missing picture", dir / "missing.png", 25}, Case{"not a picture", notPicture, 25},
                        Case{"no rate", picture, 0}}) {
    SCOPED_TRACE(c.what);
    const std::string output = dir.Write("old.mpg", "old clip");
    // MakeStillClip does not use the rate it is given, so a rate of 0 is put to
    // MakeStillClipAtRate alone.
    if (c.rate > 0) {
      EXPECT_EQ(burner.MakeStillClip(temp.c_str(), c.picture.c_str(), c.rate, "", output.c_str()), 0);
    }
    EXPECT_EQ(burner.MakeStillClipAtRate(temp.c_str(), c.picture.c_str(), c.rate, "", output.c_str()), 0);
    EXPECT_EQ(TempFolder::Read(output), "old clip");
    EXPECT_EQ(FileCount(temp), 0u);
  }
}

// The command is a list of arguments and not a line for a shell, so the blanks in "/my
// files/menu.xml" and "/out/my dvd" need no quotes. Quoting an element would make the quote marks
// part of the path.
TEST(DiscToolCommands, PathsStayWholeArguments) {
  EXPECT_EQ(CBurnManager::SpumuxCommand("/prog/author", "/my files/menu.xml"),
            (std::vector<std::string>{"/prog/author/spumux", "-P", "-s", "0", "/my files/menu.xml"}));
  EXPECT_EQ(CBurnManager::DvdAuthorCommand("/prog/author", "/out/my dvd", "/t/a.xml"),
            (std::vector<std::string>{"/prog/author/dvdauthor", "-o", "/out/my dvd", "-x", "/t/a.xml"}));
}

// A DVD clip made of a still picture, given buttons by the subpicture multiplexer and authored
// into a DVD folder, through the tools of the program folder.
class ShippedDiscToolsTest : public StillClipTest {
 protected:
  // The base SetUp must run first, as it makes the temporary folder and the picture used below. A
  // fatal failure here keeps gtest from running the test body, so a program folder without the
  // tools fails with the install hint.
  void SetUp() override {
    StillClipTest::SetUp();
    ASSERT_TRUE(fs::exists(kAuthorFolder + "/dvdauthor")) << "scripts/install-deps.sh installs the disc tools";
    const std::string tone = dir / "tone.wav";
    ASSERT_TRUE(MakeTone(tone, 1.0, 48000, 2));
    ASSERT_EQ(burner.MakeStillClip(temp.c_str(), picture.c_str(), 25, tone.c_str(), menu.c_str()), 1);
  }
  // Runs the multiplexer on the menu page into `output`; the tool's exit code.
  DWORD Multiplex(const std::string& output) {
    // Set before the images are made, because MakeSubpictureImages draws its masks from these
    // members. The same two rectangles go into the XML, which keeps the drawn and the selectable
    // areas together; 720 by 480 is the size of the still clip.
    burner.m_rcPlayAllButton = CRect(100, 300, 260, 340);
    burner.m_rcMenuButton = CRect(460, 300, 620, 340);
    const std::string empty = dir / "empty.png", highlight = dir / "highlight.png", select = dir / "select.png";
    EXPECT_EQ(burner.MakeSubpictureImages(TRUE, 720, 480, empty.c_str(), highlight.c_str(), select.c_str()), 1);
    const std::string xml = dir.Write("spumux.xml",
                                      "<subpictures format=\"NTSC\"><stream>"
                                      "<spu start=\"\" image=\"\" highlight=\"\" select=\"\" force=\"\"/>"
                                      "</stream></subpictures>");
    CRect buttons[] = {burner.m_rcPlayAllButton, burner.m_rcMenuButton};
    EXPECT_EQ(burner.WriteSpumuxXml(xml.c_str(), "NTSC", "00:00:00.00", "", highlight.c_str(), select.c_str(), "yes",
                                    buttons, 2),
              1);
    // RunSpumux hands back the started process; the caller waits for it and closes the handle.
    HANDLE process = nullptr;
    EXPECT_EQ(
        burner.RunSpumux(kAuthorFolder.c_str(), temp.c_str(), xml.c_str(), menu.c_str(), output.c_str(), &process), 1);
    // No handle means there is no process to wait for. Returning 1 makes the caller's check for
    // exit code 0 fail.
    if (!process) return 1;
    ::WaitForSingleObject(process, INFINITE);
    // Starting from 1 keeps a failed query of the exit code from looking like success.
    DWORD code = 1;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code;
  }
  const std::string menu = dir / "menu.mpg";
};

TEST_F(ShippedDiscToolsTest, TheMultiplexerPutsTheButtonsIntoTheMenuPage) {
  const std::string output = dir / "menu_buttons.mpg";
  ASSERT_EQ(Multiplex(output), 0u);
  EXPECT_EQ(StreamsOf(output, "video").size(), 1u);
  EXPECT_EQ(StreamsOf(output, "audio").size(), 1u);
  // The buttons arrive as one added subpicture stream beside the clip's own video and audio.
  const std::vector<ProbedStream> subpictures = StreamsOf(output, "subtitle");
  ASSERT_EQ(subpictures.size(), 1u);
  EXPECT_EQ(subpictures[0].codec, "dvd_subtitle");
  EXPECT_FALSE(fs::exists(temp + "/spmcmdtemp.dat"));
}

// A failed start must not have emptied or replaced an output file that was there before.
TEST_F(ShippedDiscToolsTest, AMissingMultiplexerStartsNothing) {
  const std::string output = dir.Write("menu_buttons.mpg", "old");
  EXPECT_EQ(
      burner.RunSpumux((dir / "nowhere").c_str(), temp.c_str(), (dir / "x.xml").c_str(), menu.c_str(), output.c_str()),
      0);
  EXPECT_EQ(TempFolder::Read(output), "old");
}

TEST_F(ShippedDiscToolsTest, TheAuthoringToolAcceptsAStillClipAsATitle) {
  DvdAuthorItem title{};
  std::snprintf(title.szPath, sizeof title.szPath, "%s", menu.c_str());
  std::snprintf(title.szAspect, sizeof title.szAspect, "4:3");
  std::snprintf(title.szFormat, sizeof title.szFormat, "ntsc");
  std::snprintf(title.szAudioLang, sizeof title.szAudioLang, "en");
  std::snprintf(title.szSubpictureLang, sizeof title.szSubpictureLang, "en");
  // Copied, since the writer changes the template in place. With no menu pages the template's menu
  // program is removed and the disc consists of the one title.
  const std::string xml =
      dir.Write("authortemp.dat", TempFolder::Read(std::string(MONTARO_PROGRAM_DIR) + "/author/authortemp.dat"));
  ASSERT_EQ(burner.WriteDvdAuthorXml(nullptr, 0, &title, 1, "", temp.c_str(), xml.c_str()), 1);
  const std::string dvd = dir / "My DVD";  // a blank in the path stays one argument
  HANDLE process = nullptr;
  ASSERT_EQ(burner.RunDvdAuthor(dvd.c_str(), xml.c_str(), kAuthorFolder.c_str(), temp.c_str(), &process), 1);
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  EXPECT_EQ(code, 0u) << TempFolder::Read(temp + "/daucmdtemp.dat");
  // The disc's own index, the index of title set 1 and its first video file must exist: an exit
  // code of 0 alone would not show that a title was written.
  for (const char* file : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
    EXPECT_TRUE(fs::exists(dvd + "/VIDEO_TS/" + file)) << file;
}

}  // namespace
