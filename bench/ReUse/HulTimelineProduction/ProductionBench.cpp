// Production of a project against the media writer fed directly, in the same run, at 1920x1080:
// - production: a generated 2-second project (one picture clip, 25 fps) rendered by CAVProducer
//   into an MPEG-4 AVI file: the one-second sample made by the in-process tool, every frame
//   composed by the playback engine in production mode and handed to the writer;
// - direct: the same 50 frames of the same picture handed to CMediaWriter::AddFrame on a sample
//   of the same format.
// The playback clock paces production at the project's own frame rate (one frame step per tick),
// so production cannot finish in less than the project's length; the ratio shows how much of
// that the composition and encoding leave to spare. Figures: "fps" of the production and
// "direct_fps" of the writer, measured in alternating rounds; "vs_direct", the median of the
// rounds' ratios (production frames per second over the writer's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/MediaWriter.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "bench/support/BenchRun.h"
#include "bench/support/ProductionRun.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kFrames = 50;  // 2 s at 25 fps

bool RunTool(std::vector<std::string> words) {
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return engine.main(static_cast<int>(argv.size()), argv.data()) == 0;
}

// The picture of the clip, its pixels for the writer, the program's sample and the writer's
// sample of the output format, made once.
struct Fixtures {
  benchrun::ScratchFolder folder{"prodbench"};
  bool ok = false;
  std::vector<uint8_t> pixels;
  BitmapRef picture;
  std::string writerSample = folder.Path() + "/writer-sample.avi";
  Fixtures() {
    InitFFmpeg(benchrun::ProgramFolder().c_str());
    SetGdiplusModelDeleters();
    auto* b = new Gdiplus::Bitmap(kW, kH, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(b);
      Gdiplus::LinearGradientBrush ramp(Gdiplus::Point(0, 0), Gdiplus::Point(kW, kH), Gdiplus::Color(255, 200, 40, 0),
                                        Gdiplus::Color(255, 0, 80, 220));
      g.FillRectangle(&ramp, 0, 0, kW, kH);
    }
    picture = AdoptBitmap(b);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, kW, kH);
    if (b->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppRGB, &data) == Gdiplus::Ok) {
      pixels.resize(static_cast<size_t>(kW) * kH * 4);
      for (int y = 0; y < kH; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * kW * 4], static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
                    static_cast<size_t>(kW) * 4);
      b->UnlockBits(&data);
    }
    ok = !pixels.empty() &&
         RunTool({"-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v", "mpeg4",
                  folder.Path() + "/sample.mp4"}) &&
         RunTool({"-y", "-i", folder.Path() + "/sample.mp4", "-qscale", "0", "-ss", "00:00:00.000", "-t",
                  "00:00:01.000", "-s", "1920x1080", "-r", "25.00", writerSample});
  }
};
Fixtures& Fix() {
  static Fixtures f;
  return f;
}
std::string Folder() { return Fix().folder.Path(); }

int WriteDirect() {
  const std::string out = Folder() + "/direct.avi";
  CMediaWriter writer;
  writer.Init("");
  snprintf(writer.m_sampleInputPath, sizeof(writer.m_sampleInputPath), "%s", Fix().writerSample.c_str());
  EncoderParams params{};
  const float rate = 25;
  std::memcpy(&params.v[66], &rate, sizeof rate);
  params.v[67] = kW;
  params.v[68] = kH;
  params.v[69] = 4000 * 1000;
  if (writer.OpenTranscode(&params, out.c_str()) != 0) return -1;
  for (int i = 0; i < kFrames; ++i)
    if (writer.AddFrame(Fix().pixels.data(), kW, kH, kW * 4, 0, 0) != 0) return -1;
  const int done = writer.FinishTranscode();
  unlink(out.c_str());
  return done == 1 ? kFrames : -1;
}

int Produce() {
  CQorProjManager pm;
  ProjectRecord& project = benchrun::AddProject(&pm, kFrames * 40, 25);
  TrackRecord video;
  video.kind = kTrackVideo;
  ClipRecord clip;
  clip.timelineLength = clip.sourceLength = project.duration;
  clip.mediaKind = kMediaImage;
  clip.frameImage = Fix().picture;
  video.clips.push_back(clip);
  project.tracks.push_back(video);

  OutputSettings settings;
  settings.frameRate = 25;
  settings.width = kW;
  settings.height = kH;
  settings.videoBitrate = 4000;
  const std::string out = Folder() + "/produced.avi";
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", out.c_str());
  static int frames = 0;
  frames = 0;
  CAVProducer producer;
  producer.previewCallback = [](int64_t, void*, Gdiplus::Bitmap* frame) {
    if (frame) ++frames;
  };
  if (!benchrun::ProduceToEnd(&producer, &pm, Folder(), &settings)) return -1;
  // The pictures as the writer made them (the sound is not merged here).
  const bool made = access(producer.IntermediatePath().GetString(), F_OK) == 0;
  unlink(producer.IntermediatePath().GetString());
  unlink(producer.sampleFile.GetString());
  unlink(producer.encoder.GetMp3Path().GetString());
  return made ? frames : -1;
}

void ProductionLine(benchmark::State& state) {
  if (!Fix().ok) {
    state.SkipWithError("the fixtures could not be made");
    return;
  }
  benchrun::PairedRounds rounds;
  for (auto _ : state) {
    if (rounds.Run([] { return WriteDirect() == kFrames; }, [] { return Produce() == kFrames; }) !=
        benchrun::PairedRounds::kDone) {
      state.SkipWithError("the job failed");
      return;
    }
  }
  const double n = static_cast<double>(rounds.Done());
  state.counters["direct_fps"] = kFrames * n / rounds.BaselineSeconds();
  state.counters["fps"] = kFrames * n / rounds.JobSeconds();
  state.counters["vs_direct"] = rounds.MedianRatio();
}

}  // namespace

BENCHMARK(ProductionLine)
    ->Name("Production/ProducerVsWriter")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
