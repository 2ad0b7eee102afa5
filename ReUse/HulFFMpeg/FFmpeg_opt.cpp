/*
 * Turns an argument list into opened files and engine settings. ffmpeg_parse_options splits the
 * arguments into global options and one group per file, parses the globals, then has open_files
 * handle the inputs before the outputs. For each group open_files fills a fresh OptionsContext
 * through the option table, opens the file with it and frees it again. Table rows store a value in
 * that context, store it in a variable of the engine or of this object, or call a handler; many
 * handlers just feed the parser again under a newer option name. ResetOptions sets the defaults
 * between runs.
 */
#include "ReUse/HulFFMpeg/FFmpeg_opt.h"

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "platform/base/PathCase.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include <strings.h>

#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Table rows carry positions inside OptionsContext instead of addresses, because each file group
// gets its own context.
#define OFFSET(x) offsetof(OptionsContext, x)

// Bounds the index given to -streamid, and with it the array that opt_streamid allocates: the
// highest index is 1023.
constexpr int kMaxStreams = 1024;

// For options stored per file. The flags must include OPT_OFFSET for a plain field or OPT_SPEC for
// a per-stream list, because uninit_options uses the offset only under one of them.
OptionDef RowOff(const char* name, int flags, size_t off, const char* help, const char* argname = nullptr) {
  OptionDef d{};
  d.name = name;
  d.flags = flags;
  d.u.off = off;
  d.help = help;
  d.argname = argname;
  return d;
}

// For options with a single value per engine. The address is stored as it is, so the variable must
// outlive the table, and its type must match the type flag of the row.
OptionDef RowVar(const char* name, int flags, void* var, const char* help, const char* argname = nullptr) {
  OptionDef d{};
  d.name = name;
  d.flags = flags;
  d.u.dst_ptr = var;
  d.help = help;
  d.argname = argname;
  return d;
}

// For options that run code. A row may have a null handler, as the rows with OPT_EXIT in the
// information table do.
OptionDef RowFn(const char* name, int flags, OptionHandler fn, const char* help, const char* argname = nullptr) {
  OptionDef d{};
  d.name = name;
  d.flags = flags;
  d.u.func_arg = fn;
  d.help = help;
  d.argname = argname;
  return d;
}

OptionsContext* Ctx(void* o) { return static_cast<OptionsContext*>(o); }
const OptionDef* Table(CFFMpeg* e) { return e->m_opt.options(); }

std::string ErrorText(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  FFCALL(av_strerror)(err, buf, sizeof(buf));
  return buf;
}

// Keeps a demuxer context that is not yet owned by an input file record.
struct InputContextGuard {
  // Covers the stretch of open_input_file where an error or exception would otherwise leak the
  // demuxer. The pointer is set to null once an input file record takes it over.
  AVFormatContext* ic = nullptr;
  ~InputContextGuard() {
    if (ic) FFCALL(avformat_close_input)(&ic);
  }
};

// Frees the per-stream option dictionaries of a stream-info probe.
struct StreamOptsGuard {
  // `count` must be the number of dictionaries allocated, not the number of streams found later.
  AVDictionary** opts = nullptr;
  int count = 0;
  ~StreamOptsGuard() {
    if (!opts) return;
    for (int i = 0; i < count; i++) FFCALL(av_dict_free)(&opts[i]);
    FFCALL(av_freep)(&opts);
  }
};

struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) fclose(f);
  }
};

// Lets a handler re-enter the parser under another option name, so that the value ends up in the
// same field, with the same checks, as if the user had typed that name.
int OptInt(void* o, const char* key, const char* arg, CFFMpeg* e) {  // parse_option on the engine's table
  return parse_option(o, key, arg, Table(e), e);
}

// These two adapt functions with other parameter lists to the handler signature that the table
// expects.
int info_loglevel(void* o, const char* opt, const char* arg, CFFMpeg*) { return opt_loglevel(o, opt, arg); }
int info_report(void*, const char* opt, const char*, CFFMpeg*) { return opt_report(opt); }

}  // namespace

uint32_t codec_tag_from_text(const char* codec_tag) {
  char* next = nullptr;
  // Base 0 accepts decimal, octal and 0x numbers. Text left over after the number means that the
  // argument was not a number, and it is then read as characters.
  uint32_t tag = static_cast<uint32_t>(strtol(codec_tag, &next, 0));
  if (*next) {  // a four-character tag, read little-endian (short texts padded with zeros)
    uint8_t b[4] = {0, 0, 0, 0};
    // Stops at the end of a short text, so nothing is read past it. "XVID" gives the bytes 58 56
    // 49 44 and the tag 0x44495658.
    for (int k = 0; k < 4 && codec_tag[k]; k++) b[k] = static_cast<uint8_t>(codec_tag[k]);
    tag = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  return tag;
}

// The last matching entry wins, so a later option on the command line overrides an earlier one:
// after "-c copy -c:v mpeg4" a video stream gets mpeg4 and the others get copy. A null result
// means that the option was not given for the stream; a malformed specifier ends the run.
SpecifierOpt* match_per_stream_opt(AVFormatContext* s, AVStream* st, SpecifierOpt* list, int count) {
  SpecifierOpt* found = nullptr;
  for (int i = 0; i < count; i++) {
    int ret = check_stream_specifier(s, st, list[i].specifier);
    if (ret > 0)
      found = &list[i];
    else if (ret < 0)
      exit_run(1);
  }
  return found;
}

// ---------------------------------------------------------------------------------------------
// Construction, table and defaults

CFFmpeg_opt::CFFmpeg_opt(CFFMpeg* engine) {
  // The main table stores addresses of the engine's globals, so those must exist before this
  // object is constructed. The information options are kept in a table of their own, without a
  // terminating empty row.
  BuildTable(engine);
  const OptionDef info[21] = {
      RowFn("L", OPT_EXIT, nullptr, "show license"),
      RowFn("h", OPT_EXIT, nullptr, "show help", "topic"),
      RowFn("?", OPT_EXIT, nullptr, "show help", "topic"),
      RowFn("help", OPT_EXIT, nullptr, "show help", "topic"),
      RowFn("-help", OPT_EXIT, nullptr, "show help", "topic"),
      RowFn("version", OPT_EXIT, nullptr, "show version"),
      RowFn("formats", OPT_EXIT, nullptr, "show available formats"),
      RowFn("codecs", OPT_EXIT, nullptr, "show available codecs"),
      RowFn("decoders", OPT_EXIT, nullptr, "show available decoders"),
      RowFn("encoders", OPT_EXIT, nullptr, "show available encoders"),
      RowFn("bsfs", OPT_EXIT, nullptr, "show available bit stream filters"),
      RowFn("protocols", OPT_EXIT, nullptr, "show available protocols"),
      RowFn("filters", OPT_EXIT, nullptr, "show available filters"),
      RowFn("pix_fmts", OPT_EXIT, nullptr, "show available pixel formats"),
      RowFn("layouts", OPT_EXIT, nullptr, "show standard channel layouts"),
      RowFn("sample_fmts", OPT_EXIT, nullptr, "show available audio sample formats"),
      RowFn("loglevel", HAS_ARG, info_loglevel, "set libav* logging level", "loglevel"),
      RowFn("v", HAS_ARG, info_loglevel, "set libav* logging level", "loglevel"),
      RowFn("report", 0, info_report, "generate a report"),
      RowFn("max_alloc", HAS_ARG, nullptr, "set maximum size of a single allocated block", "bytes"),
      RowFn("cpuflags", HAS_ARG | OPT_EXPERT, nullptr, "force specific cpu flags", "flags"),
  };
  // The 21 here, in the array above and in the member's size belong together; adding a row means
  // changing them all.
  for (int i = 0; i < 21; i++) m_infoTable[i] = info[i];
}

CFFmpeg_opt::~CFFmpeg_opt() = default;

// Rows point into this object (the overwrite flags, for example) and into the engine's globals.
// Moving or copying the object would leave its table pointing at the old one. Some fields are
// reachable under two names, such as "c" and "codec", and the clean-up has to cope with meeting
// them twice. The empty last row is the end mark that loops over the table look for.
void CFFmpeg_opt::BuildTable(CFFMpeg* engine) {
  FFmpegToolGlobals* g = engine->m_globals;
  // The option table: one row per option, in the order the help lists them.
  m_table = {
      RowOff("f", HAS_ARG | OPT_STRING | OPT_OFFSET, OFFSET(format), "force format", "fmt"),
      RowVar("y", OPT_BOOL, &file_overwrite, "overwrite output files"),
      RowVar("n", OPT_BOOL, &no_file_overwrite, "do not overwrite output files"),
      RowOff("c", HAS_ARG | OPT_STRING | OPT_SPEC, OFFSET(codec_names), "codec name", "codec"),
      RowOff("codec", HAS_ARG | OPT_STRING | OPT_SPEC, OFFSET(codec_names), "codec name", "codec"),
      RowOff("pre", HAS_ARG | OPT_STRING | OPT_SPEC, OFFSET(presets), "preset name", "preset"),
      RowFn("map", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_map, "set input stream mapping",
            "[-]input_file_id[:stream_specifier][,sync_file_id[:stream_specifier]]"),
      RowFn("map_channel", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_map_channel,
            "map an audio channel from one stream to another", "file.stream.channel[:syncfile.syncstream]"),
      RowOff("map_metadata", HAS_ARG | OPT_STRING | OPT_SPEC, OFFSET(metadata_map),
             "set metadata information of outfile from infile", "outfile[,metadata]:infile[,metadata]"),
      RowOff("map_chapters", HAS_ARG | OPT_EXPERT | OPT_INT | OPT_OFFSET, OFFSET(chapters_input_file),
             "set chapters mapping", "input_file_index"),
      RowOff("t", HAS_ARG | OPT_OFFSET | OPT_TIME, OFFSET(recording_time),
             "record or transcode \"duration\" seconds of audio/video", "duration"),
      RowOff("to", HAS_ARG | OPT_OFFSET | OPT_TIME, OFFSET(stop_time), "record or transcode stop time", "time_stop"),
      RowOff("fs", HAS_ARG | OPT_INT64 | OPT_OFFSET, OFFSET(limit_filesize), "set the limit file size in bytes",
             "limit_size"),
      RowOff("ss", HAS_ARG | OPT_OFFSET | OPT_TIME, OFFSET(start_time), "set the start time offset", "time_off"),
      RowOff("itsoffset", HAS_ARG | OPT_EXPERT | OPT_OFFSET | OPT_TIME, OFFSET(input_ts_offset),
             "set the input ts offset", "time_off"),
      RowOff("itsscale", HAS_ARG | OPT_EXPERT | OPT_DOUBLE | OPT_SPEC, OFFSET(ts_scale), "set the input ts scale",
             "scale"),
      RowFn("timestamp", HAS_ARG | OPT_PERFILE, opt_recording_timestamp,
            "set the recording timestamp ('now' to set the current time)", "time"),
      RowOff("metadata", HAS_ARG | OPT_STRING | OPT_SPEC, OFFSET(metadata), "add metadata", "string=string"),
      RowFn("dframes", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_data_frames, "set the number of data frames to record",
            "number"),
      RowVar("benchmark", OPT_BOOL | OPT_EXPERT, &g->do_benchmark, "add timings for benchmarking"),
      RowVar("benchmark_all", OPT_BOOL | OPT_EXPERT, &g->do_benchmark_all, "add timings for each task"),
      RowFn("progress", HAS_ARG | OPT_EXPERT, opt_progress, "write program-readable progress information", "url"),
      RowVar("stdin", OPT_BOOL | OPT_EXPERT, &g->stdin_interaction, "enable or disable interaction on standard input"),
      RowFn("timelimit", HAS_ARG | OPT_EXPERT, opt_timelimit, "set max runtime in seconds", "limit"),
      RowVar("dump", OPT_BOOL | OPT_EXPERT, &g->do_pkt_dump, "dump each input packet"),
      RowVar("hex", OPT_BOOL | OPT_EXPERT, &g->do_hex_dump, "when dumping packets, also dump the payload"),
      RowOff("re", OPT_BOOL | OPT_EXPERT | OPT_OFFSET, OFFSET(rate_emu), "read input at native frame rate", ""),
      RowFn("target", HAS_ARG | OPT_PERFILE, opt_target,
            "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\", \"dv50\", \"pal-vcd\", \"ntsc-svcd\", ...)",
            "type"),
      RowFn("vsync", HAS_ARG | OPT_EXPERT, opt_vsync, "video sync method", ""),
      RowVar("async", HAS_ARG | OPT_EXPERT | OPT_INT, &g->audio_sync_method, "audio sync method", ""),
      RowVar("adrift_threshold", HAS_ARG | OPT_EXPERT | OPT_FLOAT, &g->audio_drift_threshold, "audio drift threshold",
             "threshold"),
      RowVar("copyts", OPT_BOOL | OPT_EXPERT, &g->copy_ts, "copy timestamps"),
      RowVar("copytb", HAS_ARG | OPT_EXPERT | OPT_INT, &g->copy_tb, "copy input stream time base when stream copying",
             "mode"),
      RowOff("shortest", OPT_BOOL | OPT_EXPERT | OPT_OFFSET, OFFSET(shortest), "finish encoding within shortest input"),
      RowVar("dts_delta_threshold", HAS_ARG | OPT_EXPERT | OPT_FLOAT, &g->dts_delta_threshold,
             "timestamp discontinuity delta threshold", "threshold"),
      RowVar("dts_error_threshold", HAS_ARG | OPT_EXPERT | OPT_FLOAT, &g->dts_error_threshold,
             "timestamp error delta threshold", "threshold"),
      RowVar("xerror", OPT_BOOL | OPT_EXPERT, &g->exit_on_error, "exit on error", "error"),
      RowOff("copyinkf", OPT_BOOL | OPT_EXPERT | OPT_SPEC, OFFSET(copy_initial_nonkeyframes),
             "copy initial non-keyframes"),
      RowOff("copypriorss", HAS_ARG | OPT_EXPERT | OPT_INT | OPT_SPEC, OFFSET(copy_prior_start),
             "copy or discard frames before start time"),
      RowOff("frames", HAS_ARG | OPT_INT64 | OPT_SPEC, OFFSET(max_frames), "set the number of frames to record",
             "number"),
      RowOff("tag", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_SPEC, OFFSET(codec_tags), "force codec tag/fourcc",
             "fourcc/tag"),
      RowOff("q", HAS_ARG | OPT_EXPERT | OPT_DOUBLE | OPT_SPEC, OFFSET(qscale), "use fixed quality scale (VBR)", "q"),
      RowFn("qscale", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_qscale, "use fixed quality scale (VBR)", "q"),
      RowFn("profile", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_profile, "set profile", "profile"),
      RowOff("filter", HAS_ARG | OPT_STRING | OPT_SPEC, OFFSET(filters), "set stream filterchain", "filter_list"),
      RowOff("reinit_filter", HAS_ARG | OPT_INT | OPT_SPEC, OFFSET(reinit_filters),
             "reinit filtergraph on input parameter changes", ""),
      RowFn("filter_complex", HAS_ARG | OPT_EXPERT, opt_filter_complex, "create a complex filtergraph",
            "graph_description"),
      RowVar("stats", OPT_BOOL, &g->print_stats, "print progress report during encoding"),
      RowFn("attach", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_attach, "add an attachment to the output file",
            "filename"),
      RowOff("dump_attachment", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_SPEC, OFFSET(dump_attachment),
             "extract an attachment into a file", "filename"),
      RowVar("debug_ts", OPT_BOOL | OPT_EXPERT, &g->debug_ts, "print timestamp debugging info"),
      RowFn("vframes", HAS_ARG | OPT_VIDEO | OPT_PERFILE, opt_video_frames, "set the number of video frames to record",
            "number"),
      RowOff("r", HAS_ARG | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(frame_rates),
             "set frame rate (Hz value, fraction or abbreviation)", "rate"),
      RowOff("s", HAS_ARG | OPT_STRING | OPT_VIDEO | OPT_SUBTITLE | OPT_SPEC, OFFSET(frame_sizes),
             "set frame size (WxH or abbreviation)", "size"),
      RowOff("aspect", HAS_ARG | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(frame_aspect_ratios),
             "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)", "aspect"),
      RowOff("pix_fmt", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(frame_pix_fmts),
             "set pixel format", "format"),
      RowVar("bits_per_raw_sample", HAS_ARG | OPT_VIDEO | OPT_INT, &g->frame_bits_per_raw_sample,
             "set the number of bits per raw sample", "number"),
      RowVar("intra", OPT_BOOL | OPT_EXPERT | OPT_VIDEO, &intra_only, "deprecated use -g 1"),
      RowOff("vn", OPT_BOOL | OPT_VIDEO | OPT_OFFSET, OFFSET(video_disable), "disable video"),
      RowVar("vdt", HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_INT, &video_discard, "discard threshold", "n"),
      RowOff("rc_override", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(rc_overrides),
             "rate control override for specific intervals", "override"),
      RowFn("vcodec", HAS_ARG | OPT_VIDEO | OPT_PERFILE, opt_video_codec, "force video codec ('copy' to copy stream)",
            "codec"),
      RowFn("sameq", OPT_EXPERT | OPT_VIDEO, opt_sameq, "Removed"),
      RowFn("same_quant", OPT_EXPERT | OPT_VIDEO, opt_sameq, "Removed"),
      RowFn("timecode", HAS_ARG | OPT_VIDEO | OPT_PERFILE, opt_timecode, "set initial TimeCode value.",
            "hh:mm:ss[:;.]ff"),
      RowOff("pass", HAS_ARG | OPT_INT | OPT_VIDEO | OPT_SPEC, OFFSET(pass), "select the pass number (1 to 3)", "n"),
      RowOff("passlogfile", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(passlogfiles),
             "select two pass log file name prefix", "prefix"),
      RowFn("deinterlace", OPT_EXPERT | OPT_VIDEO, opt_deinterlace,
            "this option is deprecated, use the yadif filter instead"),
      RowVar("psnr", OPT_BOOL | OPT_EXPERT | OPT_VIDEO, &do_psnr, "calculate PSNR of compressed frames"),
      RowFn("vstats", OPT_EXPERT | OPT_VIDEO, opt_vstats, "dump video coding statistics to file"),
      RowFn("vstats_file", HAS_ARG | OPT_EXPERT | OPT_VIDEO, opt_vstats_file, "dump video coding statistics to file",
            "file"),
      RowFn("vf", HAS_ARG | OPT_VIDEO | OPT_PERFILE, opt_video_filters, "video filters", "filter list"),
      RowOff("intra_matrix", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(intra_matrices),
             "specify intra matrix coeffs", "matrix"),
      RowOff("inter_matrix", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(inter_matrices),
             "specify inter matrix coeffs", "matrix"),
      RowOff("top", HAS_ARG | OPT_EXPERT | OPT_INT | OPT_VIDEO | OPT_SPEC, OFFSET(top_field_first),
             "top=1/bottom=0/auto=-1 field first", ""),
      RowVar("dc", HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_INT, &intra_dc_precision, "intra_dc_precision", "precision"),
      RowFn("vtag", HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_PERFILE, opt_old2new, "force video tag/fourcc",
            "fourcc/tag"),
      RowVar("qphist", OPT_BOOL | OPT_EXPERT | OPT_VIDEO, &g->qp_hist, "show QP histogram"),
      RowOff("force_fps", OPT_BOOL | OPT_EXPERT | OPT_VIDEO | OPT_SPEC, OFFSET(force_fps),
             "force the selected framerate, disable the best supported framerate selection"),
      RowFn("streamid", HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_PERFILE, opt_streamid,
            "set the value of an outfile streamid", "streamIndex:value"),
      RowOff("force_key_frames", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_VIDEO | OPT_SPEC, OFFSET(forced_key_frames),
             "force key frames at specified timestamps", "timestamps"),
      RowFn("b", HAS_ARG | OPT_VIDEO | OPT_PERFILE, opt_bitrate, "video bitrate (please use -b:v)", "bitrate"),
      RowFn("aframes", HAS_ARG | OPT_AUDIO | OPT_PERFILE, opt_audio_frames, "set the number of audio frames to record",
            "number"),
      RowFn("aq", HAS_ARG | OPT_AUDIO | OPT_PERFILE, opt_audio_qscale, "set audio quality (codec-specific)", "quality"),
      RowOff("ar", HAS_ARG | OPT_AUDIO | OPT_INT | OPT_SPEC, OFFSET(audio_sample_rate),
             "set audio sampling rate (in Hz)", "rate"),
      RowOff("ac", HAS_ARG | OPT_AUDIO | OPT_INT | OPT_SPEC, OFFSET(audio_channels), "set number of audio channels",
             "channels"),
      RowOff("an", OPT_BOOL | OPT_AUDIO | OPT_OFFSET, OFFSET(audio_disable), "disable audio"),
      RowFn("acodec", HAS_ARG | OPT_AUDIO | OPT_PERFILE, opt_audio_codec, "force audio codec ('copy' to copy stream)",
            "codec"),
      RowFn("atag", HAS_ARG | OPT_EXPERT | OPT_AUDIO | OPT_PERFILE, opt_old2new, "force audio tag/fourcc",
            "fourcc/tag"),
      RowVar("vol", HAS_ARG | OPT_AUDIO | OPT_INT, &g->audio_volume, "change audio volume (256=normal)", "volume"),
      RowOff("sample_fmt", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_AUDIO | OPT_SPEC, OFFSET(sample_fmts),
             "set sample format", "format"),
      RowFn("channel_layout", HAS_ARG | OPT_EXPERT | OPT_AUDIO | OPT_PERFILE, opt_channel_layout, "set channel layout",
            "layout"),
      RowFn("af", HAS_ARG | OPT_AUDIO | OPT_PERFILE, opt_audio_filters, "audio filters", "filter list"),
      RowOff("guess_layout_max", HAS_ARG | OPT_EXPERT | OPT_INT | OPT_AUDIO | OPT_SPEC, OFFSET(guess_layout_max),
             "set the maximum number of channels to try to guess the channel layout"),
      RowOff("sn", OPT_BOOL | OPT_SUBTITLE | OPT_OFFSET, OFFSET(subtitle_disable), "disable subtitle"),
      RowFn("scodec", HAS_ARG | OPT_SUBTITLE | OPT_PERFILE, opt_subtitle_codec,
            "force subtitle codec ('copy' to copy stream)", "codec"),
      RowFn("stag", HAS_ARG | OPT_EXPERT | OPT_SUBTITLE | OPT_PERFILE, opt_old2new, "force subtitle tag/fourcc",
            "fourcc/tag"),
      RowOff("fix_sub_duration", OPT_BOOL | OPT_EXPERT | OPT_SUBTITLE | OPT_SPEC, OFFSET(fix_sub_duration),
             "fix subtitles duration"),
      RowFn("vc", HAS_ARG | OPT_EXPERT | OPT_VIDEO, opt_video_channel, "deprecated, use -channel", "channel"),
      RowFn("tvstd", HAS_ARG | OPT_EXPERT | OPT_VIDEO, opt_video_standard, "deprecated, use -standard", "standard"),
      RowVar("isync", OPT_BOOL | OPT_EXPERT, &input_sync, "this option is deprecated and does nothing", ""),
      RowOff("muxdelay", HAS_ARG | OPT_EXPERT | OPT_FLOAT | OPT_OFFSET, OFFSET(mux_max_delay),
             "set the maximum demux-decode delay", "seconds"),
      RowOff("muxpreload", HAS_ARG | OPT_EXPERT | OPT_FLOAT | OPT_OFFSET, OFFSET(mux_preload),
             "set the initial demux-decode delay", "seconds"),
      RowOff("bsf", HAS_ARG | OPT_EXPERT | OPT_STRING | OPT_SPEC, OFFSET(bitstream_filters),
             "A comma-separated list of bitstream filters", "bitstream_filters"),
      RowFn("absf", HAS_ARG | OPT_EXPERT | OPT_AUDIO | OPT_PERFILE, opt_old2new, "deprecated",
            "audio bitstream_filters"),
      RowFn("vbsf", HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_PERFILE, opt_old2new, "deprecated",
            "video bitstream_filters"),
      RowFn("apre", HAS_ARG | OPT_EXPERT | OPT_AUDIO | OPT_PERFILE, opt_preset,
            "set the audio options to the indicated preset", "preset"),
      RowFn("vpre", HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_PERFILE, opt_preset,
            "set the video options to the indicated preset", "preset"),
      RowFn("spre", HAS_ARG | OPT_EXPERT | OPT_SUBTITLE | OPT_PERFILE, opt_preset,
            "set the subtitle options to the indicated preset", "preset"),
      RowFn("fpre", HAS_ARG | OPT_EXPERT | OPT_PERFILE, opt_preset, "set options from indicated preset file",
            "filename"),
      RowFn("dcodec", HAS_ARG | OPT_EXPERT | OPT_DATA | OPT_PERFILE, opt_data_codec,
            "force data codec ('copy' to copy stream)", "codec"),
      RowOff("dn", OPT_BOOL | OPT_VIDEO | OPT_OFFSET, OFFSET(data_disable), "disable data"),
      OptionDef{},  // end of the table
  };
}

// Returns the engine's option values to their defaults, so that settings of one run do not reach
// the next. A value that may be changed by an option needs its default here.
void CFFmpeg_opt::ResetOptions(FFmpegToolGlobals* g) {
  if (!g) return;
  // Points into the table's storage, which must not be rebuilt or resized while the engine uses
  // it.
  g->options = m_table.data();
  if (g->vstats_filename) FFCALL(av_freep)(&g->vstats_filename);
  g->vstats_filename = nullptr;
  g->audio_drift_threshold = 0.1f;
  g->dts_delta_threshold = 10;
  g->dts_error_threshold = 3600 * 30;
  // 256 is unity gain; configure_input_audio_filter adds a volume filter for any other value.
  g->audio_volume = 256;
  g->audio_sync_method = 0;
  // opt_vsync depends on this start value to see whether one of the method names matched.
  g->video_sync_method = VSYNC_AUTO;
  g->do_benchmark = 0;
  g->do_benchmark_all = 0;
  g->do_deinterlace = 0;
  g->do_hex_dump = 0;
  g->do_pkt_dump = 0;
  g->copy_ts = 0;
  g->copy_tb = -1;
  g->debug_ts = 0;
  g->exit_on_error = 0;
  g->print_stats = -1;
  g->qp_hist = 0;
  g->stdin_interaction = 1;
  g->frame_bits_per_raw_sample = 0;
  // Forgets a -t left over from the input files of an earlier run.
  kept_recording_time = INT64_MAX;
}

// Clears the whole context, so the caller must set its group pointer afterwards. Fields whose
// neutral value is not 0 are then filled in.
void CFFmpeg_opt::init_options(OptionsContext* o, int is_input) {
  memset(o, 0, sizeof(*o));
  // Picks up a -t that was given before an input. With "-t 5 -i a.avi b.avi" the input's context
  // held 5000000 microseconds, uninit_options saved it, and the output starts from it here. A -t
  // of the output's own still wins, since its options are parsed after this.
  if (!is_input && kept_recording_time != INT64_MAX) {
    o->recording_time = kept_recording_time;
    fflog(nullptr, AV_LOG_WARNING,
          "-t is not an input option, keeping it for the next output;"
          " consider fixing your command line.\n");
  } else {
    o->recording_time = INT64_MAX;
  }
  // The largest values stand for "not given", because 0 would be a real stop time, size limit or
  // file index.
  o->stop_time = INT64_MAX;
  o->mux_max_delay = 0.7f;
  o->limit_filesize = UINT64_MAX;
  o->chapters_input_file = INT_MAX;
}

// Frees what the parser stored in the context, guided by the table. It also runs after a failed or
// interrupted parse, which is fine because init_options zeroed the fields that were not reached.
void CFFmpeg_opt::uninit_options(OptionsContext* o, int is_input) {
  for (const OptionDef* po = options(); po->name; po++) {
    // Meaningful only for rows that hold an offset. Other rows carry a variable's address or a
    // handler instead, so the pointer must not be used before the flags below have been checked.
    void* dst = reinterpret_cast<uint8_t*>(o) + po->u.off;
    if (po->flags & OPT_SPEC) {
      auto** so = static_cast<SpecifierOpt**>(dst);
      // The count is expected directly behind the list pointer. Every OptionsContext field used
      // with OPT_SPEC must keep this layout of a pointer followed by its int.
      int* count = reinterpret_cast<int*>(so + 1);
      for (int i = 0; i < *count; i++) {
        FFCALL(av_freep)(&(*so)[i].specifier);
        // Only string options own their value; for numbers the same storage holds the value
        // itself.
        if (po->flags & OPT_STRING) FFCALL(av_freep)(&(*so)[i].u.str);
      }
      // Nulls the pointer, and the count is zeroed with it. A second row for the same field, such
      // as "codec" after "c", then finds an empty list and frees nothing twice.
      FFCALL(av_freep)(so);
      *count = 0;
    } else if ((po->flags & OPT_OFFSET) && (po->flags & OPT_STRING)) {
      // A plain string such as the forced format. Strings are freed only for rows that live in the
      // context; the engine's variables are left alone.
      FFCALL(av_freep)(dst);
    }
  }
  // Only maps made from a "[label]" own a text; for the others the pointer is null and av_freep
  // does nothing.
  for (int i = 0; i < o->nb_stream_maps; i++) FFCALL(av_freep)(&o->stream_maps[i].linklabel);
  FFCALL(av_freep)(&o->stream_maps);
  o->nb_stream_maps = 0;
  FFCALL(av_freep)(&o->audio_channel_maps);
  o->nb_audio_channel_maps = 0;
  FFCALL(av_freep)(&o->streamid_map);
  o->nb_streamid_map = 0;
  FFCALL(av_freep)(&o->attachments);  // the names belong to the argument list
  o->nb_attachments = 0;
  // Hands an input's -t on to the next output. Each input overwrites it, so only the one given
  // with the last input survives, and finishing an output clears it, so only the first output gets
  // it.
  kept_recording_time = is_input ? o->recording_time : INT64_MAX;
}

void CFFmpeg_opt::show_usage(CFFMpeg* engine) {
  const char* name =
      engine && engine->m_globals && engine->m_globals->program_name ? engine->m_globals->program_name : "";
  fflog(nullptr, AV_LOG_INFO, "Hyper fast Audio and Video encoder\n");
  fflog(nullptr, AV_LOG_INFO, "usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n",
        name);
  fflog(nullptr, AV_LOG_INFO, "\n");
}

// ---------------------------------------------------------------------------------------------
// Parse entry and files

int CFFmpeg_opt::ffmpeg_parse_options(int argc, char** argv, int mode, CFFmpeg_opt* layer, CFFMpeg* engine) {
  enum { GROUP_OUTFILE, GROUP_INFILE };
  // The order must match the enum above, because the parsed groups are looked up by those numbers.
  // "-i" closes an input group, while an output group is closed by the bare file name.
  static const OptionGroupDef groups[] = {{"output file", nullptr}, {"input file", "i"}};
  OptionParseContext octx;
  memset(&octx, 0, sizeof(octx));
  CFFCmdUtils* cmdutils = &engine->m_cmdUtils;
  int ret = 0;
  try {
    // Not a loop: it lets each step leave with `break` and still reach the common clean-up and the
    // error text below.
    do {
      ret = split_commandline(&octx, argc, argv, layer->options(), groups, 2, cmdutils);
      if (ret < 0) {
        fflog(nullptr, AV_LOG_FATAL, "Error splitting the argument list: ");
        break;
      }
      // Global options come first, because opening files already depends on them, for instance on
      // the overwrite flags and the interaction setting.
      ret = parse_optgroup(nullptr, &octx.global_opts, engine);
      if (ret < 0) {
        fflog(nullptr, AV_LOG_FATAL, "Error parsing global options: ");
        break;
      }
      // Mode 0 opens only inputs, 1 only outputs and 2 both. Inputs must be open before output
      // options are parsed, as handlers such as opt_map check their arguments against the opened
      // input files.
      if (mode == 0 || mode == 2) {
        ret = open_files(&octx.groups[GROUP_INFILE], "input", open_input_file, layer, engine);
        if (ret < 0) {
          fflog(nullptr, AV_LOG_FATAL, "Error opening input files: ");
          break;
        }
      }
      if (mode == 2 || mode == 1) {
        // With mode 2 the outputs are really opened; mode 1 uses the variant that takes
        // parameters.
        ret = open_files(&octx.groups[GROUP_OUTFILE], "output", mode == 2 ? open_output_file : open_output_file_params,
                         layer, engine);
        if (ret < 0) {
          fflog(nullptr, AV_LOG_FATAL, "Error opening output files: ");
          break;
        }
      }
    } while (false);
  } catch (...) {
    // exit_run and growing an array can leave by an exception, and the parse context has to be
    // released on that way out too.
    cmdutils->uninit_parse_context(&octx);
    throw;
  }
  cmdutils->uninit_parse_context(&octx);
  // Completes the line begun by the messages above, which end in a colon without a line break.
  if (ret < 0) fflog(nullptr, AV_LOG_FATAL, "%s\n", ErrorText(ret).c_str());
  return ret;
}

int CFFmpeg_opt::open_files(OptionGroupList* l, const char* inout, OpenFileFn open_file, CFFmpeg_opt* layer,
                            CFFMpeg* engine) {
  // The word serves both as a flag and in the messages, so callers must pass exactly "input" for
  // inputs.
  const int is_input = !strcmp(inout, "input");
  for (int i = 0; i < l->nb_groups; i++) {
    OptionGroup* g = &l->groups[i];
    OptionsContext o;
    // Every group starts from fresh defaults, so options given for one file do not carry over to
    // the next; -t before an input is the one exception.
    layer->init_options(&o, is_input);
    // Must follow init_options, which clears the record and this pointer with it.
    o.g = g;
    int ret;
    // The context is released exactly once on each way out: after a parse error, after an
    // exception, or after the open call whatever it returned. The first file that fails stops the
    // rest.
    try {
      ret = parse_optgroup(&o, g, engine);
      if (ret < 0) {
        layer->uninit_options(&o, is_input);
        fflog(nullptr, AV_LOG_ERROR, "Error parsing options for %s file %s.\n", inout, g->arg);
        return ret;
      }
      fflog(nullptr, AV_LOG_DEBUG, "Opening an %s file: %s.\n", inout, g->arg);
      ret = open_file(&o, g->arg, layer, engine);
    } catch (...) {
      layer->uninit_options(&o, is_input);
      throw;
    }
    layer->uninit_options(&o, is_input);
    if (ret < 0) {
      fflog(nullptr, AV_LOG_ERROR, "Error opening %s file %s.\n", inout, g->arg);
      return ret;
    }
    fflog(nullptr, AV_LOG_DEBUG, "Successfully opened the file.\n");
  }
  return 0;
}

// The result is never null for callers, provided that exit_run does not return: an unknown name
// and a codec of the wrong media type both end there.
const AVCodec* CFFmpeg_opt::find_codec_or_die(const char* name, enum AVMediaType type, int encoder) {
  const char* codec_string = encoder ? "encoder" : "decoder";
  const AVCodec* codec =
      encoder ? FFCALL(avcodec_find_encoder_by_name)(name) : FFCALL(avcodec_find_decoder_by_name)(name);
  if (!codec) {
    // The name may be that of a coding format and not of an implementation. "h264" as an encoder
    // can be found this way: the descriptor gives the codec id, and the first encoder registered
    // for that id is taken.
    const AVCodecDescriptor* desc = FFCALL(avcodec_descriptor_get_by_name)(name);
    if (desc) {
      codec = encoder ? FFCALL(avcodec_find_encoder)(desc->id) : FFCALL(avcodec_find_decoder)(desc->id);
      if (codec)
        fflog(nullptr, AV_LOG_VERBOSE, "Matched %s '%s' for codec '%s'.\n", codec_string, codec->name, desc->name);
    }
  }
  if (!codec) {
    fflog(nullptr, AV_LOG_FATAL, "Unknown %s '%s'\n", codec_string, name);
    exit_run(1);
  }
  // Catches requests such as an audio codec for a video stream, which the lookup by name cannot
  // notice.
  if (codec->type != type) {
    fflog(nullptr, AV_LOG_FATAL, "Invalid %s type '%s'\n", codec_string, name);
    exit_run(1);
  }
  return codec;
}

const AVCodec* CFFmpeg_opt::choose_decoder(OptionsContext* o, AVFormatContext* s, AVStream* st) {
  SpecifierOpt* name = MATCH_PER_STREAM_OPT(codec_names, s, st);
  if (name) {
    const AVCodec* codec = find_codec_or_die(reinterpret_cast<char*>(name->u.str), st->codecpar->codec_type, 0);
    // The forced codec is also written into the stream's parameters. open_input_file relies on
    // this when it calls the function before probing, so that the probe already uses the chosen
    // decoder.
    st->codecpar->codec_id = codec->id;
    return codec;
  }
  // May be null when no decoder is built in for the format. The stream is still listed then, and
  // callers have to allow for it.
  return FFCALL(avcodec_find_decoder)(st->codecpar->codec_id);
}

// Returns 1 when the layout is known or could be guessed, and 0 when it stays unknown. An existing
// layout is not touched.
int CFFmpeg_opt::guess_input_channel_layout(InputStream* ist) {
  AVCodecContext* dec = ist->dec_ctx;
  if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    char layout_name[256];
    // A limit set with -guess_layout_max below the channel count turns the guess off: with a limit
    // of 2, six channels stay without a layout.
    if (dec->ch_layout.nb_channels > ist->guess_layout_max) return 0;
    // Saved first, because uninit clears the count along with the layout.
    int nb = dec->ch_layout.nb_channels;
    FFCALL(av_channel_layout_uninit)(&dec->ch_layout);
    FFCALL(av_channel_layout_default)(&dec->ch_layout, nb);
    // Some channel counts have no default layout, and the library then again returns one that has
    // only a count.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) return 0;
    FFCALL(av_channel_layout_describe)(&dec->ch_layout, layout_name, sizeof(layout_name));
    fflog(nullptr, AV_LOG_WARNING, "Guessed Channel Layout for  Input Stream #%d.%d : %s\n", ist->file_index,
          ist->st->index, layout_name);
  }
  return 1;
}

// Appends one record per stream, in file order and without gaps. Other code depends on this when
// it finds a record as the file's first index plus the stream's index.
void CFFmpeg_opt::add_input_streams(OptionsContext* o, AVFormatContext* ic, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  for (unsigned i = 0; i < ic->nb_streams; i++) {
    AVStream* st = ic->streams[i];
    AVCodecParameters* par = st->codecpar;
    auto* ist = static_cast<InputStream*>(FFCALL(av_mallocz)(sizeof(InputStream)));
    if (!ist) exit_run(1);
    try {
      // Growing the array can throw, and the new record is not yet reachable from the engine at
      // that point, so it is freed here. Once stored, it belongs to the engine.
      GROW_ARRAY(G->input_streams, G->nb_input_streams);
    } catch (...) {
      FFCALL(av_free)(ist);
      throw;
    }
    G->input_streams[G->nb_input_streams - 1] = ist;

    ist->st = st;
    // The file's own record is appended only after this function returns, so the current count is
    // the index that it will get.
    ist->file_index = G->nb_input_files;
    // Streams start unused, with the demuxer told to drop their packets. Whoever needs a stream
    // has to switch both off, as init_input_filter does.
    ist->discard = 1;
    st->discard = AVDISCARD_ALL;
    ist->ts_scale = 1.0;
    if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(ts_scale, ic, st)) ist->ts_scale = so->u.dbl;

    // Written into the stream's parameters before the decoder context is filled from them, so the
    // context sees the forced tag.
    if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(codec_tags, ic, st)) {
      par->codec_tag = codec_tag_from_text(reinterpret_cast<const char*>(so->u.str));
    }

    ist->dec = choose_decoder(o, ic, st);
    ist->opts = filter_codec_opts(o->g->codec_opts, par->codec_id, ic, st, ist->dec);
    // -1 marks "not given", which keeps it apart from a 0 or 1 set by the user.
    ist->reinit_filters = -1;
    ist->filter_in_rescale_delta_last = AV_NOPTS_VALUE;

    // A null decoder is accepted here and gives a context with generic defaults, so streams that
    // cannot be decoded get one too and can still be described.
    ist->dec_ctx = FFCALL(avcodec_alloc_context3)(ist->dec);
    if (!ist->dec_ctx) {
      fflog(nullptr, AV_LOG_ERROR, "Error allocating the decoder context.\n");
      exit_run(1);
    }
    int ret = FFCALL(avcodec_parameters_to_context)(ist->dec_ctx, par);
    if (ret < 0) {
      fflog(nullptr, AV_LOG_ERROR, "Error initializing the decoder context.\n");
      exit_run(1);
    }

    switch (par->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        if (!ist->dec) ist->dec = FFCALL(avcodec_find_decoder)(par->codec_id);
        // These fields describe the pictures that the filter graph will be fed:
        // configure_input_video_filter builds its buffer source from them.
        ist->resample_height = ist->dec_ctx->height;
        ist->resample_width = ist->dec_ctx->width;
        ist->resample_pix_fmt = ist->dec_ctx->pix_fmt;
        // -1 leaves the field order automatic; 1 means top field first and 0 bottom first.
        ist->top_field_first = -1;
        if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(top_field_first, ic, st)) ist->top_field_first = so->u.i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        ist->guess_layout_max = INT_MAX;
        if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(guess_layout_max, ic, st)) ist->guess_layout_max = so->u.i;
        // Must come before the layout is copied below, so that a guessed layout is recorded and
        // not the missing one.
        guess_input_channel_layout(ist);
        ist->resample_sample_fmt = ist->dec_ctx->sample_fmt;
        ist->resample_sample_rate = ist->dec_ctx->sample_rate;
        ist->resample_channels = ist->dec_ctx->ch_layout.nb_channels;
        // 0 when the layout has no native mask, since the union then holds something else.
        ist->resample_channel_layout =
            ist->dec_ctx->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? ist->dec_ctx->ch_layout.u.mask : 0;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_SUBTITLE:
        if (!ist->dec) ist->dec = FFCALL(avcodec_find_decoder)(par->codec_id);
        if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(fix_sub_duration, ic, st)) ist->fix_sub_duration = so->u.i;
        break;
      default: break;
    }
  }
}

// Returns if the file may be written and ends the run otherwise. With both -y and -n given neither
// one decides, and the question is asked as if neither were set.
void CFFmpeg_opt::assert_file_overwrite(const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  if (layer->file_overwrite && !layer->no_file_overwrite) return;
  const char* colon = strchr(filename, ':');
  // Only local names are checked: no colon, a colon in second place as in "C:\a.avi", or the
  // "file:" prefix. Anything else with a colon counts as a URL and is left alone.
  bool local = !colon || colon == filename + 1 || !strncmp(filename, "file:", 5);
  if (!local) return;
  if (FFCALL(avio_check)(filename, 0) < 0) return;  // no such file
  // Nobody can be asked when standard input is not available for interaction, for example because
  // media is read from it, so an existing file then counts as a refusal.
  if (!G->stdin_interaction || (layer->no_file_overwrite && !layer->file_overwrite)) {
    fflog(nullptr, AV_LOG_FATAL, "File '%s' already exists. Exiting.\n", filename);
    exit_run(1);
  }
  fprintf(stderr, "File '%s' already exists. Overwrite ? [y/N] ", filename);
  fflush(stderr);
  // Gives the terminal back its normal mode, so that the answer can be typed as a line. term_init
  // below restores the engine's mode once the user agrees.
  term_exit();
  // Ctrl+C ends the question, unless the program handles it itself.
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == sigterm_handler) signal(SIGINT, SIG_DFL);
  if (!read_yesno()) {
    fflog(nullptr, AV_LOG_FATAL, "Not overwriting - exiting\n");
    exit_run(1);
  }
  term_init();
}

// Writes the data of an attachment stream, which the demuxer keeps in the stream's extradata, to a
// file. A stream without any gets a warning and is skipped; a missing name or a failed open ends
// the run.
void CFFmpeg_opt::dump_attachment(AVStream* st, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  if (!st->codecpar->extradata_size) {
    fflog(nullptr, AV_LOG_WARNING, "No extradata to dump in stream #%d:%d.\n", G->nb_input_files, st->index);
    return;
  }
  // An empty name from the option asks for the name stored in the stream. A name typed by the user
  // is used as it stands, folders included.
  std::string name = filename ? filename : "";
  if (name.empty()) {
    // A name taken from the file itself is kept to its last component, so a damaged or hostile
    // file cannot write outside the current folder.
    if (const AVDictionaryEntry* e = FFCALL(av_dict_get)(st->metadata, "filename", nullptr, 0)) {
      name = e->value;
      // Both kinds of slash count as separators on every platform: "a/b\c.ttf" becomes "c.ttf".
      // Nothing is left of a name that ends in a slash, which leads to the message below.
      size_t slash = name.find_last_of("/\\");
      if (slash != std::string::npos) name = name.substr(slash + 1);
      if (name == "." || name == "..") name.clear();
    }
  }
  if (name.empty()) {
    fflog(nullptr, AV_LOG_FATAL, "No filename specified and no 'filename' tag in stream #%d:%d.\n", G->nb_input_files,
          st->index);
    exit_run(1);
  }
  // Goes through the same overwrite check as output files, and has to come before the open, which
  // would truncate an existing file.
  assert_file_overwrite(name.c_str(), layer, engine);
  AVIOContext* out = nullptr;
  int ret = FFCALL(avio_open2)(&out, name.c_str(), AVIO_FLAG_WRITE, &G->int_cb, nullptr);
  if (ret < 0) {
    fflog(nullptr, AV_LOG_FATAL, "Could not open file %s for writing.\n", name.c_str());
    exit_run(1);
  }
  FFCALL(avio_write)(out, st->codecpar->extradata, st->codecpar->extradata_size);
  FFCALL(avio_flush)(out);
  FFCALL(avio_close)(out);
}

// Opens and probes one input, seeks to its start position, then adds its streams and its file
// record to the engine. Returns 0; apart from a failed seek, which only warns, problems end
// through exit_run. The order matters: options for the demuxer before opening, forced decoders
// before probing, stream records before the file record.
int CFFmpeg_opt::open_input_file(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  const AVInputFormat* file_iformat = nullptr;
  char buf[128];

  if (o->format) {
    if (!(file_iformat = FFCALL(av_find_input_format)(o->format))) {
      fflog(nullptr, AV_LOG_FATAL, "Unknown input format: '%s'\n", o->format);
      exit_run(1);
    }
  }
  if (!strcmp(filename, "-")) filename = "pipe:";
  // Reading media from standard input rules out key presses on it, so either spelling clears the
  // flag. Because of the &=, a later ordinary file does not turn it back on.
  G->stdin_interaction &= strncmp(filename, "pipe:", 5) && strcmp(filename, "/dev/stdin");

  InputContextGuard guard;
  guard.ic = FFCALL(avformat_alloc_context)();
  if (!guard.ic) {
    print_error(filename, AVERROR(ENOMEM));
    exit_run(1);
  }

  auto formatKnows = [&](const char* name) {
    // The lookup works on the class alone, as no demuxer instance exists yet; that is what the
    // fake-object flag is for. Without a forced format nothing is known, and the answer is no.
    return file_iformat && file_iformat->priv_class &&
           FFCALL(av_opt_find)(const_cast<AVClass**>(&file_iformat->priv_class), name, nullptr, 0,
                               AV_OPT_SEARCH_FAKE_OBJ);
  };
  // Options such as -ar and -s before an input describe raw or captured data, so they are handed
  // to the demuxer. If one is repeated the last counts, hence the index count - 1.
  if (o->nb_audio_sample_rate) {
    snprintf(buf, sizeof(buf), "%d", o->audio_sample_rate[o->nb_audio_sample_rate - 1].u.i);
    FFCALL(av_dict_set)(&o->g->format_opts, "sample_rate", buf, 0);
  }
  // Channels and frame rate are passed on only when the forced format declares such an option. An
  // entry that the demuxer does not take would stay in the dictionary and reach the check after
  // opening.
  if (o->nb_audio_channels && formatKnows("channels")) {
    snprintf(buf, sizeof(buf), "%d", o->audio_channels[o->nb_audio_channels - 1].u.i);
    FFCALL(av_dict_set)(&o->g->format_opts, "channels", buf, 0);
  }
  if (o->nb_frame_rates && formatKnows("framerate"))
    FFCALL(av_dict_set)(&o->g->format_opts, "framerate",
                        reinterpret_cast<char*>(o->frame_rates[o->nb_frame_rates - 1].u.str), 0);
  if (o->nb_frame_sizes)
    FFCALL(av_dict_set)(&o->g->format_opts, "video_size",
                        reinterpret_cast<char*>(o->frame_sizes[o->nb_frame_sizes - 1].u.str), 0);
  if (o->nb_frame_pix_fmts)
    FFCALL(av_dict_set)(&o->g->format_opts, "pixel_format",
                        reinterpret_cast<char*>(o->frame_pix_fmts[o->nb_frame_pix_fmts - 1].u.str), 0);

  AVFormatContext* ic = guard.ic;
  ic->video_codec_id = AV_CODEC_ID_NONE;
  ic->audio_codec_id = AV_CODEC_ID_NONE;
  ic->subtitle_codec_id = AV_CODEC_ID_NONE;
  ic->flags |= AVFMT_FLAG_NONBLOCK;
  // Set before opening, so that blocking reads during the open and the probe can already be
  // interrupted.
  ic->interrupt_callback = G->int_cb;

  // A local file spelled with other capitals than it has on disk ("datas" for "Datas") is opened
  // by its name on disk, as the platform's file functions open it.
  std::string onDisk;
  // Tried only for plain paths: a colon means a protocol or device name, and formats flagged
  // AVFMT_NOFILE treat the name in their own way. An empty result falls back to the name as given.
  if ((!file_iformat || !(file_iformat->flags & AVFMT_NOFILE)) && !strchr(filename, ':'))
    onDisk = ResolvePathCase(filename);
  int err = FFCALL(avformat_open_input)(&guard.ic, onDisk.empty() ? filename : onDisk.c_str(), file_iformat,
                                        &o->g->format_opts);
  if (err < 0) {
    print_error(filename, err);  // the context is freed by the failed open
    exit_run(1);
  }
  ic = guard.ic;
  // The open call removes the entries it used, so what is left in the dictionary are options that
  // nobody recognised.
  assert_avoptions(o->g->format_opts);

  // Called for its side effect, the result is dropped: it writes the ids of forced decoders into
  // the streams before they are probed.
  for (unsigned i = 0; i < ic->nb_streams; i++) choose_decoder(o, ic, ic->streams[i]);

  StreamOptsGuard opts;
  // Taken before probing, because the probe may discover further streams, for which no dictionary
  // was allocated.
  opts.count = static_cast<int>(ic->nb_streams);
  opts.opts = engine->m_cmdUtils.setup_find_stream_info_opts(ic, o->g->codec_opts);
  int ret = FFCALL(avformat_find_stream_info)(ic, opts.opts);
  if (ret < 0) {
    fflog(nullptr, AV_LOG_FATAL, "%s: could not find codec parameters\n", filename);
    exit_run(1);
  }

  // -ss counts from the beginning of the content, not from timestamp 0. For a file starting at 1.4
  // s, "-ss 10" gives 10000000 + 1400000 = 11400000 microseconds.
  int64_t timestamp = o->start_time;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (o->start_time != 0) {
    // The target is also the upper limit, so the demuxer lands at or before the position, never
    // after it. On failure reading simply goes on from where the file stands.
    ret = FFCALL(avformat_seek_file)(ic, -1, INT64_MIN, timestamp, timestamp, 0);
    if (ret < 0)
      fflog(nullptr, AV_LOG_WARNING, "%s: could not seek to position %0.3f\n", filename,
            static_cast<double>(timestamp) / AV_TIME_BASE);
  }

  // Read before the streams are added, so it is the number of this file's first stream.
  const int ist_index = G->nb_input_streams;
  add_input_streams(o, ic, engine);
  // The file's description is made only for a log that shows it (a reader opening a file for its
  // pictures has none, and the description is a noticeable part of the cost of a thumbnail).
  if (LogLineShown(AV_LOG_INFO)) FFCALL(av_dump_format)(ic, G->nb_input_files, filename, 0);

  // Created after the streams, which took the current file count as their file index; appending it
  // earlier would shift that number by one.
  auto* f = static_cast<InputFile*>(FFCALL(av_mallocz)(sizeof(InputFile)));
  if (!f) exit_run(1);
  try {
    GROW_ARRAY(G->input_files, G->nb_input_files);
  } catch (...) {
    FFCALL(av_free)(f);
    throw;
  }
  G->input_files[G->nb_input_files - 1] = f;
  f->ctx = ic;
  guard.ic = nullptr;  // owned by the input file now
  f->ist_index = ist_index;
  // Timestamps of the input start at 0 from the position sought (or the file's start).
  f->ts_offset = o->input_ts_offset - (G->copy_ts ? 0 : timestamp);
  f->nb_streams = static_cast<int>(ic->nb_streams);
  f->rate_emu = o->rate_emu;

  // Each specifier may match several streams. Runs after probing, when the attachments and their
  // tags are known.
  for (int i = 0; i < o->nb_dump_attachment; i++) {
    for (unsigned j = 0; j < ic->nb_streams; j++) {
      AVStream* st = ic->streams[j];
      if (check_stream_specifier(ic, st, o->dump_attachment[i].specifier) == 1)
        dump_attachment(st, reinterpret_cast<const char*>(o->dump_attachment[i].u.str), layer, engine);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Handlers

int CFFmpeg_opt::opt_video_frames(void* o, const char*, const char* arg, CFFMpeg* e) {
  // This handler and the ones after it up to opt_audio_qscale are older spellings: each hands its
  // argument to the newer per-stream option, with the stream type appended as a specifier.
  return OptInt(o, "frames:v", arg, e);
}
int CFFmpeg_opt::opt_audio_frames(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "frames:a", arg, e);
}
int CFFmpeg_opt::opt_data_frames(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "frames:d", arg, e);
}
int CFFmpeg_opt::opt_video_codec(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "codec:v", arg, e);
}
int CFFmpeg_opt::opt_audio_codec(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "codec:a", arg, e);
}
int CFFmpeg_opt::opt_subtitle_codec(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "codec:s", arg, e);
}
int CFFmpeg_opt::opt_data_codec(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "codec:d", arg, e);
}
int CFFmpeg_opt::opt_video_filters(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "filter:v", arg, e);
}
int CFFmpeg_opt::opt_audio_filters(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "filter:a", arg, e);
}
int CFFmpeg_opt::opt_audio_qscale(void* o, const char*, const char* arg, CFFMpeg* e) {
  return OptInt(o, "q:a", arg, e);
}

int CFFmpeg_opt::opt_qscale(void* o, const char* opt, const char* arg, CFFMpeg* e) {
  // A bare -qscale is taken to mean video and is answered with a warning.
  if (!strcmp(opt, "qscale")) {
    fflog(nullptr, AV_LOG_WARNING, "Please use -q:a or -q:v, -qscale is ambiguous\n");
    return OptInt(o, "q:v", arg, e);
  }
  // Keeps the specifier by skipping the 6 letters of "qscale": "qscale:a:1" becomes "q:a:1".
  std::string key = std::string("q") + (strlen(opt) > 6 ? opt + 6 : "");
  return OptInt(o, key.c_str(), arg, e);
}

// Stores the value as a codec option of the current file group, where it is later matched to
// streams by its specifier. Without a group there is nowhere to put it, so the call fails.
int CFFmpeg_opt::opt_bitrate(void* o, const char* opt, const char* arg, CFFMpeg*) {
  OptionsContext* ctx = Ctx(o);
  if (!ctx || !ctx->g) return AVERROR(EINVAL);
  if (!strcmp(opt, "b")) {
    fflog(nullptr, AV_LOG_WARNING, "Please use -b:a or -b:v, -b is ambiguous\n");
    FFCALL(av_dict_set)(&ctx->g->codec_opts, "b:v", arg, 0);
    return 0;
  }
  // Names with a specifier, such as "b:a", are used unchanged as the key. An earlier value under
  // the same key is replaced.
  FFCALL(av_dict_set)(&ctx->g->codec_opts, opt, arg, 0);
  return 0;
}

// Follows the same pattern as opt_bitrate: a bare "profile" is stored for video, a name with a
// specifier as it was typed.
int CFFmpeg_opt::opt_profile(void* o, const char* opt, const char* arg, CFFMpeg*) {
  OptionsContext* ctx = Ctx(o);
  if (!ctx || !ctx->g) return AVERROR(EINVAL);
  if (!strcmp(opt, "profile")) {
    fflog(nullptr, AV_LOG_WARNING, "Please use -profile:a or -profile:v, -profile is ambiguous\n");
    FFCALL(av_dict_set)(&ctx->g->codec_opts, "profile:v", arg, 0);
    return 0;
  }
  FFCALL(av_dict_set)(&ctx->g->codec_opts, opt, arg, 0);
  return 0;
}

int CFFmpeg_opt::opt_old2new(void* o, const char* opt, const char* arg, CFFMpeg* e) {
  // Moves the leading type letter to the end as a specifier: "vtag" becomes "tag:v" and "absf"
  // becomes "bsf:a". It suits only options whose first letter is the stream type.
  std::string key = std::string(opt + 1) + ":" + opt[0];
  return OptInt(o, key.c_str(), arg, e);
}

// Still in the table so that the user gets an explanation; the error return then stops the
// parsing.
int CFFmpeg_opt::opt_sameq(void*, const char* opt, const char*, CFFMpeg*) {
  fflog(nullptr, AV_LOG_ERROR,
        "Option '%s' was removed. "
        "If you are looking for an option to preserve the quality (which is not "
        "what -%s was for), use -qscale 0 or an equivalent quality factor option.\n",
        opt, opt);
  return AVERROR(EINVAL);
}

// Forwards to the generic option lookup, since "channel" belongs to a capture device's own options
// and not to this table. opt_video_standard does the same.
int CFFmpeg_opt::opt_video_channel(void* o, const char*, const char* arg, CFFMpeg* e) {
  fflog(nullptr, AV_LOG_WARNING, "This option is deprecated, use -channel.\n");
  return opt_default(o, "channel", arg, &e->m_cmdUtils);
}

int CFFmpeg_opt::opt_video_standard(void* o, const char*, const char* arg, CFFMpeg* e) {
  fflog(nullptr, AV_LOG_WARNING, "This option is deprecated, use -standard.\n");
  return opt_default(o, "standard", arg, &e->m_cmdUtils);
}

int CFFmpeg_opt::opt_timecode(void* o, const char*, const char* arg, CFFMpeg* e) {
  OptionsContext* ctx = Ctx(o);
  // Stored as global metadata of the file, for which the ":g" specifier stands. The text is a
  // local, so the parser has to keep a copy, the one uninit_options frees.
  std::string tcr = std::string("timecode=") + arg;
  int ret = OptInt(o, "metadata:g", tcr.c_str(), e);
  // The same time code is offered to the video encoder as well, under the option name used by
  // encoders that write it into their picture groups.
  if (ret >= 0 && ctx && ctx->g) FFCALL(av_dict_set)(&ctx->g->codec_opts, "gop_timecode", arg, 0);
  return 0;
}

int CFFmpeg_opt::opt_recording_timestamp(void* o, const char* opt, const char* arg, CFFMpeg* e) {
  char buf[128];
  // The parser returns microseconds, while time_t counts seconds.
  int64_t recording_timestamp = parse_time_or_die(opt, arg, 0) / 1000000;
  time_t t = static_cast<time_t>(recording_timestamp);
  struct tm tm {};
  // Formats in UTC, so time 0 gives "creation_time=1970-01-01T00:00:00+0000". The metadata is set
  // only if the conversion worked and the text fitted; the handler returns 0 either way.
  if (gmtime_r(&t, &tm) && strftime(buf, sizeof(buf), "creation_time=%FT%T%z", &tm) > 0) OptInt(o, "metadata", buf, e);
  fflog(nullptr, AV_LOG_WARNING, "%s is deprecated, set the 'creation_time' metadata tag instead.\n", opt);
  return 0;
}

int CFFmpeg_opt::opt_deinterlace(void*, const char* opt, const char*, CFFMpeg* e) {
  fflog(nullptr, AV_LOG_WARNING, "-%s is deprecated, use -filter:v yadif instead\n", opt);
  e->m_globals->do_deinterlace = 1;
  return 0;
}

int CFFmpeg_opt::opt_vstats(void* o, const char* opt, const char*, CFFMpeg* e) {
  char filename[40];
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  // Named after the local time of the call: at 14:05:09 it is "vstats_140509.log". The array is
  // local, and opt_vstats_file duplicates the text.
  snprintf(filename, sizeof(filename), "vstats_%02d%02d%02d.log", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return opt_vstats_file(o, opt, filename, e);
}

int CFFmpeg_opt::opt_vstats_file(void*, const char*, const char* arg, CFFMpeg* e) {
  // Frees the name from an earlier use of the option, so the last one given counts. The copy is
  // released by ResetOptions or by the next call.
  FFCALL(av_free)(e->m_globals->vstats_filename);
  e->m_globals->vstats_filename = FFCALL(av_strdup)(arg);
  return 0;
}

int CFFmpeg_opt::opt_vsync(void*, const char*, const char* arg, CFFMpeg* e) {
  FFmpegToolGlobals* G = e->m_globals;
  // The method can be given by name, in any capitals, or as a number. Names are tried first.
  if (!strcasecmp(arg, "cfr"))
    G->video_sync_method = VSYNC_CFR;
  else if (!strcasecmp(arg, "vfr"))
    G->video_sync_method = VSYNC_VFR;
  else if (!strcasecmp(arg, "passthrough"))
    G->video_sync_method = VSYNC_PASSTHROUGH;
  else if (!strcasecmp(arg, "drop"))
    G->video_sync_method = VSYNC_DROP;
  // No name has matched if the method is still automatic, so the text is read as a number between
  // VSYNC_AUTO and VSYNC_VFR; anything else is refused by the parser.
  if (G->video_sync_method == VSYNC_AUTO)
    G->video_sync_method = static_cast<int>(parse_number_or_die("vsync", arg, OPT_INT, VSYNC_AUTO, VSYNC_VFR));
  return 0;
}

int CFFmpeg_opt::opt_streamid(void* o, const char* opt, const char* arg, CFFMpeg*) {
  OptionsContext* ctx = Ctx(o);
  char idx_str[16];
  // Works on a copy because the text is split by writing a zero over the colon. For "3:257" this
  // leaves "3" in the buffer and `p` at "257".
  FFCALL(av_strlcpy)(idx_str, arg, sizeof(idx_str));
  char* p = strchr(idx_str, ':');
  if (!p) {
    fflog(nullptr, AV_LOG_FATAL, "Invalid value '%s' for option '%s', required syntax is 'index:value'\n", arg, opt);
    exit_run(1);
  }
  *p++ = '\0';
  // The limit matters because the array is grown to reach the index: without it one large number
  // would ask for a huge allocation.
  int idx = static_cast<int>(parse_number_or_die(opt, idx_str, OPT_INT, 0, kMaxStreams - 1));
  ctx->streamid_map =
      static_cast<int*>(grow_array(ctx->streamid_map, sizeof(*ctx->streamid_map), &ctx->nb_streamid_map, idx + 1));
  ctx->streamid_map[idx] = static_cast<int>(parse_number_or_die(opt, p, OPT_INT, 0, INT_MAX));
  return 0;
}

// Parses a library option into the current file's group. opt_default writes to the shared
// dictionaries, so these are replaced by empty ones, filled, copied into the group and put back.
// Other shared options thus neither leak into this file nor get lost.
int CFFmpeg_opt::opt_default_new(OptionsContext* o, const char* opt, const char* arg, CFFMpeg* e) {
  CFFCmdUtils* cu = &e->m_cmdUtils;
  AVDictionary* cbak = cu->codec_opts;
  AVDictionary* fbak = cu->format_opts;
  cu->codec_opts = nullptr;
  cu->format_opts = nullptr;
  int ret = opt_default(nullptr, opt, arg, cu);
  // Copies before freeing, and entries already in the group under the same key are replaced.
  // Without a context the parsed values are dropped, but the result is still returned.
  if (o && o->g) {
    FFCALL(av_dict_copy)(&o->g->codec_opts, cu->codec_opts, 0);
    FFCALL(av_dict_copy)(&o->g->format_opts, cu->format_opts, 0);
  }
  FFCALL(av_dict_free)(&cu->codec_opts);
  FFCALL(av_dict_free)(&cu->format_opts);
  // Restored after the temporary dictionaries are freed; the other way round the original ones
  // would be freed.
  cu->codec_opts = cbak;
  cu->format_opts = fbak;
  return ret;
}

// Sets two options from one argument, the layout mask and the matching channel count, so that the
// two agree. "stereo" gives the mask 3 and the count 2.
int CFFmpeg_opt::opt_channel_layout(void* o, const char* opt, const char* arg, CFFMpeg* e) {
  AVChannelLayout layout{};
  uint64_t mask = 0;
  int nb_channels = 0;
  if (FFCALL(av_channel_layout_from_string)(&layout, arg) >= 0) {
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {  // a bare channel count: its default layout
      int n = layout.nb_channels;
      FFCALL(av_channel_layout_uninit)(&layout);
      FFCALL(av_channel_layout_default)(&layout, n);
    }
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
      mask = layout.u.mask;
      nb_channels = layout.nb_channels;
    }
    FFCALL(av_channel_layout_uninit)(&layout);
  }
  // A mask of 0 covers both text that could not be read and layouts without a native mask, which
  // the numeric form cannot express.
  if (!mask) {
    fflog(nullptr, AV_LOG_ERROR, "Unknown channel layout: %s\n", arg);
    return AVERROR(EINVAL);
  }
  char layout_str[32];
  // The option receives the mask as a decimal number, so 5.1 with side channels (0x60F) is passed
  // as "1551".
  snprintf(layout_str, sizeof(layout_str), "%" PRIu64, mask);
  int ret = opt_default_new(Ctx(o), opt, layout_str, e);
  if (ret < 0) return ret;
  snprintf(layout_str, sizeof(layout_str), "%d", nb_channels);
  // Carries the stream specifier over to the channel count: "channel_layout:a:1" also sets
  // "ac:a:1", so only the same streams are affected.
  const char* tail = strchr(opt, ':');
  std::string ac = std::string("ac") + (tail ? tail : "");
  return OptInt(o, ac.c_str(), layout_str, e);
}

int CFFmpeg_opt::opt_progress(void*, const char*, const char* arg, CFFMpeg* e) {
  AVIOContext* avio = nullptr;
  // A single dash means standard output, as is usual on a command line; for writing, "pipe:" opens
  // it.
  if (!strcmp(arg, "-")) arg = "pipe:";
  int ret = FFCALL(avio_open2)(&avio, arg, AVIO_FLAG_WRITE, &e->m_globals->int_cb, nullptr);
  if (ret < 0) {
    fflog(nullptr, AV_LOG_ERROR, "Failed to open progress URL \"%s\": %s\n", arg, ErrorText(ret).c_str());
    return ret;
  }
  // The old target is closed only after the new one has opened, so a failed call leaves the
  // earlier progress output working.
  if (e->m_runStats.progress_avio) FFCALL(avio_closep)(&e->m_runStats.progress_avio);
  e->m_runStats.progress_avio = avio;
  return 0;
}

int CFFmpeg_opt::opt_filter_complex(void*, const char*, const char* arg, CFFMpeg* e) {
  FFmpegToolGlobals* G = e->m_globals;
  // The array is grown first, which may throw while nothing else has been allocated yet. If the
  // record then fails, taking the count back keeps an empty slot out of the list.
  GROW_ARRAY(G->filtergraphs, G->nb_filtergraphs);
  auto* fg = static_cast<FilterGraph*>(FFCALL(av_mallocz)(sizeof(FilterGraph)));
  if (!fg) {
    G->nb_filtergraphs--;
    return AVERROR(ENOMEM);
  }
  G->filtergraphs[G->nb_filtergraphs - 1] = fg;
  // The position in the engine's list, used in log and filter names. The description stored next
  // marks the graph as complex; configure_filtergraph tells the two kinds apart by it.
  fg->index = G->nb_filtergraphs - 1;
  fg->graph_desc = arg;  // kept by reference: the argument list outlives the run
  return 0;
}

int CFFmpeg_opt::opt_attach(void* o, const char*, const char* arg, CFFMpeg*) {
  OptionsContext* ctx = Ctx(o);
  // Only the pointer to the name is stored, so the array is all that uninit_options has to free
  // here.
  GROW_ARRAY(ctx->attachments, ctx->nb_attachments);
  ctx->attachments[ctx->nb_attachments - 1] = arg;
  return 0;
}

// Turns one -map argument into stream map entries. "0:a" adds an entry for each audio stream of
// file 0, "-0:a:1" disables entries made by earlier maps, and "[out]" names an output of a complex
// graph. The order on the command line matters, because a negative map acts only on what came
// before it.
int CFFmpeg_opt::opt_map(void* optctx, const char*, const char* arg, CFFMpeg* e) {
  OptionsContext* o = Ctx(optctx);
  FFmpegToolGlobals* G = e->m_globals;
  StreamMap* m = nullptr;
  int negative = 0;
  int sync_file_idx = -1, sync_stream_idx = 0;
  const char* original = arg;

  if (*arg == '-') {
    negative = 1;
    arg++;
  }
  // A writable copy, since the sync part is cut off by writing a zero over the comma. The
  // untouched argument stays available for the messages.
  std::string mapbuf(arg);
  char* map = mapbuf.data();

  char* sync = strchr(map, ',');
  if (sync) {
    *sync = 0;
    // Reuses `sync` as the end pointer. For "0:a,1:v" it finds file 1 and stops at ":v"; the next
    // step skips the colon, leaving the specifier "v".
    sync_file_idx = static_cast<int>(strtol(sync + 1, &sync, 0));
    if (sync_file_idx >= G->nb_input_files || sync_file_idx < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Invalid sync file index: %d.\n", sync_file_idx);
      exit_run(1);
    }
    if (*sync) sync++;
    InputFile* sf = G->input_files[sync_file_idx];
    int i;
    // The first matching stream is taken. `i` reaching the stream count is the sign that none
    // matched.
    for (i = 0; i < sf->nb_streams; i++) {
      if (check_stream_specifier(sf->ctx, sf->ctx->streams[i], sync) == 1) {
        sync_stream_idx = i;
        break;
      }
    }
    if (i == sf->nb_streams) {
      fflog(nullptr, AV_LOG_FATAL, "Sync stream specifier in map %s does not match any streams.\n", original);
      exit_run(1);
    }
  }

  if (map[0] == '[') {
    const char* c = map + 1;
    GROW_ARRAY(o->stream_maps, o->nb_stream_maps);
    // Taken again after each growth, because growing may move the array and leave older pointers
    // into it dangling.
    m = &o->stream_maps[o->nb_stream_maps - 1];
    // For "[out]" this allocates "out", which uninit_options frees. The label is not checked
    // against the graphs here.
    m->linklabel = FFCALL(av_get_token)(&c, "]");
    if (!m->linklabel) {
      fflog(nullptr, AV_LOG_ERROR, "Invalid output link label: %s.\n", map);
      exit_run(1);
    }
  } else {
    char* p = nullptr;
    int file_idx = static_cast<int>(strtol(map, &p, 0));
    if (file_idx >= G->nb_input_files || file_idx < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Invalid input file index: %d.\n", file_idx);
      exit_run(1);
    }
    // The colon is optional: "0" and "0:" both leave an empty specifier.
    const char* spec = *p == ':' ? p + 1 : p;
    InputFile* f = G->input_files[file_idx];
    if (negative) {
      // Entries are marked disabled and stay in the list. Those with a label have no file or
      // stream to compare and are passed over.
      for (int i = 0; i < o->nb_stream_maps; i++) {
        m = &o->stream_maps[i];
        if (m->linklabel || file_idx != m->file_index) continue;
        InputFile* mf = G->input_files[m->file_index];
        if (check_stream_specifier(mf->ctx, mf->ctx->streams[m->stream_index], spec) > 0) m->disabled = 1;
      }
    } else {
      for (int i = 0; i < f->nb_streams; i++) {
        if (check_stream_specifier(f->ctx, f->ctx->streams[i], spec) <= 0) continue;
        GROW_ARRAY(o->stream_maps, o->nb_stream_maps);
        m = &o->stream_maps[o->nb_stream_maps - 1];
        m->file_index = file_idx;
        m->stream_index = i;
        // Without a sync part each stream is its own timing reference.
        if (sync_file_idx >= 0) {
          m->sync_file_index = sync_file_idx;
          m->sync_stream_index = sync_stream_idx;
        } else {
          m->sync_file_index = file_idx;
          m->sync_stream_index = i;
        }
      }
    }
  }
  // `m` is null if nothing was added, and also for a negative map that had no earlier entry to
  // look at, so both end here.
  if (!m) {
    fflog(nullptr, AV_LOG_FATAL, "Stream map '%s' matches no streams.\n", original);
    exit_run(1);
  }
  return 0;
}

// Reads "file.stream.channel" or "-1" for a silent channel, each optionally followed by
// ":file.stream" of the output. The record is appended first and filled in place; bad input ends
// the run.
int CFFmpeg_opt::opt_map_channel(void* optctx, const char*, const char* arg, CFFMpeg* e) {
  OptionsContext* o = Ctx(optctx);
  FFmpegToolGlobals* G = e->m_globals;
  GROW_ARRAY(o->audio_channel_maps, o->nb_audio_channel_maps);
  AudioChannelMap* m = &o->audio_channel_maps[o->nb_audio_channel_maps - 1];

  // The silent form is tried first. For "0.1.0" the scan stops at the first dot with one number,
  // 0, which is not -1, so the text falls through to the full form, which overwrites the fields.
  int n = sscanf(arg, "%d:%d.%d", &m->channel_idx, &m->ofile_idx, &m->ostream_idx);
  if ((n == 1 || n == 3) && m->channel_idx == -1) {
    m->file_idx = m->stream_idx = -1;
    // -1 for the output file and stream means that no particular output stream was named. With
    // "-1:0.1" three numbers are read and output stream 0.1 is kept.
    if (n == 1) m->ofile_idx = m->ostream_idx = -1;
    return 0;
  }
  n = sscanf(arg, "%d.%d.%d:%d.%d", &m->file_idx, &m->stream_idx, &m->channel_idx, &m->ofile_idx, &m->ostream_idx);
  // 3 numbers name just the source, 5 the source and the output. Other counts mean that a part is
  // incomplete.
  if (n != 3 && n != 5) {
    fflog(nullptr, AV_LOG_FATAL, "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n");
    exit_run(1);
  }
  if (n != 5) m->ofile_idx = m->ostream_idx = -1;
  // The checks go from file to stream to channel, because each one makes the lookup for the next
  // one valid.
  if (m->file_idx < 0 || m->file_idx >= G->nb_input_files) {
    fflog(nullptr, AV_LOG_FATAL, "mapchan: invalid input file index: %d\n", m->file_idx);
    exit_run(1);
  }
  InputFile* f = G->input_files[m->file_idx];
  if (m->stream_idx < 0 || m->stream_idx >= f->nb_streams) {
    fflog(nullptr, AV_LOG_FATAL, "mapchan: invalid input file stream index #%d.%d\n", m->file_idx, m->stream_idx);
    exit_run(1);
  }
  AVStream* st = f->ctx->streams[m->stream_idx];
  if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    fflog(nullptr, AV_LOG_FATAL, "mapchan: stream #%d.%d is not an audio stream.\n", m->file_idx, m->stream_idx);
    exit_run(1);
  }
  // Channels count from 0, so a stereo stream accepts 0 and 1.
  if (m->channel_idx < 0 || m->channel_idx >= st->codecpar->ch_layout.nb_channels) {
    fflog(nullptr, AV_LOG_FATAL, "mapchan: invalid audio channel #%d.%d.%d\n", m->file_idx, m->stream_idx,
          m->channel_idx);
    exit_run(1);
  }
  return 0;
}
