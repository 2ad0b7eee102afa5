// What the player tells on the standard error stream (a status line rewritten in place, labelled
// detail lines for tag contents, a summary line per file) and the single keys it takes from the
// terminal when keyboard control is on.
#include "MadPlayer/MadplayPlayer.h"

#include <id3tag.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Characters of the last text printed without a newline; 0 when the last output ended a line.
int g_statusLength = 0;

// Label width plus the ": " after it gives the indent (15 + 2 = 17), so wrapped lines and
// unlabelled lines start under the first value. The longest labels used here, such as "Audiophile
// Gain", fill the 15 columns exactly; a longer one would push its value out of line.
constexpr int kDetailLabelWidth = 15;
constexpr int kDetailIndent = 17;
constexpr size_t kDetailLineWidth = 60;

// Formats in two passes: the first only measures, the second writes into a string of that size.
// Measuring uses up a va_list, so it works on a copy and leaves args for the second pass. A
// formatting error and an empty result both give an empty string.
std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

// Prints text in lines of at most kDetailLineWidth bytes where spaces allow it. The first line
// gets no indent because the caller has already written the label or the indent. Widths count
// bytes, but cuts fall only on spaces and newlines, so a multi-byte UTF-8 character is never
// split.
void PrintWrapped(const char* text) {
  bool first = true;
  auto printLine = [&first](const char* start, size_t length) {
    if (!first) std::fprintf(stderr, "%*s", kDetailIndent, "");
    std::fwrite(start, 1, length, stderr);
    std::fputc('\n', stderr);
    first = false;
  };

  const char* p = text;
  // Empty text still needs one newline, since the label is already on the line and the loop below
  // would not run.
  if (*p == 0) printLine(p, 0);
  while (*p) {
    const char* newline = std::strchr(p, '\n');
    size_t length = newline != nullptr ? static_cast<size_t>(newline - p) : std::strlen(p);
    while (length > kDetailLineWidth) {
      size_t cut = 0;
      // Looks backwards for the last space within the first 60 bytes. With 70 bytes and a space at
      // index 59, it prints 59 bytes, drops the space and goes on with the remaining 10. Index 0
      // is left out, so cut == 0 can mean that no space was found.
      for (size_t i = kDetailLineWidth - 1; i >= 1; --i) {
        if (p[i] == ' ') {
          cut = i;
          break;
        }
      }
      // Without a space to cut at, the rest of this input line is printed whole, longer than the
      // limit, rather than broken inside a word.
      if (cut == 0) break;
      printLine(p, cut);
      p += cut + 1;
      length -= cut + 1;
    }
    printLine(p, length);
    p += length;
    // Steps over the newline that ended this piece. A newline at the very end of the text
    // therefore adds no blank line, while two in a row do produce one.
    if (*p == '\n') ++p;
  }
}

// The time of a status line: " hh:mm:ss", '-' in front of a negative time.
std::string FormatStatusTime(mad_timer_t time) {
  const bool negative = mad_timer_sign(time) < 0;
  const mad_timer_t magnitude = mad_timer_abs(time);
  const unsigned long hours = static_cast<unsigned long>(mad_timer_count(magnitude, MAD_UNITS_HOURS));
  // The count is the whole time expressed in minutes, hence the remainder: 3725 seconds are 62
  // minutes, shown as 2, and the text becomes " 01:02:05".
  const unsigned minutes = static_cast<unsigned>(mad_timer_count(magnitude, MAD_UNITS_MINUTES) % 60);
  const unsigned seconds = static_cast<unsigned>(mad_timer_count(magnitude, MAD_UNITS_SECONDS) % 60);
  char text[64];
  std::snprintf(text, sizeof text, " %02lu:%02u:%02u", hours, minutes, seconds);
  // The format starts with a space so that the sign can replace it without shifting the digits.
  if (negative) text[0] = '-';
  return text;
}

const char* LayerName(enum mad_layer layer) {
  switch (layer) {
    case MAD_LAYER_I: return "I";
    case MAD_LAYER_II: return "II";
    case MAD_LAYER_III: return "III";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

const char* ModeName(enum mad_mode mode) {
  switch (mode) {
    case MAD_MODE_SINGLE_CHANNEL: return "single channel";
    case MAD_MODE_DUAL_CHANNEL: return "dual channel";
    case MAD_MODE_JOINT_STEREO: return "joint stereo";
    case MAD_MODE_STEREO: return "stereo";
  }
  return "?";
}

// The suffix for the mode name: empty unless the frame is joint stereo, and " (LR)" when a joint
// stereo frame uses neither of the two techniques.
const char* JointStereoName(const struct mad_header* header) {
  if (header->mode != MAD_MODE_JOINT_STEREO) return "";
  const bool ms = (header->flags & MAD_FLAG_MS_STEREO) != 0;
  const bool intensity = (header->flags & MAD_FLAG_I_STEREO) != 0;
  if (ms && intensity) return " (MS+I)";
  if (ms) return " (MS)";
  if (intensity) return " (I)";
  return " (LR)";
}

// ---- ID3 tags ----

struct Id3Info {
  const char* id;
  const char* label;  // null: printed without a label
  const char* prefix;
};

// Text frames to show. The table order is the display order, whatever the order inside the tag.
const Id3Info kId3Info[] = {
    {"TIT2", "Title", nullptr},         {"TIT3", nullptr, nullptr},     {"TCOP", nullptr, "\xC2\xA9 "},
    {"TPRO", nullptr, "Produced (P) "}, {"TCOM", "Composer", nullptr},  {"TPE1", "Artist", nullptr},
    {"TPE2", "Orchestra", nullptr},     {"TPE3", "Conductor", nullptr}, {"TEXT", "Lyricist", nullptr},
    {"TALB", "Album", nullptr},         {"TRCK", "Track", nullptr},     {"TDRC", "Year", nullptr},
    {"TPUB", "Publisher", nullptr},     {"TCON", "Genre", nullptr},     {"TRSN", "Station", nullptr},
    {"TENC", "Encoder", nullptr},
};

// The text of a tag string as UTF-8 (the text form of this platform), or null.
char* TagText(const id3_ucs4_t* text) { return reinterpret_cast<char*>(id3_ucs4_utf8duplicate(text)); }

// ---- Keyboard ----

// Reads one byte from the terminal without line buffering or echo, waiting when asked.
int ReadTerminalByte(bool blocking) {
  // The terminal is switched for this one read only. The result is the byte, 0 when nothing is
  // waiting, or -1 on failure, so a zero byte looks the same as no key.
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) == -1) return -1;
  struct termios raw = saved;
  // Without ICANON a key arrives before Enter is pressed, and without ECHO it does not disturb the
  // status line. ISIG stays as found, so characters that the terminal turns into signals do not
  // arrive as bytes.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW changes the mode without discarding typed input, which TCSAFLUSH would do.
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == -1) return -1;

  int result = 0;
  struct pollfd waiting = {STDIN_FILENO, POLLIN, 0};
  // A timeout of -1 waits without limit and 0 returns at once. A signal that interrupts the wait
  // makes poll fail, and this is reported as -1.
  const int ready = poll(&waiting, 1, blocking ? -1 : 0);
  if (ready < 0) {
    result = -1;
  } else if (ready > 0) {
    unsigned char c = 0;
    const ssize_t count = read(STDIN_FILENO, &c, 1);
    // End of input gives a count of 0 and so also counts as a failure.
    result = count == 1 ? c : -1;
  }
  // The paths after the switch to raw mode all pass here; an early return above would leave the
  // user's terminal without echo.
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return result;
}

void ShowGainLabel(MadplayPlayer* player, double db) {
  // Static because the forced status call stores this pointer in stats->label, and a later status
  // line reads it after this function has returned.
  static char label[32];
  if (player->verbosity > 0) {
    std::snprintf(label, sizeof label, "%+.1f dB gain", db);
    MadplayShowStatus(&player->stats, nullptr, label, 1);
  }
}

}  // namespace

int MadplayStatusLength() { return g_statusLength; }

char MadplayDecimalPoint() {
  const struct lconv* conventions = std::localeconv();
  return conventions != nullptr && conventions->decimal_point != nullptr && conventions->decimal_point[0] != 0
             ? conventions->decimal_point[0]
             : '.';
}

void MadplayPrintBanner(FILE* stream) {
  std::fprintf(stream, "MPEG Audio Decoder %s\n", MAD_VERSION);
  std::fflush(stream);
}

// Text ending in a newline is a finished message; any other text is a status line, which ends in a
// carriage return so that the next output overwrites it. Returns the length of the text in bytes.
int MadplayMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);

  const bool endsLine = !text.empty() && text.back() == '\n';
  // Moves below the current status line so that the message does not overwrite it. A lone newline
  // skips this, because it serves to end the status line itself and would otherwise leave a blank
  // line.
  if (g_statusLength != 0 && endsLine && text.size() > 1) std::fputc('\n', stderr);
  std::fputs(text.c_str(), stderr);
  const int printed = static_cast<int>(text.size());
  // Blanks what is left of a longer predecessor: a 25-byte status after one of 40 is followed by
  // 15 spaces. Empty text thus wipes the whole line.
  if (!endsLine && printed < g_statusLength) std::fprintf(stderr, "%*s", g_statusLength - printed, "");

  g_statusLength = endsLine ? 0 : printed;
  if (!endsLine) {
    std::fputc('\r', stderr);
    std::fflush(stderr);
  }
  return printed;
}

// Prints one detail line. With a null format exactly one const char* must follow, which is wrapped
// and printed literally; tag contents go this way, so a percent sign in them is not taken as a
// conversion. A null label leaves the label column blank.
void MadplayDetail(const char* label, const char* format, ...) {
  // Ends a pending status line first, since the output below bypasses MadplayMessage and its
  // length tracking.
  if (g_statusLength != 0) MadplayMessage("\n");
  if (label != nullptr) {
    std::fprintf(stderr, "%*s: ", kDetailLabelWidth, label);
  } else {
    std::fprintf(stderr, "%*s", kDetailIndent, "");
  }
  va_list args;
  va_start(args, format);
  if (format != nullptr) {
    const std::string text = FormatV(format, args);
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
  } else {
    const char* text = va_arg(args, const char*);
    PrintWrapped(text != nullptr ? text : "");
  }
  va_end(args);
}

// Updates the bitrate statistics when given a frame header, then redraws the status line if it is
// due. Calls without a header, such as those from the key handler, only draw and do not count as a
// frame.
void MadplayShowStatus(MadplayStats* stats, const struct mad_header* header, const char* label, int force) {
  if (header != nullptr) {
    const uint32_t kbps = static_cast<uint32_t>(header->bitrate / 1000);
    stats->vbrRate += kbps;
    ++stats->vbrFrames;
    // Keeps a score of how variable the bitrate is: a change adds 128, a steady frame takes 1
    // away. One change after a steady run thus marks the stream as VBR until 128 steady frames
    // have passed, and the cap of 512 limits how long many changes linger. A stored bitrate of 0
    // means no earlier frame, so the first one is no change.
    if (stats->bitrate != 0 && stats->bitrate != kbps) {
      stats->vbr += 128;
    } else {
      stats->vbr -= 1;
    }
    if (stats->vbr < 0) stats->vbr = 0;
    if (stats->vbr > 512) stats->vbr = 512;
    stats->bitrate = kbps;
  }

  const uint32_t seconds = static_cast<uint32_t>(mad_timer_count(stats->globalTimer, MAD_UNITS_SECONDS));
  // Redraws at most once per second of playing time, unless forced or no status line is on screen,
  // for instance after a message ended it. The statistics above come first so that skipped redraws
  // still count their frames.
  if (seconds == stats->nsecs && g_statusLength != 0 && !force) return;
  stats->nsecs = seconds;

  mad_timer_t time = stats->globalTimer;
  if (stats->show == StatsShowCurrent) {
    time = stats->absoluteTimer;
  } else if (stats->show == StatsShowRemaining) {
    time = stats->totalTime;
    // With no known total time, the length is estimated from the byte count and the bitrate.
    if (mad_timer_sign(time) == 0 && stats->totalBytes != 0) {
      uint32_t rate = 0;
      if (stats->vbr > 0 && stats->vbrFrames != 0) {
        // One kbit/s is 125 bytes per second. At 128 kbps the rate is 16000, so 4800000 bytes are
        // taken as 300 seconds.
        rate = stats->vbrRate * 125 / stats->vbrFrames;
      } else {
        rate = stats->bitrate * 125;
      }
      // The rate is the denominator here and must not be 0; without a rate the total stays at
      // zero.
      if (rate != 0) mad_timer_set(&time, 0, stats->totalBytes, rate);
    }
    // Position minus total gives a negative time, which is how the remaining time is displayed: 50
    // seconds into 200 gives -150, shown as "-00:02:30".
    mad_timer_negate(&time);
    mad_timer_add(&time, stats->absoluteTimer);
  }
  const std::string timeText = FormatStatusTime(time);

  if (label != nullptr || stats->label != nullptr) {
    MadplayMessage("%s %s", timeText.c_str(), label != nullptr ? label : stats->label);
    // A forced label is kept by pointer and shown again on the next unforced redraw, which then
    // clears it. The text must therefore outlive this call.
    stats->label = force ? label : nullptr;
  } else if (header != nullptr) {
    const bool vbr = stats->vbr > 0 && stats->vbrFrames != 0;
    // The average is rounded to the nearest integer by doubling first: a sum of 500 over 3 frames
    // gives 333, then 334 / 2 = 167.
    MadplayMessage("%s Layer %s, %s%u kbps%s, %u Hz, %s%s, %s", timeText.c_str(), LayerName(header->layer),
                   vbr ? "VBR (avg " : "", vbr ? (stats->vbrRate * 2 / stats->vbrFrames + 1) / 2 : stats->bitrate,
                   vbr ? ")" : "", header->samplerate, ModeName(header->mode), JointStereoName(header),
                   (header->flags & MAD_FLAG_PROTECTION) ? "CRC" : "no CRC");
  } else {
    MadplayMessage("%s", timeText.c_str());
  }
}

void MadplayShowSummary(const MadplayPlayer* player) {
  const MadplayStats& stats = player->stats;
  const mad_timer_t played = stats.playTimer;
  char timeText[64];
  std::snprintf(timeText, sizeof timeText, "%lu:%02u:%02u%c%1u",
                static_cast<unsigned long>(mad_timer_count(played, MAD_UNITS_HOURS)),
                static_cast<unsigned>(mad_timer_count(played, MAD_UNITS_MINUTES) % 60),
                static_cast<unsigned>(mad_timer_count(played, MAD_UNITS_SECONDS) % 60), MadplayDecimalPoint(),
                static_cast<unsigned>(mad_timer_count(played, MAD_UNITS_DECISECONDS) % 10));

  // peakSample is taken after clipping and cannot exceed full scale, so with clipped samples the
  // true peak is full scale plus the largest overshoot. An overshoot of a quarter gives 1.25, or
  // +1.9 dB; an unclipped half-scale peak gives -6.0 dB.
  double peak = stats.audio.clippedSamples != 0 ? 1.0 + static_cast<double>(stats.audio.peakClipping) / MAD_F_ONE
                                                : static_cast<double>(stats.audio.peakSample) / MAD_F_ONE;
  char peakText[32];
  // Silence has no finite level in decibels, so the logarithm is skipped.
  if (peak > 0) {
    std::snprintf(peakText, sizeof peakText, "%+.1f", 20.0 * std::log10(peak));
  } else {
    std::snprintf(peakText, sizeof peakText, "-inf");
  }

  MadplayMessage("%lu %s (%s), %s dB %s, %lu %s\n", static_cast<unsigned long>(stats.playFramecount),
                 stats.playFramecount == 1 ? "frame decoded" : "frames decoded", timeText, peakText, "peak amplitude",
                 static_cast<unsigned long>(stats.audio.clippedSamples),
                 stats.audio.clippedSamples == 1 ? "clipped sample" : "clipped samples");
}

// Shows the known text frames in table order, then one comment. A null tag prints nothing.
void MadplayShowId3(const struct id3_tag* tag) {
  if (tag == nullptr) return;
  for (const Id3Info& info : kId3Info) {
    const struct id3_frame* frame = id3_tag_findframe(tag, info.id, 0);
    if (frame == nullptr) continue;
    // Field 0 of a text frame is its encoding; field 1 holds the list of strings.
    const union id3_field* field = id3_frame_field(frame, 1);
    if (field == nullptr || id3_field_type(field) != ID3_FIELD_TYPE_STRINGLIST) continue;
    const unsigned count = id3_field_getnstrings(field);
    for (unsigned j = 0; j < count; ++j) {
      const id3_ucs4_t* text = id3_field_getstrings(field, j);
      if (text == nullptr) continue;
      // Replaces a numeric genre by its name, for example 17 by Rock.
      if (std::strcmp(info.id, ID3_FRAME_GENRE) == 0) text = id3_genre_name(text);
      // The duplicate is allocated with malloc and belongs to this loop, which frees it after
      // printing.
      char* utf8 = TagText(text);
      if (utf8 == nullptr) {
        MadplayReportError("id3", "not enough memory to display tag");
        return;
      }
      const std::string shown = std::string(info.prefix != nullptr ? info.prefix : "") + utf8;
      // Only the first string carries the label; further ones line up beneath it. The null format
      // selects literal, wrapped output.
      MadplayDetail(j == 0 ? info.label : nullptr, nullptr, shown.c_str());
      std::free(utf8);
    }
  }

  // Takes the first comment frame whose description is empty and ignores those with one. In a
  // comment frame, field 2 is the description and field 3 the full text.
  for (unsigned i = 0;; ++i) {
    const struct id3_frame* frame = id3_tag_findframe(tag, ID3_FRAME_COMMENT, i);
    if (frame == nullptr) break;
    const union id3_field* description = id3_frame_field(frame, 2);
    const union id3_field* body = id3_frame_field(frame, 3);
    if (description == nullptr || body == nullptr) continue;
    const id3_ucs4_t* name = id3_field_getstring(description);
    if (name == nullptr || *name != 0) continue;
    const id3_ucs4_t* text = id3_field_getfullstring(body);
    if (text == nullptr) break;
    char* utf8 = TagText(text);
    if (utf8 == nullptr) {
      MadplayReportError("id3", "not enough memory to display tag");
      return;
    }
    MadplayDetail("Comment", nullptr, utf8);
    std::free(utf8);
    break;
  }
}

void MadplayShowReplayGain(const ReplayGain* gain) {
  // Only the two known kinds of gain are shown, and only with an originator set; an unused entry
  // prints nothing.
  if ((gain->name != 1 && gain->name != 2) || gain->originator == 0) return;
  // The adjustment is stored in tenths of a decibel, so -64 prints as "-6.4 dB".
  MadplayDetail(gain->name == 1 ? "Radio Gain" : "Audiophile Gain", "%+.1f dB => %d dB SPL (%s)",
                gain->adjustment / 10.0, 83, ReplayGainOriginatorName(gain));
}

// Prints the encoder string, then the LAME and Xing details, each group only if its flag says that
// it was present.
void MadplayShowLameTag(const FrameTag* tag) {
  std::string version = tag->encoder;
  // Puts a space before the first digit unless a space or 'v' already precedes it: "LAME3.100"
  // becomes "LAME 3.100". Only the first digit is considered.
  for (size_t i = 1; i < version.size(); ++i) {
    if (version[i] >= '0' && version[i] <= '9') {
      if (version[i - 1] != ' ' && version[i - 1] != 'v') version = version.substr(0, i) + ' ' + version.substr(i);
      break;
    }
  }
  MadplayDetail("Encoder Version", "%s", version.c_str());

  if (tag->flags & TagFlagLame) {
    const LameInfo& lame = tag->lame;
    // The entries not listed are null and are shown as "unknown" by the check below.
    static const char* const kMethods[16] = {"unknown", "constant", "ABR",     "1 (old/rh)",          "2 (mtrh)",
                                             "3 (mt)",  "4",        "unknown", "constant (two-pass)", "ABR (two-pass)"};
    const int method = lame.vbrMethod;
    const char* methodName = method >= 0 && method < 16 && kMethods[method] != nullptr ? kMethods[method] : "unknown";
    MadplayDetail("VBR Method", "%s", methodName);

    // What the bitrate field means depends on the method: the rate itself for constant, the target
    // for ABR, the minimum for methods 3 to 6. For other methods the line is left out.
    const char* bitrateLabel = nullptr;
    if (method == 1 || method == 8) {
      bitrateLabel = "Bitrate";
    } else if (method == 2 || method == 9) {
      bitrateLabel = "Target Bitrate";
    } else if (method >= 3 && method <= 6) {
      bitrateLabel = "Minimum Bitrate";
    }
    // The plus marks 255 as a lower bound rather than an exact rate.
    if (bitrateLabel != nullptr) MadplayDetail(bitrateLabel, "%u%s kbps", lame.bitrate, lame.bitrate == 255 ? "+" : "");

    static const char* const kStereo[8] = {"mono",  "normal", "dual channel", "joint",
                                           "force", "auto",   "intensity",    "undefined"};
    // The mask keeps the index inside the eight entries.
    MadplayDetail("Stereo Mode", "%s", kStereo[lame.stereoMode & 7]);

    char preset[32];
    // One number covers several ranges: 8 to 320 is an average bitrate, 410 to 500 in steps of ten
    // is V9 down to V0 (480 gives V2), and 1000 to 1007 index the named presets.
    if (lame.preset >= 8 && lame.preset <= 320) {
      std::snprintf(preset, sizeof preset, "ABR %d", lame.preset);
    } else if (lame.preset == 0) {
      std::snprintf(preset, sizeof preset, "none");
    } else if (lame.preset >= 410 && lame.preset <= 500 && lame.preset % 10 == 0) {
      std::snprintf(preset, sizeof preset, "V%d", (500 - lame.preset) / 10);
    } else {
      static const char* const kNamed[] = {"r3mix",         "standard",     "extreme", "insane",
                                           "standard/fast", "extreme/fast", "medium",  "medium/fast"};
      if (lame.preset >= 1000 && lame.preset <= 1007) {
        std::snprintf(preset, sizeof preset, "%s", kNamed[lame.preset - 1000]);
      } else {
        std::snprintf(preset, sizeof preset, "unknown");
      }
    }
    MadplayDetail("Preset", "%s", preset);

    MadplayDetail("Unwise Settings", "%s", (lame.flags & 0x10) ? "yes" : "no");
    // The low four bits are encoder options. Bits 0x04 and 0x08 both print as "--nogap" here and
    // are told apart in the next detail.
    if (lame.flags & 0x0F) {
      MadplayDetail("Encoding Flags", "%s%s%s", (lame.flags & 0x01) ? "--nspsytune " : "",
                    (lame.flags & 0x02) ? "--nssafejoint " : "", (lame.flags & 0x0C) ? "--nogap" : "");
    }
    if (lame.flags & 0x0C) {
      const bool following = (lame.flags & 0x04) != 0;
      const bool preceding = (lame.flags & 0x08) != 0;
      MadplayDetail("No Gap", "%s",
                    following && preceding ? "following or preceding"
                    : following            ? "following"
                                           : "preceding");
    }
    if (lame.lowpassFilter != 0) {
      MadplayDetail("Lowpass Filter", "%u Hz", lame.lowpassFilter);
    } else {
      MadplayDetail("Lowpass Filter", "unknown");
    }
    MadplayDetail("ATH Type", "%u", lame.athType);
    MadplayDetail("Noise Shaping", "%u", lame.noiseShaping);
    static const char* const kSurround[4] = {"none", "DPL", "DPL2", "Ambisonic"};
    MadplayDetail("Surround", "%s", lame.surround >= 0 && lame.surround < 4 ? kSurround[lame.surround] : "unknown");
    MadplayDetail("Start Delay", "%u samples", lame.startDelay);
    MadplayDetail("End Padding", "%u samples", lame.endPadding);
    static const char* const kSource[4] = {"32 kHz or lower", "44.1 kHz", "48 kHz", "higher than 48 kHz"};
    MadplayDetail("Source Rate", "%s", kSource[lame.sourceSampleRate & 3]);
    // The gain is stored in steps of 1.5 dB, so 4 prints as "+6.0 dB".
    if (lame.gain != 0) MadplayDetail("Gain", "%+.1f dB", lame.gain * 1.5);
    // A peak of 0 is skipped, as it has no logarithm.
    if (lame.peak > 0) {
      const double peak = static_cast<double>(lame.peak) / MAD_F_ONE;
      MadplayDetail("Peak Amplitude", "%.8f (%+.1f dB)", peak, 20.0 * std::log10(peak));
    }
    MadplayShowReplayGain(&lame.replayGain[0]);
    MadplayShowReplayGain(&lame.replayGain[1]);
    MadplayDetail("Music Length", "%lu bytes", static_cast<unsigned long>(lame.musicLength));
  }

  if (tag->flags & TagFlagXing) {
    const XingInfo& xing = tag->xing;
    if (xing.flags & XingFlagFrames) MadplayDetail("Audio Frames", "%lu", static_cast<unsigned long>(xing.frames));
    // The byte count is left out when it equals the music length already printed from the LAME
    // part.
    if ((xing.flags & XingFlagBytes) && !((tag->flags & TagFlagLame) && xing.bytes == tag->lame.musicLength))
      MadplayDetail("Data Bytes", "%lu", static_cast<unsigned long>(xing.bytes));
    // The stored scale runs the other way from the displayed one: 22 prints as "78/100".
    if ((tag->flags & TagFlagVbr) && (xing.flags & XingFlagScale))
      MadplayDetail("VBR Scale", "%ld/100", 100L - xing.scale);
  }
}

// Returns the key, -1 after reporting an error, or 0 when not blocking and no key is waiting. A
// blocking call never returns 0.
int MadplayReadKey(int blocking) {
  if (!isatty(STDIN_FILENO)) {
    MadplayReportError("tty", "no terminal");
    return -1;
  }
  while (true) {
    const int c = ReadTerminalByte(blocking != 0);
    if (c == -1) {
      MadplayReportError("tty", "read failed");
      return -1;
    }
    if (c != 0 || !blocking) return c;
  }
}

int MadplayStopOutput(MadplayPlayer* player, int flush) {
  // Without an output there is nothing to stop, and this counts as success.
  if (player->output.command == nullptr) return 0;
  AudioControl control;
  AudioControlInit(&control, AudioCommandStop);
  control.stop.flush = flush;
  return player->output.command(&control);
}

// Looks for a key without waiting, so playback goes on when there is none. For keys that end the
// track, player->control records what comes next and MAD_FLOW_STOP ends the decoding.
int MadplayTtyFilter(void* data, struct mad_frame*) {
  auto* player = static_cast<MadplayPlayer*>(data);
  int key = MadplayReadKey(0);
  if (key == -1) return MAD_FLOW_BREAK;
  if (key == 0) return MAD_FLOW_CONTINUE;

  // Once set, it stays set for the keys that follow in this call, so that the exits at the end of
  // the loop stop decoding instead of resuming it.
  bool stopped = false;
  while (true) {
    switch (key) {
      case 'q':
      case 'Q':
      case 0x03:
        player->control = PlayerControlStop;
        MadplayStopOutput(player, 1);
        return MAD_FLOW_STOP;

      case 'f':
      case '>':
      case 0x0E:
        player->control = PlayerControlNext;
        MadplayStopOutput(player, 1);
        return MAD_FLOW_STOP;

      case 'b':
      case '<':
      case 0x10: {
        mad_timer_t four;
        mad_timer_set(&four, 4, 0, 0);
        // Goes back a track if playback was stopped or is less than 4 seconds in; otherwise the
        // current one starts over.
        player->control = stopped || mad_timer_compare(player->stats.playTimer, four) < 0 ? PlayerControlPrevious
                                                                                          : PlayerControlReplay;
        MadplayStopOutput(player, 1);
        return MAD_FLOW_STOP;
      }

      case 's':
        stopped = true;
        // Set before waiting, so that leaving with 'p' or a gain key plays the track again from
        // its start. Keys such as 'q' overwrite it.
        player->control = PlayerControlReplay;
        [[fallthrough]];
      case 'p': {
        // Only a stop asks the output to flush; a pause passes 0.
        MadplayStopOutput(player, stopped ? 1 : 0);
        MadplayMessage(" --%s--", stopped ? "Stopped" : "Paused");
        key = MadplayReadKey(1);
        // An empty status wipes the "Paused" or "Stopped" text from the line.
        MadplayMessage("%s", "");
        if (key == -1) return MAD_FLOW_BREAK;
        // A second 'p' resumes after a pause; after a stop it ends decoding, and the replay
        // request set above takes effect.
        if (key == 'p') return stopped ? MAD_FLOW_STOP : MAD_FLOW_CONTINUE;
        // Continues the while loop, not the switch, with the new key. After a pause, a key that
        // does not end the track takes effect and playback then resumes.
        continue;  // any other key is handled as if just read
      }

      case '+': ShowGainLabel(player, MadplaySetGain(player, GainAttenuation | GainRelative, +0.5)); break;
      case '-': ShowGainLabel(player, MadplaySetGain(player, GainAttenuation | GainRelative, -0.5)); break;
      case '_': ShowGainLabel(player, MadplaySetGain(player, GainAttenuation, 0.0)); break;
      case '=': ShowGainLabel(player, MadplaySetGain(player, 0, 0.0)); break;

      case '1': player->output.select = 1; break;
      case '2': player->output.select = 2; break;

      case 'i':
      case '?':
        // Only for quiet operation: shows the path once and ends the line so that it stays on
        // screen.
        if (player->verbosity <= 0) {
          MadplayShowStatus(&player->stats, nullptr, player->input.path, 1);
          MadplayMessage("\n");
        }
        break;

      case 't':
        if (player->verbosity > 0) {
          const char* label = nullptr;
          // Cycles from overall to remaining to current and back to overall. The labels are
          // literals, so the status code may keep their pointers.
          switch (player->stats.show) {
            case StatsShowOverall:
              player->stats.show = StatsShowRemaining;
              label = "[Current Time Remaining]";
              break;
            case StatsShowCurrent:
              player->stats.show = StatsShowOverall;
              label = "[Overall Time]";
              break;
            default:
              player->stats.show = StatsShowCurrent;
              label = "[Current Time]";
              break;
          }
          MadplayShowStatus(&player->stats, nullptr, label, 1);
        }
        break;

      case 'x':
        // Quitting ends the whole play; the host process goes on.
        player->control = PlayerControlStop;
        MadplayStopOutput(player, 1);
        return MAD_FLOW_STOP;

      default: break;
    }
    return stopped ? MAD_FLOW_STOP : MAD_FLOW_CONTINUE;
  }
}
