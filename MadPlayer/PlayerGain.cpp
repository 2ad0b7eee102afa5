// The player's support routines around decoding: gain arithmetic, loudness information found in a
// file (ID3v2 TLEN, RVA2 and RGAD frames, LAME Replay Gain), ID3 tags met inside the stream, the
// filter chain and the writer of a frame's ancillary bits.
#include "MadPlayer/MadplayPlayer.h"

#include <id3tag.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// 18 dB is a factor of about 7.94, just inside the range of mad_fixed_t, which ends below 8.
constexpr double kGainMaxDb = 18.0;
// At -175 dB the factor times MAD_F_ONE is about 0.48, which the rounding in MadplaySetGain turns
// into 0, so the lower limit is silence.
constexpr double kGainMinDb = -175.0;

// A binary field's bytes, or null.
const id3_byte_t* BinaryData(const struct id3_frame* frame, unsigned index, id3_length_t* length) {
  // The type is checked before the bytes are fetched, so a frame with another layout yields null,
  // and `length` is then left untouched.
  const union id3_field* field = id3_frame_field(frame, index);
  if (field == nullptr || id3_field_type(field) != ID3_FIELD_TYPE_BINARYDATA) return nullptr;
  return id3_field_getbinarydata(field, length);
}

// Latin-1 text shown as UTF-8.
std::string Latin1ToUtf8(const id3_latin1_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text; ++text) {
    const unsigned char c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A value from 0x80 up becomes two bytes, the top two bits in the first and the low six in
      // the second: 0xE9 gives 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// TLEN: the play time in milliseconds, when the frame holds a positive decimal number.
void UseLength(const struct id3_tag* tag, MadplayPlayer* player) {
  const struct id3_frame* frame = id3_tag_findframe(tag, "TLEN", 0);
  if (frame == nullptr) return;
  // Field 0 of a text frame is its encoding; the strings are in field 1.
  const union id3_field* field = id3_frame_field(frame, 1);
  if (field == nullptr || id3_field_type(field) != ID3_FIELD_TYPE_STRINGLIST || id3_field_getnstrings(field) == 0)
    return;
  const id3_ucs4_t* text = id3_field_getstrings(field, 0);
  if (text == nullptr) return;
  unsigned long value = 0;
  for (; *text; ++text) {
    // One character that is not a digit rejects the whole value, so "215000 ms" is ignored and not
    // read as 215000.
    if (*text < '0' || *text > '9') return;
    value = value * 10 + (*text - '0');
    if (value > 0xFFFFFFFFul) return;
  }
  // The value goes in as a fraction of 1000: 215000 gives 215 seconds. An empty string or a zero
  // leaves totalTime as it was.
  if (value > 0) mad_timer_set(&player->stats.totalTime, 0, value, 1000);
}

// RVA2: the first master-volume entry gives the volume adjustment.
void UseRelativeVolume(const struct id3_tag* tag, MadplayPlayer* player) {
  const struct id3_frame* frame = id3_tag_findframe(tag, "RVA2", 0);
  if (frame == nullptr) return;
  const union id3_field* idField = id3_frame_field(frame, 0);
  const id3_latin1_t* identification = idField != nullptr ? id3_field_getlatin1(idField) : nullptr;
  id3_length_t length = 0;
  const id3_byte_t* data = BinaryData(frame, 1, &length);
  if (data == nullptr) return;

  // An entry is a channel byte, a signed 16-bit volume, a count of peak bits and the peak itself,
  // so fewer than 4 bytes cannot start one.
  while (length >= 4) {
    const unsigned channel = data[0];
    // High byte first, in steps of 1/512 dB: the bytes FC 00 are -1024, an adjustment of -2.0 dB.
    const int16_t volume = static_cast<int16_t>((data[1] << 8) | data[2]);
    const unsigned peakBits = data[3];
    // The peak takes whole bytes: 16 bits make an entry of 6 bytes, 0 bits one of 4.
    const id3_length_t entry = 4 + (peakBits + 7) / 8;
    // This keeps the step to the next entry inside the frame and stops the unsigned `length` from
    // wrapping below zero.
    if (entry > length) break;
    if (channel == 1) {
      const double db = volume / 512.0;
      MadplaySetGain(player, GainVolumeAdjust, db);
      if (player->verbosity >= 0)
        MadplayDetail("Relative Volume", "%+.1f dB adjustment (%s)", db, Latin1ToUtf8(identification).c_str());
      break;
    }
    data += entry;
    length -= entry;
  }
}

// RGAD: a peak value, then the radio and the audiophile Replay Gain.
void UseReplayGainFrame(const struct id3_tag* tag, MadplayPlayer* player) {
  const struct id3_frame* frame = id3_tag_findframe(tag, "RGAD", 0);
  if (frame == nullptr) return;
  id3_length_t length = 0;
  const id3_byte_t* data = BinaryData(frame, 0, &length);
  // Eight bytes cover the 32-bit peak and two 16-bit gain entries.
  if (data == nullptr || length < 8) return;
  struct mad_bitptr ptr;
  mad_bit_init(&ptr, data);
  // The peak is passed over unread; both parse calls share `ptr`, so the second entry is read from
  // where the first ended.
  mad_bit_skip(&ptr, 32);
  ReplayGain pair[2];
  ReplayGainParse(&pair[0], &ptr);
  ReplayGainParse(&pair[1], &ptr);
  MadplayUseReplayGain(player, pair);
}

// Reads up to `size` bytes from the descriptor: the count, 0 at end of file, -1 on failure.
ssize_t ReadSome(int fd, unsigned char* buffer, size_t size) {
  ssize_t count;
  do {
    count = read(fd, buffer, size);
  } while (count == -1 && errno == EINTR);
  return count;
}

}  // namespace

// Sets one of the two gain parts, or adds to it with GainRelative, then derives the linear factor
// from their sum. GainAttenuation wins if both parts are named; with neither, the parts are only
// summed and limited again. Returns the total in dB after limiting.
double MadplaySetGain(MadplayPlayer* player, int which, double db) {
  auto& output = player->output;
  double* target = nullptr;
  if (which & GainAttenuation) {
    target = &output.attenuation;
  } else if (which & GainVolumeAdjust) {
    target = &output.volumeAdjust;
  }
  if (target != nullptr) {
    if (which & GainRelative) {
      *target += db;
    } else {
      *target = db;
    }
  }

  double total = output.volumeAdjust + output.attenuation;
  if (total > kGainMaxDb || total < kGainMinDb) {
    total = total > kGainMaxDb ? kGainMaxDb : kGainMinDb;
    // The excess is taken out of the attenuation, and the file's own adjustment stays intact: +12
    // dB adjustment with +10 dB attenuation is limited to 18, which leaves an attenuation of 6.
    output.attenuation = total - output.volumeAdjust;
  }

  // Unity gain is set exactly, without going through pow and rounding.
  if (total == 0.0) {
    output.gain = MAD_F_ONE;
  } else {
    output.gain = static_cast<mad_fixed_t>(std::pow(10.0, total / 20.0) * MAD_F_ONE + 0.5);
  }
  return total;
}

// The first entry is the default; the second replaces it only when the audiophile option is set
// and that entry is usable. Otherwise the choice falls back to the first, and if that is unusable
// too, nothing changes.
void MadplayUseReplayGain(MadplayPlayer* player, const ReplayGain pair[2]) {
  auto usable = [](const ReplayGain& gain) { return (gain.name == 1 || gain.name == 2) && gain.originator != 0; };
  const ReplayGain* gain = &pair[0];
  if ((player->output.replayGain & ReplayGainAudiophile) && usable(pair[1])) gain = &pair[1];
  if (!usable(*gain)) return;

  // Adjustments are in tenths of a dB: -64 means -6.4 dB. The call replaces the volume adjustment
  // and does not add to an earlier one.
  const double db = gain->adjustment / 10.0;
  MadplaySetGain(player, GainVolumeAdjust, db);
  if (player->verbosity >= 0 || (player->options & PlayerOptionShowTagsOnly)) {
    MadplayDetail("Replay Gain", "%+.1f dB %s adjustment (%s)", db, gain->name == 1 ? "radio" : "audiophile",
                  ReplayGainOriginatorName(gain));
  }
  // This mark makes MadplayProcessId3 pass over the RGAD frame of later tags, unless tags are only
  // being shown.
  player->output.replayGain |= ReplayGainApplied;
}

void MadplayProcessId3(const struct id3_tag* tag, MadplayPlayer* player) {
  if (tag == nullptr) return;
  const bool showOnly = (player->options & PlayerOptionShowTagsOnly) != 0;
  if (player->verbosity >= 0 || showOnly) MadplayShowId3(tag);

  UseLength(tag, player);
  // RVA2 is handled before RGAD because both set the same adjustment: when a tag has both and
  // Replay Gain is allowed, RGAD has the last word. Showing tags overrides the option to ignore
  // volume adjustments.
  if (showOnly || !(player->options & PlayerOptionIgnoreVolAdj)) UseRelativeVolume(tag, player);

  if (!showOnly &&
      (!(player->output.replayGain & ReplayGainEnabled) || (player->output.replayGain & ReplayGainApplied)))
    return;
  UseReplayGainFrame(tag, player);
}

// Parses a tag of `size` bytes that begins at this_frame. A tag that is not fully buffered is
// completed straight from the descriptor, behind the decoder's back. The caller owns the returned
// tag; null means a failed read, lack of memory or data that did not parse.
struct id3_tag* MadplayReadStreamTag(struct mad_stream* stream, signed long size, MadplayPlayer* player) {
  const unsigned long tagsize = static_cast<unsigned long>(size);
  const unsigned long buffered = static_cast<unsigned long>(stream->bufend - stream->this_frame);
  if (tagsize <= buffered) {
    // The start is taken before the skip; mad_stream_skip only notes how far to advance, so the
    // bytes are still there for the parser.
    const id3_byte_t* start = stream->this_frame;
    mad_stream_skip(stream, tagsize);
    return id3_tag_parse(start, tagsize);
  }

  // The size is what the tag claims: the buffer grows with the bytes that actually arrive, so a
  // damaged size never allocates more than the input holds (plus one step).
  constexpr unsigned long kStep = 65536;
  std::vector<id3_byte_t> data;
  try {
    data.assign(stream->this_frame, stream->this_frame + buffered);
  } catch (const std::bad_alloc&) {
    MadplayReportError("id3", "not enough memory to allocate tag data buffer");
    return nullptr;
  }
  // Only the buffered part is skipped, since the remaining bytes never enter the stream's buffer.
  mad_stream_skip(stream, buffered);

  while (data.size() < tagsize) {
    const size_t have = data.size();
    // With a tag of 100000 bytes and 30000 buffered, the steps are 65536 and then 4464 bytes, if
    // each read is complete.
    const size_t want = std::min<unsigned long>(tagsize - have, kStep);
    try {
      data.resize(have + want);
    } catch (const std::bad_alloc&) {
      MadplayReportError("id3", "not enough memory to allocate tag data buffer");
      return nullptr;
    }
    const ssize_t count = ReadSome(player->input.fd, data.data() + have, want);
    if (count == 0) {
      MadplayReportError("id3", "EOF while reading tag data");
      return nullptr;
    }
    if (count == -1) {
      MadplayReportError("id3", ":read");
      return nullptr;
    }
    // A short read trims the vector to what arrived, so the next round appends right behind it.
    data.resize(have + static_cast<size_t>(count));
  }

  return id3_tag_parse(data.data(), tagsize);
}

// Copies the tag to the output file, if there is one. False means the tag was fully buffered and
// the stream has not been moved, so the caller still has to pass over it. True means the
// descriptor was read beyond the buffer and the stream was advanced here, also when the copy ended
// early.
bool MadplayCopyStreamTag(struct mad_stream* stream, signed long size, MadplayPlayer* player) {
  const unsigned long tagsize = static_cast<unsigned long>(size);
  const unsigned long buffered = static_cast<unsigned long>(stream->bufend - stream->this_frame);
  if (tagsize <= buffered) {
    if (g_madplayOutFile != nullptr) {
      std::fwrite(stream->this_frame, 1, tagsize, g_madplayOutFile);
      std::fflush(g_madplayOutFile);
    }
    return false;
  }

  if (g_madplayOutFile != nullptr) std::fwrite(stream->this_frame, 1, buffered, g_madplayOutFile);
  unsigned long copied = buffered;
  unsigned char block[4096];
  while (copied < tagsize) {
    // Never asks for more than the rest of the tag, because bytes read here are lost to the
    // decoder.
    const size_t want = tagsize - copied < sizeof block ? tagsize - copied : sizeof block;
    const ssize_t count = ReadSome(player->input.fd, block, want);
    if (count == -1) {
      MadplayReportError("id3", ":read");
      break;
    }
    if (count == 0) {
      MadplayReportError("id3", "EOF while reading tag data");
      break;
    }
    if (g_madplayOutFile != nullptr) std::fwrite(block, 1, static_cast<size_t>(count), g_madplayOutFile);
    copied += static_cast<unsigned long>(count);
  }
  if (g_madplayOutFile != nullptr) std::fflush(g_madplayOutFile);

  // Decoding resumes right behind the tag: the buffered part is dropped from the stream.
  mad_stream_skip(stream, buffered);
  return true;
}

// The old head is handed to the new node, which then becomes the head. If no node can be made, the
// chain stays as it was.
int MadplayAddFilter(MadplayPlayer* player, FilterFn func, void* data) {
  FilterNode* node = FilterNew(func, data, player->output.filters);
  if (node == nullptr) return -1;
  player->output.filters = node;
  return 0;
}

int MadplaySetupFilters(MadplayPlayer* player) {
  if ((player->options & PlayerOptionFadeIn) && MadplayAddFilter(player, FadeInFilter, player) == -1) return -1;
  // The filter gets the address of the gain, not its value, so what MadplaySetGain stores later is
  // visible to it without a new chain.
  MadplayAddFilter(player, GainFilter, &player->output.gain);
  if (player->output.select == 3 && MadplayAddFilter(player, MonoFilter, player) == -1) return -1;
  if ((player->options & PlayerOptionTtyControl) && MadplayAddFilter(player, MadplayTtyFilter, player) == -1) return -1;
  return 0;
}

// Appends `count` bits to the file, high bit first. Bits that do not fill a byte wait in `buffer`,
// with their number in `length`, for the next call. With 5 bits waiting and 14 new ones, 3
// complete the first byte, 8 make the second and 3 wait. `ptr` is a copy, so the caller's position
// does not move.
int MadplayWriteAncillary(MadplayAncillary* ancillary, struct mad_bitptr ptr, unsigned count) {
  if (ancillary->length != 0) {
    // Still less than a byte, such as 3 waiting and 4 new bits: they are only collected, and
    // nothing is written or flushed.
    if (ancillary->length + count < 8) {
      ancillary->buffer = static_cast<uint16_t>((ancillary->buffer << count) | mad_bit_read(&ptr, count));
      ancillary->length = static_cast<uint16_t>(ancillary->length + count);
      return 0;
    }
    const unsigned take = 8 - ancillary->length;
    const unsigned byte = ((ancillary->buffer << take) | mad_bit_read(&ptr, take)) & 0xFF;
    if (std::fputc(static_cast<int>(byte), ancillary->file) == EOF) {
      MadplayReportError("ancillary", ":fputc");
      return -1;
    }
    count -= take;
    ancillary->length = 0;
    ancillary->buffer = 0;
  }

  while (count >= 8) {
    if (putc(static_cast<int>(mad_bit_read(&ptr, 8)), ancillary->file) == EOF) {
      MadplayReportError("ancillary", ":putc");
      return -1;
    }
    count -= 8;
  }

  // Here `length` is 0, so the remaining 1 to 7 bits start a new partial byte.
  if (count > 0) {
    ancillary->buffer = static_cast<uint16_t>(mad_bit_read(&ptr, count));
    ancillary->length = static_cast<uint16_t>(count);
  }

  if (std::fflush(ancillary->file) == EOF) {
    MadplayReportError("ancillary", ":fflush");
    return -1;
  }
  return 0;
}
