/*
 * Turns an argument list into option groups, one for each file, and stores the option values in
 * the targets that a table names. split_commandline sorts the arguments: table options go to a
 * group's list, and options no row knows go through opt_default into the library stores of
 * CFFCmdUtils, which finish_group then hands to the group. parse_optgroup later writes the listed
 * values, and uninit_parse_context frees what the split allocated. Fatal errors leave by exception
 * through exit_run. Logging, the report file and small file and array helpers serve these steps;
 * the FFmpeg libraries must be bound before nearly all of it.
 */
#include "ReUse/HulFFMpeg/FFCmdUtils.h"

#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/eval.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

// The fallback for opt_default when it is called without an object. Each thread has its own, so
// parses on different threads do not mix their stores.
thread_local CFFCmdUtils* g_currentCmdUtils = nullptr;
// Read and written only under g_reportLock; null means that no report is open.
FILE* g_ffmpegReportFile = nullptr;
// Atomic because the log callback reads it on library threads while opt_loglevel may change it.
std::atomic<int> g_ffmpegConsoleLevel{kConsoleLogOff};

namespace {

// Guards the report file and the line-prefix state of the report callback: library threads
// (frame and slice threads of the codecs) log concurrently with the engine's thread.
std::mutex g_reportLock;

const char* const kProgramName = "";

std::string ErrorText(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  FFCALL(av_strerror)(err, buf, sizeof(buf));
  return buf;
}

}  // namespace

// Ends the run, not the process: the exception unwinds to whoever catches FFRunEnded. Memory held
// by plain pointers on the way is not released by the unwinding, so it must stay reachable from an
// object or context that is cleaned up later.
void exit_run(int code) { throw FFRunEnded{code}; }

// Goes through av_vlog, so the line reaches whichever callback is installed. Once that is
// log_callback_report, calling this with g_reportLock held would deadlock, because the callback
// takes the same lock.
void fflog(void* avcl, int level, const char* fmt, ...) {
  va_list vl;
  va_start(vl, fmt);
  FFCALL(av_vlog)(avcl, level, fmt, vl);
  va_end(vl);
}

// ---------------------------------------------------------------------------------------------
// CFFCmdUtils

CFFCmdUtils::CFFCmdUtils(CFFMpeg* engine) : m_engine(engine) { g_currentCmdUtils = this; }

// Calls into the library only when a store is left: resolving a function while no modules are
// bound aborts the program, and an object that never parsed must be destructible then too.
CFFCmdUtils::~CFFCmdUtils() {
  // After every parse the stores are empty; a parse that ended half-way may have left some.
  if (sws_opts || swr_opts || format_opts || codec_opts || resample_opts) uninit_opts();
  // A newer object on this thread may have taken the place; its pointer must survive the end of an
  // older one.
  if (g_currentCmdUtils == this) g_currentCmdUtils = nullptr;
}

// Replaces the scaler holder and leaves the dictionaries alone. The old context is freed here, so
// one that was handed to a group must be unset in sws_opts first.
void CFFCmdUtils::init_opts() {
  if (sws_opts) FFCALL(sws_freeContext)(sws_opts);
  // Used only as a holder of scaler options: never initialized for a conversion.
  sws_opts = FFCALL(sws_alloc_context)();
  if (sws_opts) FFCALL(av_opt_set_int)(sws_opts, "sws_flags", SWS_BICUBIC, 0);
}

// May be called repeatedly: av_dict_free sets each dictionary to null and sws_opts is nulled by
// hand, so a second call finds nothing to free.
void CFFCmdUtils::uninit_opts() {
  if (sws_opts) FFCALL(sws_freeContext)(sws_opts);
  sws_opts = nullptr;
  FFCALL(av_dict_free)(&swr_opts);
  FFCALL(av_dict_free)(&format_opts);
  FFCALL(av_dict_free)(&codec_opts);
  FFCALL(av_dict_free)(&resample_opts);
}

// Frees the option array but not the keys and values in it, which point into the caller's argument
// list.
static void free_group_stores(OptionGroup* g) {
  FFCALL(av_freep)(&g->opts);
  FFCALL(av_dict_free)(&g->codec_opts);
  FFCALL(av_dict_free)(&g->format_opts);
  FFCALL(av_dict_free)(&g->resample_opts);
  FFCALL(av_dict_free)(&g->swr_opts);
  if (g->sws_opts) FFCALL(sws_freeContext)(g->sws_opts);
  g->sws_opts = nullptr;
}

// Also the clean-up after a split that failed half-way: the unfinished group, the global options
// and the stores not yet given to a group are released along with the finished groups.
void CFFCmdUtils::uninit_parse_context(OptionParseContext* octx) {
  for (int i = 0; i < octx->nb_groups; i++) {
    OptionGroupList* l = &octx->groups[i];
    for (int j = 0; j < l->nb_groups; j++) free_group_stores(&l->groups[j]);
    FFCALL(av_freep)(&l->groups);
  }
  FFCALL(av_freep)(&octx->groups);
  octx->nb_groups = 0;
  FFCALL(av_freep)(&octx->cur_group.opts);
  FFCALL(av_freep)(&octx->global_opts.opts);
  uninit_opts();
}

void CFFCmdUtils::show_banner(int, char**, const OptionDef*) {
  // The program information and library version printers print nothing.
}

// Builds one dictionary for each stream, holding the options of copts that fit that stream's
// decoder or encoder. The caller owns the array and each dictionary in it. Null means either that
// there are no streams or that memory ran out.
AVDictionary** CFFCmdUtils::setup_find_stream_info_opts(AVFormatContext* s, AVDictionary* copts) {
  if (!s || !s->nb_streams) return nullptr;
  auto** opts = static_cast<AVDictionary**>(FFCALL(av_calloc)(s->nb_streams, sizeof(AVDictionary*)));
  if (!opts) {
    fflog(nullptr, AV_LOG_ERROR, "Could not alloc memory for stream options.\n");
    return nullptr;
  }
  // The same copts serves each stream in turn, which works because filter_codec_opts restores each
  // key it cuts.
  for (unsigned i = 0; i < s->nb_streams; i++)
    opts[i] = filter_codec_opts(copts, s->streams[i]->codecpar->codec_id, s, s->streams[i], nullptr);
  return opts;
}

// Opens a preset for reading and leaves the last path tried in filename, also when nothing was
// found. With is_path the preset is itself the path; otherwise three folders are searched in order
// and the first file that opens wins. The caller closes the file.
FILE* CFFCmdUtils::get_preset_file(char* filename, size_t filename_size, const char* preset, int is_path,
                                   const char* codec_name) {
  FILE* f = nullptr;
  if (!filename || !filename_size || !preset) return nullptr;
  if (is_path) {
    FFCALL(av_strlcpy)(filename, preset, filename_size);
    return fopen(filename, "r");
  }
  // The program's own folder, from the running executable's path.
  std::string programDir;
  char exe[260] = {0};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  // readlink writes no terminator; the buffer was given one byte less than its size to leave room
  // for it.
  if (n > 0) {
    exe[n] = 0;
    for (char* c = exe; *c; ++c)
      if (*c == '\\') *c = '/';
    if (char* slash = strrchr(exe, '/')) {
      *slash = 0;
      programDir = std::string(exe) + "/ffpresets";
    }
  }
  const char* base[3] = {getenv("FFMPEG_DATADIR"), getenv("HOME"), programDir.empty() ? nullptr : programDir.c_str()};
  for (int i = 0; i < 3 && !f; i++) {
    if (!base[i]) continue;
    // Only the home folder, index 1, gets the /.ffmpeg part. With preset "fast" and codec_name
    // "libx264", it is searched for .ffmpeg/fast.ffpreset and then .ffmpeg/libx264-fast.ffpreset.
    snprintf(filename, filename_size, "%s%s/%s.ffpreset", base[i], i != 1 ? "" : "/.ffmpeg", preset);
    f = fopen(filename, "r");
    if (!f && codec_name) {
      snprintf(filename, filename_size, "%s%s/%s-%s.ffpreset", base[i], i != 1 ? "" : "/.ffmpeg", codec_name, preset);
      f = fopen(filename, "r");
    }
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
// Table lookup

const OptionDef* find_option(const OptionDef* po, const char* name) {
  // Only the part before the colon names the option: "b:v" looks for "b". The length test keeps
  // "b" from matching a longer row such as "bf".
  const char* p = strchr(name, ':');
  size_t len = p ? static_cast<size_t>(p - name) : strlen(name);
  while (po->name) {
    if (!strncmp(name, po->name, len) && strlen(po->name) == len) break;
    po++;
  }
  // Never null: without a match this is the closing row, whose name is null. Callers test
  // po->name, and the table must end with such a row.
  return po;
}

int locate_option(int argc, char** argv, const OptionDef* options, const char* optname) {
  for (int i = 0; i < argc; i++) {
    const char* cur_opt = argv[i];
    // The increment steps past the dash, so from here cur_opt is the bare name.
    if (!cur_opt || *cur_opt++ != '-') continue;
    const OptionDef* po = find_option(options, cur_opt);
    if (!po->name && cur_opt[0] == 'n' && cur_opt[1] == 'o') po = find_option(options, cur_opt + 2);
    // A name that no row knows is compared as plain text, so an option missing from the table can
    // still be located.
    if ((!po->name && !strcmp(cur_opt, optname)) || (po->name && !strcmp(optname, po->name))) return i;
    // Skips the argument, so a value that looks like an option is not taken for one.
    if (po->flags & HAS_ARG) i++;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Storing options

int write_option(void* optctx, const OptionDef* po, const char* opt, const char* arg, CFFMpeg* engine) {
  void* dst;
  // These rows hold an offset into the file's context instead of an address, so one table serves
  // any number of files.
  if (po->flags & (OPT_OFFSET | OPT_SPEC)) {
    if (!optctx) return AVERROR(EINVAL);  // a per-file option needs a file's context
    dst = static_cast<uint8_t*>(optctx) + po->u.off;
  } else {
    dst = po->u.dst_ptr;
  }

  if (po->flags & OPT_SPEC) {
    auto** so = static_cast<SpecifierOpt**>(dst);
    // The context must declare the int count directly behind the array pointer, since it is
    // reached by stepping over that pointer.
    int* dstcount = reinterpret_cast<int*>(so + 1);
    // What follows the first colon is the specifier: "b:v:0" stores "v:0" and a plain "b" stores
    // an empty text. Each use adds an entry, so repeated options with different specifiers are all
    // kept.
    const char* p = strchr(opt, ':');
    *so = static_cast<SpecifierOpt*>(grow_array(*so, sizeof(**so), dstcount, *dstcount + 1));
    (*so)[*dstcount - 1].specifier = FFCALL(av_strdup)(p ? p + 1 : "");
    dst = &(*so)[*dstcount - 1].u;
  }

  if (po->flags & OPT_STRING) {
    char* str = FFCALL(av_strdup)(arg);
    // A specifier entry was just added and zeroed by grow_array, so it has no earlier text to
    // free.
    if (!(po->flags & OPT_SPEC)) FFCALL(av_freep)(dst);  // a later value replaces an earlier one
    *static_cast<char**>(dst) = str;
  } else if (po->flags & (OPT_BOOL | OPT_INT)) {
    *static_cast<int*>(dst) = static_cast<int>(parse_number_or_die(opt, arg, OPT_INT64, INT_MIN, INT_MAX));
  } else if (po->flags & OPT_INT64) {
    *static_cast<int64_t*>(dst) =
        static_cast<int64_t>(parse_number_or_die(opt, arg, OPT_INT64, -9223372036854775808.0, 9223372036854775808.0));
  } else if (po->flags & OPT_TIME) {
    *static_cast<int64_t*>(dst) = parse_time_or_die(opt, arg, 1);
  } else if (po->flags & OPT_FLOAT) {
    *static_cast<float*>(dst) = static_cast<float>(parse_number_or_die(opt, arg, OPT_FLOAT, -INFINITY, INFINITY));
  } else if (po->flags & OPT_DOUBLE) {
    *static_cast<double*>(dst) = parse_number_or_die(opt, arg, OPT_DOUBLE, -INFINITY, INFINITY);
  } else if (po->u.func_arg) {
    // Reached only by rows with none of the value types above; the handler does the storing
    // itself, and a negative result stops the parse.
    int ret = po->u.func_arg(optctx, opt, arg, engine);
    if (ret < 0) {
      fflog(nullptr, AV_LOG_ERROR, "Failed to set value '%s' for option '%s'\n", arg ? arg : "", opt);
      return ret;
    }
  }
  // Comes after the value is stored or the handler has run, so an option that prints something
  // does so before the run ends with code 0.
  if (po->flags & OPT_EXIT) exit_run(0);
  return 0;
}

// Applies a single option at once, without groups. The full name is tried first, then the "no"
// form of a boolean, then the row named "default".
int parse_option(void* optctx, const char* opt, const char* arg, const OptionDef* options, CFFMpeg* engine) {
  const OptionDef* po = find_option(options, opt);
  if (!po->name && opt[0] == 'n' && opt[1] == 'o') {
    po = find_option(options, opt + 2);
    // "-nofoo" stores 0 where "-foo" stores 1; a boolean's value never comes from the argument
    // list.
    if (po->name && (po->flags & OPT_BOOL)) arg = "0";
  } else if (po->flags & OPT_BOOL) {
    arg = "1";
  }
  if (!po->name) po = find_option(options, "default");
  if (!po->name) {
    fflog(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'\n", opt);
    return AVERROR(EINVAL);
  }
  if ((po->flags & HAS_ARG) && !arg) {
    fflog(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'\n", opt);
    return AVERROR(EINVAL);
  }
  int ret = write_option(optctx, po, opt, arg, engine);
  if (ret < 0) return ret;
  // 1 tells the caller that arg was used up and must be skipped, 0 that it was not.
  return !!(po->flags & HAS_ARG);
}

// Writes the options in the order they were given, so for a plain value the last one wins. It
// stops at the first failure, and values written before that stay.
int parse_optgroup(void* optctx, OptionGroup* g, CFFMpeg* engine) {
  fflog(nullptr, AV_LOG_DEBUG, "Parsing a group of options: %s %s.\n", g->group_def->name, g->arg);
  for (int i = 0; i < g->nb_opts; i++) {
    Option* o = &g->opts[i];
    fflog(nullptr, AV_LOG_DEBUG, "Applying option %s (%s) with argument %s.\n", o->key,
          o->opt->help ? o->opt->help : "", o->val ? o->val : "");
    int ret = write_option(optctx, o->opt, o->key, o->val, engine);
    if (ret < 0) return ret;
  }
  fflog(nullptr, AV_LOG_DEBUG, "Successfully parsed a group of options.\n");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Splitting an argument list into groups

static void init_parse_context(OptionParseContext* octx, const OptionGroupDef* groups, int nb_groups,
                               CFFCmdUtils* cmdutils) {
  static const OptionGroupDef global_group = {"global", nullptr};
  memset(octx, 0, sizeof(*octx));
  octx->groups = static_cast<OptionGroupList*>(FFCALL(av_calloc)(nb_groups, sizeof(*octx->groups)));
  if (!octx->groups) exit_run(1);
  // Set only after the allocation succeeded: uninit_parse_context loops over this count and must
  // find 0 when there is no array.
  octx->nb_groups = nb_groups;
  for (int i = 0; i < nb_groups; i++) octx->groups[i].group_def = &groups[i];
  octx->global_opts.group_def = &global_group;
  octx->global_opts.arg = "";
  cmdutils->init_opts();
}

// Closes the current group under its file name or argument. The option array moves with the struct
// copy, and the library stores move from cmdutils to the group, which owns them from then on.
static void finish_group(OptionParseContext* octx, int group_idx, const char* arg, CFFCmdUtils* cmdutils) {
  OptionGroupList* l = &octx->groups[group_idx];
  GROW_ARRAY(l->groups, l->nb_groups);
  OptionGroup* g = &l->groups[l->nb_groups - 1];
  *g = octx->cur_group;
  g->arg = arg;
  g->group_def = l->group_def;
  g->sws_opts = cmdutils->sws_opts;
  g->swr_opts = cmdutils->swr_opts;
  g->codec_opts = cmdutils->codec_opts;
  g->format_opts = cmdutils->format_opts;
  g->resample_opts = cmdutils->resample_opts;
  // The stores must be unset before init_opts: it frees the sws_opts it finds, which would be the
  // context this group has just taken over.
  cmdutils->codec_opts = nullptr;
  cmdutils->format_opts = nullptr;
  cmdutils->resample_opts = nullptr;
  cmdutils->swr_opts = nullptr;
  cmdutils->sws_opts = nullptr;
  cmdutils->init_opts();
  // Forgets the option array without freeing it, because the finished group owns it now.
  memset(&octx->cur_group, 0, sizeof(octx->cur_group));
}

static void add_opt(OptionParseContext* octx, const OptionDef* opt, const char* key, const char* val) {
  // An option with none of the three per-file flags applies to the whole run, wherever it stands
  // among the files.
  int global = !(opt->flags & (OPT_PERFILE | OPT_SPEC | OPT_OFFSET));
  OptionGroup* g = global ? &octx->global_opts : &octx->cur_group;
  GROW_ARRAY(g->opts, g->nb_opts);
  g->opts[g->nb_opts - 1].opt = opt;
  // Key and value are kept as pointers, not copies, so the argument list must outlive the context.
  g->opts[g->nb_opts - 1].key = key;
  g->opts[g->nb_opts - 1].val = val;
}

static int match_group_separator(const OptionGroupDef* groups, int nb_groups, const char* opt) {
  for (int i = 0; i < nb_groups; i++) {
    // Kinds without a separator are passed over; split_commandline closes group kind 0 by a bare
    // file name, so that kind must come first in the array.
    if (groups[i].sep && !strcmp(groups[i].sep, opt)) return i;
  }
  return -1;
}

int split_commandline(OptionParseContext* octx, int argc, char* argv[], const OptionDef* options,
                      const OptionGroupDef* groups, int nb_groups, CFFCmdUtils* cmdutils) {
  int optindex = 0;
  // The start value can never satisfy dashdash + 1 == optindex, as optindex is at least 1 when
  // tested.
  int dashdash = -2;  // index of the element that follows a "--"

  init_parse_context(octx, groups, nb_groups, cmdutils);
  fflog(nullptr, AV_LOG_DEBUG, "Splitting the commandline.\n");

  while (optindex < argc) {
    const char* opt = argv[optindex++];
    if (!opt) opt = "";
    fflog(nullptr, AV_LOG_DEBUG, "Reading option '%s' ...", opt);

    if (opt[0] == '-' && opt[1] == '-' && !opt[2]) {
      // With "--" at index 0 this becomes 1. Reading the next element moves optindex to 2, which
      // equals dashdash + 1, so "-x.mp4" there counts as a file name. The effect ends after that
      // one element.
      dashdash = optindex;
      continue;
    }
    // A file name closes an output group.
    if (opt[0] != '-' || !opt[1] || dashdash + 1 == optindex) {
      // A lone "-" lands here too and counts as a file name.
      finish_group(octx, 0, opt, cmdutils);
      fflog(nullptr, AV_LOG_DEBUG, " matched as %s.\n", groups[0].name);
      continue;
    }
    opt++;

    // Options that open a group of their own kind.
    int ret = match_group_separator(groups, nb_groups, opt);
    if (ret >= 0) {
      if (optindex >= argc || !argv[optindex]) {
        fflog(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", opt);
        return AVERROR(EINVAL);
      }
      const char* arg = argv[optindex++];
      // The options read since the last group go to this one: what stands before a separator such
      // as "-i" belongs to the file that follows it.
      finish_group(octx, ret, arg, cmdutils);
      fflog(nullptr, AV_LOG_DEBUG, " matched as %s with argument '%s'.\n", groups[ret].name, arg);
      continue;
    }

    // Table options.
    const OptionDef* po = find_option(options, opt);
    if (po->name) {
      const char* arg;
      if (po->flags & OPT_EXIT) {
        // The next element is taken whatever it looks like, even when it starts with a dash.
        arg = optindex < argc ? argv[optindex++] : nullptr;  // optional argument
      } else if (po->flags & HAS_ARG) {
        if (optindex >= argc || !argv[optindex]) {
          fflog(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", opt);
          return AVERROR(EINVAL);
        }
        arg = argv[optindex++];
      } else {
        arg = "1";
      }
      add_opt(octx, po, opt, arg);
      fflog(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument '%s'.\n", po->name,
            po->help ? po->help : "", arg ? arg : "");
      continue;
    }

    // Library options.
    if (optindex < argc && argv[optindex]) {
      ret = opt_default(nullptr, opt, argv[optindex], cmdutils);
      // The argument is consumed only when a library takes the option. On "not found" optindex
      // stays, so the "no" form below can still match without losing the element that follows.
      if (ret >= 0) {
        fflog(nullptr, AV_LOG_DEBUG, " matched as AVOption '%s' with argument '%s'.\n", opt, argv[optindex]);
        optindex++;
        continue;
      } else if (ret != AVERROR_OPTION_NOT_FOUND) {
        fflog(nullptr, AV_LOG_ERROR, "Error parsing option '%s' with argument '%s'.\n", opt, argv[optindex]);
        return ret;
      }
    }

    // The "no" form of a boolean.
    if (opt[0] == 'n' && opt[1] == 'o') {
      po = find_option(options, opt + 2);
      if (po->name && (po->flags & OPT_BOOL)) {
        // The key keeps its "no" prefix, which does no harm: write_option finds the target through
        // the row, not through the key.
        add_opt(octx, po, opt, "0");
        fflog(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument 0.\n", po->name,
              po->help ? po->help : "");
        continue;
      }
    }

    fflog(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'.\n", opt);
    return AVERROR_OPTION_NOT_FOUND;
  }

  // Only a warning: these options follow the last file, so no group takes them. sws_opts is left
  // out of the test because init_opts normally makes one for each new group, with or without
  // options.
  if (octx->cur_group.nb_opts || cmdutils->codec_opts || cmdutils->format_opts || cmdutils->resample_opts)
    fflog(nullptr, AV_LOG_WARNING, "Trailing options were found on the commandline.\n");

  fflog(nullptr, AV_LOG_DEBUG, "Finished splitting the commandline.\n");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Routing options that no row knows

int opt_default(void*, const char* opt, const char* arg, CFFCmdUtils* cmdutils) {
  if (!cmdutils) cmdutils = g_currentCmdUtils;
  if (!cmdutils || !opt || !arg) return AVERROR_OPTION_NOT_FOUND;
  // The scaler branch below sets its option directly on this context, which also checks the value
  // at once; the dictionaries only collect text.
  if (!cmdutils->sws_opts) cmdutils->init_opts();

  const AVClass* cc = FFCALL(avcodec_get_class)();
  const AVClass* fc = FFCALL(avformat_get_class)();
  const AVClass* sc = FFCALL(sws_get_class)();
  const AVOption* o;
  int consumed = 0;
  // Flag options add up instead of replacing: "+global_header" followed by "+low_delay" is stored
  // as "+global_header+low_delay".
  auto dictFlags = [](const AVOption* op) { return op->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0; };

  if (!strcmp(opt, "debug") || !strcmp(opt, "fdebug")) FFCALL(av_log_set_level)(AV_LOG_DEBUG);

  char opt_stripped[128];
  const char* p = strchr(opt, ':');
  if (!p) p = opt + strlen(opt);
  // One more than the length, as av_strlcpy counts the terminator: for "b:v" the colon is at 1,
  // keep is 2 and the copy is "b".
  size_t keep = static_cast<size_t>(p - opt) + 1;
  FFCALL(av_strlcpy)(opt_stripped, opt, keep < sizeof(opt_stripped) ? keep : sizeof(opt_stripped));

  if ((o = FFCALL(av_opt_find)(&cc, opt_stripped, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ)) ||
      ((opt[0] == 'v' || opt[0] == 'a' || opt[0] == 's') &&
       (o = FFCALL(av_opt_find)(&cc, opt + 1, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)))) {
    // Stored under the full name with its specifier, which filter_codec_opts later matches against
    // each stream.
    FFCALL(av_dict_set)(&cmdutils->codec_opts, opt, arg, dictFlags(o));
    consumed = 1;
  }
  if ((o = FFCALL(av_opt_find)(&fc, opt, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ))) {
    FFCALL(av_dict_set)(&cmdutils->format_opts, opt, arg, dictFlags(o));
    if (consumed) fflog(nullptr, AV_LOG_VERBOSE, "Routing %s to codec and muxer layer\n", opt);
    consumed = 1;
  }
  // The scaler is asked last and only for an option that neither the codec nor the format layer
  // took, while those two may both take the same one.
  if (!consumed && FFCALL(av_opt_find)(&sc, opt, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ)) {
    int ret = FFCALL(av_opt_set)(cmdutils->sws_opts, opt, arg, 0);
    if (ret < 0) {
      fflog(nullptr, AV_LOG_ERROR, "Error setting option %s.\n", opt);
      return ret;
    }
    consumed = 1;
  }
  return consumed ? 0 : AVERROR_OPTION_NOT_FOUND;
}

// ---------------------------------------------------------------------------------------------
// Numbers, times, log levels

double parse_number_or_die(const char* context, const char* numstr, int type, double min, double max) {
  char* tail = nullptr;
  const char* error;
  // av_strtod understands unit suffixes: "128k" gives 128000 and "1Ki" gives 1024. For "12x" the
  // tail is "x", which is refused below.
  double d = FFCALL(av_strtod)(numstr ? numstr : "", &tail);
  // The upper bound is exclusive because 2^63 has an exact double but no int64 value. The range
  // test of write_option lets 2^63 pass, so this is what refuses it before the cast.
  bool whole64 = std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d;
  bool whole32 = std::isfinite(d) && d >= INT_MIN && d <= INT_MAX && std::trunc(d) == d;
  if (tail && *tail)
    error = "Expected number for %s but found: %s\n";
  else if (d < min || d > max)
    error = "The value for %s was %s which is not within %f - %f\n";
  else if (type == OPT_INT64 && !whole64)
    error = "Expected int64 for %s but found %s\n";
  else if (type == OPT_INT && !whole32)
    error = "Expected int for %s but found %s\n";
  else
    return d;
  // The texts with two placeholders ignore the extra min and max, so one call serves all four.
  fflog(nullptr, AV_LOG_FATAL, error, context, numstr ? numstr : "", min, max);
  // Throws, so no value has to be returned after it.
  exit_run(1);
}

// Gives microseconds: the duration "00:01:30" becomes 90000000 and "1.5" becomes 1500000. With
// is_duration 0 the text is a date, counted from the Unix epoch.
int64_t parse_time_or_die(const char* context, const char* timestr, int is_duration) {
  int64_t us = 0;
  if (!timestr || FFCALL(av_parse_time)(&us, timestr, is_duration) < 0) {
    fflog(nullptr, AV_LOG_FATAL, "Invalid %s value for %s: %s\n", is_duration ? "duration" : "date", context,
          timestr ? timestr : "");
    exit_run(1);
  }
  return us;
}

int opt_loglevel(void*, const char*, const char* arg) {
  static const struct {
    const char* name;
    int level;
  } log_levels[] = {
      {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC}, {"fatal", AV_LOG_FATAL},     {"error", AV_LOG_ERROR},
      {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},   {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},
  };
  auto set = [](int level) {
    FFCALL(av_log_set_level)(level);
    // A console that is switched off stays off; only one already in use follows the new level.
    if (g_ffmpegConsoleLevel.load() != kConsoleLogOff) g_ffmpegConsoleLevel.store(level);
  };
  for (const auto& l : log_levels) {
    if (!strcmp(l.name, arg)) {
      set(l.level);
      return 0;
    }
  }
  char* tail = nullptr;
  errno = 0;
  long level = strtol(arg, &tail, 10);
  // Refuses an empty text, trailing characters and values outside int, so "24" works like
  // "warning" while "24x" ends the run.
  if (!*arg || *tail || errno || level < INT_MIN || level > INT_MAX) {
    fflog(nullptr, AV_LOG_FATAL, "Invalid loglevel \"%s\". Possible levels are numbers or:\n", arg);
    for (const auto& l : log_levels) fflog(nullptr, AV_LOG_FATAL, "\"%s\"\n", l.name);
    exit_run(1);
  }
  set(static_cast<int>(level));
  return 0;
}

int opt_timelimit(void*, const char* opt, const char*, CFFMpeg*) {
  // A processor-time limit would end the whole program, not just the run.
  fflog(nullptr, AV_LOG_WARNING, "-%s not implemented on this OS\n", opt);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Report file and log callbacks

void dump_argument(FILE* f, const char* a) {
  const unsigned char* p;
  // Looks for the first character that would need quoting; an argument without one is written as
  // it is.
  for (p = reinterpret_cast<const unsigned char*>(a); *p; p++)
    if (!((*p >= '+' && *p <= ':') || (*p >= '@' && *p <= 'Z') || *p == '_' || (*p >= 'a' && *p <= 'z'))) break;
  if (!*p) {
    fputs(a, f);
    return;
  }
  fputc('"', f);
  for (p = reinterpret_cast<const unsigned char*>(a); *p; p++) {
    // Inside the quotes these four would still be special to a shell. The argument a $b is written
    // as "a \$b", and a line feed as \x0a.
    if (*p == '\\' || *p == '"' || *p == '$' || *p == '`')
      fprintf(f, "\\%c", *p);
    else if (*p < ' ' || *p > '~')
      fprintf(f, "\\x%02x", *p);
    else
      fputc(*p, f);
  }
  fputc('"', f);
}

static std::string expand_filename_template(const char* tmpl, const struct tm* tm) {
  std::string out;
  for (;;) {
    char c = *tmpl++;
    if (!c) break;
    if (c == '%') {
      c = *tmpl++;
      if (!c) break;  // a '%' at the end ends the name
      switch (c) {
        case 'p': out += kProgramName; break;
        case 't': {
          char ts[64];
          // tm_year counts from 1900 and tm_mon from 0. The result is 15 characters for a
          // four-digit year: eight date digits, a hyphen and six time digits.
          snprintf(ts, sizeof(ts), "%04d%02d%02d-%02d%02d%02d", tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday,
                   tm->tm_hour, tm->tm_min, tm->tm_sec);
          out += ts;
          break;
        }
        case '%': out += '%'; break;
        // An unknown letter vanishes together with its percent sign: "a%xb" becomes "ab".
        default: break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Opens the report once for the process; later calls return 0 and keep the first file. env holds
// key=value pairs separated by colons, of which only "file" is known, and null selects the default
// name.
int init_report(const char* env) {
  {
    std::lock_guard<std::mutex> lock(g_reportLock);
    if (g_ffmpegReportFile) return 0;
  }
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);

  std::string filename_template;
  bool have_template = false;
  int count = 0;
  while (env && *env) {
    char* key = nullptr;
    char* val = nullptr;
    int ret = FFCALL(av_opt_get_key_value)(&env, "=", ":", 0, &key, &val);
    if (ret < 0) {
      // A first piece that is no pair, as in FFREPORT=1, simply asks for a report under the
      // default name; only a fault after a good pair is reported.
      if (count)
        fflog(nullptr, AV_LOG_ERROR, "Failed to parse FFREPORT environment variable: %s\n", ErrorText(ret).c_str());
      break;
    }
    // The parser stops at the separating colon, which has to be stepped over before the next pair.
    if (*env) env++;
    count++;
    if (!strcmp(key, "file")) {
      filename_template = val;
      have_template = true;
    } else {
      fflog(nullptr, AV_LOG_ERROR, "Unknown key '%s' in FFREPORT\n", key);
    }
    FFCALL(av_free)(val);
    FFCALL(av_free)(key);
  }

  std::string filename = expand_filename_template(have_template ? filename_template.c_str() : "%p-%t.log", &tm);
  FILE* report = fopen(filename.c_str(), "w");
  if (!report) {
    int err = errno;
    fflog(nullptr, AV_LOG_ERROR, "Failed to open report \"%s\": %s\n", filename.c_str(), strerror(err));
    return -err;
  }
  {
    std::lock_guard<std::mutex> lock(g_reportLock);
    // The file was opened without the lock, so the test is repeated; the thread that comes second
    // closes its own file and uses the first one's.
    if (g_ffmpegReportFile) {  // another thread opened one meanwhile
      fclose(report);
      return 0;
    }
    g_ffmpegReportFile = report;
  }
  // Installed only after the lock is released, since the fflog below enters the callback, which
  // takes that lock.
  FFCALL(av_log_set_callback)(log_callback_report);
  fflog(nullptr, AV_LOG_INFO, "%s started on %04d-%02d-%02d at %02d:%02d:%02d\nReport written to \"%s\"\n",
        kProgramName, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, filename.c_str());
  // Only ever raises the level: a run already at debug keeps it.
  if (FFCALL(av_log_get_level)() < AV_LOG_VERBOSE) FFCALL(av_log_set_level)(AV_LOG_VERBOSE);
  return 0;
}

int opt_report(const char*) { return init_report(nullptr); }

void close_report() {
  // The lock makes the close wait until a line being written by another thread is finished. The
  // callback stays installed and then follows its branch without a report.
  std::lock_guard<std::mutex> lock(g_reportLock);
  if (g_ffmpegReportFile) fclose(g_ffmpegReportFile);
  g_ffmpegReportFile = nullptr;
}

void log_callback_report(void* ptr, int level, const char* fmt, va_list vl) {
  // Tells av_log_format_line whether a new line begins, and so whether it prints the prefix; it
  // carries over between calls, which is why it needs the lock.
  static int print_prefix = 1;
  std::lock_guard<std::mutex> lock(g_reportLock);
  if (!g_ffmpegReportFile) {
    // With no report the engine prints nothing, unless it runs as a console tool.
    int console = g_ffmpegConsoleLevel.load();
    if (console != kConsoleLogOff && level <= console) FFCALL(av_log_default_callback)(ptr, level, fmt, vl);
    return;
  }
  va_list vl2;
  char line[1024];
  // The first callback uses up vl, so the second formatting needs its own copy.
  va_copy(vl2, vl);
  FFCALL(av_log_default_callback)(ptr, level, fmt, vl);
  // Each line goes to the report whatever its level, as only the default callback filters by
  // level. Text beyond 1023 characters is cut in the report.
  FFCALL(av_log_format_line)(ptr, level, fmt, vl2, line, sizeof(line), &print_prefix);
  va_end(vl2);
  fputs(line, g_ffmpegReportFile);
  // Flushed line by line, so that the report holds the last messages even when the program dies.
  fflush(g_ffmpegReportFile);
}

// Makes the same choice as log_callback_report without printing: with a report open each line
// counts as shown, otherwise the console level decides.
bool LogLineShown(int level) {
  {
    std::lock_guard<std::mutex> lock(g_reportLock);
    if (g_ffmpegReportFile) return true;
  }
  const int console = g_ffmpegConsoleLevel.load();
  return console != kConsoleLogOff && level <= console;
}

void log_callback_help(void*, int, const char* fmt, va_list vl) { vfprintf(stdout, fmt, vl); }

void CFFCmdUtils::parse_loglevel(int argc, char** argv, const OptionDef* options) {
  int idx = locate_option(argc, argv, options, "loglevel");
  // "-v" is looked for only when "-loglevel" is absent, so the long name wins wherever the two
  // stand.
  if (idx < 0) idx = locate_option(argc, argv, options, "v");
  if (idx >= 0 && idx + 1 < argc && argv[idx + 1]) opt_loglevel(nullptr, "loglevel", argv[idx + 1]);
  idx = locate_option(argc, argv, options, "report");
  const char* env = getenv("FFREPORT");
  if (env || idx >= 0) {
    init_report(env);
    // Taken after init_report has returned, because that function locks by itself. Below, the
    // command line is written straight to the file; logging it would lock a second time.
    std::lock_guard<std::mutex> lock(g_reportLock);
    if (g_ffmpegReportFile) {
      fprintf(g_ffmpegReportFile, "Command line:\n");
      for (int i = 0; i < argc; i++) {
        dump_argument(g_ffmpegReportFile, argv[i] ? argv[i] : "");
        fputc(i < argc - 1 ? ' ' : '\n', g_ffmpegReportFile);
      }
      fflush(g_ffmpegReportFile);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Helpers

void* grow_array(void* array, int elem_size, int* size, int new_size) {
  // Keeps the byte size within int: for 24-byte elements, counts from 89478485 up are refused.
  if (new_size >= INT_MAX / elem_size) {
    fflog(nullptr, AV_LOG_ERROR, "Array too big.\n");
    exit_run(1);
  }
  if (*size < new_size) {
    auto* tmp = static_cast<uint8_t*>(FFCALL(av_realloc)(array, static_cast<size_t>(new_size) * elem_size));
    if (!tmp) {
      fflog(nullptr, AV_LOG_ERROR, "Could not alloc buffer.\n");
      exit_run(1);
    }
    // New elements start as zeros; write_option and finish_group rely on this for null pointers
    // and zero counts.
    memset(tmp + static_cast<size_t>(*size) * elem_size, 0, static_cast<size_t>(new_size - *size) * elem_size);
    *size = new_size;
    return tmp;
  }
  // An array that is already large enough comes back unchanged; it never shrinks.
  return array;
}

int check_stream_specifier(AVFormatContext* s, AVStream* st, const char* spec) {
  // 1 means that the stream matches, 0 that it does not, and a negative value that the specifier
  // cannot be read.
  int ret = FFCALL(avformat_match_stream_specifier)(s, st, spec);
  if (ret < 0) fflog(s, AV_LOG_ERROR, "Invalid stream specifier: %s.\n", spec);
  return ret;
}

// Picks from opts what fits one stream and returns it as a new dictionary that the caller frees,
// with specifiers and type letters removed. Both "b:v" and "vb" come out as "b" for a video
// stream, and the later of the two wins. Keys are altered during the walk, so two threads must not
// filter the same dictionary at once.
AVDictionary* filter_codec_opts(AVDictionary* opts, enum AVCodecID codec_id, AVFormatContext* s, AVStream* st,
                                const AVCodec* codec) {
  AVDictionary* ret = nullptr;
  const AVDictionaryEntry* t = nullptr;
  // A context with an output format is being written, so encoder options apply; otherwise decoder
  // options do.
  int flags = s->oformat ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
  char prefix = 0;
  const AVClass* cc = FFCALL(avcodec_get_class)();

  if (!codec) codec = s->oformat ? FFCALL(avcodec_find_encoder)(codec_id) : FFCALL(avcodec_find_decoder)(codec_id);

  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      prefix = 'v';
      flags |= AV_OPT_FLAG_VIDEO_PARAM;
      break;
    case AVMEDIA_TYPE_AUDIO:
      prefix = 'a';
      flags |= AV_OPT_FLAG_AUDIO_PARAM;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      prefix = 's';
      flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
      break;
    default: break;
  }

  // The empty key with AV_DICT_IGNORE_SUFFIX matches each entry, so this walks the whole
  // dictionary.
  while ((t = FFCALL(av_dict_get)(opts, "", t, AV_DICT_IGNORE_SUFFIX))) {
    // Keys are owned by the dictionary; the specifier is cut off for the lookup and put back.
    char* key = t->key;
    char* p = strchr(key, ':');
    if (p) {
      switch (check_stream_specifier(s, st, p + 1)) {
        case 1: *p = 0; break;
        case 0: continue;
        // One unreadable specifier discards the whole result. The null looks the same as "no
        // option fits"; the log line tells them apart.
        default: FFCALL(av_dict_free)(&ret); return nullptr;
      }
    }
    if (FFCALL(av_opt_find)(&cc, key, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) ||
        (codec && codec->priv_class &&
         FFCALL(av_opt_find)(const_cast<AVClass**>(&codec->priv_class), key, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)))
      FFCALL(av_dict_set)(&ret, key, t->value, 0);
    else if (prefix && key[0] == prefix && FFCALL(av_opt_find)(&cc, key + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))
      FFCALL(av_dict_set)(&ret, key + 1, t->value, 0);
    // The next stream needs the specifier again. The paths that leave earlier had not cut the key.
    if (p) *p = ':';
  }
  return ret;
}

// Reads a whole file into a buffer from av_malloc, which the caller frees with the matching
// library call. On success the size includes the added zero byte: a file of 10 bytes gives 11.
// Errors come back as negative codes.
int cmdutils_read_file(const char* filename, char** bufptr, size_t* size) {
  FILE* f = fopen(filename, "rb");
  if (!f) {
    int err = errno;
    fflog(nullptr, AV_LOG_ERROR, "Cannot read file '%s': %s\n", filename, strerror(err));
    return AVERROR(err);
  }
  long end = -1;
  if (fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  if (end == -1) {
    int err = errno;
    fflog(nullptr, AV_LOG_ERROR, "IO error: %s\n", strerror(err));
    fclose(f);
    return AVERROR(err);
  }
  fseek(f, 0, SEEK_SET);
  *size = static_cast<size_t>(end);
  *bufptr = static_cast<char*>(FFCALL(av_malloc)(*size + 1));
  if (!*bufptr) {
    fflog(nullptr, AV_LOG_ERROR, "Could not allocate file buffer\n");
    fclose(f);
    return AVERROR(ENOMEM);
  }
  int ret = 0;
  size_t got = fread(*bufptr, 1, *size, f);
  if (got < *size) {
    // Frees the buffer and nulls the caller's pointer, so a failed read leaves nothing to release.
    FFCALL(av_freep)(bufptr);
    if (ferror(f)) {
      int err = errno;
      fflog(nullptr, AV_LOG_ERROR, "Error while reading file '%s': %s\n", filename, strerror(err));
      ret = AVERROR(err);
    } else {
      // Fewer bytes than measured without a read error: the file became shorter in the meantime.
      ret = AVERROR_EOF;
    }
  } else {
    (*bufptr)[(*size)++] = '\0';
  }
  fclose(f);
  return ret;
}

int read_yesno() {
  int c = getchar();
  // Only the first character counts; the rest of the line is then read away so it cannot answer
  // the next question.
  int yesno = (c == 'y' || c == 'Y');
  while (c != '\n' && c != EOF) c = getchar();
  return yesno;
}

void print_error(const char* filename, int err) {
  char errbuf[128];
  const char* errbuf_ptr = errbuf;
  // When the library has no text for the code, it is turned back into an errno value and the
  // system's text is used.
  if (FFCALL(av_strerror)(err, errbuf, sizeof(errbuf)) < 0) errbuf_ptr = strerror(AVUNERROR(err));
  fflog(nullptr, AV_LOG_ERROR, "%s: %s\n", filename, errbuf_ptr);
}
