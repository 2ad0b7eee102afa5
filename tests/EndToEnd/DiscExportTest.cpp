// A disc made through the output wizard with the system's disc tools: a video clip on the timeline,
// Create, the disc kind, the TV standard (and the image box), Start. The DVD folder the authoring
// tool made holds the clip as the standard's video, as long as the clip; the image beside it holds
// the same files. A step that fails ends the run with its reason, and nothing says it was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

namespace fs = std::filesystem;

struct Standard {
  const char* name;  // the TV standard list's item
  int width, height;
  double fps;
  bool image;  // "Create image file"
};

void PrintTo(const Standard& standard, std::ostream* out) { *out << standard.name; }

// What the output folder holds (every run of the wizard writes into the same folder of the
// program, so a run looks only at what was not there before it).
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) found.push_back(entry.path());
  return found;
}

std::vector<fs::path> MadeSince(const fs::path& folder, const std::vector<fs::path>& before) {
  std::vector<fs::path> made;
  for (const fs::path& path : Entries(folder))
    if (std::find(before.begin(), before.end(), path) == before.end()) made.push_back(path);
  return made;
}

// The DVD folders a run made.
std::vector<fs::path> NewDvdFolders(const fs::path& folder, const std::vector<fs::path>& before) {
  std::vector<fs::path> found;
  for (const fs::path& path : MadeSince(folder, before))
    if (fs::is_directory(path)) found.push_back(path);
  return found;
}

// The program's output folder, where the wizard's disc page puts a disc's folders by default.
fs::path OutputFolder() { return fs::path(e2e::ProgramCopyRoot()) / "Output"; }

// A tool of the program folder replaced by a script for one test, and put back afterwards, so
// that the tests after it in the same run find the real one.
class ToolStandIn {
 public:
  ToolStandIn(fs::path tool, const std::string& script) : tool_(std::move(tool)), kept_(tool_.string() + ".kept") {
    std::error_code ec;
    fs::remove(kept_, ec);
    fs::rename(tool_, kept_, ec);
    {
      std::ofstream out(tool_);
      out << script;
    }
    fs::permissions(tool_, fs::perms::owner_all);
  }
  ~ToolStandIn() {
    std::error_code ec;
    fs::remove(tool_, ec);
    fs::rename(kept_, tool_, ec);
  }
  ToolStandIn(const ToolStandIn&) = delete;
  ToolStandIn& operator=(const ToolStandIn&) = delete;

 private:
  fs::path tool_, kept_;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of an ISO image, as isoinfo extracts it ("/VIDEO_TS/VTS_01_1.VOB;1").
std::string FileOfImage(const fs::path& iso, const std::string& name) {
  std::string bytes;
  const std::string command = "isoinfo -i '" + iso.string() + "' -x '" + name + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
    pclose(pipe);
  }
  return bytes;
}

// An editor with a 3-second clip on its timeline.
class DiscExport : public ::testing::TestWithParam<Standard> {
 protected:
  void Start() {
    e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
    const std::string video = media.Video("disc clip.mp4", e2e::VideoSpec{.seconds = 3});
    ASSERT_FALSE(video.empty()) << media.LastLog();
    ASSERT_TRUE(editor.Running());
    editor.ImportIntoClipBin({video});
    editor.AddToTimeline(0);
    seconds = static_cast<double>(editor.ProjectDuration()) / 1000.0;
    ASSERT_NEAR(seconds, 3.0, 0.1);
  }
  e2e::Editor editor;
  double seconds = 0;
};

TEST_P(DiscExport, TheDvdHoldsTheClipInTheStandardsPicture) {
  const Standard& standard = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<fs::path> before = Entries(OutputFolder());
  const e2e::DiscResult disc = editor.MakeDisc(e2e::DiscChoice{.standard = standard.name, .image = standard.image});
  EXPECT_EQ(disc.status, "Ready");
  EXPECT_FLOAT_EQ(disc.percent, 100.0f);
  EXPECT_FALSE(disc.offeredToPlay) << disc.boxText;
  std::error_code ec;
  ASSERT_TRUE(fs::equivalent(disc.folder, OutputFolder(), ec)) << disc.folder;

  const std::vector<fs::path> dvds = NewDvdFolders(disc.folder, before);
  ASSERT_EQ(dvds.size(), 1u) << disc.folder;
  const fs::path videoTs = dvds[0] / "VIDEO_TS";
  for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
    EXPECT_TRUE(fs::exists(videoTs / file)) << file;
  const std::string vob = (videoTs / "VTS_01_1.VOB").string();
  const MediaFacts facts = ReadMediaFacts(vob);
  ASSERT_TRUE(facts.opened) << vob;
  ASSERT_TRUE(facts.hasVideo) << vob;
  EXPECT_EQ(facts.width, standard.width);
  EXPECT_EQ(facts.height, standard.height);
  EXPECT_NEAR(facts.videoSeconds, seconds, 0.3) << vob;
  EXPECT_NEAR(facts.videoFrames, seconds * standard.fps, 4) << vob;
  bool mpeg2 = false;
  for (const ProbedStream& stream : ProbeWithLibav(vob))
    if (stream.type == "video") mpeg2 = stream.codec == "mpeg2video";
  EXPECT_TRUE(mpeg2) << vob;
  EXPECT_TRUE(facts.hasAudio) << vob;
  EXPECT_NEAR(facts.AudioSeconds(), seconds, 0.4) << vob;

  // The image beside the folder when asked for, holding the same title.
  const fs::path iso = dvds[0].string() + ".iso";
  EXPECT_EQ(fs::exists(iso), standard.image);
  if (standard.image) {
    const std::string inImage = FileOfImage(iso, "/VIDEO_TS/VTS_01_1.VOB;1");
    EXPECT_FALSE(inImage.empty());
    EXPECT_TRUE(inImage == ReadAll(vob)) << "The image's title is not the folder's";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEndDisc, DiscExport,
                         ::testing::Values(Standard{"PAL", 720, 576, 25.0, true},
                                           Standard{"NTSC", 720, 480, 30000.0 / 1001.0, false}),
                         [](const ::testing::TestParamInfo<Standard>& info) { return std::string(info.param.name); });

// The authoring tool fails: the run ends with its reason below 100 %, no image is made and nothing
// offers a disc that is not there.
TEST(EndToEndDisc, AFailingToolEndsTheRunWithItsReason) {
  const ToolStandIn failing(fs::path(e2e::ProgramCopyRoot()) / "author" / "dvdauthor",
                            "#!/bin/sh\necho 'ERR: no room left for the title' >&2\nexit 1\n");
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video = media.Video("disc clip.mp4", e2e::VideoSpec{.seconds = 1});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);
  const std::vector<fs::path> before = Entries(OutputFolder());
  const e2e::DiscResult disc = editor.MakeDisc(e2e::DiscChoice{.standard = "PAL", .image = true});
  EXPECT_EQ(disc.status.rfind("The DVD folder could not be authored", 0), 0u) << disc.status;
  EXPECT_NE(disc.status.find("no room left for the title"), std::string::npos) << disc.status;
  EXPECT_LT(disc.percent, 100.0f);
  EXPECT_FALSE(disc.offeredToPlay) << disc.boxText;
  for (const fs::path& path : MadeSince(disc.folder, before)) EXPECT_NE(path.extension(), ".iso") << path;
}

// Whether the process has ended (gone, or ended and not yet collected).
bool ProcessEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.find(" Z ", close) == close + 1;
}

// Stop on the create page, or the wizard's Exit, while a disc tool runs: the tool is ended and the
// run with it at once, not when the tool would have ended by itself. The tool here stands in for
// the authoring or the image tool and runs until the test lets it go (only after the test).
struct HeldTool {
  const char* name;
  const char* tool;  // in the program folder
  bool image;        // "Create image file" (the image tool runs only then)
  e2e::DiscChoice::Stop stop;
};

void PrintTo(const HeldTool& held, std::ostream* out) { *out << held.name; }

class DiscStop : public ::testing::TestWithParam<HeldTool> {};

TEST_P(DiscStop, EndsTheToolAndTheRun) {
  const HeldTool& held = GetParam();
  const fs::path root(e2e::ProgramCopyRoot());
  const fs::path started = root / "UserFiles" / "tool-started", released = root / "UserFiles" / "tool-released";
  const ToolStandIn holding(root / held.tool, "#!/bin/sh\necho $$ > '" + started.string() + ".part'\nmv '" +
                                                  started.string() + ".part' '" + started.string() +
                                                  "'\nn=0\nwhile [ ! -e '" + released.string() +
                                                  "' ] && [ $n -lt 6000 ]; do sleep 0.1; n=$((n+1)); done\nexit 1\n");
  e2e::MediaMaker media((root / "UserFiles").string());
  const std::string video = media.Video("disc clip.mp4", e2e::VideoSpec{.seconds = 1});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  // Lets the tool go at the end, whatever happened, before the editor closes.
  struct Release {
    fs::path path;
    ~Release() { std::ofstream(path) << "go"; }
  } release{released};
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);

  const e2e::DiscResult disc = editor.MakeDisc(
      e2e::DiscChoice{.standard = "PAL", .image = held.image, .stop = held.stop, .toolStarted = started.string()});
  EXPECT_TRUE(disc.stopped);
  int pid = 0;
  std::ifstream(started) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(e2e::WaitFor([&] { return ProcessEnded(pid); }, e2e::kStepLimit)) << "The disc tool still runs";
  EXPECT_FALSE(disc.offeredToPlay) << disc.boxText;
  if (held.stop == e2e::DiscChoice::Stop::kStopWhileToolRuns) {
    EXPECT_EQ(disc.status, "Ready");
  }
  EXPECT_TRUE(editor.Idle());
  ASSERT_TRUE(editor.Running());
}

INSTANTIATE_TEST_SUITE_P(
    EndToEndDisc, DiscStop,
    ::testing::Values(HeldTool{"AuthoringStopped", "author/dvdauthor", false,
                               e2e::DiscChoice::Stop::kStopWhileToolRuns},
                      HeldTool{"AuthoringExited", "author/dvdauthor", false, e2e::DiscChoice::Stop::kExitWhileToolRuns},
                      HeldTool{"ImageStopped", "cdrtools/mkisofs", true, e2e::DiscChoice::Stop::kStopWhileToolRuns}),
    [](const ::testing::TestParamInfo<HeldTool>& info) { return std::string(info.param.name); });

}  // namespace
