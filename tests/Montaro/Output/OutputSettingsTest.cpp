/*
 * Runs the functions that fill an OutputSettings record and reads the fields back. The record is
 * plain memory: one clear zeroes it, fixed arrays take shortened copies of long texts, and other
 * texts lie on the heap behind pointers that start as null. Each test therefore clears the record
 * before the other functions write to it. WriteEncoderChoice turns the texts of the encoder items
 * into names and numbers, and LeadingInt reads the number at the front of a text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Montaro/Output/OutputSettings.h"

namespace {

TEST(OutputSettings, ClearingZeroesTheWholeRecord) {
  OutputSettings s;
  // A nonzero pattern goes in first, so that a field or padding byte skipped by the clear would
  // still read 0xAB.
  std::memset(static_cast<void*>(&s), 0xAB, sizeof(s));
  ClearOutputSettings(&s);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&s);
  for (size_t i = 0; i < sizeof(s); ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(s.description, nullptr);
  EXPECT_EQ(s.profileImage, nullptr);
}

TEST(OutputSettings, HeapTextsAreReplacedAndFreed) {
  OutputSettings s;
  ClearOutputSettings(&s);
  SetOutputText(&s.description, "first");
  ASSERT_NE(s.description, nullptr);
  EXPECT_STREQ(s.description, "first");
  SetOutputText(&s.description, "a longer second text");
  EXPECT_STREQ(s.description, "a longer second text");
  SetOutputText(&s.tags, "");
  EXPECT_EQ(s.tags, nullptr);  // an empty text leaves no allocation
  SetOutputText(&s.tags, "tag");
  FreeOutputTexts(&s);
  EXPECT_EQ(s.description, nullptr);
  EXPECT_EQ(s.tags, nullptr);
  FreeOutputTexts(&s);  // twice is harmless
}

TEST(OutputSettings, FixedTextsAreCutToTheirArrays) {
  OutputSettings s;
  ClearOutputSettings(&s);
  // 100 bytes go into a smaller array: the copy keeps sizeof - 1 of them, and the last byte stays
  // for the terminating zero.
  CopyOutputText(s.password, std::string(100, 'p').c_str());
  EXPECT_EQ(std::strlen(s.password), sizeof(s.password) - 1);
  EXPECT_EQ(s.category[0], 0);  // the next field is untouched
  // A cut never splits a character: 28 ASCII bytes and a two-byte character leave 29 bytes,
  // the character does not fit whole.
  CopyOutputText(s.password, (std::string(28, 'a') + "\xc3\xa9" + "zz").c_str());
  EXPECT_EQ(std::string(s.password), std::string(28, 'a'));
  CopyOutputText(s.title, "short");
  EXPECT_STREQ(s.title, "short");
}

TEST(OutputSettings, NextStepReadsTheEncoderItems) {
  struct Case {
    const char* resolution;
    int width, height;
  } resolutions[] = {
      {"640*480", 640, 480},
      {" 640 * 480 ", 640, 480},
      {"1280*720 (HD)", 1280, 720},
      {"720", 0, 720},  // no star: width 0, the whole text as the height
      {"", 0, 0},
      {"*", 0, 0},
      {"99999999999*-5", INT32_MAX, -5},
  };
  // Each side of the star gives its leading number and drops the rest, so "1280*720 (HD)" becomes
  // 1280 and 720. A side without digits gives 0, and 99999999999, too large for an int, stops at
  // INT32_MAX.
  for (const Case& c : resolutions) {
    OutputSettings s;
    ClearOutputSettings(&s);
    EncoderChoice choice;
    choice.videoEncoder = "H.264";
    choice.frameRate = "29.97 fps";
    choice.resolution = c.resolution;
    choice.videoBitrate = "1500 kbps";
    choice.audioEncoder = "AAC";
    choice.sampleRate = "44100";
    choice.channels = "2 (Stereo)";
    choice.audioBitrate = "128 kbps";
    WriteEncoderChoice(&s, choice);
    EXPECT_EQ(s.width, c.width) << c.resolution;
    EXPECT_EQ(s.height, c.height) << c.resolution;
    EXPECT_STREQ(s.videoEncoder, "H.264");
    EXPECT_FLOAT_EQ(s.frameRate, 29.97f);
    EXPECT_EQ(s.videoBitrate, 1500);
    EXPECT_STREQ(s.audioEncoder, "AAC");
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.audioBitrate, 128);
  }
}

TEST(OutputSettings, EmptySelectionsGiveEmptyValues) {
  OutputSettings s;
  ClearOutputSettings(&s);
  WriteEncoderChoice(&s, EncoderChoice());
  EXPECT_STREQ(s.videoEncoder, "");
  EXPECT_EQ(s.frameRate, 0.0f);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.channels, 0);
  // Blanks in front are skipped, a sign is taken, and reading stops at the first other character.
  // Without digits, or with a null pointer, the result is 0.
  EXPECT_EQ(LeadingInt("  42abc"), 42);
  EXPECT_EQ(LeadingInt("-7 fps"), -7);
  EXPECT_EQ(LeadingInt("fps"), 0);
  EXPECT_EQ(LeadingInt(nullptr), 0);
}

}  // namespace
