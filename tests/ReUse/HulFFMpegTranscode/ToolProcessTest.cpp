/*
 * Starts the ffmpeg program as a separate process and checks its exit code, its console text and
 * the files it writes. RunTool passes the arguments straight to posix_spawn and collects both
 * output streams in one log file, which the tests then read with ReadFile. One test uses file
 * names that a shell would take apart; the other runs commands that must fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MediaProbe.h"
#include "TestSupport.h"

extern char** environ;

namespace {

// Runs the ffmpeg program with an argument vector (no shell between), its standard output and
// error going into `log`, standard input empty; returns its exit code.
int RunTool(const std::vector<std::string>& args, const std::string& log) {
  // The program comes first, serving both as the path to start and as argv[0]; posix_spawn does
  // not search PATH.
  std::vector<std::string> words{MONTARO_FFMPEG_TOOL};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in words, so they are taken only once that vector has its
  // final size.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC makes the log hold the latest run only, so a text found in it cannot stem from an
  // earlier one.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1. Both descriptors then share one file offset, so
  // output and error texts do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly. The value -1 lies outside the exit codes 0 to
  // 255, so it cannot be mistaken for one.
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit code and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ToolProcess, NamesWithBlanksQuotesAndSemicolonsReachTheProgramWhole) {
  TempDir dir;
  std::string input = dir.File("in put 'one'; \"two\".avi");
  // A shell would cut this name at the semicolon and run the rest as a command; as one element of
  // the argument vector it stays one name.
  std::string output = dir.File("out put; rm -rf x 'three'.mp4");
  std::string log = dir.File("report.dat");

  ASSERT_EQ(RunTool({"-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=1", "-f", "lavfi", "-i",
                     "sine=sample_rate=22050:duration=1", "-c:a", "pcm_s16le", input},
                    log),
            0)
      << ReadFile(log);
  // Overwrites the log of the first run, so the text checks below see this conversion alone.
  ASSERT_EQ(RunTool({"-y", "-i", input, "-c:v", "mpeg4", output}, log), 0) << ReadFile(log);

  ProbedFile f = ProbeMedia(output);
  ASSERT_TRUE(f.opened);
  // One second at 25 pictures per second.
  EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).packets, 25);
  EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).width, 96);
  EXPECT_EQ(f.Count(AVMEDIA_TYPE_AUDIO), 1);

  // The console texts that the external-tool driver reads.
  std::string text = ReadFile(log);
  EXPECT_NE(text.find("Input #0, avi, from '" + input + "':"), std::string::npos) << text;
  // The last digit is left open, so 01.00 to 01.09 all match; the audio need not end exactly with
  // the video.
  EXPECT_NE(text.find("  Duration: 00:00:01.0"), std::string::npos);
  EXPECT_NE(text.find("Stream #0:0: Video: mpeg4"), std::string::npos);
  EXPECT_NE(text.find("Stream #0:1: Audio: pcm_s16le"), std::string::npos);
  EXPECT_NE(text.find("Stream mapping:"), std::string::npos);
  EXPECT_NE(text.find("Lsize="), std::string::npos);
  EXPECT_NE(text.find("video:"), std::string::npos);
  EXPECT_NE(text.find("global headers:"), std::string::npos);
  // No per-packet trace on the console.
  EXPECT_EQ(text.find("demuxer -> ist_index"), std::string::npos);
  EXPECT_TRUE(FileExists(dir.File("in put 'one'; \"two\".avi")));
}

// Each case fails for its own reason: a missing input, no output name, an unknown encoder, and a
// video-only source whose video is switched off. EXPECT rather than ASSERT lets the remaining
// cases run after a mismatch.
TEST(ToolProcess, FailuresExitWithOneAndSayWhy) {
  TempDir dir;
  std::string log = dir.File("report.dat");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {{"-i", dir.File("missing file.avi"), dir.File("out.avi")}, "missing file.avi: No such file or directory"},
      {{"-f", "lavfi", "-i", "testsrc=duration=1"}, "At least one output file must be specified"},
      {{"-y", "-f", "lavfi", "-i", "testsrc=duration=1", "-c:v", "no_such_encoder", dir.File("o.avi")},
       "Unknown encoder 'no_such_encoder'"},
      {{"-y", "-f", "lavfi", "-i", "testsrc=duration=1", "-vn", dir.File("o.avi")},
       "Output file #0 does not contain any stream"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunTool(c.args, log), 1) << c.message;
    EXPECT_NE(ReadFile(log).find(c.message), std::string::npos) << ReadFile(log);
  }
}
