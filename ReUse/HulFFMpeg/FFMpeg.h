// The in-process FFmpeg tool: one engine object runs command lines of the tool (global options,
// per-input groups closed by "-i file", per-output groups closed by the output name) on the
// caller's thread, keeping every run's state in its own objects so that many engines can run in
// one process and one engine can run again and again.
//
// A run is CFFmpeg_opt::ResetOptions followed by one entry point. No entry point ends the
// process: where the tool would exit, the run ends, its state is freed and the entry point
// returns its failure result (CFFMpeg::main 1, the others a negative code).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "ReUse/HulFFMpeg/FFCmdUtils.h"
#include "ReUse/HulFFMpeg/FFmpegRecords.h"
#include "ReUse/HulFFMpeg/FFmpeg_opt.h"

extern "C" {
#include <libavformat/avio.h>
}

// The caller's encoder values (140 32-bit words; the output side reads a few of them).
struct EncoderParams {
  int32_t v[140];
};
static_assert(sizeof(EncoderParams) == 560);

enum : int { VSYNC_AUTO = -1, VSYNC_PASSTHROUGH = 0, VSYNC_CFR = 1, VSYNC_VFR = 2, VSYNC_DROP = 0xff };

// The tool's global variables of one engine.
struct FFmpegToolGlobals {
  const char* program_name;
  int reserved;
  InputStream** input_streams;
  int nb_input_streams;
  InputFile** input_files;
  int nb_input_files;
  OutputStream** output_streams;
  int nb_output_streams;
  OutputFile** output_files;
  int nb_output_files;
  FilterGraph** filtergraphs;
  int nb_filtergraphs;

  // Option values, set to their defaults by CFFmpeg_opt::ResetOptions before every run.
  char* vstats_filename;
  float audio_drift_threshold;
  float dts_delta_threshold;
  float dts_error_threshold;
  int audio_volume;
  int audio_sync_method;
  int video_sync_method;
  int do_benchmark;
  int do_benchmark_all;
  int do_deinterlace;
  int do_hex_dump;
  int do_pkt_dump;
  int copy_ts;
  int copy_tb;
  int debug_ts;
  int exit_on_error;
  int print_stats;
  int qp_hist;
  int stdin_interaction;
  int frame_bits_per_raw_sample;

  FILE* vstats_file;  // the -vstats output of a run

  AVIOInterruptCB int_cb;
  const OptionDef* options;  // the engine's parse table
};

// The tool's file-scope counters; zero after construction and never reset by the engine.
struct FFmpegRunStats {
  int run_as_daemon;
  int64_t video_size;
  int64_t audio_size;
  int64_t subtitle_size;
  int64_t extra_size;
  int nb_frames_dup;
  int nb_frames_drop;
  int64_t current_time;
  AVIOContext* progress_avio;
  uint8_t* subtitle_out;
};

// Progress report of the main loop: (callback id, output file index, frame count, frames per
// second, quality, bit rate in kbit/s, video bytes, elapsed and total time in microseconds, owner).
typedef void (*FFProgressCallback)(int id, int file_index, int frames, int fps, float quality, float kbps,
                                   int64_t video_size, int64_t elapsed_us, int64_t total_us, void* owner);
// (callback id, end of input reached, error, error text, owner)
typedef void (*FFEndCallback)(int id, int eof, int error, const char* text, void* owner);

class CFFMpeg {
 public:
  CFFMpeg();
  virtual ~CFFMpeg();
  CFFMpeg(const CFFMpeg&) = delete;
  CFFMpeg& operator=(const CFFMpeg&) = delete;

  // Runs one command line (no program name in front); 0 on success, 1 on failure.
  int main(int argc, char** argv);
  // Prepares encoding of caller-made frames into `outputPath`, with m_inputPath as the template
  // of the output's streams; 0 or a negative error code.
  int OpenTranscode(const char* outputPath, const EncoderParams* params);
  // One caller-made picture (kind 0) or block of audio bytes (kind 1) for an output stream.
  int WriteFrame(uint8_t* planes[8], int strides[8], int streamIndex, int kind);
  // Ends an engine prepared by OpenTranscode.
  int FinishTranscode();

  void* m_callbackOwner = nullptr;
  FFProgressCallback m_progressCallback = nullptr;
  FFEndCallback m_endCallback = nullptr;
  FFmpegRunStats m_runStats{};
  FFmpegToolGlobals* m_globals = nullptr;
  CFFCmdUtils m_cmdUtils;
  CFFmpeg_opt m_opt;
  // Set by other threads: pause slows the main loop to one step per 50 ms, stop ends the run
  // normally at its next step.
  std::atomic<int> m_pause{0};
  std::atomic<int> m_stop{0};
  int m_callbackId = -1;
  char m_inputPath[260] = {0};
  int m_parseMode = 2;
  EncoderParams m_encoderParams{};
  AVFrame* m_writeFrames[16] = {nullptr};
  int m_pendingAudioSize = 0;
  uint8_t* m_pendingAudio = nullptr;
  int m_pendingAudioStream = 0;
  FILE* m_debugFile = nullptr;
  int64_t m_audioDeliveredMs = 0;
  int64_t m_windowUs = 0;
  int64_t m_producedTicks = 0;
  int m_windowDone = 0;
  AVFrame* m_frame = nullptr;

  // Frees the run's state (files, streams, filter graphs, buffers); safe to call again.
  void exit_program();
  // Marks every input stream as decoded.
  void DecodeAllInputStreams();

  // Set-up and main loop.
  int transcode();
  int transcode_init();
  int transcode_step();
  int transcode_step_for_stream(int ost_index);
  int transcode_step_window();
  int transcode_from_filter(FilterGraph* graph, InputStream** best_ist);
  int need_output();
  OutputStream* choose_output();
  InputStream* get_input_stream(OutputStream* ost);
  void parse_forced_key_frames(char* kf, OutputStream* ost, AVCodecContext* avctx);
  static int compare_int64(const void* a, const void* b);
  void print_sdp();

  // Output side: encoding and muxing.
  void write_frame(AVFormatContext* s, AVPacket* pkt, OutputStream* ost);
  void write_frame_window(AVFormatContext* s, AVPacket* pkt, OutputStream* ost);
  void do_audio_out(AVFormatContext* s, OutputStream* ost, AVFrame* frame);
  void do_audio_out_window(AVFormatContext* s, OutputStream* ost, AVFrame* frame);
  void do_video_out(AVFormatContext* s, OutputStream* ost, AVFrame* in_picture);
  void do_subtitle_out(AVFormatContext* s, OutputStream* ost, InputStream* ist, AVSubtitle* sub);
  int reap_filters();
  int reap_filters_window();
  int reap_filters_prime();
  void flush_encoders();
  void do_streamcopy(InputStream* ist, OutputStream* ost, const AVPacket* pkt);
  int check_output_constraints(InputStream* ist, OutputStream* ost);
  int check_recording_time(OutputStream* ost);
  void close_output_stream(OutputStream* ost);
  int WriteStreamFrame(uint8_t* planes[8], int strides[8], int streamIndex, int kind);

  // Input side: reading and decoding.
  int get_input_packet(InputFile* f, AVPacket* pkt);
  int process_input(int file_index);
  int output_packet(InputStream* ist, const AVPacket* pkt);
  // The decoders: `pkt` is sent first when given (null: only take the next frame); `eof` marks
  // the drain at the end of the stream, when a call without output ends the stream's filters.
  int decode_audio(InputStream* ist, AVPacket* pkt, int* got_output, int eof);
  int decode_video(InputStream* ist, AVPacket* pkt, int* got_output, int eof);
  int transcode_subtitles(InputStream* ist, AVPacket* pkt, int* got_output, int eof);
  int init_input_stream(int ist_index, char* error, int error_len);
  void report_new_stream(int input_index, AVPacket* pkt);
  int got_eagain();
  void reset_eagain();

  // Input preparation.
  static void sub2video_copy_rect(uint8_t* dst, int dst_linesize, int w, int h, AVSubtitleRect* r);
  void sub2video_push_ref(InputStream* ist, int64_t pts);
  void sub2video_update(InputStream* ist, AVSubtitle* sub);
  void sub2video_heartbeat(InputStream* ist, int64_t pts);
  void sub2video_flush(InputStream* ist);
  AVFrame* pre_process_video_frame(InputStream* ist, AVFrame* picture);
  void rate_emu_sleep(InputStream* ist);

  // Progress report and statistics.
  void print_report(int is_last_report, int64_t timer_start, int64_t cur_time);
  void do_video_stats(OutputStream* ost, int frame_size);
  void update_benchmark(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static double psnr(double d);

 private:
  void FreeRunState();
  void CloseDebugFile();

  // The filtered frames of every sink go to the encoders; `window` sends audio through the
  // time-window writer.
  int ReapFilters(bool window);
  void DoAudioOut(AVFormatContext* s, OutputStream* ost, AVFrame* frame, bool window);
  void WriteFrame(AVFormatContext* s, AVPacket* pkt, OutputStream* ost, bool window);
  // Hands a packet through the stream's bitstream filters to the muxer.
  void MuxPacket(AVFormatContext* s, AVPacket* pkt, OutputStream* ost, int bsf_index, bool window);
  // Takes every packet the encoder has ready and writes it; returns the size of the last one.
  // `flushing` is the drain at the end of the run (statistics per packet, no timestamp guess);
  // `failure` is the message when the encoder fails.
  int ReceivePackets(AVFormatContext* s, OutputStream* ost, bool window, bool flushing, const char* failure);
  // Sends `pkt` to a decoder when given (a packet of size 0 ends the stream) and takes one frame;
  // `pending` stays set while the decoder refuses the packet for now.
  int DecodeStep(AVCodecContext* dec, AVPacket* pkt, AVFrame* frame, int* got_output, int* pending);
  // Transcode step; `forced` is the output stream to feed (null: the one furthest behind).
  int TranscodeStep(OutputStream* forced, bool window, bool callbacks);
  // The progress callback with the figures of `ost` and `ist` (the final call when `last`).
  void CallProgress(OutputStream* ost, InputStream* ist, bool last);
  // Feeds a frame to every buffer source of the stream.
  void FeedFilters(InputStream* ist, AVFrame* frame, bool fatal);
  // Rebuilds every graph that the stream feeds; the run ends when one cannot be rebuilt.
  void ReconfigureGraphsOf(InputStream* ist, bool set_audio_frame_size);
};

// Process-wide signal state.
extern std::atomic<int> received_sigterm;
extern std::atomic<int> received_nb_signals;
void term_init();
void term_exit();
void sigterm_handler(int sig);
int decode_interrupt_cb(void* ctx);
// Fails the run when the dictionary holds an option that nobody consumed.
void assert_avoptions(AVDictionary* m);
[[noreturn]] void abort_codec_experimental(const AVCodec* c, int encoder);
int64_t getutime();
int64_t getmaxrss();

// Texts of the trace lines: a timestamp ("NOPTS" for none) and its time in seconds ("%.6g").
struct TsText {
  char s[32];
  const char* c_str() const { return s; }
};
TsText ts2str(int64_t ts);
TsText ts2timestr(int64_t ts, AVRational tb);
