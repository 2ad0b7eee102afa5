// The create page's run: a generated project produced into a small MP4 through the wizard, the
// merge, the opened folder and the offer to play it in Lumivo; Stop and Pause; the temporary
// output of the upload and disc kinds; the disc run with fake tools made by the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "Montaro/Output/OutputDlg.h"
#include "OutputTestApp.h"
#include "ProductionFixture.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RunGate.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A project of one red picture (and a tone when asked) lasting `ms`.
void MakeProject(CQorProjManager* pm, int64_t ms, const std::string& tone) {
  enginetest::MakePictureProject(pm, 0xFFC00000, tone, ms, 10);
}

// The output file opens and its first picture has the size.
void ExpectFirstPictureSize(const std::string& output, unsigned width, unsigned height) {
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(output.c_str()), 1);
  Gdiplus::Bitmap* frame = nullptr;
  reader.GetFrame(0, &frame, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), width);
  EXPECT_EQ(frame->GetHeight(), height);
  delete frame;
  reader.Close();
}

void WriteScript(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

class ProductionRunTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    SetGdiplusModelDeleters();
    folder = MakeProgramFolder("output_run");
    temp = folder / "Temp";
    ASSERT_TRUE(MakeGreyRamp((folder / "sample.mp4").string(), RampOptions{}));
    producer.projectManager = &pm;
    producer.toolFolder = folder.string().c_str();
    producer.tempFolder = temp.string().c_str();
    theApp.prompts.clear();
    theApp.types.clear();
    theApp.answer = IDOK;
    launched.clear();
    COutput_CreateDlg::s_launch = [this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return TRUE;
    };
  }
  void TearDown() override {
    gate.Open();
    COutput_CreateDlg::s_launch = nullptr;
    UserTest::TearDown();
    output_paths::SetProgramFolder("");
    fs::remove_all(folder);
  }
  void Click(CWnd& wnd, int id) {
    driver.Click(wnd.m_hWnd, ChildRect(wnd.m_hWnd, id).CenterPoint());
    driver.PumpUntilIdle();
  }
  // Pumps the window layer until `done` holds or two minutes have passed.
  bool PumpUntil(const std::function<bool()>& done) {
    return testkit::PumpUntil(done, 120000, [this] { driver.PumpUntilIdle(200); });
  }
  // Holds the production at its first frame at or after `ms` (the frames before it reach the page)
  // until the gate opens or the play is stopped.
  void HoldProductionAt(int64_t ms) {
    producer.frameGate = [this, ms](int64_t position) {
      if (position >= ms) gate.Pass([] { return g_stopPlayback.load() != 0; });
    };
  }
  // Holds the merge at its first packet until the gate opens or the merge is asked to stop.
  void HoldMerge() {
    CFFMpeg* tool = &producer.ffmpegTool;
    tool->m_packetTap = [this, tool](AVFormatContext*, const AVPacket*) {
      gate.Pass([tool] { return tool->m_stop.load() != 0; });
    };
  }
  // Opens the wizard, chooses a kind the first page does not offer (as its handler would) and goes
  // on to that kind's page.
  void OpenKindPage(COutputDlg* wizard, void (COutput_Sel::*choose)()) {
    wizard->m_pProducer = &producer;
    ASSERT_TRUE(wizard->Create(IDD_OUTPUT));
    wizard->ShowWindow(SW_SHOW);
    (wizard->m_dlgSel.*choose)();
    wizard->OnNext();
  }
  // An authoring tool that makes VIDEO_TS with one file in its -o folder.
  void WriteFakeAuthoringTool() {
    WriteScript(folder / "author" / "dvdauthor",
                "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then mkdir -p \"$2/VIDEO_TS\"; "
                "echo ifo > \"$2/VIDEO_TS/VIDEO_TS.IFO\"; fi; shift; done\n");
  }
  // Opens the wizard on the first profile and goes on to the create page.
  // The names in the output folder.
  std::vector<std::string> OutputNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "Output"))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // A run that ended without its output: the folder holds nothing of it, and after a while still
  // nothing is offered to play and no folder opened.
  void ExpectNothingLeftNorOffered() {
    const std::vector<std::string> left = OutputNames();
    EXPECT_TRUE(left.empty()) << left.front();
    for (int i = 0; i < 5; ++i) driver.PumpUntilIdle(100);
    EXPECT_TRUE(theApp.prompts.empty());
    EXPECT_TRUE(launched.empty());
  }

  void OpenCreatePage(COutputDlg* wizard, const char* resolution) {
    wizard->m_pProducer = &producer;
    ASSERT_TRUE(wizard->Create(IDD_OUTPUT));
    wizard->ShowWindow(SW_SHOW);
    Click(*wizard, IDC_OUTPUT_NEXT);
    COutput_DeviceDlg& page = wizard->m_dlgFormat;
    page.SetDlgItemText(IDC_DEVICE_NAME, "my clip");
    page.m_boxes[kBoxResolution].SelectString(-1, resolution);
    page.m_boxes[kBoxFrameRate].SelectString(-1, "10 fps");
    page.m_boxes[kBoxVideoBitrate].SelectString(-1, "256");
    Click(*wizard, IDC_OUTPUT_NEXT);
    ASSERT_EQ(wizard->m_pCurrentPage, &wizard->m_dlgCreate);
  }

  fs::path folder, temp;
  CQorProjManager pm;
  testkit::RunGate gate;  // outlives the producer, whose threads may pass it
  CAVProducer producer;
  std::vector<std::vector<std::string>> launched;
};

TEST_F(ProductionRunTest, ProducesTheProjectMergesItsSoundAndOffersToPlayIt) {
  const std::string tone = (folder / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  MakeProject(&pm, 1000, tone);
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  const std::string output = (folder / "Output" / "my clip.mp4").string();
  EXPECT_EQ(std::string(wizard.m_settings.outputPath), output);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_START)), "Start");
  EXPECT_EQ(page.m_cmbFinish.GetCurSel(), 0);

  Click(page, IDC_CREATE_START);
  EXPECT_TRUE(page.m_bRunning);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_START)), "Stop");
  EXPECT_EQ(page.m_nTimer, TIMER_PRODUCTION_POLL);
  ASSERT_TRUE(PumpUntil([&] { return !theApp.prompts.empty(); }));
  EXPECT_EQ(theApp.prompts[0], "The destination is created, do you want to play it with Lumivo ?");
  EXPECT_EQ(theApp.types[0] & 0xF, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_FLOAT_EQ(page.GetProgressPercent(), 100.0f);
  EXPECT_EQ(std::string(page.GetStatus()), "Ready");
  EXPECT_EQ(page.m_nTimer, -1);
  // The run stays marked as running until Stop.
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_START)), "Stop");
  // The merge succeeded: the folder is opened, then Lumivo plays the path as one argument.
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[0], std::vector<std::string>{(folder / "Output").string()});
  EXPECT_EQ(launched[1], (std::vector<std::string>{folder.string() + "/lumivo/lumivo", output}));

  ASSERT_NO_FATAL_FAILURE(ExpectFirstPictureSize(output, 320, 240));

  // Stop after the end keeps the finished file.
  Click(page, IDC_CREATE_START);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_START)), "Start");
  EXPECT_FALSE(page.m_bRunning);
  EXPECT_TRUE(fs::exists(output));
  wizard.DestroyWindow();
}

// A project without sound is produced as its picture alone: the merge has nothing to add, counts
// as done, and the finished file is offered like any other.
TEST_F(ProductionRunTest, ProducesAProjectWithoutSoundAsAPlayableFile) {
  MakeProject(&pm, 1000, "");
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  const std::string output = (folder / "Output" / "my clip.mp4").string();
  Click(page, IDC_CREATE_START);
  ASSERT_TRUE(PumpUntil([&] { return !theApp.prompts.empty(); }));
  EXPECT_EQ(theApp.prompts[0], "The destination is created, do you want to play it with Lumivo ?");
  EXPECT_EQ(std::string(page.GetStatus()), "Ready");
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[0], std::vector<std::string>{(folder / "Output").string()});
  EXPECT_EQ(launched[1], (std::vector<std::string>{folder.string() + "/lumivo/lumivo", output}));

  EXPECT_EQ(OutputNames(), std::vector<std::string>{"my clip.mp4"});
  ASSERT_NO_FATAL_FAILURE(ExpectFirstPictureSize(output, 320, 240));
  wizard.DestroyWindow();
}

TEST_F(ProductionRunTest, CancelInTheOfferStartsNothing) {
  MakeProject(&pm, 500, "");
  theApp.answer = IDCANCEL;
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  Click(wizard.m_dlgCreate, IDC_CREATE_START);
  ASSERT_TRUE(PumpUntil([&] { return !theApp.prompts.empty(); }));
  // At most the output folder is opened; Lumivo is not started.
  for (const auto& argv : launched) EXPECT_EQ(argv, std::vector<std::string>{(folder / "Output").string()});
  EXPECT_EQ(std::string(ItemText(wizard.m_dlgCreate, IDC_CREATE_START)), "Stop");
  wizard.DestroyWindow();
}

TEST_F(ProductionRunTest, StopDuringTheProductionAndPauseAtAnyTime) {
  MakeProject(&pm, 20000, "");
  HoldProductionAt(1000);
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  // Pause and Continue act also before a start.
  Click(page, IDC_CREATE_PAUSE);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_PAUSE)), "Continue");
  Click(page, IDC_CREATE_PAUSE);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_PAUSE)), "Pause");
  Click(page, IDC_CREATE_START);
  ASSERT_TRUE(page.m_bRunning);
  EXPECT_EQ(std::string(page.GetStatus()), "Creating audio and video");
  ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }));
  Click(page, IDC_CREATE_PAUSE);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_PAUSE)), "Continue");
  EXPECT_EQ(g_pausePlayback.load(), 1);
  Click(page, IDC_CREATE_PAUSE);
  EXPECT_EQ(g_pausePlayback.load(), 0);
  EXPECT_TRUE(producer.IsProducing());
  Click(page, IDC_CREATE_START);
  EXPECT_FALSE(page.m_bRunning);
  EXPECT_EQ(page.m_nTimer, -1);
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_START)), "Start");
  EXPECT_EQ(std::string(page.GetStatus()), "Ready");
  EXPECT_FALSE(producer.IsProducing());
  // The unfinished output is removed and no offer comes.
  EXPECT_FALSE(fs::exists(wizard.m_settings.outputPath));
  for (int i = 0; i < 5; ++i) driver.PumpUntilIdle(100);
  EXPECT_TRUE(theApp.prompts.empty());
  wizard.DestroyWindow();
}

// Stop while the composed frames come one after another: the page stops taking them at once,
// and none reaches it afterwards, however far the production thread had got with the next one.
// The production is held with the frame at 1 s composed and on its way to the page, the frames
// before it shown.
TEST_F(ProductionRunTest, StopWhileFramesArriveLeavesNoFrameOnItsWayToThePage) {
  MakeProject(&pm, 20000, "");
  HoldProductionAt(950);
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  Click(page, IDC_CREATE_START);
  ASSERT_TRUE(page.m_bRunning);
  ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }));
  EXPECT_NEAR(page.GetProgressPercent(), 4.5f, 0.01f);  // the frame at 0.9 s of 20 s
  Click(page, IDC_CREATE_START);
  EXPECT_FALSE(page.m_bRunning);
  EXPECT_FALSE(producer.IsProducing());
  const float stoppedAt = page.GetProgressPercent();
  EXPECT_NEAR(stoppedAt, 4.5f, 0.01f);
  for (int i = 0; i < 5; ++i) driver.PumpUntilIdle(100);
  EXPECT_EQ(page.GetProgressPercent(), stoppedAt);
  EXPECT_FALSE(fs::exists(wizard.m_settings.outputPath));
  EXPECT_TRUE(theApp.prompts.empty());
  wizard.DestroyWindow();
}

// Stop once the sound is being merged: the merge ends, the unfinished output goes and nothing is
// offered.
TEST_F(ProductionRunTest, StopDuringTheMergeRemovesTheUnfinishedOutput) {
  const std::string tone = (folder / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 4.0, 44100, 2));
  MakeProject(&pm, 4000, tone);
  HoldMerge();
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  Click(page, IDC_CREATE_START);
  ASSERT_TRUE(page.m_bRunning);
  ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }));
  EXPECT_EQ(std::string(page.GetStatus()), "Merging audio and video");
  EXPECT_TRUE(page.WorkersRunning());
  // The merge writes a file of its own beside the output, whose name tells what it is: hidden, the
  // output's name and ".part".
  const std::vector<std::string> merging = OutputNames();
  ASSERT_EQ(merging.size(), 1u);
  EXPECT_EQ(merging[0].rfind(".my clip.mp4.", 0), 0u) << merging[0];
  EXPECT_EQ(fs::path(merging[0]).extension(), ".part");
  Click(page, IDC_CREATE_START);
  EXPECT_FALSE(page.m_bRunning);
  EXPECT_FALSE(page.WorkersRunning());
  EXPECT_EQ(std::string(page.GetStatus()), "Ready");
  EXPECT_FALSE(fs::exists(wizard.m_settings.outputPath));
  ExpectNothingLeftNorOffered();
  wizard.DestroyWindow();
}

// A frame the engine cannot compose ends the run: the page says why, offers nothing and leaves no
// output. The device context the production composes for is gone from 500 ms on.
TEST_F(ProductionRunTest, AFrameThatCannotBeComposedEndsTheRunWithItsReason) {
  MakeProject(&pm, 3000, "");
  auto gone = std::make_shared<std::atomic<bool>>(false);
  producer.frameGate = [this, gone](int64_t position) {
    if (position >= 500 && !gone->exchange(true)) DeleteDC(producer.memoryDC);
  };
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  Click(page, IDC_CREATE_START);
  // The run ends, or (with a frame left out) offers its output.
  ASSERT_TRUE(PumpUntil([&] { return (!page.m_bRunning && !page.WorkersRunning()) || !theApp.prompts.empty(); }));
  EXPECT_FALSE(page.m_bRunning);
  EXPECT_EQ(std::string(page.GetStatus()), "It is failed. A frame of the output could not be composed.");
  EXPECT_EQ(std::string(ItemText(page, IDC_CREATE_START)), "Start");
  EXPECT_FALSE(producer.IsProducing());
  EXPECT_FALSE(fs::exists(wizard.m_settings.outputPath));
  ExpectNothingLeftNorOffered();
  wizard.DestroyWindow();
}

// A status text wider than its line is given the lines it needs under the label, left of the
// preview and above the progress bar, and every word of it is drawn; "Ready" keeps the one line.
TEST_F(ProductionRunTest, TheStatusLineShowsItsWholeText) {
  MakeProject(&pm, 20000, "");
  COutputDlg wizard;
  OpenCreatePage(&wizard, "320*240");
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  const CRect line = page.m_rcStatus;
  const CRect bar = page.m_rcProgress;
  EXPECT_EQ(line, page.m_rcStatusLine);
  HoldProductionAt(0);  // the run waits, so the status stays
  Click(page, IDC_CREATE_START);
  ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }));
  ASSERT_EQ(std::string(page.GetStatus()), "Creating audio and video");
  driver.PumpUntilIdle();
  const CRect status = page.m_rcStatus;
  // The text broken at words to the line's width fits the status rectangle whole.
  CRect need(status.left, status.top, status.right, status.top);
  {
    CClientDC dc(&page);
    dc.DrawText(page.GetStatus(), &need, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
  }
  EXPECT_GT(need.Height(), line.Height());  // it needs more than the one line here
  EXPECT_LE(need.Height(), status.Height());
  EXPECT_LE(need.right, status.right);
  EXPECT_EQ(status.left, line.left);
  EXPECT_EQ(status.top, line.top);
  EXPECT_LE(status.right, page.m_rcPreview.left);
  EXPECT_LE(status.bottom, page.m_rcProgress.top);
  EXPECT_EQ(page.m_rcProgress.Height(), bar.Height());
  // Text is drawn on the lines below the first one.
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = user::TestDriver::ReadPixels(page.m_hWnd, true, &width, &height);
  ASSERT_FALSE(pixels.empty());
  int white = 0;
  for (int y = line.bottom; y < status.bottom && y < height; ++y)
    for (int x = status.left; x < status.right && x < width; ++x)
      white += (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 10);
  Click(page, IDC_CREATE_START);
  ASSERT_EQ(std::string(page.GetStatus()), "Ready");
  driver.PumpUntilIdle();
  EXPECT_EQ(page.m_rcStatus, line);
  EXPECT_EQ(page.m_rcProgress, bar);
  wizard.DestroyWindow();
}

TEST_F(ProductionRunTest, UploadKindProducesATemporaryFlvNamedByTheTickCount) {
  MakeProject(&pm, 20000, "");
  COutputDlg wizard;
  OpenKindPage(&wizard, &COutput_Sel::OnUpload);
  wizard.m_dlgUpload.SetDlgItemText(IDC_UPLOAD_TITLE, "ignored for the path");
  wizard.OnNext();
  wizard.m_dlgCreate.OnStart();
  const std::string path = wizard.m_settings.outputPath;
  EXPECT_EQ(fs::path(path).parent_path(), temp);
  EXPECT_EQ(fs::path(path).extension(), ".flv");
  const std::string stem = fs::path(path).stem().string();
  EXPECT_FALSE(stem.empty());
  EXPECT_EQ(stem.find_first_not_of("0123456789"), std::string::npos);
  wizard.m_dlgCreate.OnStart();  // Stop
  wizard.DestroyWindow();
}

TEST_F(ProductionRunTest, DiscRunAuthorsTheVideoAndMakesTheImageWithTheTools) {
  // Fake tools: the authoring tool makes VIDEO_TS in its -o folder; the image tool writes its
  // -o file and the completion line; the burner records its arguments.
  WriteFakeAuthoringTool();
  WriteScript(folder / "cdrtools" / "mkisofs",
              "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then echo iso > \"$2\"; fi; shift; done\n"
              "echo 'Total extents written (0 MB)' >&2\necho ' 176 extents written (0 MB)'\n");
  WriteScript(folder / "cdrtools" / "cdrecord", "echo \"$@\" > \"" + (folder / "burnt.txt").string() + "\"\n");
  MakeProject(&pm, 500, "");
  COutputDlg wizard;
  OpenKindPage(&wizard, &COutput_Sel::OnDisk);
  COutput_DiskDlg& disk = wizard.m_dlgDisk;
  disk.CheckDlgButton(IDC_DISK_IMAGE, BST_CHECKED);
  disk.m_cmbStandard.SetCurSel(1);
  wizard.OnNext();
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  page.OnStart();
  EXPECT_EQ(std::string(page.GetStatus()), "Burning to disk");
  const std::string video = wizard.m_settings.outputPath;
  EXPECT_EQ(fs::path(video).extension(), ".vob");
  ASSERT_TRUE(PumpUntil([&] { return page.m_fDiscPercent.load() >= 100.0f && !page.WorkersRunning(); }))
      << page.GetStatus();
  // The DVD folder and, beside it, its image; the temporary video is gone.
  std::vector<fs::path> dvds, images;
  for (const auto& entry : fs::directory_iterator(folder / "Output"))
    (entry.is_directory() ? dvds : images).push_back(entry.path());
  ASSERT_EQ(dvds.size(), 1u);
  EXPECT_TRUE(fs::is_directory(dvds[0] / "VIDEO_TS"));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].string(), dvds[0].string() + ".iso");
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(folder / "burnt.txt"));
  // The authoring control file names the video's DVD program stream as a PAL title; that copy is
  // gone too.
  std::ifstream xml(temp / "authortemp.dat");
  const std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
  const std::string dvdVideo = (temp / (fs::path(video).stem().string() + "_dvd.vob")).string();
  EXPECT_NE(text.find(dvdVideo), std::string::npos);
  EXPECT_FALSE(fs::exists(dvdVideo));
  EXPECT_NE(text.find("pal"), std::string::npos);
  // The merged video is only the run's input: no folder is opened and nothing is offered to play.
  driver.PumpUntilIdle();
  EXPECT_TRUE(theApp.prompts.empty());
  EXPECT_TRUE(launched.empty());
  page.OnStart();
  wizard.DestroyWindow();
}

TEST_F(ProductionRunTest, DiscRunBurnsTheImageAndRemovesIt) {
  WriteFakeAuthoringTool();
  WriteScript(folder / "cdrtools" / "mkisofs",
              "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then echo iso > \"$2\"; fi; shift; done\n"
              "echo ' 176 extents written (0 MB)'\n");
  WriteScript(folder / "cdrtools" / "cdrecord", "echo \"$@\" > \"" + (folder / "burnt.txt").string() + "\"\n");
  MakeProject(&pm, 500, "");
  COutputDlg wizard;
  OpenKindPage(&wizard, &COutput_Sel::OnDisk);
  wizard.m_dlgDisk.m_cmbDrives.AddString("/dev/sr0    ");
  wizard.m_dlgDisk.m_cmbDrives.SetCurSel(0);
  wizard.m_dlgDisk.CheckDlgButton(IDC_DISK_BURN, BST_CHECKED);
  wizard.OnNext();
  EXPECT_STREQ(wizard.m_settings.burnDrive, "/dev/sr0    ");
  wizard.m_dlgCreate.OnStart();
  ASSERT_TRUE(PumpUntil([&] { return wizard.m_dlgCreate.m_fDiscPercent.load() >= 100.0f; }))
      << wizard.m_dlgCreate.GetStatus();
  std::ifstream burnt(folder / "burnt.txt");
  std::string args;
  std::getline(burnt, args);
  EXPECT_EQ(args.rfind("-eject dev=/dev/sr0 driveropts=burnfree " + temp.string() + "/", 0), 0u) << args;
  EXPECT_EQ(fs::path(args.substr(args.rfind(' ') + 1)).extension(), ".iso");
  EXPECT_FALSE(fs::exists(args.substr(args.rfind(' ') + 1)));  // the image does not stay
  wizard.m_dlgCreate.OnStart();
  wizard.DestroyWindow();
}

// Each step's outcome is checked: a tool that fails, an authoring that makes nothing or a control
// file that cannot be written ends the run with the reason, below 100 %, and nothing later runs
// (no image of an empty folder, no burn).
TEST_F(ProductionRunTest, DiscRunStopsAtTheFirstStepThatFails) {
  const std::string makesFolder =
      "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then mkdir -p \"$2/VIDEO_TS\"; "
      "echo ifo > \"$2/VIDEO_TS/VIDEO_TS.IFO\"; fi; shift; done\n";
  const fs::path imaged = folder / "imaged.txt", burnt = folder / "burnt.txt";
  const std::string imageTool =
      "echo run > \"" + imaged.string() +
      "\"\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then echo iso > \"$2\"; fi; shift; done\n"
      "echo ' 176 extents written (0 MB)'\n";
  struct Case {
    const char* name;
    std::string author;    // the authoring tool's script
    std::string recorder;  // the burner's script
    bool removeTemplate;
    const char* status;  // the start of the status line
    bool imageRuns;
  };
  const Case cases[] = {
      {"authoring fails", makesFolder + "exit 3\n", "exit 0\n", false, "The DVD folder could not be authored", false},
      {"authoring makes nothing", "exit 0\n", "exit 0\n", false, "The DVD folder could not be authored", false},
      {"burning fails", makesFolder, "exit 2\n", false, "The disc could not be burnt on ", true},
      {"no control file", makesFolder, "exit 0\n", true, "The DVD authoring template is missing: ", false},
  };
  const fs::path authorTemplate = folder / "author" / "authortemp.dat";
  std::ifstream templateFile(authorTemplate);
  const std::string templateText((std::istreambuf_iterator<char>(templateFile)), std::istreambuf_iterator<char>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(imaged);
    fs::remove(burnt);
    fs::remove_all(folder / "Output");
    WriteScript(folder / "author" / "dvdauthor", c.author);
    WriteScript(folder / "cdrtools" / "mkisofs", imageTool);
    WriteScript(folder / "cdrtools" / "cdrecord", "echo burnt > \"" + burnt.string() + "\"\n" + c.recorder);
    if (c.removeTemplate)
      fs::remove(authorTemplate);
    else
      std::ofstream(authorTemplate) << templateText;
    MakeProject(&pm, 500, "");
    COutputDlg wizard;
    OpenKindPage(&wizard, &COutput_Sel::OnDisk);
    wizard.m_dlgDisk.m_cmbDrives.AddString("/dev/sr0    ");
    wizard.m_dlgDisk.m_cmbDrives.SetCurSel(0);
    wizard.m_dlgDisk.CheckDlgButton(IDC_DISK_BURN, BST_CHECKED);
    wizard.OnNext();
    COutput_CreateDlg& page = wizard.m_dlgCreate;
    page.OnStart();
    const std::string video = wizard.m_settings.outputPath;
    ASSERT_TRUE(PumpUntil([&] {
      return std::string(page.GetStatus()).rfind(c.status, 0) == 0 && !page.WorkersRunning();
    })) << page.GetStatus();
    EXPECT_LT(page.m_fDiscPercent.load(), 100.0f);
    EXPECT_EQ(fs::exists(imaged), c.imageRuns);
    EXPECT_EQ(fs::exists(burnt), c.imageRuns);
    // No image stays in the temporary folder, nor the temporary video.
    for (const auto& entry : fs::directory_iterator(temp)) EXPECT_NE(entry.path().extension(), ".iso") << entry.path();
    EXPECT_FALSE(fs::exists(video));
    page.OnStart();
    wizard.DestroyWindow();
    pm.projectList.projects.clear();
  }
  std::ofstream(authorTemplate) << templateText;
}

TEST_F(ProductionRunTest, DiscRunReportsAMissingTool) {
  MakeProject(&pm, 500, "");
  COutputDlg wizard;
  OpenKindPage(&wizard, &COutput_Sel::OnDisk);
  wizard.OnNext();
  wizard.m_dlgCreate.OnStart();
  const std::string tool = folder.string() + "/author/dvdauthor";
  ASSERT_TRUE(PumpUntil([&] { return std::string(wizard.m_dlgCreate.GetStatus()).find(tool) != std::string::npos; }))
      << wizard.m_dlgCreate.GetStatus();
  EXPECT_LT(wizard.m_dlgCreate.m_fDiscPercent.load(), 100.0f);
  wizard.m_dlgCreate.OnStart();
  wizard.DestroyWindow();
}

// The disc run with the system's disc tools, as the program folder links them in.
class SystemDiscToolsTest : public ProductionRunTest {
 protected:
  void SetUp() override {
    ProductionRunTest::SetUp();
    for (const char* tool : {"author/dvdauthor", "cdrtools/mkisofs", "cdrtools/cdrecord"}) {
      const fs::path shipped = fs::path(MONTARO_PROGRAM_DIR) / tool;
      ASSERT_TRUE(fs::exists(shipped)) << shipped << ": scripts/install-deps.sh installs the disc tools";
      fs::create_directories((folder / tool).parent_path());
      fs::create_symlink(shipped, folder / tool);
    }
    const std::string tone = (folder / "tone.wav").string();
    ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
    MakeProject(&pm, 1000, tone);
  }
  // Opens the disc page with PAL chosen, lets `choose` set its boxes and runs the disc run to its
  // end (a failure stops the bar short of 100 %).
  template <class Choose>
  void RunDisc(COutputDlg* wizard, Choose choose) {
    OpenKindPage(wizard, &COutput_Sel::OnDisk);
    wizard->m_dlgDisk.m_cmbStandard.SetCurSel(1);
    choose(wizard->m_dlgDisk);
    wizard->OnNext();
    wizard->m_dlgCreate.OnStart();
    ASSERT_TRUE(PumpUntil([&] {
      return !wizard->m_dlgCreate.WorkersRunning() && !wizard->m_dlgCreate.GetDiscStatus().IsEmpty();
    })) << wizard->m_dlgCreate.GetStatus();
    driver.PumpUntilIdle();
  }
  // The DVD folders the run made under the output folder.
  std::vector<fs::path> DvdFolders() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder / "Output"))
      if (entry.is_directory()) found.push_back(entry.path());
    return found;
  }
  // The files of the image as isoinfo lists them ("/VIDEO_TS/VTS_01_1.VOB;1", ...).
  static std::vector<std::string> ImageFiles(const fs::path& iso) {
    std::vector<std::string> files;
    const std::string command = "isoinfo -f -i '" + iso.string() + "'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[512];
      while (fgets(line, sizeof line, pipe)) files.emplace_back(std::string(line, strcspn(line, "\n")));
      pclose(pipe);
    }
    return files;
  }
};

TEST_F(SystemDiscToolsTest, AuthorsADvdFolderAndAnImageThatListsIt) {
  COutputDlg wizard;
  ASSERT_NO_FATAL_FAILURE(
      RunDisc(&wizard, [](COutput_DiskDlg& disk) { disk.CheckDlgButton(IDC_DISK_IMAGE, BST_CHECKED); }));
  COutput_CreateDlg& page = wizard.m_dlgCreate;
  EXPECT_EQ(std::string(page.GetStatus()), "Ready");
  EXPECT_FLOAT_EQ(page.m_fDiscPercent.load(), 100.0f);
  // The DVD produced as PAL: the authoring tool's folder holds the menus' and the title's files.
  EXPECT_EQ(wizard.m_settings.width, 720);
  EXPECT_EQ(wizard.m_settings.height, 576);
  const std::vector<fs::path> dvds = DvdFolders();
  ASSERT_EQ(dvds.size(), 1u);
  for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"})
    EXPECT_TRUE(fs::exists(dvds[0] / "VIDEO_TS" / file)) << file;
  std::vector<std::string> kinds;
  for (const ProbedStream& stream : ProbeWithLibav((dvds[0] / "VIDEO_TS" / "VTS_01_1.VOB").string())) {
    kinds.push_back(stream.type);
    if (stream.type != "video") continue;
    EXPECT_EQ(stream.codec, "mpeg2video");
    EXPECT_EQ(stream.width, 720);
    EXPECT_EQ(stream.height, 576);
  }
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "video"), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "audio"), kinds.end());
  // The image beside the folder lists the DVD's files.
  const fs::path iso = dvds[0].string() + ".iso";
  ASSERT_TRUE(fs::exists(iso));
  const std::vector<std::string> files = ImageFiles(iso);
  for (const char* file : {"/VIDEO_TS/VIDEO_TS.IFO;1", "/VIDEO_TS/VTS_01_1.VOB;1"})
    EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
  // The produced video and the tools' temporary files are gone from the output folder.
  EXPECT_FALSE(fs::exists(wizard.m_settings.outputPath));
  page.OnStart();
  wizard.DestroyWindow();
}

TEST_F(SystemDiscToolsTest, BurningWithoutADriveEndsWithAClearMessage) {
  struct Case {
    const char* drive;
    const char* status;  // how the status line begins
  };
  // No drive in the list; a drive name that opens no drive.
  for (const Case& c : {Case{"", "No disc drive to burn to: the DVD folder is in "},
                        Case{"/dev/montaro-no-drive    ", "The disc could not be burnt on /dev/montaro-no-drive: "}}) {
    SCOPED_TRACE(c.drive);
    COutputDlg wizard;
    ASSERT_NO_FATAL_FAILURE(RunDisc(&wizard, [&](COutput_DiskDlg& disk) {
      if (*c.drive) {
        disk.m_cmbDrives.AddString(c.drive);
        disk.m_cmbDrives.SetCurSel(0);
      }
      disk.CheckDlgButton(IDC_DISK_BURN, BST_CHECKED);
    }));
    COutput_CreateDlg& page = wizard.m_dlgCreate;
    const std::string status(page.GetStatus());
    EXPECT_EQ(status.rfind(c.status, 0), 0u) << status;
    EXPECT_GT(status.size(), std::string(c.status).size()) << status;
    EXPECT_LT(page.m_fDiscPercent.load(), 100.0f);
    // The DVD folder stays; no image is left in the temporary folder.
    for (const fs::path& dvd : DvdFolders()) EXPECT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));
    for (const auto& entry : fs::directory_iterator(temp)) EXPECT_NE(entry.path().extension(), ".iso");
    page.OnStart();
    wizard.DestroyWindow();
  }
}

}  // namespace
