// The Xing/Info frame and its LAME extension, from encoded files and from frames built by hand.
#include "MadPlayer/FrameTag.h"

#include "Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using mp3fixture::EncodeTone;
using mp3fixture::ScanFrames;
using mp3fixture::ToneOptions;

// Decodes the first frame of the bytes with libmad and parses its tag.
struct FirstFrame {
  // What TagParse returned: 0 when a tag was recognised, -1 when there was none.
  int result = -1;
  FrameTag tag{};
};

// Takes the same path as a player: decode one frame, then let TagParse read the ancillary bits
// which that decoding leaves in the stream.
FirstFrame ParseFirstFrame(const std::vector<unsigned char>& bytes) {
  FirstFrame first;
  TagInit(&first.tag);
  std::vector<unsigned char> padded(bytes);
  // libmad needs MAD_BUFFER_GUARD bytes behind a frame before it will decode it, so without the
  // zeros a frame at the very end would be reported as incomplete.
  padded.resize(padded.size() + MAD_BUFFER_GUARD, 0);
  struct mad_stream stream;
  struct mad_frame frame;
  mad_stream_init(&stream);
  mad_frame_init(&frame);
  mad_stream_buffer(&stream, padded.data(), padded.size());
  // After a recoverable error libmad can go on to the next sync word, so the loop tries again.
  // Running out of data is not recoverable and ends it.
  while (mad_frame_decode(&frame, &stream) == -1) {
    if (!MAD_RECOVERABLE(stream.error)) break;
  }
  // Has to come before the two finish calls, since the ancillary pointer may lead into memory that
  // the stream owns, and while the padded buffer still exists.
  first.result = TagParse(&first.tag, &stream);
  mad_frame_finish(&frame);
  mad_stream_finish(&stream);
  return first;
}

TEST(FrameTag, Crc16OfTheCheckString) {
  const char* digits = "123456789";
  // 0xBB3D is the published check value of CRC-16 with polynomial 0x8005, reflected and starting
  // at 0. With length zero the start value comes back unchanged and the null pointer is not read,
  // so a CRC can be carried on from piece to piece.
  EXPECT_EQ(Crc16Compute(reinterpret_cast<const unsigned char*>(digits), 9, 0), 0xBB3D);
  EXPECT_EQ(Crc16Compute(nullptr, 0, 0x1234), 0x1234);
}

TEST(FrameTag, ConstantBitRateFileHasAnInfoTag) {
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::vector<unsigned char> mp3 = EncodeTone(tone);
  const FirstFrame first = ParseFirstFrame(mp3);
  ASSERT_EQ(first.result, 0);
  EXPECT_TRUE(first.tag.flags & TagFlagXing);
  EXPECT_FALSE(first.tag.flags & TagFlagVbr);
  EXPECT_TRUE(first.tag.flags & TagFlagLame);
  EXPECT_EQ(std::string(first.tag.encoder).substr(0, 4), "LAME");
  EXPECT_LE(std::strlen(first.tag.encoder), 9u);
  // ScanFrames also counts the frame that holds the tag, while the count stored in the tag leaves
  // it out.
  const size_t audioFrames = ScanFrames(mp3, 0).size() - 1;
  ASSERT_TRUE(first.tag.xing.flags & XingFlagFrames);
  EXPECT_EQ(first.tag.xing.frames, audioFrames);
  EXPECT_EQ(first.tag.lame.vbrMethod, 1);  // constant
  EXPECT_EQ(first.tag.lame.bitrate, 128);
  EXPECT_GT(first.tag.lame.startDelay, 0);
}

TEST(FrameTag, VariableBitRateFileHasAXingTag) {
  ToneOptions tone;
  tone.seconds = 1.0;
  tone.vbr = true;
  const FirstFrame first = ParseFirstFrame(EncodeTone(tone));
  ASSERT_EQ(first.result, 0);
  EXPECT_TRUE(first.tag.flags & TagFlagXing);
  EXPECT_TRUE(first.tag.flags & TagFlagVbr);
  EXPECT_TRUE(first.tag.flags & TagFlagLame);
  // A player needs the seek table for variable rate, because byte position and time are not
  // proportional there.
  EXPECT_TRUE(first.tag.xing.flags & XingFlagToc);
}

TEST(FrameTag, WrongCrcByteLeavesTheLameExtensionOut) {
  ToneOptions tone;
  tone.seconds = 1.0;
  std::vector<unsigned char> mp3 = EncodeTone(tone);
  // The Xing part starts after 4 header and 32 side information bytes, at 36, and takes 120 bytes.
  // The 36-byte extension therefore runs from 156 to 191 and ends with its CRC. Flipping one bit
  // there drops the extension, but the Xing part and the encoder text have to survive.
  mp3[191] ^= 0x01;  // the extension's own CRC
  const FirstFrame first = ParseFirstFrame(mp3);
  ASSERT_EQ(first.result, 0);
  EXPECT_TRUE(first.tag.flags & TagFlagXing);
  EXPECT_FALSE(first.tag.flags & TagFlagLame);
  EXPECT_EQ(std::string(first.tag.encoder).substr(0, 4), "LAME");
}

TEST(FrameTag, AudioFrameHasNoTag) {
  ToneOptions tone;
  tone.seconds = 1.0;
  // Without the information frame the first frame is plain audio, and TagParse must report -1 and
  // leave the flags at zero.
  tone.infoTag = false;
  const FirstFrame first = ParseFirstFrame(EncodeTone(tone));
  EXPECT_EQ(first.result, -1);
  EXPECT_EQ(first.tag.flags, 0);
}

// A hand-made 417-byte layer III frame whose ancillary data start at byte 36 with a full Xing part
// (frames, bytes, seek table, scale) and a LAME extension ending with its CRC at bytes 190-191.
struct HandFrame {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(417, 0);
  // Its pointers lead into bytes. Changing bytes in place is fine, but copying the object or
  // resizing the vector after construction would leave them pointing at the wrong memory.
  struct mad_stream stream {};

  // The magic must have 4 characters and the encoder text 9, since both are copied by length
  // without a terminator. The frame length must be at least 190, because the fields up to there
  // are written without a bounds check.
  HandFrame(const char* magic, const char* encoder, uint16_t radioGain, uint16_t audiophileGain,
            size_t frameLength = 417) {
    bytes.resize(frameLength);
    bytes[0] = 0xFF;
    bytes[1] = 0xFB;
    size_t p = 36;
    auto put = [&](const void* data, size_t n) {
      std::memcpy(bytes.data() + p, data, n);
      p += n;
    };
    // Numbers in the tag are stored with the high byte first, whatever the byte order of the host.
    auto put32 = [&](uint32_t v) {
      const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
      put(b, 4);
    };
    auto put16 = [&](uint16_t v) {
      const unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
      put(b, 2);
    };
    put(magic, 4);
    // All four field bits are set, and the fields must follow in this order: frames, bytes, seek
    // table, scale.
    put32(0xF);
    put32(1234);    // frames
    put32(500000);  // bytes
    // Entry i holds 2 * i, so the last one is 198 and still fits in a byte.
    for (int i = 0; i < 100; ++i) bytes[p++] = static_cast<unsigned char>(i * 2);
    put32(40);  // scale
    put(encoder, 9);
    bytes[p++] = 0x03;  // revision 0, method 3
    bytes[p++] = 160;   // lowpass 16000 Hz
    put32(0x00400000);  // peak
    put16(radioGain);
    put16(audiophileGain);
    bytes[p++] = 0x52;  // flags 5 (nspsytune, nogap following), ATH 2
    bytes[p++] = 128;
    // Two 12-bit numbers share three bytes: 0x24 0x03 0xE8 splits into 0x240 = 576 and 0x3E8 =
    // 1000.
    bytes[p++] = 0x24;  // delay 576, padding 1000
    bytes[p++] = 0x03;
    bytes[p++] = 0xE8;
    // From the top, the bits are 2 for the source, 1 for unwise, 3 for the stereo mode and 2 for
    // noise shaping: 01 0 011 11.
    bytes[p++] = 0x4F;                 // source 1, unwise 0, stereo 3, noise 3
    bytes[p++] = 0xFE;                 // gain -2
    // The low 11 bits are the preset and the 3 bits above them the surround value.
    put16(0x0000 | (2 << 11) | 1001);  // surround 2, preset 1001
    put32(499000);
    put16(0xBEEF);
    // The CRC covers the 190 bytes before it, so it is written last. A 191-byte frame has no room
    // for both of its bytes and stays without one.
    if (p + 2 <= bytes.size()) {
      put16(Crc16Compute(bytes.data(), 190, 0));
    }
    // These members are what decoding would have filled in. The frame has little more than its
    // sync bits, so it is handed to TagParse directly and never decoded.
    mad_bit_init(&stream.anc_ptr, bytes.data() + 36);
    stream.anc_bitlen = static_cast<unsigned>((bytes.size() - 36) * 8);
    stream.this_frame = bytes.data();
    stream.next_frame = bytes.data() + bytes.size();
  }
};

TEST(FrameTag, HandMadeTagFields) {
  HandFrame frame("Xing", "LAME3.90 ", 0x2C0C, 0x4000);
  FrameTag tag;
  TagInit(&tag);
  ASSERT_EQ(TagParse(&tag, &frame.stream), 0);
  // The variable rate flag comes from the word "Xing"; the same frame with "Info" goes without it.
  EXPECT_EQ(tag.flags, TagFlagXing | TagFlagLame | TagFlagVbr);
  EXPECT_STREQ(tag.encoder, "LAME3.90 ");
  EXPECT_EQ(tag.xing.frames, 1234u);
  EXPECT_EQ(tag.xing.bytes, 500000u);
  EXPECT_EQ(tag.xing.toc[99], 198);
  EXPECT_EQ(tag.xing.scale, 40);
  const LameInfo& lame = tag.lame;
  EXPECT_EQ(lame.revision, 0);
  EXPECT_EQ(lame.vbrMethod, 3);
  EXPECT_EQ(lame.lowpassFilter, 16000);
  // The stored peak has 23 fraction bits and libmad uses 28, hence the shift by 5. Here 0x00400000
  // becomes 0x08000000, which is 0.5.
  EXPECT_EQ(lame.peak, 0x00400000 << 5);
  EXPECT_EQ(lame.replayGain[0].name, 1);
  EXPECT_EQ(lame.replayGain[0].adjustment, 12);
  // 0x4000 has only the name bits 010 set, so the second gain is named but its adjustment is zero.
  EXPECT_EQ(lame.replayGain[1].name, 2);
  EXPECT_EQ(lame.flags, 0x05);
  EXPECT_EQ(lame.athType, 2);
  EXPECT_EQ(lame.bitrate, 128);
  EXPECT_EQ(lame.startDelay, 576);
  EXPECT_EQ(lame.endPadding, 1000);
  EXPECT_EQ(lame.sourceSampleRate, 1);
  EXPECT_EQ(lame.stereoMode, 3);
  EXPECT_EQ(lame.noiseShaping, 3);
  EXPECT_EQ(lame.gain, -2);
  EXPECT_EQ(lame.surround, 2);
  EXPECT_EQ(lame.preset, 1001);
  EXPECT_EQ(lame.musicLength, 499000u);
  EXPECT_EQ(lame.musicCrc, 0xBEEF);
}

TEST(FrameTag, ReplayGainOfNewerEncodersIsLowered) {
  struct Case {
    const char* encoder;
    int16_t radio;
  };
  // From "3.95." on, a stored gain is lowered by 60 tenths of a decibel, so 12 becomes -48; "3.95
  // " with a blank is still below the limit. "3.100" shows that the minor number must be compared
  // as a number, since as text it would sort before "3.95". Another encoder name keeps its gain,
  // though its extension is accepted.
  for (const Case& c : {Case{"LAME3.97 ", 12 - 60}, Case{"LAME3.95.", 12 - 60}, Case{"LAME3.93 ", 12},
                        Case{"LAME3.95 ", 12}, Case{"LAME3.100", 12 - 60}, Case{"LAMX3.97 ", 12}}) {
    HandFrame frame("Info", c.encoder, 0x2C0C, 0x0000);
    FrameTag tag;
    TagInit(&tag);
    ASSERT_EQ(TagParse(&tag, &frame.stream), 0);
    ASSERT_TRUE(tag.flags & TagFlagLame) << c.encoder;
    EXPECT_EQ(tag.lame.replayGain[0].adjustment, c.radio) << c.encoder;
    // The second gain is all zero bits and so has no name. Lowering it too would turn an absent
    // gain into -60.
    EXPECT_EQ(tag.lame.replayGain[1].adjustment, 0) << "an unnamed gain stays as stored";
    EXPECT_FALSE(tag.flags & TagFlagVbr);
  }
}

TEST(FrameTag, ShortFrameGetsNoLameParse) {
  // One byte less than the 192 that the extension needs to be complete.
  HandFrame frame("Xing", "LAME3.97U", 0, 0, 191);
  FrameTag tag;
  TagInit(&tag);
  ASSERT_EQ(TagParse(&tag, &frame.stream), 0);
  EXPECT_TRUE(tag.flags & TagFlagXing);
  EXPECT_FALSE(tag.flags & TagFlagLame);
}

TEST(FrameTag, PaddedEncoderTextIsCutAtTheFirstU) {
  HandFrame frame("Xing", "LAME3.97U", 0, 0);
  frame.bytes[170] ^= 0xFF;  // breaks the CRC
  // Fills bytes 165 to 175, right behind the 9-character version, so text and padding make 20
  // bytes. The stored CRC no longer fits, and the text has to be recovered without the extension.
  std::memcpy(frame.bytes.data() + 156 + 9, "UUUUUUUUUUU", 11);
  FrameTag tag;
  TagInit(&tag);
  ASSERT_EQ(TagParse(&tag, &frame.stream), 0);
  EXPECT_FALSE(tag.flags & TagFlagLame);
  EXPECT_STREQ(tag.encoder, "LAME3.97");
}

TEST(FrameTag, AncillaryDataStartingInsideTheMagic) {
  HandFrame frame("Xing", "LAME3.97 ", 0, 0);
  // Ancillary data that begin at "ng": the two zero bytes behind it open the Xing flags.
  std::vector<unsigned char> anc = {'n', 'g', 0, 0, 0, 1, 0, 0, 0, 77};
  struct mad_stream stream {};
  mad_bit_init(&stream.anc_ptr, anc.data());
  stream.anc_bitlen = static_cast<unsigned>(anc.size() * 8);
  stream.this_frame = frame.bytes.data();
  // A length of 100 ends before the extension's CRC at 190, so only the Xing part can be read from
  // this stream.
  stream.next_frame = frame.bytes.data() + 100;
  FrameTag tag;
  TagInit(&tag);
  ASSERT_EQ(TagParse(&tag, &stream), 0);
  EXPECT_TRUE(tag.flags & TagFlagVbr);
  EXPECT_TRUE(tag.flags & TagFlagXing);
  // After "ng" the flags are read from the third byte on: 0, 0, 0, 1 announces a frame count
  // alone, and the next four bytes are 77.
  EXPECT_EQ(tag.xing.frames, 77u);
}

TEST(FrameTag, DamagedTags) {
  struct Case {
    std::vector<unsigned char> anc;
    int result;
    int32_t flags;
  };
  // Without a magic the result is -1. Once a magic is found the result is 0, even if the fields
  // are cut short, but then the Xing flag stays off. The variable rate flag follows from the magic
  // alone, so the fifth case keeps it although only 3 of the 100 seek table bytes are there.
  const Case cases[] = {
      {{'X', 'i', 'n'}, -1, 0},                                    // shorter than a magic
      {{'A', 'B', 'C', 'D', 0, 0, 0, 0}, -1, 0},                   // no magic
      {{'I', 'n', 'f', 'o', 0, 0, 0}, 0, 0},                       // flags cut short
      {{'I', 'n', 'f', 'o', 0, 0, 0, 1, 0, 0}, 0, 0},              // frame count cut short
      {{'X', 'i', 'n', 'g', 0, 0, 0, 4, 1, 2, 3}, 0, TagFlagVbr},  // seek table cut short
      {{'I', 'n', 'f', 'o', 0, 0, 0, 0}, 0, TagFlagXing},          // no fields at all
  };
  for (const Case& c : cases) {
    // The frame pointers stay null, so the frame length is zero and the complete last case must
    // not go on to look for an extension.
    struct mad_stream stream {};
    std::vector<unsigned char> anc = c.anc;
    mad_bit_init(&stream.anc_ptr, anc.data());
    stream.anc_bitlen = static_cast<unsigned>(anc.size() * 8);
    FrameTag tag;
    TagInit(&tag);
    EXPECT_EQ(TagParse(&tag, &stream), c.result);
    EXPECT_EQ(tag.flags, c.flags);
  }
}

TEST(FrameTag, LameRevisionFifteenFails) {
  HandFrame frame("Info", "LAME3.97 ", 0, 0);
  // The high four bits are the revision and the low four the method: revision 15, method 1.
  frame.bytes[156 + 9] = 0xF1;
  FrameTag tag;
  TagInit(&tag);
  ASSERT_EQ(TagParse(&tag, &frame.stream), 0);
  EXPECT_FALSE(tag.flags & TagFlagLame);
}

}  // namespace
