// The argument lists of the library: the option parser (GNU getopt_long semantics with argument
// permutation), the option table, and the readers of times, decibels and hertz.
#include "MadPlayer/Madplay.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Required takes the rest of the word or, failing that, the next argument. Optional takes only
// attached text: "-r5" repeats five times, while "-r 5" leaves "5" among the non-options.
enum class Argument { None, Required, Optional };

// Codes of the options without a short letter.
enum : int {
  // Numbering starts above the value of every letter in kShortOptions, so both kinds of code share
  // one int and one switch in ApplyOption.
  OptionDisplayTime = 256,
  OptionDownsample,
  OptionFadeIn,
  OptionTtyControl,
  OptionNoTtyControl,
  OptionAncillaryOutput,
  OptionLicense,
};

struct LongOption {
  const char* name;
  Argument argument;
  int code;
};

// One colon behind a letter marks a required value, two colons an optional one. The colon itself
// is therefore never an option, which both lookups below check.
const char kShortOptions[] = "vqQio:b:R:da:A:G::12mSs:t:zr::TVh";

// Where an option has a short letter too, the argument kind must agree with kShortOptions:
// ApplyOption uses required values without testing them for null.
const LongOption kLongOptions[] = {
    {"verbose", Argument::None, 'v'},
    {"quiet", Argument::None, 'q'},
    {"very-quiet", Argument::None, 'Q'},
    {"ignore-crc", Argument::None, 'i'},
    {"output", Argument::Required, 'o'},
    {"bit-depth", Argument::Required, 'b'},
    {"sample-rate", Argument::Required, 'R'},
    {"no-dither", Argument::None, 'd'},
    {"amplify", Argument::Required, 'a'},
    {"attenuate", Argument::Required, 'a'},
    {"pre-amp", Argument::Required, 'a'},
    {"adjust-volume", Argument::Required, 'A'},
    {"replay-gain", Argument::Optional, 'G'},
    {"left", Argument::None, '1'},
    {"right", Argument::None, '2'},
    {"mono", Argument::None, 'm'},
    {"stereo", Argument::None, 'S'},
    {"start", Argument::Required, 's'},
    {"time", Argument::Required, 't'},
    {"shuffle", Argument::None, 'z'},
    {"repeat", Argument::Optional, 'r'},
    {"show-tags-only", Argument::None, 'T'},
    {"display-time", Argument::Required, OptionDisplayTime},
    {"downsample", Argument::None, OptionDownsample},
    {"fade-in", Argument::Optional, OptionFadeIn},
    {"tty-control", Argument::None, OptionTtyControl},
    {"no-tty-control", Argument::None, OptionNoTtyControl},
    {"ancillary-output", Argument::Required, OptionAncillaryOutput},
    {"help", Argument::None, 'h'},
    {"version", Argument::None, 'V'},
    {"license", Argument::None, OptionLicense},
};

Argument ShortArgument(char letter) {
  // Asked for 0, strchr finds the terminator, and at[1] would then read past the end of the table.
  if (letter == ':' || letter == 0) return Argument::None;
  const char* at = std::strchr(kShortOptions, letter);
  if (at == nullptr) return Argument::None;
  if (at[1] != ':') return Argument::None;
  return at[2] == ':' ? Argument::Optional : Argument::Required;
}

bool IsShortOption(char letter) {
  return letter != ':' && letter != 0 && std::strchr(kShortOptions, letter) != nullptr;
}

// The argument points into the caller's strings. It survives the permutation of argv, but the
// player keeps some of these pointers as paths, so the strings must outlive it.
struct ParsedOption {
  int code;
  const char* argument;  // null when none was given
};

// Splits argv[1..] into options and non-options. The list is permuted in place so that the
// non-options stand last, in their original order. Unknown or malformed options are warned about
// and left out.
std::vector<ParsedOption> ParseArguments(int argc, const char** argv) {
  // The program name, options and their values gather in one list, operands in another that is
  // appended at the end: prog a.mp3 -s 10 b.mp3 becomes prog -s 10 a.mp3 b.mp3.
  std::vector<ParsedOption> options;
  std::vector<const char*> reordered;
  std::vector<const char*> operands;
  if (argc > 0) reordered.push_back(argv[0]);

  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    // Whatever stands behind "--" reaches the operands through the last loop, even if it starts
    // with a dash.
    if (std::strcmp(arg, "--") == 0) {
      reordered.push_back(arg);
      ++i;
      break;
    }
    // A lone "-" counts as an operand; PlayOne takes it for standard input.
    if (arg[0] != '-' || arg[1] == 0) {
      operands.push_back(arg);
      continue;
    }
    reordered.push_back(arg);

    if (arg[1] == '-') {
      const char* name = arg + 2;
      const char* equals = std::strchr(name, '=');
      const size_t length = equals != nullptr ? static_cast<size_t>(equals - name) : std::strlen(name);
      const LongOption* match = nullptr;
      bool ambiguous = false;
      // A name may be cut to any prefix that leaves a single code: "--verb" finds verbose, while
      // "--ver" also fits very-quiet and version and is refused. An exact name ends the search and
      // clears an earlier ambiguity.
      for (const LongOption& option : kLongOptions) {
        if (std::strncmp(option.name, name, length) != 0) continue;
        if (std::strlen(option.name) == length) {
          match = &option;
          ambiguous = false;
          break;
        }
        if (match != nullptr && match->code != option.code) ambiguous = true;
        if (match == nullptr) match = &option;
      }
      if (match == nullptr || ambiguous) {
        MadplayWarn("%s option '%s'", ambiguous ? "ambiguous" : "unrecognized", arg);
        continue;
      }
      const char* value = equals != nullptr ? equals + 1 : nullptr;
      // This refuses "--mono=" as well: the text behind the sign is empty, but the pointer is not
      // null.
      if (match->argument == Argument::None && value != nullptr) {
        MadplayWarn("option '--%s' doesn't allow an argument", match->name);
        continue;
      }
      if (match->argument == Argument::Required && value == nullptr) {
        if (i + 1 >= argc) {
          MadplayWarn("option '--%s' requires an argument", match->name);
          continue;
        }
        // The next word is the value whatever it looks like, so "--attenuate -6" works. Advancing
        // i keeps it from being read again as an option.
        value = argv[++i];
        reordered.push_back(value);
      }
      options.push_back({match->code, value});
      continue;
    }

    // One word may hold several letters: "-vs1:30" yields v, then s with "1:30". A letter that
    // takes an argument ends the word, because the rest is its value. After an unknown letter the
    // scan goes on.
    for (const char* letter = arg + 1; *letter != 0; ++letter) {
      if (!IsShortOption(*letter)) {
        MadplayWarn("invalid option -- '%c'", *letter);
        continue;
      }
      const Argument argument = ShortArgument(*letter);
      if (argument == Argument::None) {
        options.push_back({*letter, nullptr});
        continue;
      }
      const char* value = letter[1] != 0 ? letter + 1 : nullptr;
      if (argument == Argument::Required && value == nullptr) {
        if (i + 1 >= argc) {
          MadplayWarn("option requires an argument -- '%c'", *letter);
          break;
        }
        value = argv[++i];
        reordered.push_back(value);
      }
      options.push_back({*letter, value});
      break;
    }
  }
  for (; i < argc; ++i) operands.push_back(argv[i]);

  reordered.insert(reordered.end(), operands.begin(), operands.end());
  // Written back only now, since the loops above still read argv.
  for (size_t k = 0; k < reordered.size() && static_cast<int>(k) < argc; ++k) argv[k] = reordered[k];
  return options;
}

// Whether `word` is a non-empty prefix of `full`, compared case-sensitively.
bool IsPrefixOf(const char* word, const char* full) {
  // An empty word must fail here, because strncmp over zero characters would match every name.
  const size_t length = std::strlen(word);
  return length > 0 && std::strncmp(word, full, length) == 0 && length <= std::strlen(full);
}

// The cast is needed because isspace is undefined for negative values, which bytes above 127 give
// where char is signed.
const char* SkipSpace(const char* p) {
  while (*p != 0 && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// A base-10 number without sign at *p; false (and *p unchanged) when no digit stands there.
// `negative` is set for a '-' in front of the digits.
bool ReadNumber(const char*& p, unsigned long& value, bool& negative) {
  // Reading goes through a copy, so a failed call leaves even the leading blanks unread.
  const char* q = SkipSpace(p);
  negative = false;
  if (*q == '+' || *q == '-') {
    negative = *q == '-';
    ++q;
  }
  if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
  unsigned long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*q))) {
    const unsigned digit = static_cast<unsigned>(*q - '0');
    // On overflow the value sticks at ULONG_MAX, since the same test then holds for each later
    // digit. As a count of seconds it is refused against kMaxSeconds.
    if (v > (ULONG_MAX - digit) / 10) {
      v = ULONG_MAX;
    } else {
      v = v * 10 + digit;
    }
    ++q;
  }
  value = v;
  p = q;
  return true;
}

// Largest whole seconds a time text may name (about 30000 years).
constexpr unsigned long kMaxSeconds = 1000000000000ul;

// MadplayDie returns, so a refused value only leaves its case and later options are still applied;
// MadplaySetup checks the outcome at the end. The two flags record explicit choices, which
// settings implied by other options must not override, whatever the order.
void ApplyOption(MadplayPlayer* player, const ParsedOption& option, bool& attenuationGiven, bool& ttyGiven) {
  const char* arg = option.argument;
  switch (option.code) {
    case 'v': player->verbosity = 1; break;
    case 'q':
      player->verbosity = -1;
      if (!ttyGiven) player->options &= ~PlayerOptionTtyControl;
      break;
    case 'Q':
      player->verbosity = -2;
      if (!ttyGiven) player->options &= ~PlayerOptionTtyControl;
      break;
    case 'i': player->options |= PlayerOptionIgnoreCrc; break;
    case 'o':
      if (player->output.path != nullptr) {
        MadplayDie("multiple output destinations not supported");
        break;
      }
      player->output.path = arg;
      // With no output command set yet, one is selected and the path loses everything up to its
      // first colon: "wave:out.wav" leaves "out.wav".
      if (player->output.command == nullptr) {
        player->output.command = SelectAudioOutput(nullptr);
        if (const char* colon = std::strchr(arg, ':')) player->output.path = colon + 1;
      }
      if (!ttyGiven) player->options &= ~PlayerOptionTtyControl;
      break;
    case 'b': {
      char* end = nullptr;
      errno = 0;
      const long depth = std::strtol(arg, &end, 10);
      // strtol reports overflow only through errno, hence the reset before the call. The INT_MAX
      // bound matters where long is wider than int.
      if (end == arg || depth < 1 || depth > INT_MAX || errno == ERANGE) {
        MadplayDie("invalid bit depth \"%s\"", arg);
        break;
      }
      player->output.precisionIn = static_cast<unsigned>(depth);
      break;
    }
    case 'R': player->output.speedRequest = MadplayGetHertz(arg); break;
    case 'd': player->output.sampleMode = Round; break;
    case 'a':
      player->output.attenuation = MadplayGetDecibels(arg);
      attenuationGiven = true;
      break;
    case 'A':
      player->output.volumeAdjust = MadplayGetDecibels(arg);
      // The flag stops PlayOne from resetting the volume adjustment at each entry, so a value
      // given here holds for the whole list.
      player->options |= PlayerOptionIgnoreVolAdj;
      break;
    case 'G':
      player->output.replayGain |= ReplayGainEnabled;
      if (arg != nullptr) {
        if (IsPrefixOf(arg, "audiophile")) {
          player->output.replayGain |= ReplayGainAudiophile;
        } else if (!IsPrefixOf(arg, "radio")) {
          MadplayDie("invalid Replay Gain argument \"%s\"", arg);
        }
      }
      // An earlier -a blocks this default and a later one overwrites it, so the explicit value
      // wins in either order.
      if (!attenuationGiven) player->output.attenuation = +6.0;
      break;
    case '1': player->output.select = 1; break;
    case '2': player->output.select = 2; break;
    case 'm': player->output.select = 3; break;
    case 'S': player->output.select = 4; break;
    case 's':
      // A negative start is allowed: StartRun turns it into that much silence before the first
      // entry.
      player->globalStart = MadplayGetTime(arg, false, "start time");
      player->options |= PlayerOptionSkip;
      break;
    case 't':
      // This is still a length. MadplaySetup adds the start once all options are read, so -s and
      // -t may come in any order.
      player->globalStop = MadplayGetTime(arg, true, "playing time");
      player->options |= PlayerOptionTimed;
      break;
    case 'z': player->options |= PlayerOptionShuffle; break;
    case 'r':
      if (arg != nullptr) {
        char* end = nullptr;
        errno = 0;
        const long count = std::strtol(arg, &end, 10);
        if (end == arg || count < 1 || count > INT_MAX || errno == ERANGE) {
          MadplayDie("invalid repeat count \"%s\"", arg);
          break;
        }
        player->repeat = static_cast<int>(count);
      } else {
        // PlayAll takes -1 as repetition without end.
        player->repeat = -1;
      }
      break;
    case 'T': player->options |= PlayerOptionShowTagsOnly; break;
    case OptionDisplayTime:
      if (IsPrefixOf(arg, "remaining")) {
        player->stats.show = StatsShowRemaining;
      } else if (IsPrefixOf(arg, "current")) {
        player->stats.show = StatsShowCurrent;
      } else if (IsPrefixOf(arg, "overall")) {
        player->stats.show = StatsShowOverall;
      } else {
        MadplayDie("invalid display time argument \"%s\"", arg);
      }
      break;
    case OptionDownsample: player->options |= PlayerOptionDownsample; break;
    case OptionFadeIn:
      player->fadeIn = MadplayGetTime(arg != nullptr ? arg : "0:05", true, "fade-in time");
      player->options |= PlayerOptionFadeIn;
      break;
    case OptionTtyControl:
      player->options |= PlayerOptionTtyControl;
      ttyGiven = true;
      break;
    case OptionNoTtyControl:
      player->options &= ~PlayerOptionTtyControl;
      ttyGiven = true;
      break;
    case OptionAncillaryOutput:
      if (player->ancillary.path != nullptr) {
        MadplayDie("multiple output destinations not supported");
        break;
      }
      player->ancillary.path = arg;
      break;
    default:
      // Help, version and licence texts are not part of the library.
      break;
  }
}

void PrintMessage(const char* format, va_list args) {
  std::fprintf(stderr, "%s: ", g_madplayProgramName != nullptr ? g_madplayProgramName : "");
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

}  // namespace

// Unlike MadplayDie, this leaves the argument list accepted.
void MadplayWarn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintMessage(format, args);
  va_end(args);
}

namespace {
// Set by MadplayDie while an argument list is parsed; the entry then refuses the list.
bool g_argumentsRefused = false;
}  // namespace

// Control comes back to the caller, which must still leave its case or return a harmless value.
void MadplayDie(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintMessage(format, args);
  va_end(args);
  // A library never ends its host process: the list is refused instead.
  g_argumentsRefused = true;
}

// Sums signed terms, each a colon-separated time with an optional decimal fraction, or a quotient:
// "1:30.5-0:10" gives 90.5 - 10 = 80.5 seconds. Malformed text returns -1 and leaves *time alone;
// empty text counts as zero.
int MadplayParseTime(const char* text, mad_timer_t* time) {
  mad_timer_t result = mad_timer_zero;
  const char* p = SkipSpace(text);
  const char decimalPoint = MadplayDecimalPoint();

  bool more = true;
  while (more) {
    char sign = 0;
    if (*p == '+' || *p == '-') sign = *p++;

    unsigned long seconds = 0;
    unsigned long numerator = 0;
    unsigned long denominator = 0;
    unsigned long value = 0;
    bool negative = false;
    while (ReadNumber(p, value, negative)) {
      if (negative) return -1;
      // The limits are tested before the addition here and the multiplication below, so neither
      // can wrap.
      if (value > kMaxSeconds || seconds > kMaxSeconds - value) return -1;
      seconds += value;
      if (*p != ':') break;
      ++p;
      if (seconds > kMaxSeconds / 60) return -1;
      // Each colon scales what was read so far: "1:02:03" runs through 1, 60, 62, 3720 and 3723.
      seconds *= 60;
    }

    if (*p == '.' || (decimalPoint != 0 && *p == decimalPoint)) {
      ++p;
      denominator = 1;
      int digits = 0;
      // Without this test "5.-3" would pass as 5 minus 3.
      if (*p == '-') return -1;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Digits past nanoseconds add nothing a frame could tell.
        if (digits < 9) {
          numerator = numerator * 10 + static_cast<unsigned long>(*p - '0');
          denominator *= 10;
        }
        ++digits;
        ++p;
      }
    } else if (*p == '/') {
      ++p;
      // The whole count so far becomes the numerator: "1:30/4" is 90/4, or 22.5 seconds. A zero
      // divisor is refused.
      if (!ReadNumber(p, value, negative) || negative || value == 0) return -1;
      numerator = seconds;
      denominator = value;
      seconds = 0;
    }

    mad_timer_t term;
    mad_timer_set(&term, seconds, numerator, denominator != 0 ? denominator : 1);
    if (sign == '-') mad_timer_negate(&term);
    mad_timer_add(&result, term);

    // A further term must follow without a blank: "1+2" is 3 seconds, but in "1 +2" the loop ends
    // at the blank and the leftover sign fails the check below.
    more = *p == '+' || *p == '-';
  }

  p = SkipSpace(p);
  if (*p != 0) return -1;
  *time = result;
  return 0;
}

// Unreadable text yields zero. A time that is zero or negative where a positive one is needed is
// refused too, yet returned as parsed.
mad_timer_t MadplayGetTime(const char* text, bool positive, const char* label) {
  mad_timer_t time;
  if (MadplayParseTime(text, &time) == -1) {
    MadplayDie("invalid %s value \"%s\"", label, text);
    return mad_timer_zero;
  }
  if (positive && mad_timer_sign(time) <= 0) MadplayDie("%s must be positive", label);
  return time;
}

// Accepts "-6", "-6.5 dB" and "3db". strtod also reads "nan", refused here, and "inf", which the
// range check in MadplayGetDecibels catches.
int MadplayParseDecibels(const char* text, double* db) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || std::isnan(value)) return -1;
  const char* p = SkipSpace(end);
  if (strncasecmp(p, "dB", 2) == 0) p = SkipSpace(p + 2);
  if (*p != 0) return -1;
  *db = value;
  return 0;
}

double MadplayGetDecibels(const char* text) {
  double db = 0;
  if (MadplayParseDecibels(text, &db) == -1) {
    MadplayDie("invalid decibel value \"%s\"", text);
    return 0;
  }
  if (db < -175 || db > 18) {
    MadplayDie("decibel value must be in the range %+d to %+d dB", -175, 18);
    return 0;
  }
  return db;
}

// In "44.1 kHz" the k turns 44.1 into 44100 and the unit is then skipped; "48k" and plain "44100"
// work as well.
int MadplayParseHertz(const char* text, double* hertz) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || std::isnan(value)) return -1;
  const char* p = SkipSpace(end);
  if (*p == 'k' || *p == 'K') {
    value *= 1000;
    p = SkipSpace(p + 1);
  }
  if (strncasecmp(p, "Hz", 2) == 0) p = SkipSpace(p + 2);
  if (*p != 0) return -1;
  *hertz = value;
  return 0;
}

unsigned MadplayGetHertz(const char* text) {
  double hertz = 0;
  if (MadplayParseHertz(text, &hertz) == -1) {
    MadplayDie("invalid hertz value \"%s\"", text);
    // ConfigureOutput reads 0 as no requested rate, so the value is harmless after a refusal.
    return 0;
  }
  if (!(hertz >= 1000 && hertz <= 65535)) {
    MadplayDie("hertz value must be in the range %u to %u Hz", 1000u, 65535u);
    return 0;
  }
  return static_cast<unsigned>(hertz + 0.5);
}

// Returns 1 for an accepted list and 0 for a refused one. The program name is borrowed from
// argv[0], not copied.
int MadplaySetup(int argc, const char** argv, MadplayPlayer* player) {
  g_madplayProgramName = argc > 0 ? argv[0] : nullptr;
  g_argumentsRefused = false;
  // This wipes the whole player, so it must come before the first option. The terminal default
  // follows directly, so that options can still clear it.
  MadplayPlayerInit(player);
  if (isatty(STDIN_FILENO)) player->options |= PlayerOptionTtyControl;

  bool attenuationGiven = false;
  bool ttyGiven = false;
  for (const ParsedOption& option : ParseArguments(argc, argv)) ApplyOption(player, option, attenuationGiven, ttyGiven);

  if (player->verbosity >= 0) MadplayPrintBanner(stderr);

  if (player->output.replayGain & ReplayGainEnabled) {
    // The flag is already set when -A was given, hence the warning. Otherwise it is set here, so
    // that PlayOne leaves the volume adjustment alone while Replay Gain is on.
    if (player->options & PlayerOptionIgnoreVolAdj) {
      MadplayWarn("volume adjustment ignored with Replay Gain enabled");
    } else {
      player->options |= PlayerOptionIgnoreVolAdj;
    }
  }

  if ((player->options & PlayerOptionShowTagsOnly) && player->repeat != 1) {
    MadplayWarn("ignoring repeat");
    player->repeat = 1;
  }

  // Turns the playing time into an end position on the global timer: -s 30 -t 60 stops at 90, and
  // -s -5 -t 60 at 55, since the timer then starts at -5.
  if (player->options & PlayerOptionTimed) mad_timer_add(&player->globalStop, player->globalStart);
  return g_argumentsRefused ? 0 : 1;
}
