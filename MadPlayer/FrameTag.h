// The information frame at the start of many MP3 files: the Xing VBR header ("Xing" for variable,
// "Info" for constant bit rate) with its frame and byte counts and seek table, often followed by
// the LAME extension with encoder settings, gapless delays, Replay Gain and a CRC-16.
#pragma once

#include "MadPlayer/Filter.h"

#include <mad.h>

#include <cstdint>

enum : int32_t {
  TagFlagXing = 0x0001,  // Xing/Info fields parsed
  TagFlagLame = 0x0002,  // LAME extension parsed and its CRC matched
  TagFlagVbr = 0x0100,   // the magic was "Xing" (variable bit rate)
};

enum : int32_t {
  XingFlagFrames = 0x1,
  XingFlagBytes = 0x2,
  XingFlagToc = 0x4,
  XingFlagScale = 0x8,
};

struct XingInfo {
  int32_t flags;
  uint32_t frames;
  uint32_t bytes;
  unsigned char toc[100];
  int32_t scale;
};

struct LameInfo {
  uint8_t revision;
  uint8_t flags;  // encoding flags in bits 0-3, 0x10 unwise settings
  int32_t vbrMethod;
  uint16_t lowpassFilter;  // Hz
  mad_fixed_t peak;
  ReplayGain replayGain[2];  // radio, audiophile
  uint8_t athType;
  uint8_t bitrate;  // kbit/s
  uint16_t startDelay;
  uint16_t endPadding;
  int32_t sourceSampleRate;
  int32_t stereoMode;
  uint8_t noiseShaping;
  int8_t gain;
  int32_t surround;
  int32_t preset;
  uint32_t musicLength;
  uint16_t musicCrc;
};

struct FrameTag {
  int32_t flags;
  XingInfo xing;
  LameInfo lame;
  char encoder[21];
};

void TagInit(FrameTag* tag);
// 0 when the frame's ancillary data begins with a tag magic (whether or not its Xing and LAME
// parts could be read), -1 otherwise.
int TagParse(FrameTag* tag, const struct mad_stream* stream);
int ParseXing(XingInfo* xing, struct mad_bitptr* ptr, unsigned* bitlen);
int ParseLame(LameInfo* lame, struct mad_bitptr* ptr, unsigned* bitlen, unsigned short crc);
// CRC-16/ARC (reflected polynomial 0x8005) from the start value, no final XOR.
unsigned short Crc16Compute(const unsigned char* data, unsigned length, unsigned short init);
