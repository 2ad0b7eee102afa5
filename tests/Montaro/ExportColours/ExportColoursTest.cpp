// The colours of every export the output wizard offers: a project of HD colour bars that declare
// BT.709 (as phones and cameras write HD video), with a tone under them, is produced into each
// format, with each of its video encoders, at its smallest and largest sizes and at the sizes
// where standard definition ends (720 x 576, 800 x 600), as the wizard's lists read from the shipped
// profiles give them. Each output, read as the FFmpeg libraries read it by default, shows the bars
// in the colours the libraries read the source in, and its colour tags agree with one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "MediaFixtures.h"
#include "Montaro/Output/FormatCatalogue.h"
#include "Montaro/Output/OutputSettings.h"
#include "ProductionFixture.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/RecordLayouts.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

namespace fs = std::filesystem;

// One export: the profile's extension, a video encoder item of its list and a size of its list,
// with a frame rate of its list that the encoder takes and its other lists' defaults.
struct ExportCase {
  std::string extension, videoEncoder;
  int width = 0, height = 0;
  std::string frameRate, videoBitrate, audioEncoder, sampleRate, channels, audioBitrate;
};

void PrintTo(const ExportCase& c, std::ostream* out) {
  *out << c.extension << " " << c.videoEncoder << " " << c.width << "x" << c.height;
}

std::vector<CString> Items(const CString& list) {
  CStringArray items;
  SplitComboItems(list, &items, ",");
  std::vector<CString> out;
  for (const CString& item : items) out.push_back(item);
  return out;
}

// The item of the list that begins as `text`, else its first item.
CString ItemOf(const CString& list, const CString& text) {
  const std::vector<CString> items = Items(list);
  for (const CString& item : items)
    if (!text.IsEmpty() && item.Find(text) == 0) return item;
  return items.empty() ? CString() : items.front();
}

// The cases of the shipped profiles of the file page and the device page, each export once.
std::vector<ExportCase> ExportCases() {
  std::vector<ExportCase> cases;
  std::set<std::tuple<std::string, std::string, int, int>> seen;
  for (const char* file : {"format01.dat", "format02.dat"}) {
    CFormatCatalogue catalogue;
    catalogue.m_strProfilePath = CString(MONTARO_DATA_DIR "/Datas/") + file;
    catalogue.LoadProfiles();
    for (INT_PTR p = 0; p < catalogue.GetProfileCount(); ++p) {
      const FormatProfile profile = catalogue.GetProfile(p);
      const std::vector<CString> sizes = Items(profile.resolutionList);
      if (profile.videoEncoderList.IsEmpty() || sizes.empty()) continue;
      // The smallest and the largest size, and those where standard definition ends.
      std::vector<std::pair<int, int>> chosen;
      std::pair<int, int> smallest{0, 0}, largest{0, 0};
      for (const CString& item : sizes) {
        int w = 0, h = 0;
        if (std::sscanf(item.GetString(), "%d*%d", &w, &h) != 2) continue;
        if (!smallest.first || w * h < smallest.first * smallest.second) smallest = {w, h};
        if (w * h > largest.first * largest.second) largest = {w, h};
        if ((w == 720 && h == 576) || (w == 800 && h == 600)) chosen.push_back({w, h});
      }
      chosen.push_back(smallest);
      chosen.push_back(largest);
      for (const CString& encoder : Items(profile.videoEncoderList)) {
        for (const auto& [w, h] : chosen) {
          if (!seen.insert({profile.format.GetString(), encoder.GetString(), w, h}).second) continue;
          ExportCase c;
          c.extension = profile.format.GetString();
          c.videoEncoder = encoder.GetString();
          c.width = w;
          c.height = h;
          // Few frames: the lowest rate of the list, where MPEG-1 and MPEG-2 take only the rates of
          // television and film.
          const bool mpeg = c.videoEncoder == "MPEG-1" || c.videoEncoder == "MPEG-2";
          c.frameRate = ItemOf(profile.frameRateList, mpeg ? "25 fps" : "").GetString();
          // The largest bitrate offered, so that the bars' colours are not the coding's.
          const std::vector<CString> rates = Items(profile.videoBitrateList);
          c.videoBitrate = rates.empty() ? "" : rates.back().GetString();
          c.audioEncoder = ItemOf(profile.audioEncoderList, profile.audioEncoder).GetString();
          c.sampleRate = ItemOf(profile.sampleRateList, profile.sampleRate).GetString();
          c.channels = ItemOf(profile.channelList, profile.channels).GetString();
          c.audioBitrate = ItemOf(profile.audioBitrateList, "128").GetString();
          cases.push_back(c);
        }
      }
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<ExportCase>& info) {
  std::string name = info.param.extension.substr(1) + "_" + info.param.videoEncoder + "_" +
                     std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

constexpr int kProjectMs = 300;
constexpr int kSourceWidth = 1280, kSourceHeight = 720;

// HD bars tagged BT.709 and a tone, made once for the program; the bars' colours along the middle
// row as the libraries read the source.
class ExportColoursTest : public ::testing::TestWithParam<ExportCase> {
 protected:
  static void SetUpTestSuite() {
    SetGdiplusModelDeleters();
    folder_ = new TempFolder;
    bars_ = folder_->path() + "/hd bars bt709.mp4";
    tone_ = folder_->path() + "/tone.wav";
    made_ = RunTool({"-f", "lavfi", "-i",
                     "smptehdbars=size=" + std::to_string(kSourceWidth) + "x" + std::to_string(kSourceHeight) +
                         ":rate=10:duration=1",
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                     "-color_trc", "bt709", "-color_range", "tv", bars_}) &&
            MakeTone(tone_, 1.0, 44100, 2);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static TempFolder* folder_;
  static std::string bars_, tone_;
  static bool made_;
};

TempFolder* ExportColoursTest::folder_ = nullptr;
std::string ExportColoursTest::bars_, ExportColoursTest::tone_;
bool ExportColoursTest::made_ = false;

// A bar: where its middle lies (a fraction of the picture's width), its half-width in that
// fraction, and its colour there.
struct Bar {
  double at, half;
  uint32_t colour;
};

// The mean colour over the box of the picture around (x, y).
uint32_t MeanAround(const RgbPicture& p, double x, double halfWidth, int y, int halfHeight) {
  const int x0 = static_cast<int>((x - halfWidth) * p.width), x1 = static_cast<int>((x + halfWidth) * p.width);
  return p.Mean(std::max(0, x0), std::max(0, y - halfHeight), std::min(p.width, std::max(x0 + 1, x1)),
                std::min(p.height, y + halfHeight + 1));
}

// The bars along the picture's middle row: each run of one colour at least a twentieth of the
// picture wide, read over the middle half of its width.
std::vector<Bar> BarsOf(const RgbPicture& p) {
  std::vector<Bar> bars;
  const int y = p.height / 2;
  int start = 0;
  for (int x = 1; x <= p.width; ++x) {
    if (x < p.width && ColourDistance(p.At(x, y), p.At(start, y)) <= 8) continue;
    if (x - start >= p.width / 20) {
      const double at = (start + x) / 2.0 / p.width, half = (x - start) / 4.0 / p.width;
      bars.push_back({at, half, MeanAround(p, at, half, y, p.height / 50)});
    }
    start = x;
  }
  return bars;
}

std::string Hex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", colour);
  return text;
}

TEST_P(ExportColoursTest, TheExportShowsTheColoursOfTheSource) {
  const ExportCase& c = GetParam();
  ASSERT_TRUE(made_) << "the bars or the tone could not be made";
  // The project's frame is the output's: the bars, of other proportions, fill its width, and its
  // middle row crosses them.
  const std::vector<Bar> bars = BarsOf(ReadPictureAt(bars_, 0.2));
  ASSERT_GE(bars.size(), 7u);

  const TempFolder work;
  CQorProjManager pm;
  enginetest::MediaReaderServices services;
  pm.SetServices(&services);
  enginetest::MakePictureProject(&pm, 0xFF000000, tone_, kProjectMs);
  ClipRecord& clip = pm.projectList.projects[0].tracks[0].clips[0];
  clip.mediaKind = kMediaVideo;
  clip.frameImage = nullptr;
  clip.SetSourcePath(bars_.c_str());
  VideoStreamInfo info{};
  info.width = kSourceWidth;
  info.height = kSourceHeight;
  info.frameRate = 10;
  clip.streamInfo.resize(VideoStreamInfoLayout::kSize);
  EncodeVideoStreamInfo(info, clip.streamInfo.data());

  // The settings as the wizard's Next step writes them from its lists.
  const std::string output = work.path() + "/bars" + c.extension;
  OutputSettings settings;
  ClearOutputSettings(&settings);
  EncoderChoice choice;
  choice.videoEncoder = c.videoEncoder.c_str();
  choice.frameRate = c.frameRate.c_str();
  choice.resolution = (std::to_string(c.width) + "*" + std::to_string(c.height)).c_str();
  choice.videoBitrate = c.videoBitrate.c_str();
  choice.audioEncoder = c.audioEncoder.c_str();
  choice.sampleRate = c.sampleRate.c_str();
  choice.channels = c.channels.c_str();
  choice.audioBitrate = c.audioBitrate.c_str();
  WriteEncoderChoice(&settings, choice);
  CopyOutputText(settings.outputPath, output.c_str());
  pm.projectList.projects[0].videoInfo.frameRate = static_cast<int>(settings.frameRate);

  CAVProducer producer;
  producer.projectManager = &pm;
  producer.toolFolder = MONTARO_PROGRAM_DIR;
  producer.tempFolder = work.path().c_str();
  ASSERT_EQ(producer.StartProduction(&settings), 1) << producer.Failure().GetString();
  ASSERT_TRUE(testkit::PumpUntil([&] { return !producer.IsProducing(); }, 300000));
  producer.player.Stop();
  ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
  ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();

  const MediaFacts facts = ReadMediaFacts(output);
  ASSERT_TRUE(facts.hasVideo);
  ASSERT_TRUE(facts.hasAudio);
  EXPECT_EQ(facts.width, c.width);
  EXPECT_EQ(facts.height, c.height);
  // The tags agree: a file that says BT.709 says it of its primaries and transfer too; one in
  // BT.601 does not give it BT.709's primaries; one that names no matrix names nothing else.
  switch (facts.colourMatrix) {
    case AVCOL_SPC_BT709:
      EXPECT_EQ(facts.colourPrimaries, AVCOL_PRI_BT709);
      EXPECT_EQ(facts.colourTransfer, AVCOL_TRC_BT709);
      break;
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG:
      EXPECT_NE(facts.colourPrimaries, AVCOL_PRI_BT709);
      EXPECT_NE(facts.colourTransfer, AVCOL_TRC_BT709);
      break;
    case AVCOL_SPC_UNSPECIFIED:
      EXPECT_EQ(facts.colourPrimaries, AVCOL_PRI_UNSPECIFIED);
      EXPECT_EQ(facts.colourTransfer, AVCOL_TRC_UNSPECIFIED);
      break;
    default: ADD_FAILURE() << "the file declares the matrix " << facts.colourMatrix;
  }

  // The bars as the libraries read the export, beside the source's.
  const RgbPicture picture = ReadPictureAt(output, 0.2);
  ASSERT_FALSE(picture.empty());
  std::string seen, source;
  int worst = 0;
  for (const Bar& bar : bars) {
    const uint32_t shown = MeanAround(picture, bar.at, bar.half, picture.height / 2, std::max(1, picture.height / 50));
    worst = std::max(worst, ColourDistance(shown, bar.colour));
    seen += Hex(shown) + " ";
    source += Hex(bar.colour) + " ";
  }
  EXPECT_LE(worst, 6) << "the export shows " << seen << "where the source shows " << source << "(matrix "
                      << facts.colourMatrix << ", range " << facts.colourRange << ")";
}

INSTANTIATE_TEST_SUITE_P(Wizard, ExportColoursTest, ::testing::ValuesIn(ExportCases()), CaseName);

}  // namespace
