// CLiveOutputFeed: the packets of an output that a writer engine is still writing, handed to
// another engine's run as one of its inputs (ILiveInput), so that the run reads the output while it
// is made instead of after it is finished.
//
// The run must see exactly what opening and reading the finished file would give it:
// - its packets are the bytes the output's muxer stores for each packet (learnt from a muxer of the
//   same format writing to memory), with the timestamps and flags the writer gave, and each
//   packet's duration up to the next packet, as the file's index records it;
// - its context is opened on a short file of the same format holding the output's first packets
//   (the streams' facts a reader finds come from the file's header and its first packets).
// What depends on the whole file (its duration, frame count and bit rate) is not in the short
// file. SameAsFile checks afterwards that the run read exactly what the finished file gives (the
// same stream facts, then the same packets to the end); a caller that cannot be sure otherwise
// runs again from the file when it does not.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
}

class CLiveOutputFeed : public ILiveInput {
 public:
  // The short file is written at `shortPath` (removed with the feed) from the first
  // `describePackets` packets, or from all of them when the writer ends before.
  CLiveOutputFeed(std::string shortPath, size_t describePackets);
  ~CLiveOutputFeed() override;
  CLiveOutputFeed(const CLiveOutputFeed&) = delete;
  CLiveOutputFeed& operator=(const CLiveOutputFeed&) = delete;

  // The writer engine's tap (CFFMpeg::m_packetTap): a packet of `output` before its muxer takes it.
  void Tap(AVFormatContext* output, const AVPacket* packet);
  // The writer has ended: with `completed`, every packet was tapped and the output is whole; a
  // writer that failed or was stopped makes the reader's waits fail.
  void Finish(bool completed);
  // Ends every wait of the reader with a failure (a stopped run); may be called from any thread.
  void Close();

  int OpenContext(AVFormatContext** ic, AVDictionary** options) override;
  int ReadPacket(AVFormatContext* ic, AVPacket* pkt) override;

  // After the run: whether it opened the input and read every packet to the end, and what it read
  // is what the finished file at `path` gives.
  bool SameAsFile(const char* path);

  // The facts of a context that a run reads from an input, as text (what depends on the whole file
  // left out), and the description of a packet; exposed for the tests.
  static std::string DescribeInput(const AVFormatContext* ic);
  static uint64_t DescribePacket(const AVPacket* pkt);

 private:
  // A muxer of the output's format and streams; writing to `pb` when given, else to a file.
  AVFormatContext* NewMuxerLike(const AVFormatContext* output, AVIOContext* pb, const char* path);
  bool SetUp(AVFormatContext* output);
  void EndShortFile();
  void Deliver(AVPacket* pkt);
  static int WriteBytes(void* feed, uint8_t* data, int size);
  static int64_t SeekBytes(void* feed, int64_t offset, int whence);

  std::mutex lock_;
  std::condition_variable changed_;
  const std::string shortPath_;
  const size_t describePackets_;
  // The muxer that learns each packet's stored bytes, and its memory output.
  AVFormatContext* measure_ = nullptr;
  AVIOContext* measureIo_ = nullptr;
  std::vector<uint8_t> stored_;
  int64_t measurePos_ = 0;
  // The muxer of the short file, until it is ended.
  AVFormatContext* short_ = nullptr;
  size_t shortPackets_ = 0;
  bool shortReady_ = false;
  bool setUp_ = false;
  // Packets for the reader, and the last packet tapped, waiting for its duration.
  std::deque<AVPacket*> ready_;
  AVPacket* held_ = nullptr;
  bool finished_ = false;
  bool completed_ = false;
  bool closed_ = false;
  // Something the feed cannot give as the file would (a failure of its muxers, or packets of more
  // than one stream, whose order in the file the muxer's interleaving decides).
  bool broken_ = false;
  // What the run read: the input's facts when it first read, each packet, and whether it reached
  // the end.
  std::string opened_;
  std::vector<uint64_t> delivered_;
  bool readToEnd_ = false;
};
