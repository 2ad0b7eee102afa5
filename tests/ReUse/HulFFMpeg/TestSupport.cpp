/*
 * Gives the tests their shared set-up and helpers. The FFmpeg libraries are bound once, before the
 * first test runs, because the helpers that touch the log call through those bindings. Log lines
 * go to a file-wide list under a mutex, since the library calls a plain function that carries no
 * object; LogCapture objects therefore share one text. The scope helpers save process state in the
 * constructor and put it back in the destructor, and the fixture writers compute their samples, so
 * equal arguments give equal files.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Binds the libraries once for the whole test program, from the program's own folder first.
class FFmpegEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char exe[4096] = {0};
    // readlink writes no terminating zero; the zero-filled buffer and the byte held back keep exe
    // a valid string.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = n > 0 ? std::filesystem::path(exe).parent_path().string() : ".";
    InitFFmpeg(dir.c_str());
    ASSERT_TRUE(FFmpegBound()) << "the FFmpeg libraries could not be bound";
  }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new FFmpegEnvironment);

// Guards g_log, as the library may log from its own threads while a test reads the text.
std::mutex g_logLock;
std::vector<std::pair<int, std::string>> g_log;

void CaptureCallback(void* ptr, int level, const char* fmt, va_list vl) {
  char line[2048];
  // Zero makes av_log_format_line leave out the context prefix, so the stored text is the bare
  // message.
  int prefix = 0;
  FFCALL(av_log_format_line)(ptr, level, fmt, vl, line, sizeof(line), &prefix);
  std::lock_guard<std::mutex> lock(g_logLock);
  g_log.emplace_back(level, line);
}

}  // namespace

// Creating a capture also drops what an earlier one gathered, as the list is shared.
LogCapture::LogCapture() {
  Clear();
  FFCALL(av_log_set_callback)(CaptureCallback);
}

LogCapture::~LogCapture() { FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback)); }

std::string LogCapture::Text() const {
  std::lock_guard<std::mutex> lock(g_logLock);
  std::string s;
  for (auto& l : g_log) s += l.second;
  return s;
}

// Works on a copy of the text and resumes one character after each hit, so overlapping matches
// count: "aa" occurs three times in "aaaa".
int LogCapture::Count(const std::string& s) const {
  std::string t = Text();
  int n = 0;
  for (size_t p = t.find(s); p != std::string::npos; p = t.find(s, p + 1)) n++;
  return n;
}

// FFmpeg levels fall as severity rises: AV_LOG_ERROR (16) also takes fatal lines (8) but no
// warnings (24).
std::string LogCapture::AtLevel(int level) const {
  std::lock_guard<std::mutex> lock(g_logLock);
  std::string s;
  for (auto& l : g_log)
    if (l.first <= level) s += l.second;
  return s;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_log.clear();
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/hulffmpeg-XXXXXX";
  // mkdtemp fills in the X's in place, which is why the template is a writable array.
  char* p = mkdtemp(tmpl);
  m_path = p ? p : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  const char* old = getenv(name);
  m_had = old != nullptr;
  // Copied before setenv or unsetenv runs, as either may invalidate the pointer from getenv.
  if (old) m_old = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  // m_had tells a variable that was set but empty from one that was not set.
  if (m_had)
    setenv(m_name.c_str(), m_old.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  char buf[4096];
  if (getcwd(buf, sizeof(buf))) m_old = buf;
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
}

ScopedCwd::~ScopedCwd() {
  if (!m_old.empty() && chdir(m_old.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_old;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteRawVideo(const std::string& path, int w, int h, int frames) {
  std::ofstream f(path, std::ios::binary);
  // Luma takes w*h bytes and the two chroma planes a quarter of that each: 16x16 gives 256 + 128 =
  // 384. The fill value is neutral chroma, and the loop below rewrites only the luma.
  std::string frame(static_cast<size_t>(w * h * 3 / 2), '\x80');
  for (int i = 0; i < frames; i++) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        frame[static_cast<size_t>(y * w + x)] = static_cast<char>((x * 4 + y * 2 + i * 8) & 0xff);
    f.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  }
}

void WriteWav(const std::string& path, int channels, int rate, int samples) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t data = static_cast<uint32_t>(samples * channels * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. Ten stereo
  // samples make 40 data bytes and a size of 76.
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(data);
  // The mask keeps the ramp within 0 to 32767: i = 338 gives 32786, which wraps to 18.
  for (int i = 0; i < samples * channels; i++) u16(static_cast<uint16_t>((i * 97) & 0x7fff));
}
