// A named pipe for the tests of readers that must never wait on one (a pipe is no media file: a
// read there waits for a writer for ever). The pipe is made in a folder, with nobody writing (an
// open for reading waits) or with the test holding a writing end that never writes (a read waits).
// Should a reader wait on it all the same, the pipe lets it go once `limit` has passed (its open
// or its read returns, at the pipe's end), so that a failing test ends with a message instead of
// hanging; LetGo() then tells that it had to.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class NamedPipe {
 public:
  enum Writer { kNoWriter, kSilentWriter };

  NamedPipe(std::string path, Writer writer, std::chrono::seconds limit) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    heldWriter_ = writer == kSilentWriter;
    // Opened for reading and writing, the pipe's end is held without waiting for a reader.
    if (made_ && writer == kSilentWriter) writer_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (made_) watch_ = std::thread([this, limit] { Watch(limit); });
  }
  ~NamedPipe() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable()) watch_.join();
    if (writer_ >= 0) ::close(writer_);
    if (made_) ::unlink(path_.c_str());
  }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  bool Made() const { return made_ && (writer_ >= 0 || !heldWriter_); }
  const std::string& Path() const { return path_; }
  // Whether a reader still waited when the limit came (the pipe let it go).
  bool LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    return letGo_;
  }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_.wait_for(lock, limit, [this] { return ending_; })) return;
    letGo_ = true;
    // Until the test ends: the held end is closed (a waiting read returns at the pipe's end), and
    // a writer comes and goes (a waiting open returns, and its read finds the end).
    while (!ending_) {
      if (writer_ >= 0) {
        ::close(writer_);
        writer_ = -1;
      }
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return ending_; });
    }
  }

  std::string path_;
  bool made_ = false;
  bool heldWriter_ = false;
  int writer_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  bool letGo_ = false;
  std::thread watch_;
};
