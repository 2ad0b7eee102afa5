/*
 * Recognises an information frame in a decoded frame's ancillary data and copies its fields into a
 * FrameTag. TagParse checks the magic, then hands a bit cursor and a count of remaining bits
 * through ParseXing and ParseLame, each of which lowers the count by what it consumed. The encoder
 * text is read in between without moving the cursor, because it overlaps the start of the LAME
 * part. That part counts only when its stored CRC equals the one computed over the frame's first
 * 190 bytes. TagInit must run first, since TagParse only adds flag bits.
 */
#include "MadPlayer/FrameTag.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long kMagicXing = 0x58696E67;  // "Xing"
constexpr unsigned long kMagicInfo = 0x496E666F;  // "Info"
constexpr unsigned long kMagicLame = 0x4C414D45;  // "LAME"

struct Crc16Table {
  unsigned short values[256];
  Crc16Table() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned crc = i;
      // Each entry is the effect of one byte shifted out low bit first; 0xA001 is 0x8005 with its
      // bits reversed.
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
      values[i] = static_cast<unsigned short>(crc);
    }
  }
};

}  // namespace

// With no final XOR, passing a previous result as the start value continues the checksum over a
// further piece of data.
unsigned short Crc16Compute(const unsigned char* data, unsigned length, unsigned short init) {
  static const Crc16Table table;
  unsigned crc = init;
  for (unsigned i = 0; i < length; ++i) crc = table.values[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return static_cast<unsigned short>(crc);
}

void TagInit(FrameTag* tag) {
  std::memset(tag, 0, sizeof(*tag));
  tag->flags = 0;
  tag->encoder[0] = 0;
}

// Optional fields follow in a fixed order, each present only when its flag bit is set. Data that
// ends too soon clears the flags, so fields already stored no longer count as valid.
int ParseXing(XingInfo* xing, struct mad_bitptr* ptr, unsigned* bitlen) {
  if (*bitlen < 32) {
    xing->flags = 0;
    return -1;
  }
  xing->flags = static_cast<int32_t>(mad_bit_read(ptr, 32));
  *bitlen -= 32;

  if (xing->flags & XingFlagFrames) {
    if (*bitlen < 32) return xing->flags = 0, -1;
    xing->frames = static_cast<uint32_t>(mad_bit_read(ptr, 32));
    *bitlen -= 32;
  }
  if (xing->flags & XingFlagBytes) {
    if (*bitlen < 32) return xing->flags = 0, -1;
    xing->bytes = static_cast<uint32_t>(mad_bit_read(ptr, 32));
    *bitlen -= 32;
  }
  if (xing->flags & XingFlagToc) {
    // The seek table is 100 entries of 8 bits.
    if (*bitlen < 800) return xing->flags = 0, -1;
    for (int i = 0; i < 100; ++i) xing->toc[i] = static_cast<unsigned char>(mad_bit_read(ptr, 8));
    *bitlen -= 800;
  }
  if (xing->flags & XingFlagScale) {
    if (*bitlen < 32) return xing->flags = 0, -1;
    xing->scale = static_cast<int32_t>(mad_bit_read(ptr, 32));
    *bitlen -= 32;
  }
  return 0;
}

int ParseLame(LameInfo* lame, struct mad_bitptr* ptr, unsigned* bitlen, unsigned short crc) {
  const struct mad_bitptr save = *ptr;
  // The whole part is 36 bytes, 288 bits, counted from the magic to the CRC. Failures below put
  // the cursor back and leave the bit count alone, so the caller's pair stays consistent.
  if (*bitlen < 36 * 8) return -1;

  const unsigned long magic = mad_bit_read(ptr, 32);
  // Points at the five version bytes inside the stream, which are compared as text further down;
  // the cursor must be byte-aligned here.
  const unsigned char* version = mad_bit_nextbyte(ptr);
  mad_bit_skip(ptr, 40);

  lame->revision = static_cast<uint8_t>(mad_bit_read(ptr, 4));
  if (lame->revision == 15) {
    *ptr = save;
    return -1;
  }
  lame->vbrMethod = static_cast<int32_t>(mad_bit_read(ptr, 4));
  lame->lowpassFilter = static_cast<uint16_t>(mad_bit_read(ptr, 8) * 100);
  // The stored peak has 23 fraction bits and libmad's type has 28, so 0x00800000 becomes
  // 0x10000000, which is 1.0.
  lame->peak = static_cast<mad_fixed_t>(static_cast<uint32_t>(mad_bit_read(ptr, 32)) << 5);
  ReplayGainParse(&lame->replayGain[0], ptr);
  ReplayGainParse(&lame->replayGain[1], ptr);

  // Encoders from 3.95.1 on store Replay Gain against an 89 dB reference instead of 83 dB.
  if (magic == kMagicLame) {
    char text[6];
    std::memcpy(text, version, 5);
    text[5] = 0;
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(text, "%u.%u.%u", &major, &minor, &patch);
    // Only five characters are at hand, so "3.95.1" arrives as "3.95." and the trailing dot alone
    // tells it from plain 3.95. The correction is 60 tenths of a dB: a stored 20 becomes -40. A
    // gain whose name is 0 is not set and stays as it is.
    if (major > 3 || (major == 3 && minor > 95) || (major == 3 && minor == 95 && version[4] == '.')) {
      for (ReplayGain& gain : lame->replayGain)
        if (gain.name != 0) gain.adjustment = static_cast<int16_t>(gain.adjustment - 60);
    }
  }

  lame->flags = static_cast<uint8_t>(mad_bit_read(ptr, 4));
  lame->athType = static_cast<uint8_t>(mad_bit_read(ptr, 4));
  lame->bitrate = static_cast<uint8_t>(mad_bit_read(ptr, 8));
  lame->startDelay = static_cast<uint16_t>(mad_bit_read(ptr, 12));
  lame->endPadding = static_cast<uint16_t>(mad_bit_read(ptr, 12));
  lame->sourceSampleRate = static_cast<int32_t>(mad_bit_read(ptr, 2));
  if (mad_bit_read(ptr, 1)) lame->flags |= 0x10;
  lame->stereoMode = static_cast<int32_t>(mad_bit_read(ptr, 3));
  lame->noiseShaping = static_cast<uint8_t>(mad_bit_read(ptr, 2));
  // The cast through eight unsigned bits and then to a signed byte makes 0xFF read as -1.
  lame->gain = static_cast<int8_t>(static_cast<uint8_t>(mad_bit_read(ptr, 8)));
  mad_bit_skip(ptr, 2);
  lame->surround = static_cast<int32_t>(mad_bit_read(ptr, 3));
  lame->preset = static_cast<int32_t>(mad_bit_read(ptr, 11));
  lame->musicLength = static_cast<uint32_t>(mad_bit_read(ptr, 32));
  lame->musicCrc = static_cast<uint16_t>(mad_bit_read(ptr, 16));

  if (mad_bit_read(ptr, 16) != crc) {
    *ptr = save;
    return -1;
  }
  *bitlen -= 36 * 8;
  return 0;
}

int TagParse(FrameTag* tag, const struct mad_stream* stream) {
  // The cursor is a copy, so parsing does not move the stream's own ancillary pointer.
  struct mad_bitptr ptr = stream->anc_ptr;
  const struct mad_bitptr start = ptr;
  unsigned bitlen = stream->anc_bitlen;
  if (bitlen < 32) return -1;

  unsigned long magic = mad_bit_read(&ptr, 32);
  bitlen -= 32;
  if (magic != kMagicXing && magic != kMagicInfo && magic != kMagicLame) {
    // The ancillary data may begin inside the magic: its last two letters and two zero bytes.
    if (magic != 0x6E670000 && magic != 0x666F0000) return -1;
    // The shift puts the two letters where a full magic has its last two, so the "ng" test below
    // serves both forms. The cursor goes back to just behind the letters, making the two zero
    // bytes the start of the Xing flags.
    magic >>= 16;
    ptr = start;
    mad_bit_skip(&ptr, 16);
    bitlen = stream->anc_bitlen - 16;
  }

  if ((magic & 0xFFFF) == 0x6E67) tag->flags |= TagFlagVbr;

  // The LAME part stands alone here, and ParseLame reads the magic itself, so those 32 bits are
  // given back.
  if (magic == kMagicLame) {
    ptr = start;
    bitlen += 32;
  } else if (ParseXing(&tag->xing, &ptr, &bitlen) == 0) {
    tag->flags |= TagFlagXing;
  }

  // Peeks at up to 20 characters, stopping at a zero or unprintable byte, then restores the cursor
  // for ParseLame.
  if (bitlen >= 20 * 8) {
    const struct mad_bitptr save = ptr;
    int i = 0;
    for (; i < 20; ++i) {
      const unsigned long c = mad_bit_read(&ptr, 8);
      if (c == 0) break;
      if (c < 32 || c >= 127) {
        tag->encoder[i] = 0;
        break;
      }
      tag->encoder[i] = static_cast<char>(c);
    }
    if (i < 20) tag->encoder[i] = 0;
    tag->encoder[20] = 0;
    ptr = save;
  }

  // 190 bytes under the CRC plus the two bytes that hold it must lie within the frame.
  if (stream->this_frame != nullptr && stream->next_frame != nullptr &&
      stream->next_frame - stream->this_frame >= 192) {
    const unsigned short crc = Crc16Compute(stream->this_frame, 190, 0);
    if (ParseLame(&tag->lame, &ptr, &bitlen, crc) == 0) {
      tag->flags |= TagFlagLame;
      // Four letters of magic and five of version are text; the bytes behind them are the binary
      // LAME fields.
      tag->encoder[9] = 0;
      return 0;
    }
  }

  if (char* padding = std::strchr(tag->encoder, 'U')) *padding = 0;
  return 0;
}
