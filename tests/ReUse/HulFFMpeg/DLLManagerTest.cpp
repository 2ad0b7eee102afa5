/*
 * Checks how the FFmpeg libraries are bound at run time and how codec names are matched to codec
 * ids. Modules are opened into one process-wide list, and a function is found by asking them in
 * load order, so the first one that exports the name answers. Codec names are read from a text
 * file, and the position of a name in that file selects the slot of the id table. The module list
 * and the name list both outlive a test, so each test that changes them puts them back.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "TestSupport.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/version.h>
}

namespace {

// Removes the modules a test appended to the process-wide list, leaving the FFmpeg set.
class ModuleListGuard {
 public:
  // Remembers how long the list was. Modules are appended at the end, so everything beyond this
  // size belongs to the test.
  ModuleListGuard() : m_size(g_ffmpegModules.size()) {}
  ~ModuleListGuard() {
    while (g_ffmpegModules.size() > m_size) {
      dlclose(g_ffmpegModules.back());
      g_ffmpegModules.pop_back();
    }
    // Marks the list as changed once modules are closed. Function addresses taken from them must
    // not be used after this point.
    g_ffmpegModuleGeneration.fetch_add(1);
  }

 private:
  size_t m_size;
};

typedef int (*ProbeFn)();

}  // namespace

TEST(DLLManager, StartUpBindsTheLibrariesOnceAndLaterCallsDoNothing) {
  ASSERT_TRUE(FFmpegBound());
  EXPECT_EQ(g_ffmpegInitDone, 1);
  size_t modules = g_ffmpegModules.size();
  EXPECT_GE(modules, 8u);
  // The folder does not exist, so a second load would fail. The unchanged module count shows that
  // the call returns early.
  EXPECT_EQ(InitFFmpeg("/no/such/folder"), 0);
  EXPECT_EQ(g_ffmpegModules.size(), modules);
  EXPECT_EQ(g_getFFmpegProc, &GetFFmpegProc);
}

TEST(DLLManager, CallsReachTheBoundReleaseByName) {
  // The version number holds the major part above bit 16. It must equal that of the headers
  // compiled in, because structure layouts may differ between major versions.
  EXPECT_EQ(FFCALL(avutil_version)() >> 16, static_cast<unsigned>(LIBAVUTIL_VERSION_MAJOR));
  EXPECT_NE(GetFFmpegProc("avformat_open_input"), nullptr);
  EXPECT_NE(GetFFmpegProc("sws_getContext"), nullptr);
  EXPECT_NE(GetFFmpegProc("swr_alloc"), nullptr);
  EXPECT_NE(GetFFmpegProc("pp_postprocess"), nullptr);
  EXPECT_EQ(GetFFmpegProc("no_such_export_anywhere"), nullptr);
  EXPECT_EQ(GetFFmpegProc(nullptr), nullptr);
}

TEST(DLLManager, ModulesAreTakenFromTheFolderAndTheFirstToExportANameAnswers) {
  ModuleListGuard guard;
  const char* const names[] = {"libhulffmpeg_probe_first.so", "libhulffmpeg_probe_second.so"};
  // Both modules export hulffmpeg_probe_value, returning 1 and 2. The first in the list wins,
  // while a name that only the second exports is still found.
  ASSERT_EQ(LoadModuleList(HULFFMPEG_PROBE_DIR, names, 2), 1);
  auto value = reinterpret_cast<ProbeFn>(GetFFmpegProc("hulffmpeg_probe_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 1);
  auto second = reinterpret_cast<ProbeFn>(GetFFmpegProc("hulffmpeg_probe_second_only"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second(), 22);
}

TEST(DLLManager, AMissingModuleStopsTheLoadAndKeepsTheOnesBeforeIt) {
  ModuleListGuard guard;
  size_t before = g_ffmpegModules.size();
  // The missing module stands in the middle: the second probe is loaded before it and stays, and
  // the first probe after it is not reached. The shared name therefore answers 2 here.
  const char* const names[] = {"libhulffmpeg_probe_second.so", "libhulffmpeg_no_such_module.so",
                               "libhulffmpeg_probe_first.so"};
  EXPECT_EQ(LoadModuleList(HULFFMPEG_PROBE_DIR, names, 3), 0);
  EXPECT_EQ(g_ffmpegModules.size(), before + 1);
  auto value = reinterpret_cast<ProbeFn>(GetFFmpegProc("hulffmpeg_probe_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 2);
  EXPECT_EQ(GetFFmpegProc("hulffmpeg_probe_first_only"), nullptr);
}

TEST(DLLManager, CodecIdTableKeepsItsSlots) {
  EXPECT_EQ(GetCodecIdAt(0), AV_CODEC_ID_NONE);
  EXPECT_EQ(GetCodecIdAt(1), AV_CODEC_ID_MPEG1VIDEO);
  EXPECT_EQ(GetCodecIdAt(2), AV_CODEC_ID_MPEG2VIDEO);
  EXPECT_EQ(GetCodecIdAt(3), 0);  // a codec the bound release no longer has
  EXPECT_EQ(GetCodecIdAt(4), AV_CODEC_ID_H261);
  EXPECT_EQ(GetCodecIdAt(370), AV_CODEC_ID_FFMETADATA);
  EXPECT_EQ(GetCodecIdAt(371), 0);
  // Slot 499 is the last of the table and unused. 500 and -1 lie outside it and also give 0
  // instead of reading past the ends.
  EXPECT_EQ(GetCodecIdAt(499), 0);
  EXPECT_EQ(GetCodecIdAt(500), 0);
  EXPECT_EQ(GetCodecIdAt(-1), 0);
  // Each group marker stands as an entry of its own, just before the first codec of its group.
  for (int marker : {AV_CODEC_ID_FIRST_AUDIO, AV_CODEC_ID_FIRST_SUBTITLE, AV_CODEC_ID_FIRST_UNKNOWN}) {
    // A marker has the same value as the first codec of its group, so the value must stand in two
    // neighbouring slots. The search stops at the first of them.
    int found = -1;
    for (int i = 0; i < kCodecIdSlots && found < 0; i++)
      if (GetCodecIdAt(i) == marker) found = i;
    ASSERT_GE(found, 0);
    EXPECT_EQ(GetCodecIdAt(found + 1), marker);
  }
  // The video codecs without tags fill slots 1 to 170.
  EXPECT_LT(GetCodecIdAt(170), 0x10000);
  EXPECT_NE(GetCodecIdAt(170), 0);
}

TEST(DLLManager, CodecNamesAreReadFromTheirFileAndFoundWithoutRegardToCase) {
  TempDir dir;
  std::string path = dir.File("codecs.txt");
  // Only a line with a non-empty name in braces takes a slot, so the four kept names fill slots 0
  // to 3. The name in slot 1 appears again in slot 3, and the lookup returns the first match.
  WriteFile(path,
            "/* codec names */\r\n"
            "x\r\n"
            "  {none}\r\n"
            "  {MPEG1VIDEO}, mpeg-1\r\n"
            "  no braces here\r\n"
            "  {}\r\n"
            "  }bad{\r\n"
            "  {mpeg2video}\r\n"
            "  {mpeg1video}\r\n"
            "  {lastline}");  // no line feed: ignored
  // A list that is already loaded would be kept, so it is freed before the file is read.
  FreeCodecNames();
  LoadCodecNames(path.c_str());
  EXPECT_EQ(g_codecNameCount, 4);
  EXPECT_EQ(FindCodecIdByName("Mpeg1Video"), g_codecIdTable[1]);
  EXPECT_EQ(FindCodecIdByName("MPEG2VIDEO"), g_codecIdTable[2]);
  EXPECT_EQ(FindCodecIdByName("none"), g_codecIdTable[0]);
  EXPECT_EQ(FindCodecIdByName("lastline"), 0);
  EXPECT_EQ(FindCodecIdByName("h264"), 0);
  EXPECT_EQ(FindCodecIdByName(nullptr), 0);
  // A loaded list is kept: a second load changes nothing.
  LoadCodecNames(nullptr);
  EXPECT_EQ(g_codecNameCount, 4);
  EXPECT_EQ(FreeCodecNames(), 0);
  EXPECT_EQ(g_codecNameCount, 0);
  EXPECT_EQ(FindCodecIdByName("mpeg1video"), 0);
}

TEST(DLLManager, ALineFeedLineLosesItsLastCharacter) {
  TempDir dir;
  std::string path = dir.File("lf.txt");
  // Two characters are cut from the end of each line, as for a carriage return and line feed.
  // "{first}" loses its brace and is skipped, while "{second}x" loses only the x and so takes slot
  // 0.
  WriteFile(path, "{first}\n{second}x\n");
  FreeCodecNames();
  LoadCodecNames(path.c_str());
  EXPECT_EQ(g_codecNameCount, 1);  // "{first" has no closing brace any more
  EXPECT_EQ(FindCodecIdByName("second"), g_codecIdTable[0]);
  FreeCodecNames();
}

TEST(DLLManager, AMissingCodecNameFileGivesAnEmptyListAndIsCreated) {
  TempDir dir;
  std::string path = dir.File("missing.txt");
  FreeCodecNames();
  LoadCodecNames(path.c_str());
  EXPECT_EQ(g_codecNameCount, 0);
  EXPECT_TRUE(FileExists(path));
  FreeCodecNames();
}

TEST(DLLManager, TheListHoldsAtMostItsSlots) {
  TempDir dir;
  std::string path = dir.File("many.txt");
  std::string text;
  // 600 names are offered to 500 slots. The surplus is dropped, so c499 is the last name that can
  // be found.
  for (int i = 0; i < 600; i++) text += "{c" + std::to_string(i) + "}\r\n";
  WriteFile(path, text);
  FreeCodecNames();
  LoadCodecNames(path.c_str());
  EXPECT_EQ(g_codecNameCount, kCodecIdSlots);
  EXPECT_EQ(FindCodecIdByName("c499"), g_codecIdTable[499]);
  EXPECT_EQ(FindCodecIdByName("c500"), 0);
  FreeCodecNames();
}
