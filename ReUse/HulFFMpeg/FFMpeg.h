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
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/FFCmdUtils.h"
#include "ReUse/HulFFMpeg/FFmpegRecords.h"
#include "ReUse/HulFFMpeg/FFmpeg_opt.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"

extern "C" {
#include <libavformat/avio.h>
struct AVFormatContext;
struct AVDictionary;
struct AVPacket;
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
  // The same for a command line given as words, with the options reset first.
  int Run(const std::vector<std::string>& words);
  // The name of the container that a run or OpenTranscode writes into an output file named `path`
  // (chosen by its extension): given with "-f" before an output of another name, the run writes
  // that container. Empty when no container has the extension or the libraries are not bound.
  static std::string OutputFormatOf(const char* path);
  // Prepares encoding of caller-made frames into `outputPath`, with m_inputPath as the template
  // of the output's streams; 0 or a negative error code.
  int OpenTranscode(const char* outputPath, const EncoderParams* params);
  // One caller-made picture (kind 0) or block of audio bytes (kind 1) for an output stream.
  int WriteFrame(uint8_t* planes[8], int strides[8], int streamIndex, int kind);
  // The picture template of an output stream, with a buffer of its own that no encoder holds, for
  // the caller to fill in place (the stream's size and pixel format); null for a stream without a
  // picture template or when memory runs out. WriteTemplatePicture then encodes it as WriteFrame
  // encodes a picture, without copying it.
  AVFrame* WritableTemplatePicture(int streamIndex);
  int WriteTemplatePicture(int streamIndex);
  // Ends an engine prepared by OpenTranscode: flushes the encoders, writes the trailers and closes
  // the output. 0, or a negative error code when the output could not be completed.
  int FinishTranscode();

  // ---- Pull decoding ----
  // Opens `path` as the only input and prepares a decoder for each of its streams; 0 or a negative
  // error code.
  int OpenForDecoding(const char* path);
  // Closes the decoders and the input (and the output of an audio conversion); always -1.
  int CloseDecoders();
  // Decodes the next frame of input stream `streamIndex` into `frame`: 1 when a frame (a picture
  // for a video stream) is there, 0 at the end of the stream, a negative error code on failure.
  // The first picture after the open or a seek that does not come within a bounded stretch of the
  // file (m_firstPictureLook) is not there: 0, as at the end, until the next seek.
  int DecodeVideoFrame(AVFrame* frame, int streamIndex);
  // The next picture of the stream as a new 32-bit bitmap (null at the end or on failure), turned
  // as it is shown (the stream's display matrix, else the frame's: a photo's orientation entry); with `skipBlack`
  // non-null, all-black pictures are passed over for the picture given, while the reading still moves on by one frame
  // only (see the reader). A `width` and `height` above 0 scale the shown picture to that size (a thumbnail) in the
  // same conversion; with `within` set they are a box the shown picture is fitted into at its own proportions
  // instead (FittedPictureSize: a picture that fits keeps its size).
  int GetFrameBitmap(Gdiplus::Bitmap** out, int streamIndex, int* skipBlack, int width = 0, int height = 0,
                     bool within = false);
  // The next picture, turned as shown, as a new GDI bitmap that the caller deletes with DeleteObject.
  int GetFrameHBitmap(HBITMAP* out, int streamIndex);
  // How the pictures of input stream `streamIndex` are turned to be shown (its display matrix);
  // none for a stream without one or an index out of range.
  PictureTurn StreamTurn(int streamIndex);
  // The turn a picture of the stream is handed out with: as it is shown (StreamTurn, else the
  // frame's own orientation), or none while m_picturesAsStored is set.
  PictureTurn HandedOutTurn(int streamIndex, const AVFrame* frame);
  // The width and height of the stream's pictures as the file stores them (before any turn);
  // false for an index out of range or a stream that has no picture decoder.
  bool StoredPictureSize(int streamIndex, int* width, int* height);
  // The width and height the stream's pictures are shown at: as wide as their sample aspect ratio
  // makes them (ShownPictureSize, PictureTurn.h), turned as they are handed out; false as above.
  bool ShownPictureSize(int streamIndex, int* width, int* height);
  // Prepares the conversion of the input's audio into `output` (format by extension); a rate or
  // channel count of 0 or less keeps the input's. The sound converted is that of input stream
  // `soundStream` when it is a sound stream, else the file's default sound stream (the one the
  // libraries' best-stream choice gives). 0 or a negative error code.
  int DecodeAudioToWav(const char* input, const char* output, int sampleRate, int channels, int soundStream = -1);
  // Converts the next `windowUs` microseconds of audio and hands out their PCM bytes in a new
  // buffer (delete[]), its size and its duration in ms. Returns the last step's result (0,
  // AVERROR_EOF at the end, another negative code on failure); no buffer when nothing came. The
  // sound is that of the stream the conversion was prepared for.
  int ReadAudioChunk(int streamIndex, int unused1, int64_t windowUs, int unused2, uint8_t** buffer, int* size,
                     int64_t* durationMs);
  // Media type of a stream of the first input file, or -1 for an index out of range.
  int GetStreamType(int streamIndex);
  int IsAudioStream(int streamIndex) { return GetStreamType(streamIndex) == AVMEDIA_TYPE_AUDIO; }
  int IsVideoStream(int streamIndex) { return GetStreamType(streamIndex) == AVMEDIA_TYPE_VIDEO; }
  // The frames per second of a picture stream of the first input: its average rate, else its base
  // rate; 0 when it tells neither or the index is out of range.
  double StreamFrameRate(int streamIndex);
  int IsSubtitleStream(int streamIndex) { return GetStreamType(streamIndex) == AVMEDIA_TYPE_SUBTITLE; }
  // Moves every stream of the input to `ms` milliseconds from the file's start: the next frame
  // delivered is the first at or after that time (the first picture looked for from there within
  // the bound of m_firstPictureLook). -1 without an input, else 1.
  int SeekInput(double ms);
  // Time of the last frame delivered by DecodeVideoFrame, in ms from the file's start (-1: none).
  int64_t LastFrameTimeMs() const { return m_frameTimeMs; }
  // Where the sound of input stream `streamIndex` of an input opened for decoding ends, in ms from
  // the file's start: the end of the last sample its decoder gives, told from the stream's last
  // packets (a file's own duration may count samples the decoder drops, such as an MP3 encoder's
  // delay and padding). -1 when it cannot be told. The input is left at its end: seek before
  // reading on.
  int64_t SoundEndMs(int streamIndex);

  void* m_callbackOwner = nullptr;
  FFProgressCallback m_progressCallback = nullptr;
  FFEndCallback m_endCallback = nullptr;
  FFmpegRunStats m_runStats{};
  FFmpegToolGlobals* m_globals = nullptr;
  CFFCmdUtils m_cmdUtils;
  CFFmpeg_opt m_opt;
  // Set by other threads: pause slows the main loop to one step per 50 ms, stop ends the run
  // normally at its next step. The stop belongs to the run: its owner clears it before the thread
  // that runs starts, and a run never clears it, so a stop asked before the run has reached its
  // loop (or before main was even called) ends it all the same.
  std::atomic<int> m_pause{0};
  std::atomic<int> m_stop{0};
  // A flag of the caller's (null: none), set by any thread: once set, this engine's run ends where
  // a signal would end it (the libraries' reads, the audio windows, a seek's catching up), while
  // the runs of other engines go on. Given before the run; the flag outlives it.
  const std::atomic<int>* m_cancel = nullptr;
  bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
  // For tests: called with the engine at each of its checks for a stop (every read and write of
  // the libraries), before the check, so that a test can count an engine's reads or hold it at one.
  // Set only while no engine runs.
  static std::function<void(const CFFMpeg& engine)> s_stopCheckTap;
  // Set: the pictures are handed out as the file stores them, without the turn of their display
  // matrix (for a caller that shows them as they were shown before pictures were turned).
  bool m_picturesAsStored = false;
  // Set by OpenTranscode: the picture encoders take the colours in which the caller's composed
  // pictures are encoded (SetExportColours) and tag the output with them.
  bool m_encodesComposedPictures = false;
  // Threads of each decoder opened next: 0 lets the libraries choose (several pictures decoded at
  // once, for reading a stream through); 1 decodes in the calling thread, for opens that take one
  // picture or only the streams' facts, where starting and joining the threads costs more than
  // the decoding. The pictures are the same either way.
  int m_decoderThreads = 0;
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
  // Timestamps rescaled to microseconds may be a little off the time a caller computed.
  static constexpr int64_t kSeekToleranceUs = 500;
  // Seek target on the input's own time scale (microseconds): frames before it are not delivered.
  int64_t m_seekTargetUs = AV_NOPTS_VALUE;
  // Where the sound of an audio conversion starts, on the file's own timestamps (microseconds,
  // the input's offset not applied, which the first packets may still correct): the file's start,
  // or the seek target. A first sound block that begins later is preceded by silence up to it. No
  // value once the first block is through, and outside the conversions.
  int64_t m_soundFromUs = AV_NOPTS_VALUE;
  // The last seek target on the same scale: the sound before it is cut off.
  int64_t m_soundCutUs = AV_NOPTS_VALUE;
  // The sound stream a conversion's set-up takes (DecodeAudioToWav): an input stream's index, or
  // -1 for the file's default one. kToolsSoundChoice outside that set-up: the command line's own
  // rule for an output without maps (the sound with the most channels).
  static constexpr int kToolsSoundChoice = -2;
  int m_soundChoice = kToolsSoundChoice;
  int64_t m_frameTimeMs = -1;
  // The same time in microseconds (AV_NOPTS_VALUE: none).
  int64_t m_frameTimeUs = AV_NOPTS_VALUE;
  // While a window of the audio conversion is read, its audio packets are kept here.
  bool m_windowCapture = false;
  // Called with every packet of an output just before the muxer takes it (timestamps in the
  // output stream's time base), on the thread that encodes it.
  std::function<void(AVFormatContext* output, const AVPacket* packet)> m_packetTap;
  // Set while reap_filters_prime takes the templates: the sinks' frames are left for it.
  bool m_priming = false;
  std::vector<uint8_t> m_windowBytes;
  CScaleCache m_scaleCache;
  CScaleCache m_sizedScaleCache;  // for pictures asked for at another size than their own
  // Per input stream, the first frame at or after the seek target that the catch-up decoded.
  std::vector<AVFrame*> m_heldFrames;
  // The look for the first picture past the point sought (the start of a file opened for decoding,
  // or a seek's target), on from there until a picture is handed out: a picture that does not come
  // out of a decoder within a bound of the file's packets and bytes (FFMpegDecode.cpp) is not there,
  // and the pictures end as at the end of the file, until the next seek.
  struct FirstPictureLook {
    bool on = false;
    int packets = 0;        // packets of the decoded picture streams read since the last picture came out
    int64_t fromBytes = 0;  // the input's count of bytes read at that picture (or at the point sought)
  };
  FirstPictureLook m_firstPictureLook;

  // Frees the run's state (files, streams, filter graphs, buffers); safe to call again.
  void exit_program();
  // Marks every picture and sound stream that has a decoder as decoded; the number marked.
  int DecodeAllInputStreams();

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
  // The steps of transcode_init.
  int PrepareOutputStream(int index, char* error, size_t errorSize);
  int SetUpEncoder(OutputStream* ost, InputStream* ist, AVFormatContext* oc, char* error, size_t errorSize);
  int SetUpVideoEncoder(OutputStream* ost, InputStream* ist, AVFormatContext* oc);
  int SetUpForcedKeyFrames(OutputStream* ost, AVCodecContext* codec);
  int OpenEncoder(OutputStream* ost, char* error, size_t errorSize);
  int InitInputStreams(char* error, int errorSize);
  void PrintStreamMapping();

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
  // Encodes a caller-made picture or audio block with the stream's template; 0, or a negative code
  // when the stream has no template or the block does not fit it.
  int WriteStreamFrame(uint8_t* planes[8], int strides[8], int streamIndex, int kind);
  // Encodes the filled picture template of a stream (the timing of WriteStreamFrame's pictures).
  void EncodeTemplatePicture(int streamIndex);
  // Encodes the audio bytes still waiting, completed with silence to one encoder frame.
  int FlushPendingAudio();

  // Input side: reading and decoding.
  int get_input_packet(InputFile* f, AVPacket* pkt);
  int process_input(int file_index);
  int output_packet(InputStream* ist, const AVPacket* pkt);
  // Pull decoding: one packet of one chosen stream into the caller's frame (no filters, no stream
  // copy), and the decoding forward after a seek until the input reaches `target` (microseconds).
  int process_input_stream(int file_index, int stream_index, AVFrame* frame);
  int output_packet_into(InputStream* ist, const AVPacket* pkt, AVFrame* frame);
  int decode_video_into(InputStream* ist, AVPacket* pkt, int* got_output, AVFrame* frame);
  int decode_audio_into(InputStream* ist, AVPacket* pkt, int* got_output, AVFrame* frame);
  int seek_catch_up(int64_t target);
  int output_packet_seek(InputStream* ist, const AVPacket* pkt);
  int decode_video_seek(InputStream* ist, AVPacket* pkt, int* got_output);
  // Cuts from a decoded sound block what lies before the seek target (`tb`: its pts's time base);
  // false when nothing of it is left.
  bool CutSoundBeforeSeekTarget(InputStream* ist, AVFrame* frame, AVRational tb);
  // Before the first sound block of a conversion that begins after m_soundFromUs, silence up to
  // it goes to the stream's filters (`tb`: the block's pts's time base).
  void PadSoundBeforeFirstBlock(InputStream* ist, const AVFrame* frame, AVRational tb);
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
  enum : int { kSetUpDecodeAll = 1, kSetUpPrime = 2 };
  // Runs a part of a run: where the run ends (as the tool would exit) or memory runs out, the
  // result is the failure's code (AVERROR_EXIT or AVERROR(ENOMEM)), after the run's state was
  // freed when `freeOnFailure` is set.
  template <class Step>
  int Guarded(bool freeOnFailure, Step&& step) {
    int code;
    try {
      return step();
    } catch (const FFRunEnded&) {
      code = AVERROR_EXIT;
    } catch (const std::bad_alloc&) {
      code = AVERROR(ENOMEM);
    }
    if (freeOnFailure) exit_program();
    return code;
  }
  // Parses the argument list, sets up the run and, with kSetUpPrime, takes the caller-fed
  // streams' templates; 0, or the failure's code with the run's state freed.
  int SetUpRun(int argc, char** argv, int mode, int flags);
  enum DecodeMode { kDecodeToFilters, kDecodeInto, kDecodeSeek };
  int OutputPacket(InputStream* ist, const AVPacket* pkt, DecodeMode mode, AVFrame* into);
  // Timestamp fixing of a demuxed packet (offsets, wrap, discontinuities) before it is decoded.
  void PreparePacket(InputFile* ifile, InputStream* ist, AVPacket* pkt);
  // The file has ended: its decoders are drained (unless `drain` is kDecodeInto) and the stream
  // copies and subtitle outputs it fed are closed.
  void EndOfInputFile(InputFile* ifile, DecodeMode drain);
  void ReportDecodeError(InputStream* ist, int err);
  // A read of the file failed: anything but its end is reported; true when the run is to stop on
  // it (the "xerror" option).
  bool ReadFailed(InputFile* ifile, int err);
  // Takes a demuxed packet in hand (dump, new-stream warning, timestamp fixing): its input stream,
  // or null when the packet is dropped.
  InputStream* AcceptPacket(int file_index, AVPacket* pkt);
  // Takes the next frame of the stream into `frame`; see DecodeVideoFrame.
  // After GetFrameBitmap passed over black pictures: reading goes back to the second frame it read.
  void ResumeAfterSkipping(int framesRead, int64_t resumeUs);
  int NextStreamFrame(AVFrame* frame, int streamIndex);
  // Starts the look for the first picture where the input stands, when it has a decoded picture
  // stream.
  void LookForFirstPicture();
  // A decoder of the stream gave a picture: the look counts again from here.
  void PictureCame(const InputStream* ist);
  // Counts a packet read while the look is on; true when the first picture is overdue, which ends
  // the look (the packet is then not used).
  bool FirstPictureOverdue(InputFile* ifile, const AVPacket* pkt);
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
// Sets the engine's handler for `sig` unless the program handles it already.
void TakeSignalUnlessHandled(int sig);
void term_exit();
void sigterm_handler(int sig);
// The libraries' interrupt check: a second signal, or the cancel flag of the engine `ctx` (null:
// none).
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
