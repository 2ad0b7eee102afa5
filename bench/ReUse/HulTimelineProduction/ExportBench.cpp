// Export of the reference project (bench/support/ReferenceProject.h: two 1080p30 H.264 clips with
// AAC sound, a one-second cross fade, a caption over the whole 10 s) to H.264 MP4 with AAC sound,
// against the program's own FFmpeg tool making the same composition from the same files in one
// filter graph, in the same run:
// - production: CAVProducer as the output page drives it (StartProduction, the play to its end,
//   MuxAudioIntoOutput), the playback renderers of the editor installed;
// - tool: the program folder's `ffmpeg` started as a child process with ToolCommand's words and
//   the encoder settings the production's output ends with (x264 and AAC with their defaults,
//   "-qscale 0").
// Figures: "vs_tool", the median over the rounds of tool time / production time (goal >= 1);
// "production_s" and "tool_s", the mean times, the production's split into "play_s" (the play that
// composes and encodes, "compose_s" of it in the composition of the frames) and "merge_s" (the
// merge of the sound into the output);
// "rss_production_MB" and "rss_tool_MB", the peak resident memory of each (the production's is the
// bench process's peak, reset before each production; the tool's the child's), and "vs_tool_rss",
// their ratio (goal <= 1.5); "cpu_production_s" (of it "cpu_play_s" and "cpu_merge_s") and
// "cpu_tool_s", the mean processor time of each (all threads, user and system); "start_s", the
// part of the play spent making the sample and opening the writer; "faults", the page faults of a
// production. Export/ReferenceProductionAlone runs the production alone, for profiling it; with
// EXPORT_BENCH_KEEP naming a file, each bench keeps a copy of the production's output there (for
// comparing the bytes that two builds export).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Montaro/App/EngineServices.h"
#include "bench/support/ProductionRun.h"
#include "bench/support/ReferenceProject.h"

namespace {

refproject::Fixture& Fix() {
  static refproject::Fixture f("exportbench");
  return f;
}
std::string Folder() { return Fix().folder.Path(); }

// The process's peak resident memory in bytes (VmHWM), and its reset to the current amount.
size_t PeakRss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The processor time of the bench process so far (every thread, user and system), in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double g_toolCpuSeconds = 0;

bool ToolExport(size_t* rss) {
  const std::string out = Folder() + "/tool.mp4";
  double cpu = 0;
  const bool ok = refproject::RunTool(refproject::Fixture::Tool(),
                                      refproject::ToolCommand(Fix().media, out, {"-qscale", "0"}), rss, &cpu) &&
                  std::filesystem::file_size(out) > 0;
  unlink(out.c_str());
  g_toolCpuSeconds += cpu;
  return ok;
}

// The production's time in its play (composition and encoding) and in its merge, summed.
double g_playSeconds = 0, g_mergeSeconds = 0;
// The time the clock spent composing frames (waits for decoded frames included), summed.
double g_composeSeconds = 0;
// The processor time of the play and of the merge, summed.
double g_playCpuSeconds = 0, g_mergeCpuSeconds = 0;

// The time of the production's start (the sample made and the writer opened, within the play's
// time), and the page faults of the production, summed.
double g_startSeconds = 0;
long g_faults = 0;

bool Produce(size_t* rss) {
  ResetPeakRss();
  CQorProjManager pm;
  pm.SetServices(EditorModelServices());
  refproject::BuildProject(&pm, Fix().media);
  static OutputSettings settings;
  settings = OutputSettings();
  const refproject::Options& o = Fix().media.options;
  settings.frameRate = static_cast<float>(o.frameRate);
  settings.width = o.width;
  settings.height = o.height;
  settings.videoBitrate = 0;  // the encoder's own rate control, as the tool's
  settings.sampleRate = o.sampleRate;
  settings.channels = 2;
  std::snprintf(settings.videoEncoder, sizeof settings.videoEncoder, "H.264");
  std::snprintf(settings.audioEncoder, sizeof settings.audioEncoder, "AAC");
  const std::string out = Folder() + "/produced.mp4";
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", out.c_str());
  bool ok;
  {
    CAVProducer producer;
    const double c0 = ProcessCpuSeconds();
    rusage r0{};
    getrusage(RUSAGE_SELF, &r0);
    const auto t0 = std::chrono::steady_clock::now();
    double start = 0;
    ok = benchrun::ProduceToEnd(&producer, &pm, Folder(), &settings, &start);
    g_startSeconds += start;
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = ProcessCpuSeconds();
    ok = ok && !producer.Failed() && producer.MuxAudioIntoOutput() == 0;
    g_playCpuSeconds += c1 - c0;
    g_mergeCpuSeconds += ProcessCpuSeconds() - c1;
    g_playSeconds += std::chrono::duration<double>(t1 - t0).count();
    g_composeSeconds += static_cast<double>(producer.player.engine.composeMicros) / 1e6;
    g_mergeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    rusage r1{};
    getrusage(RUSAGE_SELF, &r1);
    g_faults += r1.ru_minflt - r0.ru_minflt;
    unlink(producer.sampleFile.GetString());
  }
  ok = ok && std::filesystem::exists(out) && std::filesystem::file_size(out) > 0;
  // A copy of the output for comparing the bytes of two builds' exports.
  if (const char* keep = std::getenv("EXPORT_BENCH_KEEP"); ok && keep)
    std::filesystem::copy_file(out, keep, std::filesystem::copy_options::overwrite_existing);
  unlink(out.c_str());
  *rss = PeakRss();
  return ok;
}

void ExportReference(benchmark::State& state) {
  if (!Fix().media.ok) {
    state.SkipWithError("the reference media could not be made");
    return;
  }
  g_playSeconds = g_mergeSeconds = g_composeSeconds = g_playCpuSeconds = g_mergeCpuSeconds = g_toolCpuSeconds = 0;
  g_startSeconds = 0;
  g_faults = 0;
  benchrun::PairedRounds rounds;
  size_t toolRss = 0, producedRss = 0;
  for (auto _ : state) {
    size_t tr = 0, pr = 0;
    const auto outcome = rounds.Run([&] { return ToolExport(&tr); }, [&] { return Produce(&pr); });
    if (outcome != benchrun::PairedRounds::kDone) {
      state.SkipWithError(outcome == benchrun::PairedRounds::kJobFailed ? "the production failed" : "the tool failed");
      return;
    }
    toolRss = std::max(toolRss, tr);
    producedRss = std::max(producedRss, pr);
  }
  const double n = static_cast<double>(rounds.Done());
  state.counters["vs_tool"] = rounds.MedianRatio();
  state.counters["production_s"] = rounds.JobSeconds() / n;
  state.counters["tool_s"] = rounds.BaselineSeconds() / n;
  state.counters["play_s"] = g_playSeconds / n;
  state.counters["merge_s"] = g_mergeSeconds / n;
  state.counters["compose_s"] = g_composeSeconds / n;
  state.counters["cpu_play_s"] = g_playCpuSeconds / n;
  state.counters["cpu_merge_s"] = g_mergeCpuSeconds / n;
  state.counters["cpu_production_s"] = (g_playCpuSeconds + g_mergeCpuSeconds) / n;
  state.counters["cpu_tool_s"] = g_toolCpuSeconds / n;
  state.counters["start_s"] = g_startSeconds / n;
  state.counters["faults"] = static_cast<double>(g_faults) / n;
  state.counters["rss_production_MB"] = static_cast<double>(producedRss) / (1 << 20);
  state.counters["rss_tool_MB"] = static_cast<double>(toolRss) / (1 << 20);
  state.counters["vs_tool_rss"] = toolRss ? static_cast<double>(producedRss) / static_cast<double>(toolRss) : 0;
}

// The production alone (no tool), for profiling it and comparing builds.
void ProductionAlone(benchmark::State& state) {
  if (!Fix().media.ok) {
    state.SkipWithError("the reference media could not be made");
    return;
  }
  g_playSeconds = g_mergeSeconds = g_composeSeconds = g_playCpuSeconds = g_mergeCpuSeconds = g_startSeconds = 0;
  g_faults = 0;
  size_t rss = 0;
  double n = 0;
  for (auto _ : state) {
    size_t r = 0;
    if (!Produce(&r)) {
      state.SkipWithError("the production failed");
      return;
    }
    rss = std::max(rss, r);
    ++n;
  }
  state.counters["start_s"] = g_startSeconds / n;
  state.counters["play_s"] = g_playSeconds / n;
  state.counters["merge_s"] = g_mergeSeconds / n;
  state.counters["cpu_play_s"] = g_playCpuSeconds / n;
  state.counters["cpu_merge_s"] = g_mergeCpuSeconds / n;
  state.counters["faults"] = static_cast<double>(g_faults) / n;
  state.counters["rss_MB"] = static_cast<double>(rss) / (1 << 20);
}

}  // namespace

BENCHMARK(ExportReference)->Name("Export/ReferenceVsTool")->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(ProductionAlone)
    ->Name("Export/ReferenceProductionAlone")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
