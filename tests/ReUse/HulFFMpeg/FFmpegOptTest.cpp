/*
 * Pins the command-line option table and what its handlers leave behind: values in the engine's
 * globals, in the option layer, in one file's context, or in the group's codec store. The plain
 * tests build their own engine and look at the table, the defaults and the opening of files. The
 * fixture tests send one key at a time through Apply, then read the context lists, the codec store
 * or the captured log. Run defaults come from ResetOptions, so it has to run before a check that
 * relies on them. A handler that rejects its value either returns a negative code or ends the run,
 * which shows here as a thrown FFRunEnded.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "FileContextFixture.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace {

using OptFixture = FileContextFixture;

}  // namespace

// The order, the row count and the split by kind are all fixed here. Adding a row means changing
// the name list, the 112 in each place it appears and one of the three kind counts together.
TEST(OptionTable, HoldsTheToolRowsInOrder) {
  CFFMpeg engine;
  const char* const names[] = {"f",
                               "y",
                               "n",
                               "c",
                               "codec",
                               "pre",
                               "map",
                               "map_channel",
                               "map_metadata",
                               "map_chapters",
                               "t",
                               "to",
                               "fs",
                               "ss",
                               "itsoffset",
                               "itsscale",
                               "timestamp",
                               "metadata",
                               "dframes",
                               "benchmark",
                               "benchmark_all",
                               "progress",
                               "stdin",
                               "timelimit",
                               "dump",
                               "hex",
                               "re",
                               "target",
                               "vsync",
                               "async",
                               "adrift_threshold",
                               "copyts",
                               "copytb",
                               "shortest",
                               "dts_delta_threshold",
                               "dts_error_threshold",
                               "xerror",
                               "copyinkf",
                               "copypriorss",
                               "frames",
                               "tag",
                               "q",
                               "qscale",
                               "profile",
                               "filter",
                               "reinit_filter",
                               "filter_complex",
                               "stats",
                               "attach",
                               "dump_attachment",
                               "debug_ts",
                               "vframes",
                               "r",
                               "s",
                               "aspect",
                               "pix_fmt",
                               "bits_per_raw_sample",
                               "intra",
                               "vn",
                               "vdt",
                               "rc_override",
                               "vcodec",
                               "sameq",
                               "same_quant",
                               "timecode",
                               "pass",
                               "passlogfile",
                               "deinterlace",
                               "psnr",
                               "vstats",
                               "vstats_file",
                               "vf",
                               "intra_matrix",
                               "inter_matrix",
                               "top",
                               "dc",
                               "vtag",
                               "qphist",
                               "force_fps",
                               "streamid",
                               "force_key_frames",
                               "b",
                               "aframes",
                               "aq",
                               "ar",
                               "ac",
                               "an",
                               "acodec",
                               "atag",
                               "vol",
                               "sample_fmt",
                               "channel_layout",
                               "af",
                               "guess_layout_max",
                               "sn",
                               "scodec",
                               "stag",
                               "fix_sub_duration",
                               "vc",
                               "tvstd",
                               "isync",
                               "muxdelay",
                               "muxpreload",
                               "bsf",
                               "absf",
                               "vbsf",
                               "apre",
                               "vpre",
                               "spre",
                               "fpre",
                               "dcodec",
                               "dn"};
  // An assertion rather than an expectation, because the loops below index 112 rows and would run
  // past the end of a shorter table.
  ASSERT_EQ(engine.m_opt.table_size(), 112);
  const OptionDef* t = engine.m_opt.options();
  for (int i = 0; i < 112; i++) EXPECT_STREQ(t[i].name, names[i]) << i;
  // A row without a name ends the table; it sits at index 112, right after "dn".
  EXPECT_EQ(t[112].name, nullptr);
  int perFile = 0, fixed = 0, handlers = 0;
  for (int i = 0; i < 112; i++) {
    int kinds = OPT_STRING | OPT_BOOL | OPT_INT | OPT_INT64 | OPT_TIME | OPT_FLOAT | OPT_DOUBLE;
    // A row with no value kind is served by a handler function. Rows with a kind store a value
    // directly: OPT_OFFSET and OPT_SPEC rows place it inside the context of the current file, the
    // rest write to one fixed variable. The three groups cover the table: 47 + 24 + 41 = 112.
    if (!(t[i].flags & kinds))
      handlers++;
    else if (t[i].flags & (OPT_OFFSET | OPT_SPEC))
      perFile++;
    else
      fixed++;
  }
  EXPECT_EQ(perFile, 47);
  EXPECT_EQ(fixed, 24);
  EXPECT_EQ(handlers, 41);
  // find_option answers a miss with the nameless end row and not with a null pointer, so the name
  // is what gets tested. These general keys have to stay out of the tool's own table.
  for (const char* absent : {"i", "L", "h", "version", "loglevel", "v", "report", "default"})
    EXPECT_EQ(find_option(t, absent)->name, nullptr) << absent;
  // The general options sit in a table of their own, from "L" at index 0 to "cpuflags" at index
  // 20.
  EXPECT_STREQ(engine.m_opt.info_options()[0].name, "L");
  EXPECT_STREQ(engine.m_opt.info_options()[20].name, "cpuflags");
}

TEST(OptionTable, ResetSetsTheDefaultsOfARun) {
  CFFMpeg engine;
  FFmpegToolGlobals* g = engine.m_globals;
  // A new engine does not yet hold the run defaults: the volume is 100 until ResetOptions makes it
  // 256, and the table pointer is null until the reset fills it in.
  EXPECT_EQ(g->audio_volume, 100);
  EXPECT_EQ(g->options, nullptr);
  // These fields get values that differ from the defaults, so the checks after the reset can only
  // pass if the reset wrote them.
  g->audio_volume = 512;
  g->video_sync_method = 2;
  g->stdin_interaction = 0;
  g->vstats_filename = FFCALL(av_strdup)("x.log");
  engine.m_opt.ResetOptions(g);
  EXPECT_EQ(g->options, engine.m_opt.options());
  EXPECT_EQ(g->vstats_filename, nullptr);
  EXPECT_FLOAT_EQ(g->audio_drift_threshold, 0.1f);
  EXPECT_FLOAT_EQ(g->dts_delta_threshold, 10.0f);
  EXPECT_FLOAT_EQ(g->dts_error_threshold, 108000.0f);
  EXPECT_EQ(g->audio_volume, 256);
  EXPECT_EQ(g->audio_sync_method, 0);
  EXPECT_EQ(g->video_sync_method, VSYNC_AUTO);
  EXPECT_EQ(g->copy_tb, -1);
  // Giving -stats stores 1, so -1 keeps "not given" apart from an explicit choice.
  EXPECT_EQ(g->print_stats, -1);
  EXPECT_EQ(g->stdin_interaction, 1);
  EXPECT_EQ(g->debug_ts + g->do_benchmark + g->do_benchmark_all + g->do_deinterlace + g->do_hex_dump + g->do_pkt_dump +
                g->copy_ts + g->exit_on_error + g->qp_hist + g->frame_bits_per_raw_sample,
            0);
  // This value belongs to the option layer and not to the globals. It is 8 from construction on,
  // and a reset leaves it alone, as the next test shows.
  EXPECT_EQ(engine.m_opt.intra_dc_precision, 8);
}

// Parsing goes through a's table only, and b must keep its defaults. This holds only while the
// table rows point at variables of the engine that owns the table, so a table shared by all
// engines would break it.
TEST(OptionTable, EachEngineParsesIntoItsOwnVariables) {
  CFFMpeg a, b;
  a.m_opt.ResetOptions(a.m_globals);
  b.m_opt.ResetOptions(b.m_globals);
  // The context argument is null because none of these keys stores into a file context. Switches
  // take no argument, hence the null pointers. "nostdin" is not a row of the table: it is the
  // negated form of "stdin" and stores 0 there.
  for (auto [key, arg] : std::vector<std::pair<const char*, const char*>>{
           {"y", nullptr}, {"vol", "512"}, {"async", "1"}, {"dc", "10"}, {"stats", nullptr}, {"nostdin", nullptr}})
    EXPECT_GE(parse_option(nullptr, key, arg, a.m_opt.options(), &a), 0) << key;
  EXPECT_EQ(a.m_opt.file_overwrite, 1);
  EXPECT_EQ(a.m_globals->audio_volume, 512);
  EXPECT_EQ(a.m_globals->audio_sync_method, 1);
  EXPECT_EQ(a.m_opt.intra_dc_precision, 10);
  EXPECT_EQ(a.m_globals->print_stats, 1);
  EXPECT_EQ(a.m_globals->stdin_interaction, 0);
  // The same variables in the second engine still hold their defaults, for example volume 256
  // against the 512 parsed into the first.
  EXPECT_EQ(b.m_opt.file_overwrite, 0);
  EXPECT_EQ(b.m_globals->audio_volume, 256);
  EXPECT_EQ(b.m_globals->audio_sync_method, 0);
  EXPECT_EQ(b.m_opt.intra_dc_precision, 8);
  EXPECT_EQ(b.m_globals->stdin_interaction, 1);
  // Option-layer state outlives a reset; run values do not.
  a.m_opt.ResetOptions(a.m_globals);
  EXPECT_EQ(a.m_opt.file_overwrite, 1);
  EXPECT_EQ(a.m_opt.intra_dc_precision, 10);
  EXPECT_EQ(a.m_globals->audio_volume, 256);
}

TEST(OptionTable, FileContextDefaults) {
  CFFMpeg engine;
  OptionsContext o;
  engine.m_opt.init_options(&o, 1);
  // A limit that was not given is the largest value of its type, so comparing a time or a size
  // against it does not cut anything off. The test on carried times below relies on INT64_MAX
  // meaning "no -t".
  EXPECT_EQ(o.recording_time, INT64_MAX);
  EXPECT_EQ(o.stop_time, INT64_MAX);
  EXPECT_FLOAT_EQ(o.mux_max_delay, 0.7f);
  EXPECT_EQ(o.limit_filesize, UINT64_MAX);
  EXPECT_EQ(o.chapters_input_file, INT_MAX);
  EXPECT_EQ(o.start_time, 0);
  EXPECT_EQ(o.format, nullptr);
  // Each init_options is paired with an uninit_options that gets the same second argument.
  engine.m_opt.uninit_options(&o, 1);
}

// "t" given in the last input group is kept for the first output group only.
TEST(OptionTable, TimeOfTheLastInputCarriesToTheFirstOutput) {
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  // Being static, the vector can be named in the lambda without a capture, and a lambda without
  // captures converts to a plain function pointer.
  static std::vector<int64_t> seen;
  // A static vector keeps its contents if the test is repeated in one process, so it starts out
  // emptied.
  seen.clear();
  OpenFileFn record = [](OptionsContext* o, const char*, CFFmpeg_opt*, CFFMpeg*) {
    seen.push_back(o->recording_time);
    return 0;
  };
  // The position in this array is the index into octx.groups later on: 0 for outputs, 1 for
  // inputs. An input group is closed by "-i" and its file name, an output group by a bare file
  // name, which is why its separator is null.
  const OptionGroupDef groups[] = {{"output file", nullptr}, {"input file", "i"}};
  // Times are in microseconds, so "-t 10" is 10000000. In the first case -t stands before "-i b",
  // the last input: b sees it, o1 receives it too, o2 gets no limit, and one warning is logged. In
  // the second case it belongs to a, which is not the last input, so o1 gets nothing. In the third
  // case each -t follows the last input and belongs to the output named after it, so nothing is
  // carried over.
  struct Case {
    std::vector<std::string> args;
    std::vector<int64_t> inputs, outputs;
    int warnings;
  } cases[] = {
      {{"-i", "a", "-t", "10", "-i", "b", "o1", "o2"}, {INT64_MAX, 10000000}, {10000000, INT64_MAX}, 1},
      {{"-t", "10", "-i", "a", "-i", "b", "o1"}, {10000000, INT64_MAX}, {INT64_MAX}, 0},
      {{"-i", "a", "-t", "3", "o1", "-t", "4", "o2"}, {INT64_MAX}, {3000000, 4000000}, 0},
  };
  for (auto& c : cases) {
    LogCapture log;
    Args args(c.args);
    OptionParseContext octx;
    ASSERT_EQ(split_commandline(&octx, args.argc(), args.argv(), engine.m_opt.options(), groups, 2, &engine.m_cmdUtils),
              0);
    seen.clear();
    // Inputs have to be opened before outputs: opening the last input group stores its time in the
    // option layer, and opening the first output picks it up from there.
    ASSERT_EQ(CFFmpeg_opt::open_files(&octx.groups[1], "input", record, &engine.m_opt, &engine), 0);
    EXPECT_EQ(seen, c.inputs);
    // Emptied between the two passes so that input and output times are compared separately.
    seen.clear();
    ASSERT_EQ(CFFmpeg_opt::open_files(&octx.groups[0], "output", record, &engine.m_opt, &engine), 0);
    EXPECT_EQ(seen, c.outputs);
    EXPECT_EQ(
        log.Count("-t is not an input option, keeping it for the next output; consider fixing your command line."),
        c.warnings);
    engine.m_cmdUtils.uninit_parse_context(&octx);
    // No kept time may be left over, or the first output of the next case would inherit it.
    EXPECT_EQ(engine.m_opt.kept_recording_time, INT64_MAX);
  }
}

// Old short keys are rewritten into a newer key with a stream specifier. The checks therefore look
// at the list of the newer key, where each use appends one entry.
TEST_F(OptFixture, AliasHandlersRouteToTheirNewKeys) {
  LogCapture log;
  // Without a specifier the value is taken for video, with a warning. With ":a" it goes to audio
  // and the log stays quiet, which is why the log is cleared in between.
  EXPECT_GE(Apply("qscale", "3"), 0);
  EXPECT_TRUE(log.Contains("Please use -q:a or -q:v, -qscale is ambiguous"));
  log.Clear();
  EXPECT_GE(Apply("qscale:a", "4"), 0);
  EXPECT_FALSE(log.Contains("ambiguous"));
  // Both uses are kept in the order given, first "v" with 3 and then "a" with 4.
  ASSERT_EQ(o.nb_qscale, 2);
  EXPECT_STREQ(o.qscale[0].specifier, "v");
  EXPECT_DOUBLE_EQ(o.qscale[0].u.dbl, 3);
  EXPECT_STREQ(o.qscale[1].specifier, "a");
  EXPECT_DOUBLE_EQ(o.qscale[1].u.dbl, 4);

  EXPECT_GE(Apply("vtag", "XVID"), 0);
  EXPECT_EQ(Last(o.codec_tags, o.nb_codec_tags), "v=XVID");
  EXPECT_GE(Apply("absf", "aac_adtstoasc"), 0);
  EXPECT_EQ(Last(o.bitstream_filters, o.nb_bitstream_filters), "a=aac_adtstoasc");
  EXPECT_GE(Apply("vcodec", "mpeg4"), 0);
  EXPECT_EQ(Last(o.codec_names, o.nb_codec_names), "v=mpeg4");
  EXPECT_GE(Apply("acodec", "copy"), 0);
  EXPECT_EQ(Last(o.codec_names, o.nb_codec_names), "a=copy");
  EXPECT_GE(Apply("vf", "scale=2:2"), 0);
  // The first "=" is put in by SpecText between specifier and text; the second one is part of the
  // filter description.
  EXPECT_EQ(Last(o.filters, o.nb_filters), "v=scale=2:2");
  EXPECT_GE(Apply("vframes", "12"), 0);
  ASSERT_EQ(o.nb_max_frames, 1);
  EXPECT_STREQ(o.max_frames[0].specifier, "v");
  EXPECT_EQ(o.max_frames[0].u.i64, 12);
  // "aq" ends up in the same list as "qscale", behind the two entries added above.
  EXPECT_GE(Apply("aq", "2"), 0);
  EXPECT_STREQ(o.qscale[o.nb_qscale - 1].specifier, "a");
}

// These keys do not fill lists of the context. They are written as unconverted text to the group's
// codec store, where a key exists once and a later value replaces the earlier one.
TEST_F(OptFixture, BitRateAndProfileGoToTheCodecStore) {
  LogCapture log;
  // The result 1 says that the argument was consumed; a switch without an argument gives 0, as
  // -deinterlace does further down. The bare key is stored as "b:v".
  EXPECT_EQ(Apply("b", "800k"), 1);
  EXPECT_TRUE(log.Contains("Please use -b:a or -b:v, -b is ambiguous"));
  EXPECT_EQ(Codec("b:v"), "800k");
  EXPECT_EQ(Apply("b:a", "128k"), 1);
  EXPECT_EQ(Codec("b:a"), "128k");
  // Replaces the 800k that the bare "b" stored under the same key.
  EXPECT_EQ(Apply("b:v", "900k"), 1);
  EXPECT_EQ(Codec("b:v"), "900k");
  EXPECT_EQ(Apply("profile", "main"), 1);
  EXPECT_TRUE(log.Contains("Please use -profile:a or -profile:v, -profile is ambiguous"));
  EXPECT_EQ(Codec("profile:v"), "main");
}

TEST_F(OptFixture, RemovedAndDeprecatedOptions) {
  LogCapture log;
  // A removed option fails with an error code and does not end the run by throwing.
  EXPECT_EQ(Apply("sameq", nullptr), AVERROR(EINVAL));
  EXPECT_TRUE(log.Contains("Option 'sameq' was removed."));
  EXPECT_EQ(Apply("same_quant", nullptr), AVERROR(EINVAL));
  EXPECT_TRUE(log.Contains("what -same_quant was for"));
  // A deprecated option still takes effect; the warning comes on top of it.
  EXPECT_EQ(Apply("deinterlace", nullptr), 0);
  EXPECT_EQ(engine.m_globals->do_deinterlace, 1);
  EXPECT_TRUE(log.Contains("-deinterlace is deprecated, use -filter:v yadif instead"));
  // Only the warning matters here, so the result is not checked.
  Apply("vc", "1");
  EXPECT_TRUE(log.Contains("This option is deprecated, use -channel."));
}

// A method can be given by name or by number. A number is stored only while the method is still
// VSYNC_AUTO, so the steps that need it reset the globals first.
TEST_F(OptFixture, VideoSyncMethods) {
  FFmpegToolGlobals* g = engine.m_globals;
  EXPECT_EQ(Apply("vsync", "drop"), 1);
  EXPECT_EQ(g->video_sync_method, VSYNC_DROP);
  engine.m_opt.ResetOptions(g);
  EXPECT_EQ(Apply("vsync", "1"), 1);
  EXPECT_EQ(g->video_sync_method, 1);
  engine.m_opt.ResetOptions(g);
  // The name is matched without regard to case.
  EXPECT_EQ(Apply("vsync", "CFR"), 1);
  EXPECT_EQ(Apply("vsync", "2"), 1);  // no longer automatic: unchanged
  EXPECT_EQ(g->video_sync_method, VSYNC_CFR);
  engine.m_opt.ResetOptions(g);
  LogCapture log;
  // Works only after the reset above, since a number is looked at while the method is automatic. 3
  // lies outside the range -1 to 2, which ends the run.
  EXPECT_THROW(Apply("vsync", "3"), FFRunEnded);
  EXPECT_TRUE(log.Contains("The value for vsync was 3 which is not within -1.000000 - 2.000000"));
}

TEST_F(OptFixture, StreamIds) {
  // The map grows to index + 1 entries, here 1024, and the entries that were not named read as 0.
  EXPECT_EQ(Apply("streamid", "1023:7"), 1);
  ASSERT_EQ(o.nb_streamid_map, 1024);
  EXPECT_EQ(o.streamid_map[1023], 7);
  EXPECT_EQ(o.streamid_map[0], 0);
  // An index inside the map only overwrites its entry; the size stays 1024.
  EXPECT_EQ(Apply("streamid", "0:33"), 1);
  EXPECT_EQ(o.streamid_map[0], 33);
  LogCapture log;
  // 1023 is the highest index accepted, so 1024 is refused. "17" fails for another reason: it has
  // no colon.
  EXPECT_THROW(Apply("streamid", "1024:7"), FFRunEnded);
  EXPECT_THROW(Apply("streamid", "17"), FFRunEnded);
  EXPECT_TRUE(log.Contains("Invalid value '17' for option 'streamid', required syntax is 'index:value'"));
  // Neither refused value has changed the size of the map.
  EXPECT_EQ(o.nb_streamid_map, 1024);
}

// One option feeds two places: the layout's mask goes to the codec store as a decimal number, and
// its channel count goes to the list of audio channels.
TEST_F(OptFixture, ChannelLayouts) {
  EXPECT_GE(Apply("channel_layout", "stereo"), 0);
  // Front left is bit 1 and front right is bit 2, which makes 3 for stereo.
  EXPECT_EQ(Codec("channel_layout"), "3");
  ASSERT_EQ(o.nb_audio_channels, 1);
  EXPECT_STREQ(o.audio_channels[0].specifier, "");
  EXPECT_EQ(o.audio_channels[0].u.i, 2);
  // The specifier is carried to both places: it stays part of the codec key and becomes "a:0" in
  // the channel list.
  EXPECT_GE(Apply("channel_layout:a:0", "5.1"), 0);
  AVChannelLayout six{};
  // The expected mask is asked from the library, so the test does not depend on which speakers it
  // assigns to the name "5.1".
  ASSERT_EQ(FFCALL(av_channel_layout_from_string)(&six, "5.1"), 0);
  EXPECT_EQ(Codec("channel_layout:a:0"), std::to_string(six.u.mask));
  ASSERT_EQ(o.nb_audio_channels, 2);
  EXPECT_STREQ(o.audio_channels[1].specifier, "a:0");
  EXPECT_EQ(o.audio_channels[1].u.i, 6);
  LogCapture log;
  // An unknown name comes back as an error code, while a bad vsync or streamid value throws.
  EXPECT_EQ(Apply("channel_layout", "no-such-layout"), AVERROR(EINVAL));
  EXPECT_TRUE(log.Contains("Unknown channel layout: no-such-layout"));
}

TEST_F(OptFixture, TimecodeAndTimestampBecomeMetadata) {
  // Stored twice: as global metadata, marked by the specifier "g", and as the codec option
  // "gop_timecode".
  EXPECT_EQ(Apply("timecode", "01:02:03:04"), 1);
  EXPECT_EQ(Last(o.metadata, o.nb_metadata), "g=timecode=01:02:03:04");
  EXPECT_EQ(Codec("gop_timecode"), "01:02:03:04");
  LogCapture log;
  EXPECT_EQ(Apply("timestamp", "2012-03-04 05:06:07"), 1);
  EXPECT_TRUE(log.Contains("timestamp is deprecated, set the 'creation_time' metadata tag instead."));
  ASSERT_EQ(o.nb_metadata, 2);
  std::string v = reinterpret_cast<char*>(o.metadata[1].u.str);
  // rfind at position 0 tests how the text begins. Only the date and the "T" behind it are
  // compared; the time of day is left open.
  EXPECT_EQ(v.rfind("creation_time=2012-03-04T", 0), 0u) << v;
}

TEST_F(OptFixture, StatisticsFilesAndGraphsAndAttachments) {
  FFmpegToolGlobals* g = engine.m_globals;
  EXPECT_EQ(Apply("vstats_file", "a.log"), 1);
  // A second file name replaces the first.
  EXPECT_EQ(Apply("vstats_file", "b.log"), 1);
  EXPECT_STREQ(g->vstats_filename, "b.log");
  // The switch form takes no file name and makes one up that begins with "vstats_".
  EXPECT_EQ(Apply("vstats", nullptr), 0);
  EXPECT_EQ(std::string(g->vstats_filename).rfind("vstats_", 0), 0u);
  const char* desc = "[0:v]null[out]";
  EXPECT_EQ(Apply("filter_complex", desc), 1);
  EXPECT_EQ(Apply("filter_complex", "anullsrc"), 1);
  ASSERT_EQ(g->nb_filtergraphs, 2);
  // Two character pointers are compared here, so this checks for the same address and not for
  // equal text. The graph does not copy its description, and the argument string has to outlive
  // it; the attachment below works the same way.
  EXPECT_EQ(g->filtergraphs[0]->graph_desc, desc);  // by reference
  EXPECT_EQ(g->filtergraphs[1]->index, 1);
  const char* att = "cover.png";
  EXPECT_EQ(Apply("attach", att), 1);
  ASSERT_EQ(o.nb_attachments, 1);
  EXPECT_EQ(o.attachments[0], att);
  // TearDown calls exit_program once more, so it has to cope with a run that has already been
  // cleaned up.
  engine.exit_program();
  EXPECT_EQ(g->nb_filtergraphs, 0);
  EXPECT_EQ(g->vstats_filename, nullptr);
}

TEST_F(OptFixture, ProgressGoesToItsOwnFile) {
  TempDir dir;
  std::string path = dir.File("progress.txt");
  EXPECT_EQ(Apply("progress", path.c_str()), 1);
  EXPECT_NE(engine.m_runStats.progress_avio, nullptr);
  EXPECT_EQ(Apply("progress", path.c_str()), 1);  // a second one replaces the first
  // Closes the progress file while the temporary folder still exists: the folder goes at the end
  // of the test body, before TearDown runs.
  engine.exit_program();
  EXPECT_EQ(engine.m_runStats.progress_avio, nullptr);
  EXPECT_TRUE(FileExists(path));
  LogCapture log;
  // The parent folders do not exist, so opening fails; the result is a negative code and not a
  // thrown end of the run.
  EXPECT_LT(Apply("progress", (dir.path() + "/no/such/folder/p.txt").c_str()), 0);
  EXPECT_TRUE(log.Contains("Failed to open progress URL"));
}
