// File copies and settings reads of the foundation library against the same work done directly
// with the C library in the same run. Each benchmark reports `vs_baseline`: our time divided by
// the baseline's (1.0 = as fast).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// A scratch folder for the run, removed at exit.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a mutable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "montaro-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The folder is made on the first call and shared by every benchmark of the process until exit, so
// each benchmark needs file names of its own.
std::string Scratch() {
  static ScratchFolder folder;
  return folder.path;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The baseline: read and write with one 20 MB buffer, then cut the destination.
void PlainCopy(const std::string& src, const std::string& dst, size_t length) {
  std::vector<char> buffer(20971520);
  int in = open(src.c_str(), O_RDONLY);
  int out = open(dst.c_str(), O_WRONLY | O_CREAT, 0644);
  size_t copied = 0;
  while (copied < length) {
    // The last read is capped at what is left: 64 MiB takes three full buffers of 20971520 bytes
    // and then 4194304.
    ssize_t n = read(in, buffer.data(), std::min(buffer.size(), length - copied));
    if (n <= 0) break;
    // A short write ends the loop with its block uncounted, so the cut below also drops the part
    // of it that was written.
    if (write(out, buffer.data(), static_cast<size_t>(n)) != n) break;
    copied += static_cast<size_t>(n);
  }
  // The file is opened without O_TRUNC, so a longer one from an earlier run keeps its tail until
  // this cut.
  if (ftruncate(out, static_cast<off_t>(copied)) != 0) copied = 0;
  close(in);
  close(out);
}

void BM_CopyFileRange(benchmark::State& state) {
  // The argument is in MiB: 64 gives 67108864 bytes, which still fits the int that CopyFileRange
  // is handed.
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const std::string src = Scratch() + "/src.bin", dst = Scratch() + "/dst.bin", base = Scratch() + "/base.bin";
  std::ofstream(src, std::ios::binary) << std::string(size, 'x');
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    CFileManager::CopyFileRange(dst.c_str(), 0, src.c_str(), 0, static_cast<int>(size));
    auto t1 = Clock::now();
    PlainCopy(src, base, size);
    auto t2 = Clock::now();
    ours += Seconds(t1 - t0);
    baseline += Seconds(t2 - t1);
    // Only our copy counts as the benchmark's reported time; the baseline shows up in the counter
    // alone.
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["vs_baseline"] = ours / baseline;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_CopyFileRange)->Arg(1)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: the whole file read once and each "key=" searched in its text.
std::string PlainIniValue(const std::string& text, const std::string& key) {
  // The line break before the key and the equals sign after it make the match exact: "key1" is
  // found neither in "key10=" nor in the middle of a line. The section is not looked at, and a key
  // on the very first line would be missed; here the section header stands there.
  size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return std::string();
  // The 2 skips the line break and the equals sign. Without a later '\r' the count becomes huge
  // and substr stops at the end of the text.
  size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\r', start) - start);
}

void BM_ReadIniInt(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string file = Scratch() + "/settings.dat";
  {
    std::ofstream out(file, std::ios::binary);
    out << "[Production_EditConfig]\r\n";
    // The inner block closes the stream, so the file is complete on disk before the first read.
    for (int i = 0; i < keys; ++i) out << "key" << i << "=" << i << "\r\n";
  }
  double ours = 0, baseline = 0;
  long sum = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < 10; ++i) {
      // Ten keys spread evenly over the file: with 300 keys these are key0, key30 and so on to
      // key270, so early and late lines both count. One iteration's time covers all ten lookups.
      sum += CFileDataManager::ReadIniInt(file.c_str(), "Production_EditConfig",
                                          ("key" + std::to_string(i * keys / 10)).c_str());
    }
    auto t1 = Clock::now();
    for (int i = 0; i < 10; ++i) {
      std::ifstream in(file, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      sum += std::atoi(PlainIniValue(text, "key" + std::to_string(i * keys / 10)).c_str());
    }
    auto t2 = Clock::now();
    ours += Seconds(t1 - t0);
    baseline += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  benchmark::DoNotOptimize(sum);
  state.counters["vs_baseline"] = ours / baseline;
}
BENCHMARK(BM_ReadIniInt)->Arg(20)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_WriteIniInt(benchmark::State& state) {
  const std::string file = Scratch() + "/write.dat";
  // The library may call this function several times while it settles the iteration count, so each
  // call starts from a new file of 50 keys.
  std::filesystem::remove(file);
  for (int i = 0; i < 50; ++i) CFileDataManager::WriteIniInt(file.c_str(), "S", ("key" + std::to_string(i)).c_str(), i);
  double ours = 0, baseline = 0;
  int value = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The value rises with each iteration, so every write changes what the file holds.
    CFileDataManager::WriteIniInt(file.c_str(), "S", "key25", ++value);
    auto t1 = Clock::now();
    // Baseline: the same file rewritten in place with one write, without a temporary file.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The temporary stream is flushed and closed at the end of this statement, which puts the
    // whole write before t2.
    std::ofstream(Scratch() + "/write-base.dat", std::ios::binary | std::ios::trunc) << text;
    auto t2 = Clock::now();
    ours += Seconds(t1 - t0);
    baseline += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["vs_baseline"] = ours / baseline;
}
BENCHMARK(BM_WriteIniInt)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
