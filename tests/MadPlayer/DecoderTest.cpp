// The decoder run loop and its hooks over MP3 bytes held in memory.
#include "MadPlayer/MadplayDecoder.h"

#include "Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace mp3fixture;

// Hands the bytes over in one buffer (with the zero guard), then stops.
struct Feed {
  // The stream keeps a pointer to these bytes and does not copy them, so the feed must outlive the
  // run and the vector must not grow meanwhile.
  std::vector<unsigned char> bytes;
  bool given = false;
  int inputCalls = 0;
  int headers = 0;
  int filters = 0;
  int outputs = 0;
  int scans = 0;
  // What the Header hook answers for every frame; a test sets it to have frames skipped.
  int headerResult = MAD_FLOW_CONTINUE;
  int inputResult = MAD_FLOW_CONTINUE;
  // One entry per call of the Offset hook: the byte count and whether a frame was found.
  std::vector<std::pair<unsigned long, int>> offsets;
};

int Input(void* data, struct mad_stream* stream) {
  auto* feed = static_cast<Feed*>(data);
  ++feed->inputCalls;
  // A forced result comes before the buffer is handed over, so the decoder sees that flow value
  // with no data in the stream.
  if (feed->inputResult != MAD_FLOW_CONTINUE) return feed->inputResult;
  if (feed->given) return MAD_FLOW_STOP;
  feed->given = true;
  mad_stream_buffer(stream, feed->bytes.data(), feed->bytes.size());
  return MAD_FLOW_CONTINUE;
}
int Header(void* data, const struct mad_header*) {
  auto* feed = static_cast<Feed*>(data);
  ++feed->headers;
  return feed->headerResult;
}
int Filter(void* data, const struct mad_stream*, struct mad_frame*) {
  ++static_cast<Feed*>(data)->filters;
  return MAD_FLOW_CONTINUE;
}
int Output(void* data, const struct mad_header*, struct mad_pcm*) {
  ++static_cast<Feed*>(data)->outputs;
  return MAD_FLOW_CONTINUE;
}
int Scan(void* data, const struct mad_header*) {
  ++static_cast<Feed*>(data)->scans;
  return 0;
}
int Offset(void* data, struct mad_frame*, unsigned long count, int found) {
  static_cast<Feed*>(data)->offsets.push_back({count, found});
  return 0;
}
int WriteFrames(const unsigned char*, unsigned long) { return 0; }

// The decoder needs MAD_BUFFER_GUARD bytes beyond a frame before it will decode it. Without the
// added zeros the last frame would stay undecoded and the counts would fall one short of
// FrameCount.
Feed ToneFeed() {
  ToneOptions tone;
  tone.seconds = 0.5;
  tone.infoTag = false;
  Feed feed;
  feed.bytes = EncodeTone(tone);
  feed.bytes.resize(feed.bytes.size() + MAD_BUFFER_GUARD, 0);
  return feed;
}

// Counts frames with the fixtures' own scanner, so the expected number does not come from the
// decoder under test.
size_t FrameCount(const Feed& feed) { return ScanFrames(feed.bytes, 0).size(); }

TEST(Decoder, DecodesEveryFrame) {
  Feed feed = ToneFeed();
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(decoder.mode, -1);
  EXPECT_EQ(MadplayDecoderRun(&decoder, 0), 0);
  // A plain run releases its working state before it returns, unlike MadplayDecoderRunKept.
  EXPECT_EQ(decoder.work, nullptr);
  EXPECT_EQ(static_cast<size_t>(feed.outputs), FrameCount(feed));
  EXPECT_EQ(feed.headers, feed.outputs);
  EXPECT_EQ(feed.filters, feed.outputs);
  EXPECT_EQ(MadplayDecoderFinish(&decoder), 0);
}

TEST(Decoder, ByteOffsetHookEndsAtTheFirstFrame) {
  Feed feed = ToneFeed();
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, Offset, nullptr, nullptr, nullptr);
  EXPECT_EQ(MadplayDecoderRun(&decoder, 0), 0);
  ASSERT_EQ(feed.offsets.size(), 1u);
  // The first frame starts at byte 0, so the hook is told a count of 0 and that a frame was found.
  // The run then ends before any output.
  EXPECT_EQ(feed.offsets[0], std::make_pair(0ul, 1));
  EXPECT_EQ(feed.outputs, 0);
}

TEST(Decoder, ByteOffsetHookCountsAUsedUpBuffer) {
  Feed feed = ToneFeed();
  feed.headerResult = MAD_FLOW_IGNORE;  // no frame passes
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, Offset, nullptr, nullptr, nullptr);
  EXPECT_EQ(MadplayDecoderRun(&decoder, 0), 0);
  ASSERT_EQ(feed.offsets.size(), 1u);
  EXPECT_EQ(feed.offsets[0].second, 0);
  // With every frame ignored, the hook is called once the buffer is used up, with found as 0. The
  // count covers at least all the MP3 bytes; the guard is left out of the bound because it holds
  // no frame.
  EXPECT_GE(feed.offsets[0].first, feed.bytes.size() - MAD_BUFFER_GUARD);
  EXPECT_EQ(feed.filters, 0);
}

TEST(Decoder, WriteFramesHookEndsBeforeSynthesis) {
  Feed feed = ToneFeed();
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, WriteFrames, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(MadplayDecoderRun(&decoder, 0), 0);
  // The first frame gets as far as the filter, and the run ends there, before the output hook.
  EXPECT_EQ(feed.filters, 1);
  EXPECT_EQ(feed.outputs, 0);
}

TEST(Decoder, ScanHooksSeeEveryHeaderAndDecodeNothing) {
  // The number picks which of the two scan hook arguments gets Scan; the other stays null, so each
  // hook is shown to work alone.
  for (int which : {4, 5}) {
    Feed feed = ToneFeed();
    MadplayDecoder decoder;
    MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, nullptr, which == 4 ? Scan : nullptr,
                       which == 5 ? Scan : nullptr, nullptr);
    EXPECT_EQ(MadplayDecoderRun(&decoder, 0), 0);
    EXPECT_EQ(static_cast<size_t>(feed.scans), FrameCount(feed));
    EXPECT_EQ(feed.filters, 0);
    EXPECT_EQ(feed.outputs, 0);
  }
}

TEST(Decoder, HeaderIgnoreSkipsTheFrameUndecoded) {
  Feed feed = ToneFeed();
  feed.headerResult = MAD_FLOW_IGNORE;
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(MadplayDecoderRun(&decoder, 0), 0);
  // An ignored header skips just its own frame: the loop goes on and still meets every later
  // header.
  EXPECT_EQ(static_cast<size_t>(feed.headers), FrameCount(feed));
  EXPECT_EQ(feed.filters, 0);
}

TEST(Decoder, FlowValuesOfTheInput) {
  struct Case {
    int flow;
    int result;
  };
  for (const Case& c : {Case{MAD_FLOW_STOP, 0}, Case{MAD_FLOW_BREAK, -1}, Case{MAD_FLOW_IGNORE, -1}}) {
    Feed feed = ToneFeed();
    feed.inputResult = c.flow;
    MadplayDecoder decoder;
    MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, nullptr, nullptr, nullptr, nullptr);
    // An ignored input with no buffer used up ends the run as failed.
    EXPECT_EQ(MadplayDecoderRun(&decoder, 0), c.result) << c.flow;
    // None of these flow values makes the decoder ask for input again.
    EXPECT_EQ(feed.inputCalls, 1);
  }
}

TEST(Decoder, OnlyTheSynchronousModeRuns) {
  Feed feed = ToneFeed();
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &feed, Input, Header, Filter, Output, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(MadplayDecoderRun(&decoder, 1), -1);
  EXPECT_EQ(MadplayDecoderRunKept(&decoder, 1), -1);
  // The mode is refused before any hook is called. A missing input hook, below, is no failure:
  // that run returns 0 with nothing done.
  EXPECT_EQ(feed.inputCalls, 0);

  MadplayDecoder noInput;
  MadplayDecoderInit(&noInput, &feed, nullptr, Header, Filter, Output, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(MadplayDecoderRun(&noInput, 0), 0);
}

// Hands one buffer per call.
struct Pieces {
  std::vector<std::vector<unsigned char>> parts;
  // PieceInput moves this on without a check against parts and has no stop answer, so there must
  // be a part for every input call. The test below makes two runs for two parts.
  size_t next = 0;
  int outputs = 0;
};
int PieceInput(void* data, struct mad_stream* stream) {
  auto* pieces = static_cast<Pieces*>(data);
  const auto& part = pieces->parts[pieces->next++];
  mad_stream_buffer(stream, part.data(), part.size());
  return MAD_FLOW_CONTINUE;
}
int PieceOutput(void* data, const struct mad_header*, struct mad_pcm*) {
  ++static_cast<Pieces*>(data)->outputs;
  return MAD_FLOW_CONTINUE;
}

TEST(Decoder, KeptStateLoopDecodesBufferAfterBuffer) {
  Feed feed = ToneFeed();
  const std::vector<FrameInfo> frames = ScanFrames(feed.bytes, 0);
  ASSERT_GT(frames.size(), 10u);
  // Two buffers of whole frames, the first ending with the guard of the next frame's header.
  const size_t cut = frames[10].offset;
  Pieces pieces;
  // The first part holds frames 0 to 9, and the guard bytes copied from frame 10 let frame 9 be
  // decoded. The second part starts at the cut again, so frame 10 is whole there and is not
  // counted twice.
  pieces.parts.emplace_back(feed.bytes.begin(), feed.bytes.begin() + static_cast<long>(cut + MAD_BUFFER_GUARD));
  pieces.parts.emplace_back(feed.bytes.begin() + static_cast<long>(cut), feed.bytes.end());
  MadplayDecoder decoder;
  MadplayDecoderInit(&decoder, &pieces, PieceInput, nullptr, nullptr, PieceOutput, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
  EXPECT_EQ(MadplayDecoderRunKept(&decoder, 0), 0);
  EXPECT_EQ(pieces.outputs, 10);
  // The working state stays after the run so that the next buffer continues where this one ended.
  // The caller then has to free it with MadplayDecoderFreeWork.
  ASSERT_NE(decoder.work, nullptr);
  EXPECT_EQ(MadplayDecoderRunKept(&decoder, 0), 0);
  EXPECT_EQ(static_cast<size_t>(pieces.outputs), frames.size());
  MadplayDecoderFreeWork(&decoder);
  EXPECT_EQ(decoder.work, nullptr);
}

TEST(Decoder, DefaultErrorMutesTheSecondBadCrcInARow) {
  struct mad_stream stream;
  mad_stream_init(&stream);
  struct mad_frame frame;
  mad_frame_init(&frame);
  // A marker value that shows whether the frame was muted. The first bad checksum leaves it at 77,
  // and the second in a row clears it to 0.
  frame.sbsample[0][0][0] = 77;
  int bad = 0;
  stream.error = MAD_ERROR_BADCRC;
  EXPECT_EQ(DefaultDecodeError(&bad, &stream, &frame), MAD_FLOW_IGNORE);
  EXPECT_EQ(frame.sbsample[0][0][0], 77);
  EXPECT_EQ(DefaultDecodeError(&bad, &stream, &frame), MAD_FLOW_IGNORE);
  EXPECT_EQ(frame.sbsample[0][0][0], 0);
  // An error other than a bad checksum gets a different answer, MAD_FLOW_CONTINUE.
  stream.error = MAD_ERROR_LOSTSYNC;
  EXPECT_EQ(DefaultDecodeError(&bad, &stream, &frame), MAD_FLOW_CONTINUE);
  mad_frame_finish(&frame);
  mad_stream_finish(&stream);
}

}  // namespace
