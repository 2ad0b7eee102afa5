/*
 * Generates small media files by running the FFmpeg command-line engine inside the test process,
 * and reads bitmaps back. The makers describe a synthetic picture or sound as a lavfi filter
 * graph, add codec options and the output path, and hand the words to RunTool. RampFrameNumber
 * undoes the brightness formula that MakeGreyRamp writes, so the two must change together.
 */
#include "MediaFixtures.h"

#include <dirent.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"
#include "platform/gdiplus/gdiplus.h"

bool RunTool(std::vector<std::string> words) {
  words.insert(words.begin(), "-y");
  CFFMpeg engine;
  Args args(words);
  engine.m_opt.ResetOptions(engine.m_globals);
  int ret = engine.main(args.argc(), args.argv());
  return ret == 0;
}

bool MakeGreyRamp(const std::string& path, const RampOptions& s) {
  const double seconds = s.frames / 25.0;
  // Chroma 128 is neutral, so only luma varies. With step 4, frame 10 has luma 80 and frame 49 has
  // 236.
  std::string graph = "nullsrc=s=" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                      ":r=25:d=" + std::to_string(seconds) + ",format=yuv420p,geq=lum=40+" + std::to_string(s.step) +
                      "*N:cb=128:cr=128";
  std::vector<std::string> words = {"-f", "lavfi", "-i", graph};
  words.insert(words.end(), s.codec.begin(), s.codec.end());
  // FFmpeg applies output options to the next file named, so the path has to come after them.
  words.insert(words.end(), s.extra.begin(), s.extra.end());
  words.push_back(path);
  return RunTool(words);
}

bool MakeSolidClip(const std::string& path, const std::string& colour, int w, int h, int frames,
                   std::vector<std::string> codec) {
  std::string graph = "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h) +
                      ":r=25:d=" + std::to_string(frames / 25.0);
  std::vector<std::string> words = {"-f", "lavfi", "-i", graph};
  words.insert(words.end(), codec.begin(), codec.end());
  words.push_back(path);
  return RunTool(words);
}

bool MakeQuarters(const std::string& path, int w, int h, const std::string& rotate, double seconds) {
  // The base is red; boxes half as wide and high paint top right lime, bottom left blue and bottom
  // right white.
  const std::string hw = std::to_string(w / 2), hh = std::to_string(h / 2);
  const std::string graph =
      "color=c=red:s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=25:d=" + std::to_string(seconds) +
      ",drawbox=x=" + hw + ":y=0:w=" + hw + ":h=" + hh + ":color=lime:t=fill,drawbox=x=0:y=" + hh + ":w=" + hw +
      ":h=" + hh + ":color=blue:t=fill,drawbox=x=" + hw + ":y=" + hh + ":w=" + hw + ":h=" + hh + ":color=white:t=fill";
  std::vector<std::string> words{"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-pix_fmt", "yuv420p"};
  if (!rotate.empty()) words.insert(words.end(), {"-metadata:s:v", "rotate=" + rotate});
  words.push_back(path);
  return RunTool(words);
}

bool MakeTone(const std::string& path, double seconds, int rate, int channels, std::vector<std::string> codec,
              int frequency) {
  std::string graph = "sine=frequency=" + std::to_string(frequency) + ":sample_rate=" + std::to_string(rate) +
                      ":duration=" + std::to_string(seconds);
  std::vector<std::string> words = {"-f", "lavfi", "-i", graph, "-ac", std::to_string(channels)};
  words.insert(words.end(), codec.begin(), codec.end());
  words.push_back(path);
  return RunTool(words);
}

bool MakeLongAdts(const std::string& folder, const std::string& path, int copies) {
  const std::string part = folder + "/part.aac";
  if (!MakeTone(part, 10, 8000, 1, {"-b:a", "8k"})) return false;
  std::ifstream in(part, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < copies; ++i) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bgr PixelAt(Gdiplus::Bitmap* bitmap, int x, int y) {
  Gdiplus::Color c;
  bitmap->GetPixel(x, y, &c);
  return {c.GetB(), c.GetG(), c.GetR()};
}

int RampFrameNumber(Gdiplus::Bitmap* bitmap, int step) {
  if (!bitmap) return -1;
  Bgr p = PixelAt(bitmap, bitmap->GetWidth() / 2, bitmap->GetHeight() / 2);
  // Green came from luma as (luma - 16) * 255 / 219, which is undone here. Frame 10 has luma 80
  // and green about 75; that gives back 80.4, then 10.1, rounded to 10. Rounding absorbs coding
  // errors below half a step.
  double luma = p.g * 219.0 / 255.0 + 16;
  return static_cast<int>(std::lround((luma - 40) / step));
}

int OpenFileCount() {
  int n = 0;
  // The entries "." and ".." and the descriptor opendir itself uses are counted too, a constant
  // surplus that cancels when two results are compared.
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}
