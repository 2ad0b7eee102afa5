// Command-line option framework of the engine: option table rows, the split of an argument list
// into option groups (global, one per input file, one per output file), applying a group to an
// option context, routing of options that no row knows into the codec, container and scaler
// option stores, number, time and log-level parsing, the report file and the library log
// callbacks, and the helpers the other engine files share.
//
// Where the command-line tool would end its process, a run of the engine ends instead: exit_run
// throws FFRunEnded, which never leaves the engine (every entry point catches it, runs the clean-up
// and returns its failure result). Nothing here is thrown through library code.
#pragma once

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

class CFFMpeg;
class CFFCmdUtils;

// Ends the current engine run with a failure result.
struct FFRunEnded {
  int code;
};
[[noreturn]] void exit_run(int code = 1);

// Option flags.
enum : int {
  HAS_ARG = 0x0001,
  OPT_BOOL = 0x0002,
  OPT_EXPERT = 0x0004,
  OPT_STRING = 0x0008,
  OPT_VIDEO = 0x0010,
  OPT_AUDIO = 0x0020,
  OPT_INT = 0x0080,
  OPT_FLOAT = 0x0100,
  OPT_SUBTITLE = 0x0200,
  OPT_INT64 = 0x0400,
  OPT_EXIT = 0x0800,
  OPT_DATA = 0x1000,
  OPT_PERFILE = 0x2000,
  OPT_OFFSET = 0x4000,
  OPT_SPEC = 0x8000,
  OPT_TIME = 0x10000,
  OPT_DOUBLE = 0x20000,
};

// A handler row: (option context or null, key as written, argument, the engine running the parse).
typedef int (*OptionHandler)(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);

struct OptionDef {
  const char* name;
  int flags;
  union {
    void* dst_ptr;           // a variable of the engine (value rows without OPT_OFFSET/OPT_SPEC)
    OptionHandler func_arg;  // handler rows
    size_t off;              // offset into the option context (OPT_OFFSET, OPT_SPEC)
  } u;
  const char* help;
  const char* argname;
};

struct SpecifierOpt {
  char* specifier;
  union {
    uint8_t* str;
    int i;
    int64_t i64;
    float f;
    double dbl;
  } u;
};

struct Option {
  const OptionDef* opt;
  const char* key;
  const char* val;
};

struct OptionGroupDef {
  const char* name;
  const char* sep;  // option that opens a group of this kind, or null: closed by a file name
};

struct OptionGroup {
  const OptionGroupDef* group_def;
  const char* arg;
  Option* opts;
  int nb_opts;
  AVDictionary* codec_opts;
  AVDictionary* format_opts;
  AVDictionary* resample_opts;
  SwsContext* sws_opts;
  AVDictionary* swr_opts;
};

struct OptionGroupList {
  const OptionGroupDef* group_def;
  OptionGroup* groups;
  int nb_groups;
};

struct OptionParseContext {
  OptionGroup global_opts;
  OptionGroupList* groups;
  int nb_groups;
  OptionGroup cur_group;
};

// The command-line state of one engine: the library option stores filled while a list is split.
class CFFCmdUtils {
 public:
  explicit CFFCmdUtils(CFFMpeg* engine = nullptr);
  virtual ~CFFCmdUtils();
  CFFCmdUtils(const CFFCmdUtils&) = delete;
  CFFCmdUtils& operator=(const CFFCmdUtils&) = delete;

  SwsContext* sws_opts = nullptr;
  AVDictionary* swr_opts = nullptr;
  AVDictionary* format_opts = nullptr;
  AVDictionary* codec_opts = nullptr;
  AVDictionary* resample_opts = nullptr;

  CFFMpeg* engine() const { return m_engine; }

  void init_opts();
  void uninit_opts();
  void uninit_parse_context(OptionParseContext* octx);
  // Pre-scan of a run: log level and report options.
  void parse_loglevel(int argc, char** argv, const OptionDef* options);
  AVDictionary** setup_find_stream_info_opts(AVFormatContext* s, AVDictionary* codec_opts);
  FILE* get_preset_file(char* filename, size_t filename_size, const char* preset, int is_path, const char* codec_name);
  void show_banner(int argc, char** argv, const OptionDef* options);

 private:
  CFFMpeg* m_engine;
};

// The current command-line state of this thread; each engine entry point makes its own current.
extern thread_local CFFCmdUtils* g_currentCmdUtils;
// The report file shared by every engine of the process.
extern FILE* g_ffmpegReportFile;
// Set by a program that runs the engine as a console tool: while no report file is open, log
// lines up to this level go to standard error. kConsoleLogOff (the default): the engine prints
// nothing without a report. A -loglevel of the run moves it.
constexpr int kConsoleLogOff = INT_MIN;
extern std::atomic<int> g_ffmpegConsoleLevel;
// Whether a log line of `level` would be written anywhere now (the report file, or standard error
// for a console tool), so that text made only to be logged can be left unmade.
bool LogLineShown(int level);

int split_commandline(OptionParseContext* octx, int argc, char* argv[], const OptionDef* options,
                      const OptionGroupDef* groups, int nb_groups, CFFCmdUtils* cmdutils);
int parse_optgroup(void* optctx, OptionGroup* g, CFFMpeg* engine);
int write_option(void* optctx, const OptionDef* po, const char* opt, const char* arg, CFFMpeg* engine);
int parse_option(void* optctx, const char* opt, const char* arg, const OptionDef* options, CFFMpeg* engine);
const OptionDef* find_option(const OptionDef* po, const char* name);
// Position of option `optname` in the list, or -1 (every element is examined, the first too).
int locate_option(int argc, char** argv, const OptionDef* options, const char* optname);
int opt_default(void* optctx, const char* opt, const char* arg, CFFCmdUtils* cmdutils);
int opt_loglevel(void* optctx, const char* opt, const char* arg);
int opt_report(const char* opt);
int opt_timelimit(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
int init_report(const char* env);
// Closes the report file (the engine's destructor does, when one is open).
void close_report();
void log_callback_report(void* ptr, int level, const char* fmt, va_list vl);
void log_callback_help(void* ptr, int level, const char* fmt, va_list vl);
void dump_argument(FILE* f, const char* a);

double parse_number_or_die(const char* context, const char* numstr, int type, double min, double max);
int64_t parse_time_or_die(const char* context, const char* timestr, int is_duration);
void* grow_array(void* array, int elem_size, int* size, int new_size);
#define GROW_ARRAY(array, nb_elems) \
  array = static_cast<decltype(array)>(grow_array(array, sizeof(*array), &nb_elems, nb_elems + 1))

int check_stream_specifier(AVFormatContext* s, AVStream* st, const char* spec);
AVDictionary* filter_codec_opts(AVDictionary* opts, enum AVCodecID codec_id, AVFormatContext* s, AVStream* st,
                                const AVCodec* codec);
int cmdutils_read_file(const char* filename, char** bufptr, size_t* size);
int read_yesno();
void print_error(const char* filename, int err);

// Logging through the bound library.
void fflog(void* avcl, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
