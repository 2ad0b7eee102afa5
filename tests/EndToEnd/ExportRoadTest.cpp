// The export's other roads, as a user meets them: a production that cannot be made ends with its
// failure on the output page, offers nothing and leaves nothing behind; a run the user stops (Stop
// while it produces or merges, or the wizard's Exit while it merges) leaves no output behind, while
// a recording already in place when Stop comes stays; the user's files beside the
// output stay as they were; an earlier video under the output's name is replaced keeping its mode,
// or, marked read-only, refused at the start; and the player, started by the page's offer, plays
// the export to its end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Montaro/Output/Output_CreateDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/EndToEnd/kit/Recordings.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/WorkFiles.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of the output folder.
std::vector<std::string> OutputFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(e2e::ProgramCopyRoot() + "/Output", ec))
    names.push_back(e.path().filename().string());
  return names;
}

// What goes wrong with the program folder, and what the output page says of it.
struct Damage {
  const char* name;
  std::string sampleBytes;  // what the production's sample holds (empty: it is missing)
  const char* why;
};

TEST(EndToEndExportFailure, AFailedProductionIsShownAndOffersNothing) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "clip.mp4", 2);

  const fs::path sample = fs::path(e2e::ProgramCopyRoot()) / "sample.mp4";
  const fs::path kept = fs::path(e2e::ProgramCopyRoot()) / "sample.mp4.kept";
  ASSERT_TRUE(fs::exists(sample)) << "The program folder ships no production sample";
  fs::rename(sample, kept);
  const Damage damages[] = {
      {"missing sample", "", "The production sample is missing from the program folder."},
      {"damaged sample", std::string(4096, 'x'), "The output format could not be prepared with these settings."},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    if (!damage.sampleBytes.empty()) std::ofstream(sample, std::ios::binary) << damage.sampleBytes;
    const std::string name = std::string("failed ") + (damage.sampleBytes.empty() ? "1" : "2");
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name});
    EXPECT_FALSE(out.offeredToPlay) << out.boxText;
    EXPECT_EQ(out.status, std::string("It is failed. ") + damage.why);
    EXPECT_FALSE(fs::exists(out.outputPath)) << out.outputPath;
    std::error_code ec;
    fs::remove(sample, ec);
  }
  fs::rename(kept, sample);

  // With the program folder whole again, the same export is made.
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "made"});
  EXPECT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
}

// The files under `folder` and its folders (the folders themselves left out: the engine keeps its
// work folder in the temporary one).
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), folder).string());
  return files;
}

// The files under `folder` that this process holds open.
std::vector<std::string> OpenFilesIn(const fs::path& folder) {
  std::vector<std::string> open;
  const std::string prefix = fs::weakly_canonical(folder).string() + "/";
  std::error_code ec;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path file = fs::read_symlink(fd.path(), ec);
    if (!ec && file.string().starts_with(prefix)) open.push_back(file.string());
  }
  return open;
}

// What makes an export's start fail once the production's sample is made, and what the page says.
struct FailedStart {
  const char* name;
  bool soundless;      // the encoder of the production's sound cannot start: its library, where it is
                       // looked for first, is not the encoder
  bool writerStopped;  // the writer's engine stops at its first read, so that it cannot open
  const char* status;
};

// The start of an export fails after the production's sample was made: the page says why and
// offers nothing, and nothing of the run is left, neither in the output folder nor in the
// program's temporary folder (the sample included), and no file there stays open.
TEST(EndToEndExportFailure, AnExportThatCannotStartLeavesNothingBehind) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "clip.mp4", 2);
  const fs::path temp = editor.OnUi([&] { return std::string(editor.Main().m_strTempPath); });
  ASSERT_TRUE(fs::is_directory(temp)) << temp;
  const fs::path output = fs::path(e2e::ProgramCopyRoot()) / "Output";
  fs::create_directories(output);
  const std::atomic<int> stopped{1};
  const FailedStart cases[] = {
      {"the sound cannot start", true, false, "It is failed. The sound of the output could not be started."},
      {"the writer cannot open", false, true, "It is failed. The output could not be opened."},
  };
  for (const FailedStart& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path notAnEncoder = temp / "libmp3lame.so.0";
    if (c.soundless) fs::copy_file(E2E_NOT_AN_ENCODER, notAnEncoder, fs::copy_options::overwrite_existing);
    if (c.writerStopped) editor.OnUi([&] { editor.Main().m_producer.writer.m_engine.m_cancel = &stopped; });
    const std::set<std::string> tempBefore = FilesUnder(temp), outputBefore = testkit::NamesIn(output);

    const e2e::ExportResult out =
        editor.Export(e2e::ExportChoice{.format = ".mp4", .name = std::string("unstarted ") + c.name});
    EXPECT_FALSE(out.offeredToPlay) << out.boxText;
    EXPECT_EQ(out.status, c.status);
    EXPECT_FALSE(fs::exists(out.outputPath)) << out.outputPath;
    EXPECT_EQ(testkit::NamesIn(output), outputBefore);
    EXPECT_EQ(FilesUnder(temp), tempBefore);
    EXPECT_EQ(OpenFilesIn(temp), std::vector<std::string>{});
    ASSERT_TRUE(editor.Running());

    if (c.writerStopped) editor.OnUi([&] { editor.Main().m_producer.writer.m_engine.m_cancel = nullptr; });
    if (c.soundless) fs::remove(notAnEncoder);
  }
}

struct StopCase {
  const char* name;
  e2e::ExportChoice::Stop stop;
  const char* extension = ".mp4";
  bool ownFormat = false;  // the system's own recording format, named on the create page
};

// A run stopped while it produces or while it merges leaves nothing of its own in the output
// folder, and a file the user had under the chosen name stays as it was.
TEST(EndToEndExportStop, AStoppedRunLeavesNoOutput) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  // A few seconds at 640 x 480, 25 fps; the kit holds the run where it is to be stopped (the
  // production at its first frame, the merge at its start).
  e2e::BuildVideoProject(editor, media, "long clip.mp4", 4);

  const StopCase cases[] = {
      {"stop producing", e2e::ExportChoice::Stop::kWhileProducing},
      {"stop merging", e2e::ExportChoice::Stop::kWhileMerging},
      {"exit merging", e2e::ExportChoice::Stop::kExitWhileMerging},
      {"stop recording", e2e::ExportChoice::Stop::kWhileProducing, ".dqz", true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ExportChoice choice{
        .format = ".mp4", .name = std::string("stopped ") + c.name, .resolution = "640*480", .frameRate = "25 fps"};
    choice.stop = c.stop;
    // The user's own file of that name, made before.
    const fs::path users = fs::path(e2e::ProgramCopyRoot()) / "Output" / (choice.name + c.extension);
    if (c.ownFormat) choice.ownFormatPath = users.string();
    const std::string usersBytes = std::string("the user's own ") + c.name;
    fs::create_directories(users.parent_path());
    std::ofstream(users, std::ios::binary) << usersBytes;
    const e2e::ExportResult out = editor.Export(choice);
    EXPECT_EQ(out.outputPath, users.string());
    EXPECT_TRUE(out.stopped) << "The run ended before it was stopped: " << out.status;
    EXPECT_FALSE(out.offeredToPlay) << out.boxText;
    // Nothing of the run stays in the output folder: neither the output nor the merge's file; the
    // user's file is as it was.
    const std::vector<std::string> onlyUsers{users.filename().string()};
    EXPECT_TRUE(e2e::WaitFor([&] { return OutputFiles() == onlyUsers; })) << ::testing::PrintToString(OutputFiles());
    EXPECT_EQ(ReadText(users), usersBytes);
    fs::remove(users);
  }
  ASSERT_TRUE(editor.Running());
}

// Stop pressed just as a recording of the own format ends, once it has been put in place over the
// user's earlier file of its name and before the page has seen the end: the run has made its
// output, and the output stays: the chosen name holds the whole new recording, alone in its folder.
TEST(EndToEndExportStop, AStopAsTheRecordingIsPutInPlaceKeepsIt) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "recorded clip.mp4", 2);
  const double seconds = editor.ProjectDuration() / 1000.0;

  const fs::path users = fs::path(e2e::ProgramCopyRoot()) / "Output" / "recorded.dqz";
  fs::create_directories(users.parent_path());
  const std::string usersBytes = "the user's earlier recording";
  std::ofstream(users, std::ios::binary) << usersBytes;
  e2e::ExportChoice choice{.format = ".mp4", .name = "recorded", .ownFormatPath = users.string()};
  choice.stop = e2e::ExportChoice::Stop::kOnceRecordingPlaced;
  const e2e::ExportResult out = editor.Export(choice);
  EXPECT_EQ(out.outputPath, users.string());
  EXPECT_TRUE(out.stopped) << "The run ended before it was stopped: " << out.status;
  EXPECT_FALSE(out.offeredToPlay) << out.boxText;
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{users.filename().string()});
  EXPECT_NE(ReadText(users), usersBytes);
  const e2e::RecordingFacts facts = e2e::ReadRecordingFacts(users.string());
  ASSERT_TRUE(facts.opened) << "The output is no recording";
  EXPECT_NEAR(facts.frames, seconds * 10, 2.5);
  EXPECT_TRUE(facts.hasAudio);
  ASSERT_TRUE(editor.Running());
}

// The user keeps files beside the output: one under the output's name with "_temp", and a link of
// that name to another of the user's files. An export opens, empties and removes neither (nor the
// file the link names), and leaves nothing of its own beside its output.
TEST(EndToEndExportBeside, TheUsersFilesBesideTheOutputStayAsTheyWere) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "beside clip.mp4", 2);
  const fs::path folder = fs::path(e2e::ProgramCopyRoot()) / "Output";
  fs::create_directories(folder);
  const fs::path notes = fs::path(e2e::ProgramCopyRoot()) / "UserFiles" / "notes.txt";
  const std::string notesBytes = "the user's notes";
  std::ofstream(notes, std::ios::binary) << notesBytes;

  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link beside the output" : "a file beside the output");
    const std::string name = link ? "linked" : "kept";
    const fs::path beside = folder / (name + "_temp.mp4");
    const std::string besideBytes = "the user's own file beside the output";
    if (link)
      fs::create_symlink(notes, beside);
    else
      std::ofstream(beside, std::ios::binary) << besideBytes;
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name});
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    const MediaFacts facts = ReadMediaFacts(out.outputPath);
    EXPECT_TRUE(facts.hasVideo && facts.hasAudio) << out.outputPath;
    if (link) {
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(beside)));
      EXPECT_EQ(fs::read_symlink(beside), notes);
    } else {
      EXPECT_EQ(ReadText(beside), besideBytes);
    }
    EXPECT_EQ(ReadText(notes), notesBytes);
    std::vector<std::string> names = OutputFiles();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{name + ".mp4", name + "_temp.mp4"}));
    fs::remove(out.outputPath);
    fs::remove(beside);
  }
}

// The user's earlier video under the output's name: shared with the group only (mode 0640), the
// export replaces it and it stays so shared; marked read-only, the output page says at once, before
// anything is played, that it cannot be replaced, and the video stays as it was. Either way the
// output folder holds that one file afterwards.
TEST(EndToEndExportOverAFile, TheUsersVideoIsReplacedWithItsModeOrRefusedWhenReadOnly) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "new clip.mp4", 2);
  const fs::path folder = fs::path(e2e::ProgramCopyRoot()) / "Output";
  fs::create_directories(folder);

  for (const e2e::EarlierFile& c : e2e::kEarlierFiles) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("earlier ") + c.name;
    // The user's earlier video, saved in the output folder.
    const std::string made = media.Video(name + ".mp4", e2e::VideoSpec{.seconds = 1, .colour = "0xC02020"});
    ASSERT_FALSE(made.empty()) << media.LastLog();
    const std::string old = (folder / (name + ".mp4")).string();
    fs::copy_file(made, old);
    const std::string oldBytes = ReadText(old);
    ASSERT_EQ(::chmod(old.c_str(), c.mode), 0);
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name});
    EXPECT_EQ(out.outputPath, old);
    if (c.replaced) {
      ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
      const MediaFacts facts = ReadMediaFacts(out.outputPath);
      EXPECT_TRUE(facts.hasVideo && facts.hasAudio) << out.outputPath;
      EXPECT_NEAR(facts.duration, 2.0, 0.3);
      EXPECT_NE(ReadText(old), oldBytes);
    } else {
      EXPECT_FALSE(out.offeredToPlay) << out.boxText;
      EXPECT_EQ(out.status, "It is failed. The output " + old + " is read-only: it cannot be replaced.");
      EXPECT_EQ(out.framesComposed, 0);
      EXPECT_EQ(ReadText(old), oldBytes);
    }
    struct stat st {};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{name + ".mp4"});
    ::chmod(old.c_str(), 0644);
    fs::remove(old);
  }
  ASSERT_TRUE(editor.Running());
}

// Going back in the wizard while a run goes on, naming another file and coming on again: the run
// makes the file it was started for, and that is the file whose folder the page opens and that it
// offers to play; no file of the new name is made or offered.
TEST(EndToEndExportBack, ARunKeepsItsOutputWhenTheWizardGoesBackAndOn) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "kept clip.mp4", 2);

  // What the page starts: the file manager on the output's folder, the player on the output.
  std::vector<std::vector<std::string>> started;
  COutput_CreateDlg::s_launch = [&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return TRUE;
  };
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "made", .renameWhileRunning = "renamed"}, true);
  COutput_CreateDlg::s_launch = nullptr;
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const fs::path made(out.outputPath);
  EXPECT_EQ(made.filename(), "made.mp4");
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  EXPECT_TRUE(facts.hasVideo && facts.hasAudio) << out.outputPath;
  EXPECT_FALSE(fs::exists(made.parent_path() / "renamed.mp4"));
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], std::vector<std::string>{made.parent_path().string()});
  EXPECT_EQ(started[1].back(), out.outputPath);
}

// The page's offer to play the export starts the player (in these runs the player's own end-to-end
// test program, which plays the file it is given to its end and writes its report where this test
// asks).
TEST(EndToEndExportPlay, LumivoPlaysTheExportToItsEnd) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildVideoProject(editor, media, "to play.mp4", 3);

  const fs::path report = fs::path(e2e::ProgramCopyRoot()) / "lumivo-report.xml";
  setenv("GTEST_OUTPUT", ("xml:" + report.string()).c_str(), 1);
  // The player's program runs only its case of playing the file it is given.
  setenv("GTEST_FILTER", "EndToEndLumivo.PlaysTheFileItIsGivenToItsEnd", 1);
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "played"}, true);
  unsetenv("GTEST_OUTPUT");
  unsetenv("GTEST_FILTER");
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  // The player's report comes when it has played the file to its end and closed.
  const std::string text = e2e::PassedPlayerReport(report);
  // It played the export (its report names the file it played).
  EXPECT_NE(text.find(out.outputPath), std::string::npos) << text;
}

}  // namespace
