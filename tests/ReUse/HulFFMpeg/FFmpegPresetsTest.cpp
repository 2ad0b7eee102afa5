/*
 * Checks options that expand into many others: -target, which sets codecs, sizes, rates and
 * multiplexer values for a kind of disc or tape, and preset files, whose lines are applied as
 * options. The results are read from the context lists and from the group's codec and format
 * stores. A target without a norm prefix takes its norm from an input already opened in the same
 * engine, so such tests call OpenRawInput before applying it. Files are written to a temporary
 * folder, which the lookup finds through environment variables.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileContextFixture.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// Adds a temporary folder and a real input file to the context of the output file.
class PresetFixture : public FileContextFixture {
 protected:
  // Gives -1 for an empty list, so a missing entry shows up as a failed comparison and not as a
  // read before the array.
  int LastInt(SpecifierOpt* list, int n) { return n ? list[n - 1].u.i : -1; }
  // Opens a raw video input at `rate` frames per second.
  void OpenRawInput(const char* rate) {
    // Raw video has no header, so the command line has to state size and rate. The rate passed in
    // is therefore the one the norm is judged by.
    std::string raw = dir.File("in.yuv");
    WriteRawVideo(raw, 16, 16, 2);
    Args args({"-f", "rawvideo", "-s", "16x16", "-r", rate, "-i", raw});
    ASSERT_EQ(CFFmpeg_opt::ffmpeg_parse_options(args.argc(), args.argv(), 0, &engine.m_opt, &engine), 0);
  }
  TempDir dir;
};

}  // namespace

TEST_F(PresetFixture, PalVcd) {
  // The prefix "pal-" names the norm, so no input has to be open.
  EXPECT_EQ(Apply("target", "pal-vcd"), 1);
  EXPECT_EQ(Last(o.codec_names, o.nb_codec_names), "a=mp2");
  // The target adds the video codec first and the audio codec second, hence index 0 here and the
  // last entry above.
  EXPECT_EQ(SpecText(o.codec_names[0]), "v=mpeg1video");
  EXPECT_STREQ(o.format, "vcd");
  // The specifier is empty, so the text begins with "=".
  EXPECT_EQ(Last(o.frame_sizes, o.nb_frame_sizes), "=352x288");
  EXPECT_EQ(Last(o.frame_rates, o.nb_frame_rates), "=25");
  EXPECT_EQ(Codec("g"), "15");
  EXPECT_EQ(Codec("b:v"), "1150000");
  EXPECT_EQ(Codec("maxrate"), "1150000");
  // Equal minimum, maximum and target rates ask for a constant bit rate.
  EXPECT_EQ(Codec("minrate"), "1150000");
  EXPECT_EQ(Codec("bufsize"), "327680");
  EXPECT_EQ(Codec("b:a"), "224000");
  EXPECT_EQ(LastInt(o.audio_sample_rate, o.nb_audio_sample_rate), 44100);
  EXPECT_EQ(LastInt(o.audio_channels, o.nb_audio_channels), 2);
  EXPECT_EQ(Format("packetsize"), "2324");
  EXPECT_EQ(Format("muxrate"), "1411200");
  EXPECT_FLOAT_EQ(o.mux_preload, 0.44f);
  // held in single precision, the preload in microseconds comes out one short
  EXPECT_EQ(static_cast<int>(static_cast<double>(o.mux_preload) * 1000000), 439999);
}

TEST_F(PresetFixture, NtscDvd) {
  EXPECT_EQ(Apply("target", "ntsc-dvd"), 1);
  EXPECT_STREQ(o.format, "dvd");
  EXPECT_EQ(Last(o.frame_sizes, o.nb_frame_sizes), "=720x480");
  EXPECT_EQ(Last(o.frame_rates, o.nb_frame_rates), "=30000/1001");
  EXPECT_EQ(Last(o.frame_pix_fmts, o.nb_frame_pix_fmts), "=yuv420p");
  EXPECT_EQ(Last(o.codec_names, o.nb_codec_names), "a=ac3");
  EXPECT_EQ(Codec("g"), "18");
  EXPECT_EQ(Codec("b:v"), "6000000");
  EXPECT_EQ(Codec("maxrate"), "9000000");
  EXPECT_EQ(Codec("minrate"), "0");
  EXPECT_EQ(Codec("b:a"), "448000");
  EXPECT_EQ(LastInt(o.audio_sample_rate, o.nb_audio_sample_rate), 48000);
  // Unlike the VCD target, this one leaves the number of channels open.
  EXPECT_EQ(o.nb_audio_channels, 0);
  EXPECT_EQ(Format("packetsize"), "2048");
  EXPECT_EQ(Format("muxrate"), "10080000");
  EXPECT_FLOAT_EQ(o.mux_preload, 0.0f);
}

TEST_F(PresetFixture, Svcd) {
  EXPECT_EQ(Apply("target", "pal-svcd"), 1);
  EXPECT_STREQ(o.format, "svcd");
  EXPECT_EQ(Last(o.frame_sizes, o.nb_frame_sizes), "=480x576");
  EXPECT_EQ(Codec("scan_offset"), "1");
  EXPECT_EQ(Codec("bufsize"), "1835008");
  EXPECT_EQ(Format("muxrate"), "<none>");
}

TEST_F(PresetFixture, DvTargets) {
  struct {
    const char* target;
    const char* size;
    const char* rate;
    const char* pix;
  } cases[] = {{"film-dv", "=720x480", "=24000/1001", "=yuv411p"},
               {"pal-dv", "=720x576", "=25", "=yuv420p"},
               {"pal-dv50", "=720x576", "=25", "=yuv422p"},
               {"ntsc-dv50", "=720x480", "=30000/1001", "=yuv422p"}};
  for (auto& c : cases) {
    // Each case needs fresh lists, or Last would be reading a context filled by earlier targets.
    // The group has to be attached again after init_options, because handlers reach the codec and
    // format stores through it.
    engine.m_opt.uninit_options(&o, 0);
    engine.m_opt.init_options(&o, 0);
    o.g = &group;
    EXPECT_EQ(Apply("target", c.target), 1) << c.target;
    EXPECT_STREQ(o.format, "dv");
    EXPECT_EQ(Last(o.frame_sizes, o.nb_frame_sizes), c.size);
    EXPECT_EQ(Last(o.frame_rates, o.nb_frame_rates), c.rate);
    EXPECT_EQ(Last(o.frame_pix_fmts, o.nb_frame_pix_fmts), c.pix);
    EXPECT_EQ(LastInt(o.audio_sample_rate, o.nb_audio_sample_rate), 48000);
    // A DV target names no codecs and sets only the format and the picture and sound parameters.
    EXPECT_EQ(o.nb_codec_names, 0);
  }
  engine.m_opt.uninit_options(&o, 0);
  engine.m_opt.init_options(&o, 0);
  o.g = &group;
  // "dvd" also begins with "dv", so this guards against a prefix match that would take it for a DV
  // target.
  EXPECT_EQ(Apply("target", "pal-dvd"), 1);
  EXPECT_STREQ(o.format, "dvd");
}

TEST_F(PresetFixture, UnknownTargetFailsTheOption) {
  LogCapture log;
  EXPECT_EQ(Apply("target", "pal-cd"), AVERROR(EINVAL));
  // The norm prefix is already cut off when the name is reported: "pal-cd" becomes "cd".
  EXPECT_TRUE(log.Contains("Unknown target: cd"));
}

TEST_F(PresetFixture, TheNormIsTakenFromTheFirstVideoInput) {
  OpenRawInput("25");
  LogCapture log;
  EXPECT_EQ(Apply("target", "vcd"), 1);
  EXPECT_TRUE(log.Contains("Assuming PAL for target."));
  EXPECT_EQ(Last(o.frame_sizes, o.nb_frame_sizes), "=352x288");
}

TEST_F(PresetFixture, NtscFramesPerSecondNameTheNtscNorm) {
  // 30000/1001 is about 29.97 frames per second, which counts as NTSC; the exact 30 in the next
  // test does not.
  OpenRawInput("30000/1001");
  LogCapture log;
  EXPECT_EQ(Apply("target", "dvd"), 1);
  EXPECT_TRUE(log.Contains("Assuming NTSC for target."));
  EXPECT_EQ(Last(o.frame_sizes, o.nb_frame_sizes), "=720x480");
}

TEST_F(PresetFixture, AnUndecidedNormEndsTheRun) {
  // 30 matches neither 25 nor 29.97, so no norm can be chosen and the run ends.
  OpenRawInput("30");
  LogCapture log;
  EXPECT_THROW(Apply("target", "vcd"), FFRunEnded);
  EXPECT_TRUE(log.Contains("Could not determine norm (PAL/NTSC/NTSC-Film) for target."));
  EXPECT_TRUE(log.Contains("Please prefix target with \"pal-\", \"ntsc-\" or \"film-\","));
  EXPECT_TRUE(log.Contains("or set a framerate with \"-r xxx\"."));
}

TEST_F(PresetFixture, TargetValuesReplaceEarlierOnesAndLaterOnesWin) {
  const OptionGroupDef groups[] = {{"output file", nullptr}, {"input file", "i"}};
  // Follows two routes. -maxrate is a codec library option and goes to the store during the split,
  // while -b:v, -target and -b:a wait for parse_optgroup and are applied in order. The target thus
  // replaces both 5 and 7 with 1150000, and the later -b:a replaces the target's 224000 with 64k.
  Args args({"-b:v", "5", "-maxrate", "7", "-target", "pal-vcd", "-b:a", "64k", "out.mpg"});
  OptionParseContext octx;
  ASSERT_EQ(split_commandline(&octx, args.argc(), args.argv(), engine.m_opt.options(), groups, 2, &engine.m_cmdUtils),
            0);
  OptionGroup* g = &octx.groups[0].groups[0];
  OptionsContext ctx;
  engine.m_opt.init_options(&ctx, 0);
  ctx.g = g;
  ASSERT_EQ(parse_optgroup(&ctx, g, &engine), 0);
  EXPECT_EQ(DictValue(g->codec_opts, "b:v"), "1150000");
  EXPECT_EQ(DictValue(g->codec_opts, "maxrate"), "1150000");  // routed while splitting, then replaced
  EXPECT_EQ(DictValue(g->codec_opts, "b:a"), "64k");
  engine.m_opt.uninit_options(&ctx, 0);
  engine.m_cmdUtils.uninit_parse_context(&octx);
}

TEST_F(PresetFixture, PresetFilesSetCodecsAndOptions) {
  ScopedEnv d("FFMPEG_DATADIR", dir.path().c_str());
  // The file covers the line forms a preset may have: a comment, an empty line, a line ending in
  // CR LF, codec names, and plain options.
  WriteFile(dir.File("good.ffpreset"),
            "# a comment\n"
            "\n"
            "vcodec=libx264\r\n"
            "acodec=mp2\n"
            "g=250\n"
            "maxrate=2M\n");
  LogCapture log;
  EXPECT_EQ(Apply("vpre", "good"), 1);
  // "libx264" without a trailing carriage return shows that the CR is removed with the line end.
  // The codec lines go to the list of codec names, the other keys to the codec store.
  EXPECT_EQ(SpecText(o.codec_names[0]), "v=libx264");
  EXPECT_EQ(Last(o.codec_names, o.nb_codec_names), "a=mp2");
  EXPECT_EQ(Codec("g"), "250");
  EXPECT_EQ(Codec("maxrate"), "2M");
  EXPECT_TRUE(log.Contains("ffpreset[" + dir.File("good.ffpreset") + "]: set 'g' = '250'"));
  // "fpre" takes its argument as a path
  WriteFile(dir.File("direct.txt"), "bufsize=1000\n");
  EXPECT_EQ(Apply("fpre", dir.File("direct.txt").c_str()), 1);
  EXPECT_EQ(Codec("bufsize"), "1000");
}

TEST_F(PresetFixture, BadPresetFilesEndTheRun) {
  ScopedEnv d("FFMPEG_DATADIR", dir.path().c_str());
  WriteFile(dir.File("nosign.ffpreset"), "g=1\nthis line has no sign\n");
  WriteFile(dir.File("unknown.ffpreset"), "no_such_option=1\n");
  LogCapture log;
  EXPECT_THROW(Apply("vpre", "nosign"), FFRunEnded);
  EXPECT_TRUE(log.Contains(dir.File("nosign.ffpreset") + ": Invalid syntax: 'this line has no sign"));
  EXPECT_THROW(Apply("apre", "unknown"), FFRunEnded);
  EXPECT_TRUE(log.Contains("Invalid option or argument: 'no_such_option=1"));
  EXPECT_THROW(Apply("spre", "absent"), FFRunEnded);
  EXPECT_TRUE(log.Contains("File for preset 'absent' not found"));
  // This name has no file either, but it gets a hint of its own and not the "not found" message.
  EXPECT_THROW(Apply("vpre", "libx264-lossless_fast"), FFRunEnded);
  EXPECT_TRUE(log.Contains("Please use -preset <speed> -qp 0"));
}

TEST_F(PresetFixture, StreamPresetsAreFoundByEncoderAndName) {
  TempDir home;
  mkdir((home.path() + "/.avconv").c_str(), 0755);
  // The last line has no line end on purpose, so that reading has to stop at the end of the file.
  WriteFile(home.path() + "/.avconv/libx264-fast.avpreset", "coder=1\n# note\nflags=+loop");
  WriteFile(dir.File("plain.avpreset"), "g=3\n");
  ScopedEnv d("AVCONV_DATADIR", dir.path().c_str());
  ScopedEnv h("HOME", home.path().c_str());
  AVIOContext* s = nullptr;
  // With an encoder given, the name searched for is "libx264-fast.avpreset", which exists only
  // under HOME.
  ASSERT_EQ(CFFmpeg_opt::get_preset_file_2("fast", "libx264", &s, &engine), 0);
  std::vector<std::string> lines;
  // One read more than there are lines: past the end get_line returns an empty string and not
  // null. Each line is an allocation that the caller frees.
  for (int i = 0; i < 4; i++) {
    uint8_t* line = CFFmpeg_opt::get_line(s);
    lines.push_back(reinterpret_cast<char*>(line));
    FFCALL(av_free)(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"coder=1", "# note", "flags=+loop", ""}));
  FFCALL(avio_closep)(&s);
  // There is no "mpeg4-plain.avpreset", so the search falls back to the name without the encoder.
  ASSERT_EQ(CFFmpeg_opt::get_preset_file_2("plain", "mpeg4", &s, &engine), 0);
  FFCALL(avio_closep)(&s);
  // Without an encoder only "fast.avpreset" can match, and no such file was written.
  EXPECT_NE(CFFmpeg_opt::get_preset_file_2("fast", nullptr, &s, &engine), 0);
  ScopedEnv noHome("HOME", nullptr);
  ScopedEnv noData("AVCONV_DATADIR", nullptr);
  EXPECT_EQ(CFFmpeg_opt::get_preset_file_2("fast", "libx264", &s, &engine), 1);
}
