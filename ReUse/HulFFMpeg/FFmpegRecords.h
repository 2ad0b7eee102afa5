// The records of one engine run: input and output files and streams and the filter graphs that
// join them. Opening files fills them, the transcoding steps use them and exit_program frees
// them. Fields keep the engine tool's names; pointers to library objects use the types of the
// bound FFmpeg release (decoder and encoder contexts are owned by the stream records).
#pragma once

#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/eval.h>
}

struct FrameBufferPool;
struct InputStream;
struct OutputStream;
struct FilterGraph;

struct InputFilter {
  AVFilterContext* filter;  // the buffer source
  InputStream* ist;
  FilterGraph* graph;
  uint8_t* name;
};

struct OutputFilter {
  AVFilterContext* filter;  // the buffer sink
  OutputStream* ost;
  FilterGraph* graph;
  uint8_t* name;
  AVFilterInOut* out_tmp;  // unconnected output of a new complex graph
};

struct FilterGraph {
  int index;
  const char* graph_desc;  // complex graphs: the argument text itself, not a copy
  AVFilterGraph* graph;
  int reconfiguration;
  InputFilter** inputs;
  int nb_inputs;
  OutputFilter** outputs;
  int nb_outputs;
};

struct InputStream {
  int file_index;
  AVStream* st;
  int discard;  // 1 when nothing uses the stream
  int decoding_needed;
  const AVCodec* dec;
  AVCodecContext* dec_ctx;  // owned; made from the stream's parameters
  AVFrame* decoded_frame;
  int64_t start;
  int64_t next_dts;
  int64_t dts;
  int64_t next_pts;
  int64_t pts;
  int wrap_correction_done;
  int64_t filter_in_rescale_delta_last;
  double ts_scale;
  int is_start;
  int saw_first_ts;
  int showed_multi_packet_warning;
  AVDictionary* opts;
  AVRational framerate;
  int top_field_first;
  int guess_layout_max;
  int resample_height;
  int resample_width;
  int resample_pix_fmt;
  int resample_sample_fmt;
  int resample_sample_rate;
  int resample_channels;
  uint64_t resample_channel_layout;
  int fix_sub_duration;
  struct {
    int got_output;
    int ret;
    AVSubtitle subtitle;
  } prev_sub;
  struct {
    int64_t last_pts;
    int64_t end_pts;
    AVFrame* frame;  // the subtitle canvas, when a subtitle stream feeds a video pad
    int w, h;
  } sub2video;
  FrameBufferPool* buffer_pool;
  int dr1;
  InputFilter** filters;
  int nb_filters;
  int reinit_filters;
  // Set while the decoder has not yet taken the packet in hand (it first wants its pictures or
  // sound blocks taken).
  int packet_pending;
};

struct InputFile {
  AVFormatContext* ctx;
  int eof_reached;
  int eagain;
  int ist_index;
  int64_t ts_offset;
  int nb_streams;
  int nb_streams_warn;
  int rate_emu;
};

struct OutputStream {
  int file_index;
  int index;
  int source_index;
  AVStream* st;
  AVCodecContext* enc_ctx;  // owned
  int encoding_needed;
  int frame_number;
  InputStream* sync_ist;
  int64_t sync_opts;
  int64_t first_pts;
  AVBSFContext** bsf_ctx;  // the bitstream filter chain, front to back
  int nb_bitstream_filters;
  const AVCodec* enc;
  int64_t max_frames;
  AVFrame* filtered_frame;
  AVRational frame_rate;
  int force_fps;
  int top_field_first;
  float frame_aspect_ratio;
  int64_t* forced_kf_pts;
  int forced_kf_count;
  int forced_kf_index;
  char* forced_keyframes;
  AVExpr* forced_keyframes_pexpr;
  double forced_keyframes_expr_const_values[5];
  int audio_channels_map[32];
  int audio_channels_mapped;
  char* logfile_prefix;
  FILE* logfile;
  OutputFilter* filter;
  char* avfilter;
  int64_t sws_flags;
  AVDictionary* opts;
  AVDictionary* swr_opts;
  AVDictionary* resample_opts;
  int finished;
  int unavailable;
  int stream_copy;
  const char* attachment_filename;
  int copy_initial_nonkeyframes;
  int copy_prior_start;
  int keep_pix_fmt;

  // What the muxer was last handed: the dts of the last packet and the end (pts + duration) of
  // it, in the stream time base; no timestamp before the first packet.
  int64_t last_mux_dts;
  int64_t mux_pts;
  // The encoder's figures of its last packet: quality (lambda), picture type and the error sums
  // of the planes; has_coded_frame is set once a packet carried them.
  int has_coded_frame;
  int coded_quality;
  int coded_pict_type;
  uint64_t coded_error[4];
};

struct OutputFile {
  AVFormatContext* ctx;
  AVDictionary* opts;
  int ost_index;
  int64_t recording_time;
  int64_t start_time;
  uint64_t limit_filesize;
  int shortest;
};
