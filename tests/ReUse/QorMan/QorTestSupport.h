// Fixtures of the recording tests: a temporary folder per test, generated screen-like frames
// (moving rectangles over a still background with a cursor), tone audio, and a recording encoder
// that writes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorEncoder.h"

namespace qortest {

namespace fs = std::filesystem;

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("qortest-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  CString Path(const std::string& name) const { return CString((dir_ / name).string()); }
  fs::path dir_;
};

// A screen-like frame: a still gradient background, two rectangles that move with the frame
// number, and a small cursor along a track.
inline QorPicture ScreenFrame(int width, int height, int frame) {
  QorPicture p = QorPicture::Make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* px = p.Pixel(x, y);
      px[0] = static_cast<BYTE>(40 + x * 100 / width);
      px[1] = static_cast<BYTE>(60 + y * 100 / height);
      px[2] = static_cast<BYTE>(90);
    }
  auto fill = [&](int x0, int y0, int w, int h, BYTE b, BYTE g, BYTE r) {
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        BYTE* px = p.Pixel(x, y);
        px[0] = b;
        px[1] = g;
        px[2] = r;
      }
  };
  fill((frame * 3) % (width - 12), height / 4, 12, 8, 200, 30, 30);
  fill(width / 2, (frame * 2) % (height - 10), 10, 10, 30, 200, 30);
  // Cursor track.
  const int cx = static_cast<int>(width / 2 + width / 3 * std::cos(frame / 7.0));
  const int cy = static_cast<int>(height / 2 + height / 3 * std::sin(frame / 5.0));
  fill(cx, cy, 3, 5, 255, 255, 255);
  return p;
}

// A frame whose every pixel differs from the background: forces a key frame.
inline QorPicture FlashFrame(int width, int height, int seed) {
  QorPicture p = QorPicture::Make(width, height);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<BYTE>((i * 13 + seed * 71) & 0xFF);
  return p;
}

// Interleaved stereo 16-bit tone.
inline std::vector<short> ToneStereo(int rate, int frames, double hz) {
  std::vector<short> pcm(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const short s = static_cast<short>(10000 * std::sin(2 * M_PI * hz * i / rate));
    pcm[2 * i] = s;
    pcm[2 * i + 1] = s;
  }
  return pcm;
}

inline RecordSettings MakeSettings(const CString& path, int width, int height, float fps) {
  RecordSettings s;
  s.outputPath = path;
  s.frameRate = fps;
  s.width = width;
  s.height = height;
  s.sampleRate = 44100;
  s.channels = 2;
  s.captureRect = CRect(0, 0, width, height);
  return s;
}

// Writes a recording of the given frames, with seconds of tone audio when seconds > 0.
inline int WriteRecording(const CString& path, const std::vector<QorPicture>& frames, float fps, double seconds = 0,
                          const CString& iniPath = CString()) {
  CQorEncoder encoder;
  encoder.settingsIniPath = iniPath;
  const RecordSettings s = MakeSettings(path, frames.at(0).width, frames.at(0).height, fps);
  if (encoder.Open(&s) != 0) return 0;
  if (seconds > 0) {
    encoder.StartAudio(44100, 2, 1, 128);
    const auto pcm = ToneStereo(44100, static_cast<int>(44100 * seconds), 440.0);
    const auto* bytes = reinterpret_cast<const BYTE*>(pcm.data());
    for (size_t at = 0; at < pcm.size() * 2; at += 4608)
      encoder.AddAudioSamples(bytes + at, static_cast<int>(std::min<size_t>(4608, pcm.size() * 2 - at)));
    encoder.StopAudio();
  }
  for (const auto& f : frames) encoder.EncodePicture(f);
  return encoder.Close();
}

inline std::vector<BYTE> ReadFile(const CString& path) {
  std::ifstream in(path.GetString(), std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const CString& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path.GetString(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes [offset, offset + size) of the file that exist.
inline std::vector<BYTE> ReadRange(const CString& path, int64_t offset, int64_t size) {
  const std::vector<BYTE> all = ReadFile(path);
  if (offset < 0 || offset >= static_cast<int64_t>(all.size())) return {};
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(all.size()), offset + size);
  return std::vector<BYTE>(all.begin() + offset, all.begin() + end);
}

inline int32_t Int32At(const std::vector<BYTE>& b, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void SetInt32At(std::vector<BYTE>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Decodes every frame of a recording with the decoder.
inline std::vector<QorPicture> DecodeAll(const CString& path) {
  std::vector<QorPicture> out;
  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  d.Open();
  for (int i = 0; d.Seek(i, 1) == 0; ++i) {
    std::unique_ptr<QorPicture> p;
    d.GetFrame(0, &p, 0);
    out.push_back(p ? *p : QorPicture());
  }
  return out;
}

}  // namespace qortest
