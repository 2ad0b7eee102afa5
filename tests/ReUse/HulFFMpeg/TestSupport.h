// Shared helpers of the engine tests: the binding made once per test program, a capture of the
// library log, temporary folders, environment overrides and small media fixtures.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// Captures every library log line while alive (and restores the default callback after).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text() const;
  bool Contains(const std::string& s) const { return Text().find(s) != std::string::npos; }
  int Count(const std::string& s) const;
  // Lines logged at `level` or more severe.
  std::string AtLevel(int level) const;
  void Clear();
};

// A fresh folder removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Sets (or with null, unsets) an environment variable and restores it at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();

 private:
  std::string m_name;
  bool m_had;
  std::string m_old;
};

// Runs with the current folder changed.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string m_old;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
// Raw planar 4:2:0 pictures, `frames` of w x h.
void WriteRawVideo(const std::string& path, int w, int h, int frames);
// A PCM WAV file of 16-bit samples.
void WriteWav(const std::string& path, int channels, int rate, int samples);

// An argument list that owns its texts.
struct Args {
  explicit Args(std::vector<std::string> a) : words(std::move(a)) {
    for (auto& w : words) ptrs.push_back(w.data());
  }
  int argc() { return static_cast<int>(words.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> words;
  std::vector<char*> ptrs;
};
