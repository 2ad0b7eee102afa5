/*
 * Covers the command line layer of the FFmpeg engine: splitting arguments into global, input and
 * output groups, applying a group to a file context, parsing numbers, times and log levels,
 * finding presets, filtering codec options per stream, and writing the report file. A split must
 * be followed by uninit_parse_context, and option contexts need their own init and uninit around
 * parse_optgroup. Errors that would end a command line program are thrown as FFRunEnded, which
 * lets the tests go on after them. The log level, the log callback, the report file and the
 * standard streams are shared by the whole process, so tests that change them restore them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace {

// The order matters: index 0 collects output files and index 1 input files, and SplitText reads
// the groups by these numbers. Outputs have no separator option; a bare file name closes their
// group.
const OptionGroupDef kGroups[] = {{"output file", nullptr}, {"input file", "i"}};

std::string DictText(AVDictionary* d) {
  std::string s;
  // Each entry found is passed back as the starting point of the next search, which walks the
  // dictionary in stored order.
  const AVDictionaryEntry* t = nullptr;
  while ((t = FFCALL(av_dict_get)(d, "", t, AV_DICT_IGNORE_SUFFIX))) s += std::string(t->key) + "=" + t->value + ",";
  return s;
}

// Options from the engine's own table print first. Options routed to the library layers follow in
// braces, and only if their dictionary exists, so an unwanted routing shows up as extra text.
std::string GroupText(const OptionGroup& g) {
  std::string s;
  for (int i = 0; i < g.nb_opts; i++)
    s += std::string(g.opts[i].key) + "=" + (g.opts[i].val ? g.opts[i].val : "") + ",";
  if (g.codec_opts) s += " codec{" + DictText(g.codec_opts) + "}";
  if (g.format_opts) s += " format{" + DictText(g.format_opts) + "}";
  return s;
}

// The split as one line: "G[...] I(name)[...] O(name)[...]".
std::string SplitText(const OptionParseContext& octx) {
  // Inputs are written before outputs, though their group index is higher, so the text follows the
  // usual order of a command line.
  std::string s = "G[" + GroupText(octx.global_opts) + "]";
  for (int i = 0; i < octx.groups[1].nb_groups; i++)
    s += " I(" + std::string(octx.groups[1].groups[i].arg) + ")[" + GroupText(octx.groups[1].groups[i]) + "]";
  for (int i = 0; i < octx.groups[0].nb_groups; i++)
    s += " O(" + std::string(octx.groups[0].groups[i].arg) + ")[" + GroupText(octx.groups[0].groups[i]) + "]";
  return s;
}

// One argument list with its expected outcome. When the result is an error the groups are not
// compared, so the split text stays empty.
struct SplitCase {
  std::vector<std::string> args;
  int result;
  std::string split;  // checked when the split succeeds
  std::string log;    // a line the split must log, or empty
};

class EngineFixture : public ::testing::Test {
 protected:
  // Options must be reset to the engine's globals before the option table is used. This runs
  // before each test built on the fixture.
  void SetUp() override { engine.m_opt.ResetOptions(engine.m_globals); }
  CFFMpeg engine;
};

}  // namespace

class SplitTest : public EngineFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTest, SplitsTheListIntoGroups) {
  const SplitCase& c = GetParam();
  LogCapture log;
  Args args(c.args);
  OptionParseContext octx;
  // The split stores pointers into the argument array, so args has to outlive octx.
  int ret = split_commandline(&octx, args.argc(), args.argv(), engine.m_opt.options(), kGroups, 2, &engine.m_cmdUtils);
  EXPECT_EQ(ret, c.result);
  if (ret >= 0) {
    EXPECT_EQ(SplitText(octx), c.split);
  }
  if (!c.log.empty()) {
    EXPECT_TRUE(log.Contains(c.log)) << log.Text();
  }
  // The warning about trailing options must also be absent when it is not expected, so options
  // wrongly left over after the last file can't pass unnoticed.
  if (c.log.find("Trailing") == std::string::npos) {
    EXPECT_FALSE(log.Contains("Trailing options"));
  }
  // This is called after failed splits as well, because groups and dictionaries may already have
  // been filled when the error was met. It must also leave the engine's own option stores null, or
  // they would leak into the next split.
  engine.m_cmdUtils.uninit_parse_context(&octx);
  EXPECT_EQ(engine.m_cmdUtils.codec_opts, nullptr);
  EXPECT_EQ(engine.m_cmdUtils.sws_opts, nullptr);
}

// Each case isolates one rule. In "-i a -y -vsync 1 -t 5 b", y and vsync are global and leave
// their place in the list, -i closes the input group with a, and t waits until b closes an output
// group. Options that no file follows are dropped with a warning, yet the split still returns 0.
// An unknown option or a missing argument stops it with an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(
        SplitCase{{"-i", "in.avi", "-qscale", "0", "out.mp4"}, 0, "G[] I(in.avi)[] O(out.mp4)[qscale=0,]", ""},
        SplitCase{{}, 0, "G[]", ""},
        // global table options go to the global group wherever they stand
        SplitCase{{"-i", "a", "-y", "-vsync", "1", "-t", "5", "b"}, 0, "G[y=1,vsync=1,] I(a)[] O(b)[t=5,]", ""},
        // a dash alone is a file name
        SplitCase{{"-f", "wav", "-"}, 0, "G[] O(-)[f=wav,]", " matched as output file."},
        // after "--" only the next element is a file name
        SplitCase{{"--", "-odd", "-y", "x"}, 0, "G[y=1,] O(-odd)[] O(x)[]", ""},
        SplitCase{{"-i", "in", "out", "-t", "3"},
                  0,
                  "G[] I(in)[] O(out)[]",
                  "Trailing options were found on the commandline."},
        // the no form of a boolean row
        SplitCase{{"-noshortest", "o"}, 0, "G[] O(o)[noshortest=0,]", " matched as option 'shortest'"},
        SplitCase{{"-nof", "x", "o"}, AVERROR_OPTION_NOT_FOUND, "", "Unrecognized option 'nof'."},
        // a key with a specifier finds the row of its plain name and keeps its whole key
        SplitCase{{"-c:v:0", "mpeg4", "-b:a", "128k", "o"}, 0, "G[] O(o)[c:v:0=mpeg4,b:a=128k,]", ""},
        // routed library options belong to the file group they precede
        SplitCase{{"-probesize", "4096", "-i", "in", "-maxrate:v", "1M", "out"},
                  0,
                  "G[] I(in)[ format{probesize=4096,}] O(out)[ codec{maxrate:v=1M,}]",
                  " matched as AVOption"},
        // an option both layers know goes to both stores
        SplitCase{{"-strict", "-2", "o"},
                  0,
                  "G[] O(o)[ codec{strict=-2,} format{strict=-2,}]",
                  "Routing strict to codec and muxer layer"},
        // flag options are appended
        SplitCase{
            {"-fflags", "+genpts", "-fflags", "+igndts", "o"}, 0, "G[] O(o)[ format{fflags=+genpts+igndts,}]", ""},
        SplitCase{{"-i", "in", "-nosuchoption"}, AVERROR_OPTION_NOT_FOUND, "", "Unrecognized option 'nosuchoption'."},
        SplitCase{{"-nosuchoption", "value", "o"}, AVERROR_OPTION_NOT_FOUND, "", "Unrecognized option 'nosuchoption'."},
        SplitCase{{"-f"}, AVERROR(EINVAL), "", "Missing argument for option 'f'."},
        SplitCase{{"-i"}, AVERROR(EINVAL), "", "Missing argument for option 'i'."},
        SplitCase{{"-sws_flags", "no_such_flag", "o"}, AVERROR(EINVAL), "", "Error parsing option 'sws_flags'"},
        // common informational options are not rows of the parse table
        SplitCase{{"-h"}, AVERROR_OPTION_NOT_FOUND, "", "Unrecognized option 'h'."},
        SplitCase{{"-version", "o"}, AVERROR_OPTION_NOT_FOUND, "", "Unrecognized option 'version'."}));

TEST_F(EngineFixture, GroupsApplyTheirOptionsToTheFileContext) {
  // All options stand before -i, so they belong to the input group. -f is given twice to show
  // which value survives.
  Args args({"-ss", "1.5", "-itsscale:v", "2", "-ar:a:0", "44.1k", "-ac", "2", "-fs", "1000", "-f", "wav", "-f",
             "s16le", "-re", "-i", "in"});
  OptionParseContext octx;
  ASSERT_EQ(split_commandline(&octx, args.argc(), args.argv(), engine.m_opt.options(), kGroups, 2, &engine.m_cmdUtils),
            0);
  OptionsContext o;
  engine.m_opt.init_options(&o, 1);
  // The context only points at its group, so octx must stay alive until the options have been
  // applied and released.
  o.g = &octx.groups[1].groups[0];
  EXPECT_EQ(parse_optgroup(&o, o.g, &engine), 0);
  // Times are kept in microseconds: 1.5 s becomes 1500000.
  EXPECT_EQ(o.start_time, 1500000);
  // An option that may differ per stream is stored as a list of pairs. The text after the first
  // colon of the key becomes the specifier, and the value goes into the union member that fits the
  // option's type: dbl here, i for the sample rate.
  ASSERT_EQ(o.nb_ts_scale, 1);
  EXPECT_STREQ(o.ts_scale[0].specifier, "v");
  EXPECT_DOUBLE_EQ(o.ts_scale[0].u.dbl, 2.0);
  ASSERT_EQ(o.nb_audio_sample_rate, 1);
  EXPECT_STREQ(o.audio_sample_rate[0].specifier, "a:0");
  EXPECT_EQ(o.audio_sample_rate[0].u.i, 44100);  // a unit suffix is accepted
  ASSERT_EQ(o.nb_audio_channels, 1);
  // A key without a colon is stored with an empty specifier, not a null one, so it can be compared
  // as text.
  EXPECT_STREQ(o.audio_channels[0].specifier, "");
  EXPECT_EQ(o.limit_filesize, 1000u);
  EXPECT_STREQ(o.format, "s16le");  // a later value replaces an earlier one
  EXPECT_EQ(o.rate_emu, 1);
  // The file context goes first, since its group pointer leads into octx.
  engine.m_opt.uninit_options(&o, 1);
  engine.m_cmdUtils.uninit_parse_context(&octx);
}

// A null message marks a text that must be accepted; otherwise value is not looked at.
struct NumberCase {
  const char* text;
  int type;
  double min, max;
  double value;         // when accepted
  const char* message;  // when refused
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ParsesOrEndsTheRun) {
  const NumberCase& c = GetParam();
  LogCapture log;
  if (!c.message) {
    EXPECT_DOUBLE_EQ(parse_number_or_die("opt", c.text, c.type, c.min, c.max), c.value);
  } else {
    // A refused value does not return. It logs at fatal level and throws, so callers need no check
    // of their own.
    EXPECT_THROW(parse_number_or_die("opt", c.text, c.type, c.min, c.max), FFRunEnded);
    EXPECT_TRUE(log.AtLevel(AV_LOG_FATAL).find(c.message) != std::string::npos) << log.Text();
  }
}

// The refusals cover three checks: the text must be a number to its end, lie within the limits,
// and fit the type. 1e30 passes infinite limits but not a 64-bit integer. nan is neither below the
// minimum nor above the maximum, so only the type check stops it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTest,
    ::testing::Values(NumberCase{"12", OPT_INT64, -100, 100, 12, nullptr},
                      NumberCase{"1.5k", OPT_INT64, 0, 1e9, 1500, nullptr},
                      NumberCase{"0.25", OPT_FLOAT, -INFINITY, INFINITY, 0.25, nullptr},
                      NumberCase{"-2", OPT_INT, -2, 2, -2, nullptr},
                      NumberCase{"12abc", OPT_INT64, 0, 100, 0, "Expected number for opt but found: 12abc"},
                      NumberCase{"101", OPT_INT64, 0, 100, 0,
                                 "The value for opt was 101 which is not within 0.000000 - 100.000000"},
                      NumberCase{"1.5", OPT_INT64, 0, 100, 0, "Expected int64 for opt but found 1.5"},
                      NumberCase{"1e30", OPT_INT64, -INFINITY, INFINITY, 0, "Expected int64 for opt but found 1e30"},
                      NumberCase{"2.5", OPT_INT, 0, 100, 0, "Expected int for opt but found 2.5"},
                      NumberCase{"nan", OPT_INT, -INFINITY, INFINITY, 0, "Expected int for opt but found nan"}));

TEST(CmdUtils, TimesAreParsedAsDurationsOrDates) {
  // The last argument chooses a duration (1) or a date (0). One and a half minutes plus half a
  // second is 90.5 s, or 90500000 microseconds.
  EXPECT_EQ(parse_time_or_die("t", "00:01:30.5", 1), 90500000);
  EXPECT_EQ(parse_time_or_die("t", "2.25", 1), 2250000);
  LogCapture log;
  EXPECT_THROW(parse_time_or_die("t", "soon", 1), FFRunEnded);
  EXPECT_TRUE(log.Contains("Invalid duration value for t: soon"));
  EXPECT_THROW(parse_time_or_die("timestamp", "yesterday-ish", 0), FFRunEnded);
  EXPECT_TRUE(log.Contains("Invalid date value for timestamp: yesterday-ish"));
}

TEST(CmdUtils, LogLevelsByNameOrNumber) {
  // The level is global to the FFmpeg libraries, so it is saved here and set back at the end.
  int before = FFCALL(av_log_get_level)();
  EXPECT_EQ(opt_loglevel(nullptr, "loglevel", "error"), 0);
  EXPECT_EQ(FFCALL(av_log_get_level)(), AV_LOG_ERROR);
  EXPECT_EQ(opt_loglevel(nullptr, "loglevel", "quiet"), 0);
  EXPECT_EQ(FFCALL(av_log_get_level)(), AV_LOG_QUIET);
  EXPECT_EQ(opt_loglevel(nullptr, "loglevel", "40"), 0);
  EXPECT_EQ(FFCALL(av_log_get_level)(), 40);
  LogCapture log;
  // A name that is neither known nor a number ends the run after listing the choices, and the
  // level set before it stays at 40.
  EXPECT_THROW(opt_loglevel(nullptr, "loglevel", "loud"), FFRunEnded);
  EXPECT_TRUE(log.Contains("Invalid loglevel \"loud\". Possible levels are numbers or:"));
  EXPECT_TRUE(log.Contains("\"verbose\""));
  EXPECT_EQ(FFCALL(av_log_get_level)(), 40);
  FFCALL(av_log_set_level)(before);
}

TEST_F(EngineFixture, OptionsAreLocatedInEveryPosition) {
  // The list has no program name in front, so positions count from the first option: -loglevel is
  // 0, the argument "report" is 5 and the option -report is 6.
  Args a({"-loglevel", "error", "-i", "x", "-t", "report", "-report", "o"});
  const OptionDef* t = engine.m_opt.options();
  EXPECT_EQ(locate_option(a.argc(), a.argv(), t, "loglevel"), 0);
  // "-t" takes an argument, so "report" after it is not an option
  EXPECT_EQ(locate_option(a.argc(), a.argv(), t, "report"), 6);
  EXPECT_EQ(locate_option(a.argc(), a.argv(), t, "v"), -1);
  // A boolean option is also located by its no form, so "-nostats" answers for "stats".
  Args b({"-nostats", "o"});
  EXPECT_EQ(locate_option(b.argc(), b.argv(), t, "stats"), 0);
}

TEST(CmdUtils, FindOptionComparesTheNameUpToItsSpecifier) {
  // The table ends with a row whose name is null. A failed search returns that row and not a null
  // pointer, so callers test the name.
  const OptionDef rows[] = {{"c", HAS_ARG, {nullptr}, "", nullptr},
                            {"codec", HAS_ARG, {nullptr}, "", nullptr},
                            {nullptr, 0, {nullptr}, nullptr, nullptr}};
  EXPECT_STREQ(find_option(rows, "c:v")->name, "c");
  EXPECT_STREQ(find_option(rows, "codec")->name, "codec");
  // The part before the colon must match in full: neither a shorter "co" nor a longer "codecs"
  // finds "codec".
  EXPECT_EQ(find_option(rows, "co")->name, nullptr);
  EXPECT_EQ(find_option(rows, "codecs")->name, nullptr);
}

TEST(CmdUtils, GrowArrayKeepsAnArrayThatIsLargeEnough) {
  int count = 0;
  // Growing from null allocates the array, updates the count and fills the new elements with zero.
  int* a = static_cast<int*>(grow_array(nullptr, sizeof(int), &count, 3));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(a[0] | a[1] | a[2], 0);
  a[1] = 7;
  // A smaller request neither shrinks nor moves the array, and the count stays 3, so the value set
  // in a[1] is kept.
  EXPECT_EQ(grow_array(a, sizeof(int), &count, 2), a);
  EXPECT_EQ(grow_array(a, sizeof(int), &count, 3), a);
  EXPECT_EQ(count, 3);
  LogCapture log;
  // 2^20 bytes times 2^12 elements is 2^32, more than an int can hold. The size is refused before
  // the array is touched, so it can still be freed below.
  EXPECT_THROW(grow_array(a, 1 << 20, &count, 1 << 12), FFRunEnded);
  EXPECT_TRUE(log.Contains("Array too big."));
  FFCALL(av_free)(a);
}

TEST(CmdUtils, ArgumentsAreQuotedInTheReportWhenTheyNeedIt) {
  // Text made only of plain characters is written as it is. Anything else puts the whole argument
  // in double quotes, with a backslash before quotes, dollar signs and backticks, and control
  // characters as hex, so a tab becomes \x09.
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"plain-name.mp4", "plain-name.mp4"},
               {"", ""},
               {"a b", "\"a b\""},
               {"say \"hi\"", "\"say \\\"hi\\\"\""},
               {"$HOME`x`", "\"\\$HOME\\`x\\`\""},
               {"tab\t", "\"tab\\x09\""}};
  for (auto& c : cases) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    dump_argument(f, c.in);
    // The stream must be closed before buf is read, since open_memstream brings the pointer and
    // size up to date only on a flush or close.
    fclose(f);
    EXPECT_STREQ(buf, c.out) << c.in;
    free(buf);
  }
}

TEST(CmdUtils, WholeFilesAreReadWithATerminatingZero) {
  TempDir dir;
  WriteFile(dir.File("a.txt"), "abc");
  char* buf = nullptr;
  size_t size = 0;
  ASSERT_EQ(cmdutils_read_file(dir.File("a.txt").c_str(), &buf, &size), 0);
  // The size includes the added zero: three characters read plus one.
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(buf, "abc");
  FFCALL(av_free)(buf);
  LogCapture log;
  // A missing file gives the negative system error code, and the reason is logged.
  EXPECT_EQ(cmdutils_read_file(dir.File("none.txt").c_str(), &buf, &size), AVERROR(ENOENT));
  EXPECT_TRUE(log.Contains("Cannot read file"));
}

TEST(CmdUtils, YesNoAnswersComeFromStandardInput) {
  TempDir dir;
  // Only the first character of a line counts, in either case, and the rest of the line is
  // discarded: after "Yes please" the next answer is read from the following line. An empty line
  // or the end of the input means no.
  struct {
    const char* input;
    int answers[2];
  } cases[] = {{"y\nn\n", {1, 0}}, {"Yes please\nY", {1, 1}}, {"", {0, 0}}, {"\nno", {0, 0}}};
  // Standard input is replaced at descriptor level, because the function reads the process's
  // stdin. The copy allows it to be restored.
  int saved = dup(0);
  for (auto& c : cases) {
    WriteFile(dir.File("in.txt"), c.input);
    int fd = open(dir.File("in.txt").c_str(), O_RDONLY);
    dup2(fd, 0);
    close(fd);
    // The end-of-file mark from the previous case sticks to the stream and would make each later
    // read fail at once.
    clearerr(stdin);
    EXPECT_EQ(read_yesno(), c.answers[0]) << c.input;
    EXPECT_EQ(read_yesno(), c.answers[1]) << c.input;
  }
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
}

TEST(CmdUtils, PresetFilesAreSearchedInTheDataFoldersInOrder) {
  TempDir data, home;
  // The home folder is searched through its .ffmpeg subfolder, so that has to exist before the
  // presets are written.
  mkdir((home.path() + "/.ffmpeg").c_str(), 0755);
  WriteFile(data.File("fast.ffpreset"), "b=1\n");
  WriteFile(home.path() + "/.ffmpeg/slow.ffpreset", "b=2\n");
  WriteFile(home.path() + "/.ffmpeg/mpeg4-tiny.ffpreset", "b=3\n");
  // Both variables are set for this test only, so presets installed on the machine's own home
  // folder are not picked up.
  ScopedEnv d("FFMPEG_DATADIR", data.path().c_str());
  ScopedEnv h("HOME", home.path().c_str());
  CFFCmdUtils cu;
  char name[1000];
  struct {
    const char* preset;
    int is_path;
    const char* codec;
    std::string expect;  // empty: not found
  } cases[] = {
      {"fast", 0, nullptr, data.File("fast.ffpreset")},
      {"slow", 0, nullptr, home.path() + "/.ffmpeg/slow.ffpreset"},
      {"tiny", 0, "mpeg4", home.path() + "/.ffmpeg/mpeg4-tiny.ffpreset"},
      {"tiny", 0, nullptr, ""},
      {"none", 0, "mpeg4", ""},
  };
  // "tiny" exists only as "mpeg4-tiny.ffpreset", so it is found when the codec name is given and
  // not without it. On success name holds the full path of the file that was opened.
  for (auto& c : cases) {
    FILE* f = cu.get_preset_file(name, sizeof(name), c.preset, c.is_path, c.codec);
    EXPECT_EQ(f != nullptr, !c.expect.empty()) << c.preset;
    if (f) {
      EXPECT_EQ(std::string(name), c.expect);
      fclose(f);
    }
  }
  std::string direct = data.File("fast.ffpreset");
  // With is_path set, the text is opened as a path, with no folder search and no added extension.
  FILE* f = cu.get_preset_file(name, sizeof(name), direct.c_str(), 1, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(name), direct);
  fclose(f);
}

TEST(CmdUtils, CodecOptionsAreFilteredPerStream) {
  // The context is only built in memory and no file is opened. It supplies the streams that the
  // specifiers are matched against.
  AVFormatContext* oc = nullptr;
  ASSERT_GE(FFCALL(avformat_alloc_output_context2)(&oc, nullptr, "matroska", "x.mkv"), 0);
  AVStream* v = FFCALL(avformat_new_stream)(oc, nullptr);
  AVStream* a = FFCALL(avformat_new_stream)(oc, nullptr);
  // The media type decides both whether ":v" or ":a" matches and which codec options are allowed,
  // so it must be set before filtering.
  v->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  a->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  AVDictionary* opts = nullptr;
  FFCALL(av_dict_set)(&opts, "b:v", "800k", 0);
  FFCALL(av_dict_set)(&opts, "ab", "96k", 0);
  FFCALL(av_dict_set)(&opts, "g:a", "5", 0);    // a video option: skipped for audio
  FFCALL(av_dict_set)(&opts, "vqmin", "2", 0);  // the type prefix is taken off
  FFCALL(av_dict_set)(&opts, "no_such_codec_option", "1", 0);

  // For the video stream "b:v" matches and is shortened to b, and vqmin becomes qmin. "g:a" names
  // the other stream, ab is not a video option, and the unknown key is dropped without an error.
  AVDictionary* vo = filter_codec_opts(opts, AV_CODEC_ID_MPEG4, oc, v, nullptr);
  EXPECT_EQ(DictText(vo), "b=800k,qmin=2,");
  // The specifier of "g:a" fits this stream, but g does not apply to audio encoders, so only ab is
  // left.
  AVDictionary* ao = filter_codec_opts(opts, AV_CODEC_ID_MP2, oc, a, nullptr);
  EXPECT_EQ(DictText(ao), "ab=96k,");
  FFCALL(av_dict_free)(&vo);
  FFCALL(av_dict_free)(&ao);
  // the keys of the caller's dictionary are left as they were
  EXPECT_EQ(DictText(opts), "b:v=800k,ab=96k,g:a=5,vqmin=2,no_such_codec_option=1,");

  LogCapture log;
  // A malformed specifier gives no dictionary at all, not one without the bad key, and logs the
  // reason.
  FFCALL(av_dict_set)(&opts, "b:q:z", "1", 0);
  EXPECT_EQ(filter_codec_opts(opts, AV_CODEC_ID_MPEG4, oc, v, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("Invalid stream specifier: q:z."));
  FFCALL(av_dict_free)(&opts);
  FFCALL(avformat_free_context)(oc);
}

TEST(CmdUtils, ReportFileFromTheEnvironment) {
  TempDir dir;
  // The file name is a template in which two percent signs stand for one, so "rep%%p.log" is
  // created as "rep%p.log" and p is not expanded.
  std::string wanted = dir.File("rep%%p.log");
  // The pairs are separated by colons. "level" is not a known key here; it is logged and skipped,
  // and the file name still takes effect.
  std::string env = "file=" + wanted + ":level=32";
  ScopedEnv e("FFREPORT", env.c_str());
  LogCapture log;
  {
    CFFMpeg engine;
    Args args({"-i", "a b.avi", "-nosuchoption"});
    engine.m_opt.ResetOptions(engine.m_globals);
    // This early pass looks only for log and report settings, so the unknown option in the list
    // does not stop it. With FFREPORT set it also opens the report and writes the command line
    // into it.
    engine.m_cmdUtils.parse_loglevel(args.argc(), args.argv(), engine.m_opt.options());
    ASSERT_NE(g_ffmpegReportFile, nullptr);
    fflog(nullptr, AV_LOG_DEBUG, "a debug line\n");
  }  // the engine closes the report
  // The file is read only after the engine has closed it, so buffered lines have reached the disk.
  EXPECT_EQ(g_ffmpegReportFile, nullptr);
  std::string text = ReadFile(dir.File("rep%p.log"));
  EXPECT_TRUE(log.Contains("Unknown key 'level' in FFREPORT"));
  EXPECT_NE(text.find("Report written to \"" + dir.File("rep%p.log") + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("Command line:\n-i \"a b.avi\" -nosuchoption\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a debug line"), std::string::npos);
  // Opening a report installs a log callback for the whole process, and closing it does not put
  // the default one back.
  FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback));
}

TEST(CmdUtils, DefaultReportNameBeginsWithADash) {
  TempDir dir;
  // Without a name from the environment the report goes to the current folder, so the test moves
  // into an empty one and expects exactly one file there.
  ScopedCwd cwd(dir.path());
  ScopedEnv e("FFREPORT", nullptr);
  ASSERT_EQ(opt_report("report"), 0);
  close_report();
  FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback));
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  ASSERT_EQ(names.size(), 1u);
  // The name carries the current date and time, so only its length, first character and extension
  // are compared.
  EXPECT_EQ(names[0].size(), std::string("-20240101-120000.log").size());
  EXPECT_EQ(names[0][0], '-');
  EXPECT_EQ(names[0].substr(names[0].size() - 4), ".log");
}

TEST(CmdUtils, WithoutAReportTheEngineLogPrintsNothing) {
  ASSERT_EQ(g_ffmpegReportFile, nullptr);
  TempDir dir;
  // Standard error is redirected at descriptor level to catch whatever the callback prints. It is
  // put back before the check, so that a failed expectation is still visible.
  int saved = dup(2);
  int fd = open(dir.File("err.txt").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  dup2(fd, 2);
  close(fd);
  // The callback is installed by hand while no report is open; even a fatal line must then go
  // nowhere.
  FFCALL(av_log_set_callback)(log_callback_report);
  fflog(nullptr, AV_LOG_FATAL, "should not be seen\n");
  FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback));
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(ReadFile(dir.File("err.txt")), "");
}

TEST(CmdUtils, TimeLimitIsNotSet) {
  LogCapture log;
  // The option is accepted with 0, so a command line that contains it still runs; the log only
  // says that no limit applies.
  EXPECT_EQ(opt_timelimit(nullptr, "timelimit", "10", nullptr), 0);
  EXPECT_TRUE(log.Contains("-timelimit not implemented on this OS"));
}

// Lines made only to be logged (a file's description) are made only when a log shows them: a
// report file takes every level, a console tool the levels up to its own.
TEST(CmdUtils, LogLineShownFollowsTheReportAndTheConsole) {
  ASSERT_EQ(g_ffmpegReportFile, nullptr);
  const int saved = g_ffmpegConsoleLevel.load();
  struct Case {
    int console;
    int level;
    bool shown;
  };
  // Lower numbers are more severe, so a line is shown when its level is not above the console's:
  // an info line is hidden at error level and shown at debug level. With the console off, even a
  // fatal line is hidden.
  for (const Case& c : {Case{kConsoleLogOff, AV_LOG_FATAL, false}, Case{kConsoleLogOff, AV_LOG_INFO, false},
                        Case{AV_LOG_ERROR, AV_LOG_INFO, false}, Case{AV_LOG_ERROR, AV_LOG_ERROR, true},
                        Case{AV_LOG_INFO, AV_LOG_INFO, true}, Case{AV_LOG_DEBUG, AV_LOG_INFO, true}}) {
    g_ffmpegConsoleLevel = c.console;
    EXPECT_EQ(LogLineShown(c.level), c.shown) << c.console << " " << c.level;
  }
  // The console is turned off first, so that the report alone can make the next lines count as
  // shown.
  g_ffmpegConsoleLevel = kConsoleLogOff;
  TempDir dir;
  const std::string env = "file=" + dir.File("report.log");
  ASSERT_GE(init_report(env.c_str()), 0);
  ASSERT_NE(g_ffmpegReportFile, nullptr);
  EXPECT_TRUE(LogLineShown(AV_LOG_INFO));
  EXPECT_TRUE(LogLineShown(AV_LOG_DEBUG));
  // Once the report is closed, only the console setting counts again, and an info line is hidden.
  close_report();
  FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback));
  FFCALL(av_log_set_level)(AV_LOG_INFO);
  EXPECT_FALSE(LogLineShown(AV_LOG_INFO));
  g_ffmpegConsoleLevel = saved;
}
