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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/MediaWriter.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kFrames = 50;  // 2 s at 25 fps

std::string Folder() { return "/tmp/montaro-prodbench-" + std::to_string(getpid()); }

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
  bool ok = false;
  std::vector<uint8_t> pixels;
  BitmapRef picture;
  std::string writerSample = Folder() + "/writer-sample.avi";
  Fixtures() {
    char exe[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    const std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
    InitFFmpeg(dir.substr(0, dir.find_last_of('/')).c_str());
    SetGdiplusModelDeleters();
    std::filesystem::create_directories(Folder());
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
                  Folder() + "/sample.mp4"}) &&
         RunTool({"-y", "-i", Folder() + "/sample.mp4", "-qscale", "0", "-ss", "00:00:00.000", "-t", "00:00:01.000",
                  "-s", "1920x1080", "-r", "25.00", writerSample});
  }
  ~Fixtures() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }
};
Fixtures& Fix() {
  static Fixtures f;
  return f;
}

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
  pm.projectList.projects.emplace_back();
  pm.currentProject = 0;
  ProjectRecord& project = pm.projectList.projects[0];
  project.duration = kFrames * 40;
  project.videoInfo.frameRate = 25;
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
  producer.projectManager = &pm;
  producer.toolFolder = Folder().c_str();
  producer.tempFolder = Folder().c_str();
  producer.previewCallback = [](int64_t, void*, Gdiplus::Bitmap* frame) {
    if (frame) ++frames;
  };
  if (producer.StartProduction(&settings) != 1) return -1;
  while (producer.IsProducing()) usleep(2000);
  producer.player.Stop();
  const bool made = access(out.c_str(), F_OK) == 0;
  unlink(out.c_str());
  unlink(producer.sampleFile.GetString());
  unlink(producer.encoder.GetMp3Path().GetString());
  return made ? frames : -1;
}

void ProductionLine(benchmark::State& state) {
  if (!Fix().ok) {
    state.SkipWithError("the fixtures could not be made");
    return;
  }
  auto timed = [](int (*job)(), double* seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    const int n = job();
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return n;
  };
  std::vector<double> ratios;
  double directSeconds = 0, producedSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    double d = 0, p = 0;
    int nd, np;
    if (round++ % 2 == 0) {
      nd = timed(WriteDirect, &d);
      np = timed(Produce, &p);
    } else {
      np = timed(Produce, &p);
      nd = timed(WriteDirect, &d);
    }
    if (nd != kFrames || np != kFrames) {
      state.SkipWithError("the job failed");
      return;
    }
    directSeconds += d;
    producedSeconds += p;
    ratios.push_back(d / p);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["direct_fps"] = kFrames * static_cast<double>(ratios.size()) / directSeconds;
  state.counters["fps"] = kFrames * static_cast<double>(ratios.size()) / producedSeconds;
  state.counters["vs_direct"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK(ProductionLine)
    ->Name("Production/ProducerVsWriter")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
