/*
 * Turns graph records into working libavfilter graphs. configure_filtergraph is the centre: it
 * parses the description, has init_input_filter bind the pads of a new complex graph to input
 * streams, then puts a buffer source before each open input. Simple and rebuilt graphs also get
 * their sinks there and are configured at once; a new complex graph parks its open outputs in the
 * records until their output streams exist. A rebuild throws the library graph away but keeps the
 * records, matching them to pads by position. The choose_ functions turn encoder settings into the
 * arguments of the format filters placed before the sinks.
 */
#include "ReUse/HulFFMpeg/FFmpeg_filter.h"

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avstring.h>
#include <libavutil/bprint.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Frees a list of open pads however the function that holds it is left.
struct InOutList {
  // The list filled by avfilter_graph_parse2 belongs to the caller, while the filters its entries
  // point to stay with the graph. avfilter_inout_free nulls the pointer, so an early free followed
  // by the destructor does no harm.
  AVFilterInOut* list = nullptr;
  ~InOutList() { FFCALL(avfilter_inout_free)(&list); }
};

// The memory is zeroed, so pointers start null and counts start at 0, which the array growing and
// the clean-up code build on. Release it with av_free or av_freep, not delete. Callers do not test
// the result and so depend on exit_run not returning.
template <typename T>
T* NewRecord() {
  auto* r = static_cast<T*>(FFCALL(av_mallocz)(sizeof(T)));
  if (!r) exit_run(1);
  return r;
}

// The encoder's pixel formats. The JPEG encoders list limited-range formats too, but take them
// only when the encoder context allows unofficial formats; otherwise their full-range formats.
const enum AVPixelFormat* EncoderPixFmts(const AVCodecContext* enc_ctx, const AVCodec* codec) {
  static const enum AVPixelFormat mjpeg_unofficial[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                                        AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
  static const enum AVPixelFormat ljpeg_unofficial[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                        AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                                        AV_PIX_FMT_BGRA,     AV_PIX_FMT_NONE};
  static const enum AVPixelFormat mjpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                             AV_PIX_FMT_NONE};
  static const enum AVPixelFormat ljpeg[] = {AV_PIX_FMT_BGR24,    AV_PIX_FMT_BGRA,     AV_PIX_FMT_BGR0,
                                             AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P,
                                             AV_PIX_FMT_NONE};
  // Null means that no list is known, and callers then ask for no particular format. A null codec
  // gives null too, so a caller holding a list may use the codec without another test.
  if (!codec || !codec->pix_fmts) return nullptr;
  // Compliance levels fall as the rules get looser, so the comparison takes in unofficial and
  // anything below it. The normal level, 0, fails the test and gets the full-range lists.
  const bool unofficial = enc_ctx && enc_ctx->strict_std_compliance <= FF_COMPLIANCE_UNOFFICIAL;
  if (codec->id == AV_CODEC_ID_MJPEG) return unofficial ? mjpeg_unofficial : mjpeg;
  if (codec->id == AV_CODEC_ID_LJPEG) return unofficial ? ljpeg_unofficial : ljpeg;
  return codec->pix_fmts;
}

// "name" or "name:pad" of one end of a graph, kept as the filter record's name.
uint8_t* DescribeFilterLink(AVFilterInOut* inout, bool in) {
  // The pad name is added when there are several pads on that side: a scale filter gives "scale",
  // while the first input of an overlay filter gives "overlay:main".
  AVFilterContext* ctx = inout->filter_ctx;
  const AVFilterPad* pads = in ? ctx->input_pads : ctx->output_pads;
  unsigned nb_pads = in ? ctx->nb_inputs : ctx->nb_outputs;
  AVIOContext* pb = nullptr;
  if (FFCALL(avio_open_dyn_buf)(&pb) < 0) exit_run(1);
  FFCALL(avio_printf)(pb, "%s", ctx->filter->name);
  if (nb_pads > 1) FFCALL(avio_printf)(pb, ":%s", FFCALL(avfilter_pad_get_name)(pads, inout->pad_idx));
  // avio_printf stores no terminating zero, so it is written by hand. The buffer returned by
  // avio_close_dyn_buf passes to the caller, who keeps it in the record and frees it with
  // av_freep.
  FFCALL(avio_w8)(pb, 0);
  uint8_t* res = nullptr;
  FFCALL(avio_close_dyn_buf)(pb, &res);
  if (!res) exit_run(1);
  return res;
}

// The longest result takes 19 bytes: the prefix, 16 digits and the zero. The flag changes the
// digits but not the prefix, as in 0x60F against 0x60f.
std::string Hex64(uint64_t v, bool upper) {
  char buf[32];
  snprintf(buf, sizeof(buf), upper ? "0x%" PRIX64 : "0x%" PRIx64, v);
  return buf;
}

// Lists of the format filters are separated with '|'.
void AppendItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += '|';
  list += item;
}

// 0 stands for "no native layout", and callers test for it. The order must be checked first,
// because the union holds a mask only for native layouts.
uint64_t NativeMask(const AVChannelLayout& l) { return l.order == AV_CHANNEL_ORDER_NATIVE ? l.u.mask : 0; }

// Creates a filter and links `*last` (output `*pad`) into it; it becomes the last of the chain.
int AppendFilter(AVFilterGraph* graph, const char* filter_name, const char* instance, const char* args,
                 AVFilterContext** last, int* pad) {
  // The chain position moves on only after the link succeeds. On an error a filter already created
  // stays with the graph and is freed with it, so callers can simply return the code.
  AVFilterContext* f = nullptr;
  int ret = FFCALL(avfilter_graph_create_filter)(&f, FFCALL(avfilter_get_by_name)(filter_name), instance, args, nullptr,
                                                 graph);
  if (ret < 0) return ret;
  if ((ret = FFCALL(avfilter_link)(*last, *pad, f, 0)) < 0) return ret;
  *last = f;
  *pad = 0;
  return 0;
}

// Puts a filter in front of the pad (`*first`, `*pad`): it feeds the pad and becomes the one to
// link to.
int PrependFilter(AVFilterGraph* graph, const char* filter_name, const char* instance, const char* args,
                  AVFilterContext** first, unsigned* pad) {
  // The mirror image of AppendFilter. Since each new filter goes in front of the earlier ones, the
  // filter prepended last is the first to receive data.
  AVFilterContext* f = nullptr;
  int ret = FFCALL(avfilter_graph_create_filter)(&f, FFCALL(avfilter_get_by_name)(filter_name), instance, args, nullptr,
                                                 graph);
  if (ret < 0) return ret;
  if ((ret = FFCALL(avfilter_link)(f, 0, *first, *pad)) < 0) return ret;
  *first = f;
  *pad = 0;
  return 0;
}

// The pixel formats to ask of the graph for an encoder, '|'-separated; empty for none.
std::string choose_pix_fmts(OutputStream* ost, AVFilterGraph* graph) {
  AVCodecContext* enc = ost->enc_ctx;
  if (ost->keep_pix_fmt) {
    // With automatic conversion off, libavfilter inserts no scaler of its own to settle a format
    // mismatch, so a picture cannot be converted unnoticed; configuring the graph fails instead.
    FFCALL(avfilter_graph_set_auto_convert)(graph, static_cast<unsigned>(AVFILTER_AUTO_CONVERT_NONE));
    if (enc->pix_fmt == AV_PIX_FMT_NONE) return "";
    return FFCALL(av_get_pix_fmt_name)(enc->pix_fmt);
  }
  // A format that was asked for gives a single name. choose_pixel_fmt swaps it, with a warning,
  // when the encoder does not list it.
  if (enc->pix_fmt != AV_PIX_FMT_NONE) {
    const char* n = FFCALL(av_get_pix_fmt_name)(choose_pixel_fmt(ost->st, enc, ost->enc, enc->pix_fmt));
    return n ? n : "";
  }
  const enum AVPixelFormat* p = EncoderPixFmts(enc, ost->enc);
  if (!p) return "";
  std::string s;
  // Offering the whole list leaves the choice to the graph's format negotiation. MJPEG at normal
  // compliance gives "yuvj420p|yuvj422p|yuvj444p".
  for (; *p != AV_PIX_FMT_NONE; p++) {
    if (const char* n = FFCALL(av_get_pix_fmt_name)(*p)) AppendItem(s, n);
  }
  return s;
}

// The three audio choosers share one scheme: a value set on the encoder context wins alone,
// otherwise the encoder's list is offered, and an empty string means no constraint, so that the
// caller leaves the part out.
std::string choose_sample_fmts(OutputStream* ost) {
  AVCodecContext* enc = ost->enc_ctx;
  if (enc->sample_fmt != AV_SAMPLE_FMT_NONE) {
    const char* n = FFCALL(av_get_sample_fmt_name)(enc->sample_fmt);
    return n ? n : "";
  }
  std::string s;
  if (ost->enc && ost->enc->sample_fmts) {
    for (const enum AVSampleFormat* p = ost->enc->sample_fmts; *p != AV_SAMPLE_FMT_NONE; p++) {
      if (const char* n = FFCALL(av_get_sample_fmt_name)(*p)) AppendItem(s, n);
    }
  }
  return s;
}

std::string choose_sample_rates(OutputStream* ost) {
  AVCodecContext* enc = ost->enc_ctx;
  if (enc->sample_rate) return std::to_string(enc->sample_rate);
  std::string s;
  if (ost->enc && ost->enc->supported_samplerates) {
    // The rate list ends with a 0 entry; 48000 and 44100 become "48000|44100".
    for (const int* p = ost->enc->supported_samplerates; *p; p++) AppendItem(s, std::to_string(*p));
  }
  return s;
}

std::string choose_channel_layouts(OutputStream* ost) {
  AVCodecContext* enc = ost->enc_ctx;
  if (uint64_t mask = NativeMask(enc->ch_layout)) return Hex64(mask, true);
  std::string s;
  if (ost->enc && ost->enc->ch_layouts) {
    // The list ends at an entry with no channels. Layouts without a native mask are passed over,
    // since the argument is written as masks; stereo appears as 0x3.
    for (const AVChannelLayout* p = ost->enc->ch_layouts; p->nb_channels; p++) {
      if (uint64_t mask = NativeMask(*p)) AppendItem(s, Hex64(mask, true));
    }
  }
  return s;
}

// The sink is created first but linked last. In between, `last` and `pad` walk from the graph's
// open output through the optional scale and format filters, so data flows output, scale, format,
// sink.
int configure_output_video_filter(FilterGraph* fg, OutputFilter* ofilter, AVFilterInOut* out) {
  OutputStream* ost = ofilter->ost;
  AVCodecContext* enc = ost->enc_ctx;
  AVFilterContext* last = out->filter_ctx;
  int pad = out->pad_idx;
  char name[255];
  snprintf(name, sizeof(name), "output stream %d:%d", ost->file_index, ost->index);
  int ret = FFCALL(avfilter_graph_create_filter)(&ofilter->filter, FFCALL(avfilter_get_by_name)("buffersink"), name,
                                                 nullptr, nullptr, fg->graph);
  if (ret < 0) return ret;

  // One known dimension is enough, because the scale filter reads a 0 as the size of its input. A
  // 1280x720 encoder with sws_flags 4 gives "1280:720:flags=0x4".
  if (enc->width || enc->height) {
    char args[255];
    snprintf(args, sizeof(args), "%d:%d:flags=0x%X", enc->width, enc->height, static_cast<unsigned>(ost->sws_flags));
    snprintf(name, sizeof(name), "scaler for output stream %d:%d", ost->file_index, ost->index);
    if ((ret = AppendFilter(fg->graph, "scale", name, args, &last, &pad)) < 0) return ret;
  }
  std::string pix_fmts = choose_pix_fmts(ost, fg->graph);
  if (!pix_fmts.empty()) {
    std::string args = "pix_fmts=" + pix_fmts;
    if ((ret = AppendFilter(fg->graph, "format", "format", args.c_str(), &last, &pad)) < 0) return ret;
  }
  return FFCALL(avfilter_link)(last, pad, ofilter->filter, 0);
}

int configure_output_audio_filter(FilterGraph* fg, OutputFilter* ofilter, AVFilterInOut* out) {
  OutputStream* ost = ofilter->ost;
  AVCodecContext* enc = ost->enc_ctx;
  AVFilterContext* last = out->filter_ctx;
  int pad = out->pad_idx;
  char name[255];
  snprintf(name, sizeof(name), "output stream %d:%d", ost->file_index, ost->index);
  // Allocation and initialisation are separate steps here because the option below has to be set
  // between them; avfilter_graph_create_filter would do both at once.
  ofilter->filter = FFCALL(avfilter_graph_alloc_filter)(fg->graph, FFCALL(avfilter_get_by_name)("abuffersink"), name);
  if (!ofilter->filter) return AVERROR(ENOMEM);
  // Lets the sink accept audio that has a channel count but no known layout.
  FFCALL(av_opt_set_int)(ofilter->filter, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN);
  int ret = FFCALL(avfilter_init_str)(ofilter->filter, nullptr);
  if (ret < 0) return ret;

  // Channel mapping becomes a pan filter whose text starts with the default layout for the mapped
  // count. Two outputs fed from channels 1 and 0 give "0x3|c0=c1|c1=c0".
  if (ost->audio_channels_mapped) {
    AVChannelLayout def{};
    FFCALL(av_channel_layout_default)(&def, ost->audio_channels_mapped);
    std::string pan = Hex64(NativeMask(def), true);
    FFCALL(av_channel_layout_uninit)(&def);
    for (int i = 0; i < ost->audio_channels_mapped; i++) {
      // An output channel mapped to -1 gets no term, and pan leaves a channel without a term
      // silent.
      if (ost->audio_channels_map[i] != -1)
        pan += "|c" + std::to_string(i) + "=c" + std::to_string(ost->audio_channels_map[i]);
    }
    fflog(nullptr, AV_LOG_INFO, "-map_channel is forwarded to lavfi similarly to -af pan=%s.\n", pan.c_str());
    if ((ret = AppendFilter(fg->graph, "pan", "pan", pan.c_str(), &last, &pad)) < 0) return ret;
  }

  // A bare channel count has no mask, so choose_channel_layouts would ignore it and offer the
  // encoder's whole list. Replacing it with the default layout, such as 0x3 for 2 channels, must
  // therefore come before the choosers run. The count is saved first because uninit clears it.
  if (enc->ch_layout.nb_channels && enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    int n = enc->ch_layout.nb_channels;
    FFCALL(av_channel_layout_uninit)(&enc->ch_layout);
    FFCALL(av_channel_layout_default)(&enc->ch_layout, n);
  }

  std::string sample_fmts = choose_sample_fmts(ost);
  std::string sample_rates = choose_sample_rates(ost);
  std::string channel_layouts = choose_channel_layouts(ost);
  if (!sample_fmts.empty() || !sample_rates.empty() || !channel_layouts.empty()) {
    std::string args;
    if (!sample_fmts.empty()) args += "sample_fmts=" + sample_fmts + ":";
    if (!sample_rates.empty()) args += "sample_rates=" + sample_rates + ":";
    if (!channel_layouts.empty()) args += "channel_layouts=" + channel_layouts + ":";
    // Each part ends with ':', so exactly one is left over at the end:
    // "sample_fmts=s16:sample_rates=44100:" loses its last character. The outer test guarantees
    // that there is something to remove.
    args.pop_back();
    snprintf(name, sizeof(name), "audio format for output stream %d:%d", ost->file_index, ost->index);
    if ((ret = AppendFilter(fg->graph, "aformat", name, args.c_str(), &last, &pad)) < 0) return ret;
  }
  return FFCALL(avfilter_link)(last, pad, ofilter->filter, 0);
}

int configure_input_video_filter(FilterGraph* fg, InputFilter* ifilter, AVFilterInOut* in, FFmpegToolGlobals* G) {
  InputStream* ist = ifilter->ist;
  AVCodecContext* dec = ist->dec_ctx;
  // A forced frame rate also fixes the time base to one frame, so 25/1 gives 1/25. The setpts
  // filter further down relies on this.
  AVRational tb = ist->framerate.num ? AVRational{ist->framerate.den, ist->framerate.num} : ist->st->time_base;
  AVRational fr = ist->framerate.num ? ist->framerate : ist->st->r_frame_rate;

  // Prefers the codec's own rate when the container's looks much too high. With time base 1/50 and
  // 2 ticks per frame the codec says 25; against a container rate of 50 that is below 35, and an
  // average rate of 25 is 50% off, so 25 is taken. A forced rate is left alone.
  if (!ist->framerate.num && dec->ticks_per_frame > 1 && dec->time_base.num > 0 && dec->time_base.den > 0) {
    AVRational codec_fr{dec->time_base.den, dec->time_base.num * dec->ticks_per_frame};
    if (codec_fr.num > 0 && codec_fr.den > 0 && fr.num > 0 && fr.den > 0 && av_q2d(codec_fr) < av_q2d(fr) * 0.7 &&
        ist->st->avg_frame_rate.den && fabs(1.0 - av_q2d(FFCALL(av_div_q)(ist->st->avg_frame_rate, fr))) > 0.1)
      fr = codec_fr;
  }

  // Has to run before the source arguments are printed, because it fills in the width, height and
  // pixel format that they read from the stream record.
  if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
    int ret = sub2video_prepare(ist, G);
    if (ret < 0) return ret;
  }

  // The container's aspect ratio wins over the decoder's. A zero denominator is turned into 0/1,
  // which libav reads as unknown, so that the source never gets x/0.
  AVRational sar = ist->st->sample_aspect_ratio.num ? ist->st->sample_aspect_ratio : dec->sample_aspect_ratio;
  if (!sar.den) sar = AVRational{0, 1};

  char args[255];
  int n = snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                   ist->resample_width, ist->resample_height, ist->resample_pix_fmt, tb.num, tb.den, sar.num, sar.den);
  // The rate is optional and is added only when it is a usable fraction and the first part was not
  // cut off by the buffer.
  if (fr.num && fr.den && n > 0 && static_cast<size_t>(n) < sizeof(args))
    snprintf(args + n, sizeof(args) - n, ":frame_rate=%d/%d", fr.num, fr.den);
  char name[255];
  snprintf(name, sizeof(name), "graph %d input from stream %d:%d", fg->index, ist->file_index, ist->st->index);
  int ret = FFCALL(avfilter_graph_create_filter)(&ifilter->filter, FFCALL(avfilter_get_by_name)("buffer"), name, args,
                                                 nullptr, fg->graph);
  if (ret < 0) return ret;

  AVFilterContext* first = in->filter_ctx;
  unsigned pad = in->pad_idx;
  // "N" replaces each timestamp with the frame's number. In the one-frame time base chosen above,
  // frames 0, 1, 2 are then evenly spaced whatever times the input carried.
  if (ist->framerate.num) {
    snprintf(name, sizeof(name), "force CFR for input from stream %d:%d", ist->file_index, ist->st->index);
    if ((ret = PrependFilter(fg->graph, "setpts", name, "N", &first, &pad)) < 0) return ret;
  }
  return FFCALL(avfilter_link)(ifilter->filter, 0, first, pad);
}

int configure_input_audio_filter(FilterGraph* fg, InputFilter* ifilter, AVFilterInOut* in, FFmpegToolGlobals* G) {
  InputStream* ist = ifilter->ist;
  AVCodecContext* dec = ist->dec_ctx;
  const char* fmt_name = FFCALL(av_get_sample_fmt_name)(dec->sample_fmt);
  // The time base is one sample, so timestamps count samples: at 48000 Hz one second is 48000
  // units.
  std::string args = "time_base=1/" + std::to_string(dec->sample_rate) +
                     ":sample_rate=" + std::to_string(dec->sample_rate) +
                     ":sample_fmt=" + (fmt_name ? fmt_name : "none");
  // Without a native mask only the number of channels can be stated, and the source is told that
  // instead of a layout.
  if (uint64_t mask = NativeMask(dec->ch_layout))
    args += ":channel_layout=" + Hex64(mask, false);
  else
    args += ":channels=" + std::to_string(dec->ch_layout.nb_channels);
  char name[255];
  snprintf(name, sizeof(name), "graph %d input from stream %d:%d", fg->index, ist->file_index, ist->st->index);
  int ret = FFCALL(avfilter_graph_create_filter)(&ifilter->filter, FFCALL(avfilter_get_by_name)("abuffer"), name,
                                                 args.c_str(), nullptr, fg->graph);
  if (ret < 0) return ret;

  AVFilterContext* first = in->filter_ctx;
  unsigned pad = in->pad_idx;
  // The helpers are prepended, so the order of the code is the reverse of the data flow: with both
  // active, samples go from the source through volume, then aresample, then into the graph.
  if (G->audio_sync_method > 0) {
    char text[256];
    int n = snprintf(text, sizeof(text), "async=%d", G->audio_sync_method);
    if (G->audio_drift_threshold != 0.1)
      n += snprintf(text + n, sizeof(text) - n, ":min_hard_comp=%f", G->audio_drift_threshold);
    // A first build pins the audio to start at 0. On a rebuild in the middle of a run this would
    // make the resampler fill the time since 0 with silence, so it is left out.
    if (!fg->reconfiguration) snprintf(text + n, sizeof(text) - n, ":first_pts=0");
    fflog(nullptr, AV_LOG_INFO, "-async is forwarded to lavfi similarly to -af aresample=%s.\n", text);
    snprintf(name, sizeof(name), "graph %d %s for input stream %d:%d", fg->index, "aresample", ist->file_index,
             ist->st->index);
    if ((ret = PrependFilter(fg->graph, "aresample", name, text, &first, &pad)) < 0) return ret;
  }
  // 256 is unity gain, and then no filter is added; 128 becomes "0.500000".
  if (G->audio_volume != 256) {
    char text[256];
    fflog(nullptr, AV_LOG_WARNING, "-vol has been deprecated. Use the volume audio filter instead.\n");
    snprintf(text, sizeof(text), "%f", G->audio_volume / 256.0);
    fflog(nullptr, AV_LOG_INFO, "-vol is forwarded to lavfi similarly to -af volume=%s.\n", text);
    snprintf(name, sizeof(name), "graph %d %s for input stream %d:%d", fg->index, "volume", ist->file_index,
             ist->st->index);
    if ((ret = PrependFilter(fg->graph, "volume", name, text, &first, &pad)) < 0) return ret;
  }
  return FFCALL(avfilter_link)(ifilter->filter, 0, first, pad);
}

int configure_input_filter(FilterGraph* fg, InputFilter* ifilter, AVFilterInOut* in, FFmpegToolGlobals* G) {
  // The record outlives rebuilds of the graph, so a name from the previous build may still be
  // there and is freed first.
  FFCALL(av_freep)(&ifilter->name);
  ifilter->name = DescribeFilterLink(in, true);
  enum AVMediaType type = FFCALL(avfilter_pad_get_type)(in->filter_ctx->input_pads, in->pad_idx);
  // A stream whose picture size is unknown (a subtitle stream) cannot feed a picture source.
  if (type == AVMEDIA_TYPE_VIDEO && ifilter->ist->resample_width == 0 && ifilter->ist->resample_height == 0)
    type = AVMEDIA_TYPE_AUDIO;
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return configure_input_video_filter(fg, ifilter, in, G);
    case AVMEDIA_TYPE_AUDIO: return configure_input_audio_filter(fg, ifilter, in, G);
    default: return AVERROR(EINVAL);
  }
}

}  // namespace

// Creates only the records and hooks them to both streams; the library graph stays null until
// configure_filtergraph is called. The null description is what marks the graph as simple there.
FilterGraph* init_simple_filtergraph(InputStream* ist, OutputStream* ost, FFmpegToolGlobals* G) {
  auto* fg = NewRecord<FilterGraph>();
  // Read before the engine's array grows, so it equals the slot the graph takes below.
  fg->index = G->nb_filtergraphs;
  try {
    GROW_ARRAY(fg->outputs, fg->nb_outputs);
    fg->outputs[0] = NewRecord<OutputFilter>();
    fg->outputs[0]->ost = ost;
    fg->outputs[0]->graph = fg;
    ost->filter = fg->outputs[0];

    GROW_ARRAY(fg->inputs, fg->nb_inputs);
    fg->inputs[0] = NewRecord<InputFilter>();
    fg->inputs[0]->ist = ist;
    fg->inputs[0]->graph = fg;
    GROW_ARRAY(ist->filters, ist->nb_filters);
    ist->filters[ist->nb_filters - 1] = fg->inputs[0];

    // Growing the engine's list is the last step that can throw. Whatever fails, the graph is not
    // yet reachable from the engine, and the handler below can free it as a whole.
    GROW_ARRAY(G->filtergraphs, G->nb_filtergraphs);
  } catch (...) {
    // Not yet in the engine's list: free what was made here and unhook it from the streams.
    if (ost->filter && fg->nb_outputs && ost->filter == fg->outputs[0]) ost->filter = nullptr;
    // Compares the last entry before dropping it: if growing the stream's array was what failed,
    // that entry belongs to another graph and must stay.
    if (fg->nb_inputs && fg->inputs[0] && ist->nb_filters && ist->filters[ist->nb_filters - 1] == fg->inputs[0])
      ist->nb_filters--;
    for (int i = 0; i < fg->nb_inputs; i++) FFCALL(av_freep)(&fg->inputs[i]);
    for (int i = 0; i < fg->nb_outputs; i++) FFCALL(av_freep)(&fg->outputs[i]);
    FFCALL(av_freep)(&fg->inputs);
    FFCALL(av_freep)(&fg->outputs);
    FFCALL(av_free)(fg);
    throw;
  }
  G->filtergraphs[G->nb_filtergraphs - 1] = fg;
  return fg;
}

// Appends one input record to the graph and to the stream it picks. Being called once per open
// pad, in list order, is what later lets configure_filtergraph pair records with pads by position.
void init_input_filter(FilterGraph* fg, AVFilterInOut* in, FFmpegToolGlobals* G) {
  InputStream* ist = nullptr;
  enum AVMediaType type = FFCALL(avfilter_pad_get_type)(in->filter_ctx->input_pads, in->pad_idx);
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) {
    fflog(nullptr, AV_LOG_FATAL, "Only video and audio filters supported currently.\n");
    exit_run(1);
  }
  if (in->name) {
    char* p = nullptr;
    // For the label "1:a:0" the number is 1, `p` stops at the colon and the specifier becomes
    // "a:0"; for "1" the specifier is empty.
    long file_idx = strtol(in->name, &p, 0);
    if (file_idx < 0 || file_idx >= G->nb_input_files) {
      fflog(nullptr, AV_LOG_FATAL, "Invalid file index %d in filtergraph description %s.\n", static_cast<int>(file_idx),
            fg->graph_desc);
      exit_run(1);
    }
    AVFormatContext* s = G->input_files[file_idx]->ctx;
    const char* spec = *p == ':' ? p + 1 : p;
    AVStream* st = nullptr;
    for (unsigned i = 0; i < s->nb_streams; i++) {
      enum AVMediaType stream_type = s->streams[i]->codecpar->codec_type;
      // A video pad also accepts a subtitle stream, but only through a label: the search for
      // unlabelled pads further down wants the exact type.
      if (stream_type != type && !(stream_type == AVMEDIA_TYPE_SUBTITLE && type == AVMEDIA_TYPE_VIDEO)) continue;
      if (check_stream_specifier(s, s->streams[i], spec) == 1) {
        st = s->streams[i];
        break;
      }
    }
    if (!st) {
      fflog(nullptr, AV_LOG_FATAL, "Stream specifier '%s' in filtergraph description %s matches no streams.\n", p,
            fg->graph_desc);
      exit_run(1);
    }
    // Engine-wide stream numbers are the file's first number plus the index within the file, as
    // open_input_file lays them out. A file starting at 3 has its stream 1 in slot 4.
    ist = G->input_streams[G->input_files[file_idx]->ist_index + st->index];
  } else {
    for (int i = 0; i < G->nb_input_streams; i++) {
      InputStream* cand = G->input_streams[i];
      // `discard` still set means that nobody uses the stream yet.
      if (cand->st->codecpar->codec_type == type && cand->discard) {
        ist = cand;
        break;
      }
    }
    if (!ist) {
      fflog(nullptr, AV_LOG_FATAL, "Cannot find a matching stream for unlabeled input pad %d on filter %s\n",
            in->pad_idx, in->filter_ctx->name);
      exit_run(1);
    }
  }
  // Clearing the flag claims the stream, so the next unlabelled pad of this type moves on to
  // another one. The demuxer is told as well, since streams are opened with their packets
  // discarded.
  ist->discard = 0;
  ist->decoding_needed++;
  ist->st->discard = AVDISCARD_NONE;

  GROW_ARRAY(fg->inputs, fg->nb_inputs);
  fg->inputs[fg->nb_inputs - 1] = NewRecord<InputFilter>();
  fg->inputs[fg->nb_inputs - 1]->ist = ist;
  fg->inputs[fg->nb_inputs - 1]->graph = fg;
  GROW_ARRAY(ist->filters, ist->nb_filters);
  ist->filters[ist->nb_filters - 1] = fg->inputs[fg->nb_inputs - 1];
}

int configure_filtergraph(FilterGraph* fg, FFmpegToolGlobals* G) {
  // Must be read before the old graph is freed, because the pointer is null from then on. It
  // separates the first build, which creates the records of a complex graph, from a rebuild, which
  // reuses them.
  const bool is_new = !fg->graph;
  const bool simple = !fg->graph_desc;
  const char* graph_desc = fg->graph_desc;
  if (simple) {
    OutputStream* ost = fg->outputs[0]->ost;
    graph_desc = ost->avfilter;
    // Without a filter chain a pass-through filter is used, so that there is still one open input
    // and one open output to attach to.
    if (!graph_desc) graph_desc = ost->enc_ctx->codec_type == AVMEDIA_TYPE_AUDIO ? "anull" : "null";
  }

  // The filter pointers kept in the input and output records belonged to this graph and are dead
  // from here on, until the configure functions below store new ones.
  FFCALL(avfilter_graph_free)(&fg->graph);
  if (!(fg->graph = FFCALL(avfilter_graph_alloc)())) return AVERROR(ENOMEM);

  if (simple) {
    OutputStream* ost = fg->outputs[0]->ost;
    char args[512];
    snprintf(args, sizeof(args), "flags=0x%X", static_cast<unsigned>(ost->sws_flags));
    // Set before parsing, because the parser hands these options to the scale filters it creates.
    // The text is duplicated since the graph frees it.
    fg->graph->scale_sws_opts = FFCALL(av_strdup)(args);

    args[0] = 0;
    const AVDictionaryEntry* e = nullptr;
    // Passing the previous entry back in walks the whole dictionary. The result has the form
    // "a=1:b=2:", whose last colon is cut off below.
    while ((e = FFCALL(av_dict_get)(ost->swr_opts, "", e, AV_DICT_IGNORE_SUFFIX)))
      FFCALL(av_strlcatf)(args, sizeof(args), "%s=%s:", e->key, e->value);
    if (strlen(args)) args[strlen(args) - 1] = 0;
    FFCALL(av_opt_set)(fg->graph, "aresample_swr_opts", args, 0);
    // The options of the second resampler library have no graph option in this release.
  }

  InOutList inputs, outputs;
  int ret = FFCALL(avfilter_graph_parse2)(fg->graph, graph_desc, &inputs.list, &outputs.list);
  if (ret < 0) return ret;

  // The record of a simple graph has exactly one input and one output, so a chain such as "split",
  // with two open outputs, is refused.
  if (simple && (!inputs.list || inputs.list->next || !outputs.list || outputs.list->next)) {
    fflog(nullptr, AV_LOG_ERROR, "Simple filtergraph '%s' does not have exactly one input and output.\n", graph_desc);
    return AVERROR(EINVAL);
  }

  // Done on the first build only; repeating it on a rebuild would add a second set of records and
  // count the streams as needed again.
  if (!simple && is_new) {
    for (AVFilterInOut* cur = inputs.list; cur; cur = cur->next) init_input_filter(fg, cur, G);
  }

  // The nth open pad belongs to the nth record. This holds on rebuilds because the same
  // description is parsed again; the bound check covers a list that turns out longer.
  int i = 0;
  for (AVFilterInOut* cur = inputs.list; cur; cur = cur->next, i++) {
    if (i >= fg->nb_inputs) return AVERROR(EINVAL);
    if ((ret = configure_input_filter(fg, fg->inputs[i], cur, G)) < 0) return ret;
  }

  if (simple || !is_new) {
    i = 0;
    for (AVFilterInOut* cur = outputs.list; cur; cur = cur->next, i++) {
      if (i >= fg->nb_outputs) return AVERROR(EINVAL);
      configure_output_filter(fg, fg->outputs[i], cur, G);
    }
    FFCALL(avfilter_inout_free)(&outputs.list);
    if ((ret = FFCALL(avfilter_graph_config)(fg->graph, nullptr)) < 0) return ret;
  } else {
    // The outputs wait for their output streams (opening of the output file).
    while (AVFilterInOut* cur = outputs.list) {
      // The entry is cut out of the list before anything can fail. It then has a single owner, and
      // neither the record that keeps it nor the destructor freeing the remaining entries can
      // release it twice.
      outputs.list = cur->next;
      cur->next = nullptr;
      try {
        GROW_ARRAY(fg->outputs, fg->nb_outputs);
      } catch (...) {
        FFCALL(avfilter_inout_free)(&cur);
        throw;
      }
      OutputFilter* of = static_cast<OutputFilter*>(FFCALL(av_mallocz)(sizeof(OutputFilter)));
      if (!of) {
        // Takes back the slot just grown, so that no counted entry of the array is left without a
        // record.
        fg->nb_outputs--;
        FFCALL(avfilter_inout_free)(&cur);
        exit_run(1);
      }
      of->graph = fg;
      of->out_tmp = cur;
      fg->outputs[fg->nb_outputs - 1] = of;
    }
  }
  // Read by configure_input_audio_filter on later builds to tell them from the first.
  fg->reconfiguration = 1;
  return 0;
}

int configure_output_filter(FilterGraph* fg, OutputFilter* ofilter, AVFilterInOut* out, FFmpegToolGlobals*) {
  // An output of a complex graph has no stream until one is attached, and the encoder settings
  // needed below come from that stream.
  if (!ofilter->ost) return AVERROR(EINVAL);
  FFCALL(av_freep)(&ofilter->name);
  ofilter->name = DescribeFilterLink(out, false);
  switch (FFCALL(avfilter_pad_get_type)(out->filter_ctx->output_pads, out->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO: return configure_output_video_filter(fg, ofilter, out);
    case AVMEDIA_TYPE_AUDIO: return configure_output_audio_filter(fg, ofilter, out);
    default: return AVERROR(EINVAL);
  }
}

enum AVPixelFormat choose_pixel_fmt(AVStream*, AVCodecContext* enc_ctx, const AVCodec* codec,
                                    enum AVPixelFormat target) {
  // Without a list there is nothing to compare with, so the request is passed through unchanged.
  const enum AVPixelFormat* p = EncoderPixFmts(enc_ctx, codec);
  if (!p) return target;
  const AVPixFmtDescriptor* desc = FFCALL(av_pix_fmt_desc_get)(target);
  // Formats with 2 or 4 components, such as grey with alpha or RGBA, carry alpha; those with 1 or
  // 3 do not. This makes the loss of alpha count when candidates are compared.
  int has_alpha = desc ? desc->nb_components % 2 == 0 : 0;
  enum AVPixelFormat best = AV_PIX_FMT_NONE;
  for (; *p != AV_PIX_FMT_NONE; p++) {
    // Keeps a running winner: each candidate is weighed against the best so far for closeness to
    // the target. The first round starts from no format, so the first candidate wins it.
    best = FFCALL(av_find_best_pix_fmt_of_2)(best, *p, target, has_alpha, nullptr);
    if (*p == target) break;
  }
  // Standing on the terminator means that the target was not in the list; an exact match left the
  // loop early with `p` on it.
  if (*p == AV_PIX_FMT_NONE) {
    if (target != AV_PIX_FMT_NONE) {
      const char* tn = FFCALL(av_get_pix_fmt_name)(target);
      const char* bn = FFCALL(av_get_pix_fmt_name)(best);
      fflog(nullptr, AV_LOG_WARNING, "Incompatible pixel format '%s' for codec '%s', auto-selecting format '%s'\n",
            tn ? tn : "?", codec->name, bn ? bn : "?");
    }
    return best;
  }
  return target;
}

void choose_sample_fmt(AVStream*, AVCodecContext* enc_ctx, const AVCodec* codec) {
  if (!codec || !codec->sample_fmts) return;
  const enum AVSampleFormat* p = codec->sample_fmts;
  for (; *p != AV_SAMPLE_FMT_NONE; p++) {
    if (*p == enc_ctx->sample_fmt) return;
  }
  // A message only, the conversion goes on. The test compares enum order, so for a lossless codec
  // that starts with s16 it reports a request for s32.
  if ((codec->capabilities & AV_CODEC_CAP_LOSSLESS) && enc_ctx->sample_fmt > codec->sample_fmts[0])
    fflog(nullptr, AV_LOG_ERROR, "Conversion will not be lossless.\n");
  // An unset format has no name, and the encoder's first format is then taken without a warning.
  if (const char* n = FFCALL(av_get_sample_fmt_name)(enc_ctx->sample_fmt))
    fflog(nullptr, AV_LOG_WARNING, "Incompatible sample format '%s' for codec '%s', auto-selecting format '%s'\n", n,
          codec->name, FFCALL(av_get_sample_fmt_name)(codec->sample_fmts[0]));
  enc_ctx->sample_fmt = codec->sample_fmts[0];
}

int ist_in_filtergraph(FilterGraph* fg, InputStream* ist) {
  for (int i = 0; i < fg->nb_inputs; i++) {
    if (fg->inputs[i]->ist == ist) return 1;
  }
  return 0;
}

int sub2video_prepare(InputStream* ist, FFmpegToolGlobals* G) {
  AVCodecContext* dec = ist->dec_ctx;
  int w = dec->width, h = dec->height;
  // The canvas takes the decoder's size if it has one, otherwise the largest width and the largest
  // height among the file's video streams. These are taken separately, so 1920x800 and 1280x1080
  // give 1920x1080. With no usable size it falls back to 720x576.
  if (!(w && h)) {
    AVFormatContext* avf = G->input_files[ist->file_index]->ctx;
    for (unsigned i = 0; i < avf->nb_streams; i++) {
      const AVCodecParameters* par = avf->streams[i]->codecpar;
      if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        w = FFMAX(w, par->width);
        h = FFMAX(h, par->height);
      }
    }
    if (!(w && h)) {
      w = FFMAX(w, 720);
      h = FFMAX(h, 576);
    }
    fflog(avf, AV_LOG_INFO, "sub2video: using %dx%d canvas\n", w, h);
  }
  // The size goes to the canvas, the decoder and the resample fields together, since the buffer
  // source is described from the resample fields and must agree with the frames drawn.
  ist->sub2video.w = dec->width = ist->resample_width = w;
  ist->sub2video.h = dec->height = ist->resample_height = h;
  dec->pix_fmt = AV_PIX_FMT_BGRA;
  ist->resample_pix_fmt = AV_PIX_FMT_BGRA;

  FFCALL(av_frame_free)(&ist->sub2video.frame);
  AVFrame* canvas = FFCALL(av_frame_alloc)();
  if (!canvas) return AVERROR(ENOMEM);
  canvas->format = AV_PIX_FMT_BGRA;
  canvas->width = w;
  canvas->height = h;
  int ret = FFCALL(av_frame_get_buffer)(canvas, 32);
  if (ret < 0) {
    FFCALL(av_frame_free)(&canvas);
    return ret;
  }
  // Clears row by row, because the 32-byte alignment can make a row longer than its w * 4 bytes of
  // pixels. Zero in BGRA is fully transparent.
  for (int y = 0; y < h; y++) memset(canvas->data[0] + static_cast<ptrdiff_t>(y) * canvas->linesize[0], 0, w * 4);
  ist->sub2video.frame = canvas;
  return 0;
}
