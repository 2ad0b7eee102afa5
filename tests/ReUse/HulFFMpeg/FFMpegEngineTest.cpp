/*
 * Runs CFFMpeg inside the test process with ffmpeg-style argument lists and checks the return
 * value, the log text and the state left in the engine's globals. Tests that care about the
 * outcome of a whole run go through main, mostly by RunWithReport, which collects the log. Tests
 * that need to look at opened inputs call ResetOptions and then ffmpeg_parse_options directly, and
 * must call exit_program themselves before expecting the globals to be empty. The signal tests
 * need no engine: they work on process-wide counters in child processes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace {

// Runs `args` on `engine` with a report file and returns main's result; the report text is
// left in `report`.
int RunWithReport(CFFMpeg& engine, const std::vector<std::string>& words, std::string* report) {
  // Declared outside the inner block because the report inside this folder is still read after the
  // run has ended.
  TempDir dir;
  std::string file = dir.File("report.log");
  std::string env = "file=" + file;
  int ret;
  {
    ScopedEnv e("FFREPORT", env.c_str());
    Args args(words);
    // Callers may pass an engine that has run before, so the options are reset ahead of every run
    // made here.
    engine.m_opt.ResetOptions(engine.m_globals);
    ret = engine.main(args.argc(), args.argv());
  }
  // The report has to be closed before it is read back, or text still buffered could be absent
  // from it.
  close_report();
  // The callback and level belong to libavutil as a whole, not to an engine, so what a run changed
  // would carry over into later tests.
  FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback));
  FFCALL(av_log_set_level)(AV_LOG_INFO);
  if (report) *report = ReadFile(file);
  return ret;
}

// Uses EXPECT rather than ASSERT, so one leftover does not hide the others. The input arrays are
// checked besides their counts, because a count of zero alone would not show that the pointer was
// cleared.
void ExpectNoRunState(CFFMpeg& engine) {
  FFmpegToolGlobals* g = engine.m_globals;
  EXPECT_EQ(g->nb_input_files, 0);
  EXPECT_EQ(g->nb_input_streams, 0);
  EXPECT_EQ(g->nb_output_files, 0);
  EXPECT_EQ(g->nb_output_streams, 0);
  EXPECT_EQ(g->nb_filtergraphs, 0);
  EXPECT_EQ(g->input_files, nullptr);
  EXPECT_EQ(g->input_streams, nullptr);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raw = dir.File("in.yuv");
    WriteRawVideo(raw, 16, 16, 5);
    wav = dir.File("in.wav");
    WriteWav(wav, 2, 8000, 800);
  }
  // Raw video has no header, so format, size and rate must be given, and they must stand before
  // the -i they apply to. The list ends with the input path, so callers can append another input
  // or put global options in front.
  std::vector<std::string> RawInput(const char* rate = "25") {
    return {"-f", "rawvideo", "-s", "16x16", "-r", rate, "-i", raw};
  }
  TempDir dir;
  std::string raw, wav;
};

}  // namespace

TEST_F(EngineTest, AnEmptyListShowsTheUsageAndFails) {
  CFFMpeg engine;
  std::string report;
  EXPECT_EQ(RunWithReport(engine, {}, &report), 1);
  EXPECT_NE(report.find("Hyper fast Audio and Video encoder"), std::string::npos) << report;
  // The double space after the colon is part of the expected text; the match is exact.
  EXPECT_NE(report.find("usage:  [options] [[infile options] -i infile]... {[outfile options] outfile}..."),
            std::string::npos);
  EXPECT_NE(report.find("Use -h to get full help or, even better, run 'man '"), std::string::npos);
  ExpectNoRunState(engine);
}

TEST_F(EngineTest, OnlyInputsPrintTheirStreamsAndFailForWantOfAnOutput) {
  CFFMpeg engine;
  std::string report;
  auto args = RawInput();
  args.insert(args.end(), {"-i", wav});
  // Both inputs open properly and the result is still 1, so the messages below are what tell this
  // failure from an input error.
  EXPECT_EQ(RunWithReport(engine, args, &report), 1);
  EXPECT_NE(report.find("Input #0, rawvideo"), std::string::npos) << report;
  EXPECT_NE(report.find("Input #1, wav"), std::string::npos);
  EXPECT_NE(report.find("16x16"), std::string::npos);
  // "#1.0" is file 1, stream 0: the wav is the second input and both numbers count from zero.
  EXPECT_NE(report.find("Guessed Channel Layout for  Input Stream #1.0 : stereo"), std::string::npos);
  EXPECT_NE(report.find("At least one output file must be specified"), std::string::npos);
  // The expected text stops before the input path, which depends on the temporary folder.
  EXPECT_NE(report.find("Command line:\n-f rawvideo -s 16x16 -r 25 -i "), std::string::npos);
  ExpectNoRunState(engine);
}

TEST_F(EngineTest, InputsAreOpenedWithTheirOptions) {
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  // Per-file options bind to the next -i. Those up to the first -i go to the raw video, and only
  // -guess_layout_max goes to the wav.
  Args args({"-f",   "rawvideo", "-s",     "16x16", "-r", "25", "-itsoffset",        "2", "-re", "-itsscale", "0.5",
             "-top", "1",        "-tag:v", "ab",    "-i", raw,  "-guess_layout_max", "1", "-i",  wav});
  ASSERT_EQ(CFFmpeg_opt::ffmpeg_parse_options(args.argc(), args.argv(), 0, &engine.m_opt, &engine), 0);
  FFmpegToolGlobals* g = engine.m_globals;
  // ASSERT is needed for the counts, since the lines below index the arrays.
  ASSERT_EQ(g->nb_input_files, 2);
  ASSERT_EQ(g->nb_input_streams, 2);
  InputFile* f0 = g->input_files[0];
  // Offsets are kept in microseconds: 2 seconds become 2000000.
  EXPECT_EQ(f0->ts_offset, 2000000);
  EXPECT_EQ(f0->rate_emu, 1);
  EXPECT_EQ(f0->nb_streams, 1);
  // Streams of all files share one flat array, and ist_index is where a file's own begin. File 0
  // has one stream, at index 0, so file 1 starts at 1.
  EXPECT_EQ(g->input_files[1]->ist_index, 1);
  InputStream* v = g->input_streams[0];
  EXPECT_EQ(v->file_index, 0);
  // An opened stream starts out discarded; DecodeAllInputStreams below turns that to 0.
  EXPECT_EQ(v->discard, 1);
  EXPECT_DOUBLE_EQ(v->ts_scale, 0.5);
  EXPECT_EQ(v->top_field_first, 1);
  EXPECT_EQ(v->resample_width, 16);
  EXPECT_EQ(v->resample_height, 16);
  // The first character goes in the lowest byte: 'a' is 0x61 and 'b' is 0x62, giving 0x6261.
  EXPECT_EQ(v->st->codecpar->codec_tag, static_cast<uint32_t>('a' | ('b' << 8)));
  EXPECT_EQ(v->filter_in_rescale_delta_last, AV_NOPTS_VALUE);
  EXPECT_EQ(v->reinit_filters, -1);
  EXPECT_EQ(v->st->r_frame_rate.num, 25);
  InputStream* a = g->input_streams[1];
  EXPECT_EQ(a->file_index, 1);
  EXPECT_EQ(a->guess_layout_max, 1);
  EXPECT_EQ(a->resample_channels, 2);
  EXPECT_EQ(a->resample_channel_layout, 0u);  // two channels are more than the guess allows
  EXPECT_EQ(a->resample_sample_rate, 8000);
  engine.DecodeAllInputStreams();
  EXPECT_EQ(v->discard, 0);
  EXPECT_EQ(v->decoding_needed, 1);
  EXPECT_EQ(v->st->discard, AVDISCARD_NONE);
  // f0, v and a point into state that this call clears, so they must not be used after it.
  engine.exit_program();
  ExpectNoRunState(engine);
  engine.exit_program();  // a second clean-up frees nothing
  ExpectNoRunState(engine);
}

TEST_F(EngineTest, APipedInputTurnsThePromptOff) {
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  // Descriptor 0 belongs to the whole test process, so a copy is kept to put it back at the end.
  int saved = dup(0);
  int fd = open(raw.c_str(), O_RDONLY);
  // After dup2, descriptor 0 refers to the raw file by itself, so fd can be closed.
  dup2(fd, 0);
  close(fd);
  Args args({"-f", "rawvideo", "-s", "16x16", "-i", "-"});
  // EXPECT and not ASSERT: a failure must still reach the lines that restore standard input.
  EXPECT_EQ(CFFmpeg_opt::ffmpeg_parse_options(args.argc(), args.argv(), 0, &engine.m_opt, &engine), 0);
  // With media data arriving on standard input, key presses can't be read from it too.
  EXPECT_EQ(engine.m_globals->stdin_interaction, 0);
  EXPECT_EQ(engine.m_globals->nb_input_files, 1);
  engine.exit_program();
  dup2(saved, 0);
  close(saved);
}

// One argument list and a piece of text the report must contain. The placeholders are needed
// because the temporary folder is not known when the table is built.
struct FailureCase {
  std::vector<std::string> args;  // "$RAW" stands for the raw input, "$DIR" for the folder
  const char* message;
};

class EngineFailureTest : public EngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineFailureTest, EndsTheRunAndLeavesTheEngineReusable) {
  std::vector<std::string> words;
  for (std::string w : GetParam().args) {
    // "$RAW" must be the whole word, while "$DIR" is a prefix: "$DIR/missing.avi" loses its first
    // 4 characters and becomes the folder path followed by "/missing.avi".
    if (w == "$RAW") w = raw;
    if (w.rfind("$DIR", 0) == 0) w = dir.path() + w.substr(4);
    words.push_back(w);
  }
  CFFMpeg engine;
  std::string report;
  EXPECT_EQ(RunWithReport(engine, words, &report), 1);
  EXPECT_NE(report.find(GetParam().message), std::string::npos) << report;
  ExpectNoRunState(engine);
  // The same engine runs again.
  auto again = RawInput();
  // This run also returns 1, but for want of an output. Finding that message shows the engine got
  // past its inputs, and the report text has been replaced, so nothing from the first run can
  // match.
  EXPECT_EQ(RunWithReport(engine, again, &report), 1);
  EXPECT_NE(report.find("At least one output file must be specified"), std::string::npos);
  ExpectNoRunState(engine);
}

// The cases fail at different stages: splitting the options, opening the input, and setting up the
// output. Those with an output path fail with a valid input already open, so they also check that
// it is released.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFailureTest,
    ::testing::Values(
        FailureCase{{"-i", "$DIR/missing.avi"}, "No such file or directory"},
        FailureCase{{"-f", "no_such_format", "-i", "$RAW"}, "Unknown input format: 'no_such_format'"},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-ar", "44100", "-i", "$RAW"}, "Option sample_rate not found."},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-c:v", "no_such_decoder", "-i", "$RAW"},
                    "Unknown decoder 'no_such_decoder'"},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-c:v", "mp3", "-i", "$RAW"}, "Invalid decoder type 'mp3'"},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-c:q:z", "rawvideo", "-i", "$RAW"},
                    "Invalid stream specifier: q:z."},
        FailureCase{{"-ac", "1.5", "-i", "$RAW"}, "Expected int64 for ac but found 1.5"},
        FailureCase{{"-i"}, "Missing argument for option 'i'."},
        FailureCase{{"-nosuchoption", "-i", "$RAW"}, "Unrecognized option 'nosuchoption'."},
        FailureCase{{"-sameq", "-i", "$RAW"}, "Option 'sameq' was removed."},
        // the pre-scan refuses the level before the report opens
        FailureCase{{"-loglevel", "loud", "-i", "$RAW"}, ""},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-i", "$RAW", "-map", "3", "out.mkv"},
                    "Invalid input file index: 3."},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-i", "$RAW", "-map", "0:a", "out.mkv"},
                    "Stream map '0:a' matches no streams."},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-i", "$RAW", "-map_channel", "0.0.1", "out.mkv"},
                    "mapchan: stream #0.0 is not an audio stream."},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-i", "$RAW", "-fpre", "$DIR/none.ffpreset", "out.mkv"},
                    "File for preset '"},
        FailureCase{{"-f", "rawvideo", "-s", "16x16", "-i", "$RAW", "$DIR/missing/out.mkv"},
                    "missing/out.mkv: No such file or directory"}));

TEST_F(EngineTest, ManyRunsInOneProcessLeaveNothingBehind) {
  // Lives through all the rounds, while the other engine is built and destroyed in each.
  // Construction points g_currentCmdUtils at the new engine, so kept has to run after another
  // engine has claimed it.
  CFFMpeg kept;
  for (int i = 0; i < 15; i++) {
    CFFMpeg engine;
    auto args = RawInput();
    EXPECT_EQ(RunWithReport(engine, args, nullptr), 1);
    EXPECT_EQ(RunWithReport(kept, args, nullptr), 1);
    Args bad({"-i", dir.File("missing.yuv")});
    // Calls main straight after a failed run, with no ResetOptions in between.
    EXPECT_EQ(engine.main(bad.argc(), bad.argv()), 1);
    ExpectNoRunState(engine);
  }
  ExpectNoRunState(kept);
}

TEST_F(EngineTest, EnginesOnSeveralThreadsKeepTheirOwnState) {
  std::vector<std::thread> threads;
  // Workers only count mismatches; the main thread asserts once after joining them.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; t++) {
    // t is captured by value because the loop changes it while earlier threads are running.
    threads.emplace_back([&, t] {
      CFFMpeg engine;
      for (int i = 0; i < 10; i++) {
        engine.m_opt.ResetOptions(engine.m_globals);
        // Each thread has its own volume, 100 to 103, so a value leaking from another engine would
        // show up as a wrong number.
        std::string vol = std::to_string(100 + t);
        Args args({"-vol", vol, "-f", "rawvideo", "-s", "16x16", "-i", raw});
        engine.m_opt.ResetOptions(engine.m_globals);
        g_currentCmdUtils = &engine.m_cmdUtils;
        if (CFFmpeg_opt::ffmpeg_parse_options(args.argc(), args.argv(), 0, &engine.m_opt, &engine) != 0) failures++;
        if (engine.m_globals->audio_volume != 100 + t || engine.m_globals->nb_input_files != 1) failures++;
        // This can hold reliably only if each thread has its own pointer; with a shared one,
        // another thread's assignment could replace it during the parse.
        if (g_currentCmdUtils != &engine.m_cmdUtils) failures++;
        engine.exit_program();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// A stop belongs to the run it was asked of: one asked before the run has started (the caller's
// worker not yet in main) ends the run at its first step, and the run leaves the flag as it is.
TEST_F(EngineTest, AStopAskedBeforeTheRunStartsEndsItAtOnce) {
  CFFMpeg engine;
  engine.m_stop = 1;
  // A pause is asked for as well, so main returning at all shows that the pause does not hold up a
  // stopped run.
  engine.m_pause = 1;
  const std::string out = dir.File("stopped.wav");
  // A minute of sound, which a run not stopped would write whole.
  Args args({"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=60", out});
  // A stopped run counts as a success, hence 0.
  EXPECT_EQ(engine.main(args.argc(), args.argv()), 0);
  EXPECT_EQ(engine.m_stop.load(), 1);
  EXPECT_EQ(engine.m_pause.load(), 1);
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // One second is 8000 mono samples of 2 bytes, 16000 bytes; the full minute would be about
  // 960000.
  EXPECT_LT(st.st_size, 8000 * 2);  // less than a second of it
}

TEST_F(EngineTest, ConstructionGivesTheDocumentedState) {
  CFFMpeg engine;
  EXPECT_EQ(engine.m_callbackId, -1);
  EXPECT_EQ(engine.m_parseMode, 2);
  EXPECT_EQ(engine.m_progressCallback, nullptr);
  EXPECT_EQ(engine.m_endCallback, nullptr);
  EXPECT_EQ(engine.m_inputPath[0], 0);
  EXPECT_EQ(engine.m_runStats.video_size, 0);
  EXPECT_STREQ(engine.m_globals->program_name, "");
  // libavformat polls this callback during blocking input and output, and gives up when it returns
  // nonzero.
  EXPECT_EQ(engine.m_globals->int_cb.callback, &decode_interrupt_cb);
  EXPECT_EQ(g_currentCmdUtils, &engine.m_cmdUtils);
}

TEST_F(EngineTest, OpenTranscodeWithAMissingSampleFails) {
  CFFMpeg engine;
  snprintf(engine.m_inputPath, sizeof(engine.m_inputPath), "%s", dir.File("missing.avi").c_str());
  EncoderParams params{};
  // Slot 67 serves as a marker: finding 320 in m_encoderParams afterwards shows that the
  // parameters were stored even though opening failed.
  params.v[67] = 320;
  EXPECT_LT(engine.OpenTranscode(dir.File("out.mp4").c_str(), &params), 0);
  EXPECT_EQ(engine.m_encoderParams.v[67], 320);
  ExpectNoRunState(engine);
  // Nothing was opened, so nothing can be finished: that is a failure, not a success.
  EXPECT_LT(engine.FinishTranscode(), 0);
  ExpectNoRunState(engine);
}

TEST_F(EngineTest, BenchmarkLinesGoToStandardOutput) {
  CFFMpeg engine;
  // Capture has to start before the run. The run still fails for want of an output, so the
  // benchmark line is expected on that path too.
  testing::internal::CaptureStdout();
  auto args = RawInput();
  args.insert(args.begin(), "-benchmark");
  EXPECT_EQ(RunWithReport(engine, args, nullptr), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("bench: maxrss="), std::string::npos) << out;
}

TEST_F(EngineTest, AnAttachmentNamedByTheFileIsWrittenOnlyInTheCurrentFolder) {
  // A Matroska file whose attachment names a path outside the folder.
  std::string mkv = dir.File("att.mkv");
  {
    AVFormatContext* oc = nullptr;
    ASSERT_GE(FFCALL(avformat_alloc_output_context2)(&oc, nullptr, "matroska", mkv.c_str()), 0);
    AVStream* audio = FFCALL(avformat_new_stream)(oc, nullptr);
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    audio->codecpar->sample_rate = 8000;
    audio->codecpar->ch_layout.order = AV_CHANNEL_ORDER_NATIVE;
    audio->codecpar->ch_layout.nb_channels = 1;
    audio->codecpar->ch_layout.u.mask = AV_CH_LAYOUT_MONO;
    AVStream* st = FFCALL(avformat_new_stream)(oc, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    st->codecpar->codec_id = AV_CODEC_ID_TEXT;
    const char payload[] = "attached bytes";
    // libavformat frees extradata along with the stream, so it must come from the av_malloc
    // family, with zeroed padding after the data.
    st->codecpar->extradata = static_cast<uint8_t*>(FFCALL(av_mallocz)(sizeof(payload) + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(st->codecpar->extradata, payload, sizeof(payload) - 1);
    // sizeof counts the terminating null, so 15 becomes 14 bytes of real content.
    st->codecpar->extradata_size = sizeof(payload) - 1;
    // Taken literally from the work folder, this name climbs two levels and lands beside the
    // temporary folder, which is the path checked at the end.
    FFCALL(av_dict_set)(&st->metadata, "filename", "../../escape.txt", 0);
    FFCALL(av_dict_set)(&st->metadata, "mimetype", "text/plain", 0);
    ASSERT_GE(FFCALL(avio_open)(&oc->pb, mkv.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(FFCALL(avformat_write_header)(oc, nullptr), 0);
    AVPacket* pkt = FFCALL(av_packet_alloc)();
    // 160 bytes are 80 mono samples of 2 bytes, matching the duration of 80 in units of 1/8000
    // second.
    ASSERT_GE(FFCALL(av_new_packet)(pkt, 160), 0);
    memset(pkt->data, 0, 160);
    pkt->stream_index = 0;
    pkt->pts = pkt->dts = 0;
    pkt->duration = 80;
    pkt->time_base = AVRational{1, 8000};
    // Writing the header may change the stream's time base, so the conversion has to come after
    // it. In milliseconds, 80/8000 second becomes 10.
    FFCALL(av_packet_rescale_ts)(pkt, AVRational{1, 8000}, audio->time_base);
    EXPECT_GE(FFCALL(av_interleaved_write_frame)(oc, pkt), 0);
    FFCALL(av_packet_free)(&pkt);
    // The trailer still writes through pb, so it comes before the close; freeing the context would
    // not close pb.
    FFCALL(av_write_trailer)(oc);
    FFCALL(avio_closep)(&oc->pb);
    FFCALL(avformat_free_context)(oc);
  }
  std::string work = dir.File("work");
  mkdir(work.c_str(), 0755);
  // The attachment is written relative to the current folder, so the switch must come before
  // parsing.
  ScopedCwd cwd(work);
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  // ":t" limits the option to attachment streams. They are written out while the input is opened,
  // so parsing is enough and main is not run.
  Args args({"-dump_attachment:t", "", "-i", mkv});
  EXPECT_EQ(CFFmpeg_opt::ffmpeg_parse_options(args.argc(), args.argv(), 0, &engine.m_opt, &engine), 0);
  engine.exit_program();
  // Only the last part of the stored name is kept: "../../escape.txt" becomes "escape.txt".
  EXPECT_EQ(ReadFile(work + "/escape.txt"), "attached bytes");
  EXPECT_FALSE(FileExists(dir.path() + "/../escape.txt"));
}

// Signals are process-wide and never reset, so each case runs in a child process.
TEST(EngineSignals, OneSignalIsCountedAndDoesNotInterruptInput) {
  // This style starts the test program afresh for the child instead of continuing from a bare
  // fork, so the signal counters begin untouched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGINT, sigterm_handler);
        raise(SIGINT);
        bool ok =
            received_sigterm.load() == SIGINT && received_nb_signals.load() == 1 && decode_interrupt_cb(nullptr) == 0;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(EngineSignals, TwoSignalsInterruptBlockingInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGTERM, sigterm_handler);
        raise(SIGTERM);
        raise(SIGTERM);
        _exit(received_sigterm.load() == SIGTERM && decode_interrupt_cb(nullptr) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(EngineSignals, TheFourthSignalEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGINT, sigterm_handler);
        for (int i = 0; i < 4; i++) raise(SIGINT);
        _exit(0);
      },
      ::testing::ExitedWithCode(123), "");
}
