#include "ReUse/HulFFMpeg/FFMpeg.h"

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameBufferPool.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/eval.h>
#include <libavutil/log.h>
}

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <vector>

std::atomic<int> received_sigterm{0};
std::atomic<int> received_nb_signals{0};

namespace {

FFmpegToolGlobals* NewGlobals() {
  auto* g = new FFmpegToolGlobals();  // zeroed
  g->program_name = "";
  g->int_cb.callback = decode_interrupt_cb;
  g->int_cb.opaque = nullptr;
  g->audio_volume = 100;  // every run sets its default first
  return g;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Signals and small run helpers

void sigterm_handler(int sig) {
  // Only lock-free stores here: the handler may interrupt any thread, in any library call.
  received_sigterm.store(sig);
  int n = received_nb_signals.fetch_add(1) + 1;
  if (n > 3) _exit(123);
}

void term_exit() { fflog(nullptr, AV_LOG_QUIET, "%s", ""); }

// The engine takes a signal only where nobody else handles it (the command-line tool): in the
// editor and the player the program's own handler ends the program, which stops a run under way.
void TakeSignalUnlessHandled(int sig) {
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) != 0) return;
  const bool handled =
      (current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != sigterm_handler);
  if (!handled) signal(sig, sigterm_handler);
}

void term_init() {
  FFCALL(avformat_network_deinit)();
  TakeSignalUnlessHandled(SIGINT);
  TakeSignalUnlessHandled(SIGTERM);
}

std::function<void(const CFFMpeg& engine)> CFFMpeg::s_stopCheckTap;

int decode_interrupt_cb(void* engine) {
  if (engine && CFFMpeg::s_stopCheckTap) CFFMpeg::s_stopCheckTap(*static_cast<const CFFMpeg*>(engine));
  return received_nb_signals.load() > 1 || (engine && static_cast<const CFFMpeg*>(engine)->Cancelled());
}

void assert_avoptions(AVDictionary* m) {
  const AVDictionaryEntry* t = FFCALL(av_dict_get)(m, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  if (t) {
    fflog(nullptr, AV_LOG_FATAL, "Option %s not found.\n", t->key);
    exit_run(1);
  }
}

void abort_codec_experimental(const AVCodec*, int) { exit_run(1); }

int64_t getutime() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<int64_t>(ru.ru_utime.tv_sec) * 1000000 + ru.ru_utime.tv_usec;
}

int64_t getmaxrss() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<int64_t>(ru.ru_maxrss) * 1024;
}

// ---------------------------------------------------------------------------------------------
// The engine

CFFMpeg::CFFMpeg() : m_globals(NewGlobals()), m_cmdUtils(this), m_opt(this) {
  m_globals->int_cb.opaque = this;  // the interrupt check sees this engine's cancel flag
}

CFFMpeg::~CFFMpeg() {
  close_report();
  FreeRunState();
  if (FFmpegBound()) {
    FFCALL(av_freep)(&m_globals->vstats_filename);
    FFCALL(av_frame_free)(&m_frame);
  }
  CloseDebugFile();
  delete m_globals;
  m_globals = nullptr;
}

void CFFMpeg::CloseDebugFile() {
  if (m_debugFile) fclose(m_debugFile);
  m_debugFile = nullptr;
}

int CFFMpeg::DecodeAllInputStreams() {
  // The pictures and the sound are decoded, each stream of them that has a decoder. What else a
  // file carries (a timecode or chapter track, an attached font, subtitles) is left alone: such a
  // stream has no decoder, and it is no reason to refuse the file.
  int decoded = 0;
  for (int i = 0; i < m_globals->nb_input_streams; i++) {
    InputStream* ist = m_globals->input_streams[i];
    if (!ist || !ist->dec) continue;
    const AVMediaType type = ist->st->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
    ist->discard = 0;
    ist->st->discard = AVDISCARD_NONE;
    ist->decoding_needed++;
    decoded++;
  }
  return decoded;
}

int CFFMpeg::main(int argc, char** argv) {
  g_currentCmdUtils = &m_cmdUtils;
  m_opt.ResetOptions(m_globals);
  if (!FFmpegBound() || argc < 0 || (argc > 0 && !argv)) return 1;

  setvbuf(stderr, nullptr, _IONBF, 0);
  FFCALL(av_log_set_flags)(AV_LOG_SKIP_REPEATED);
  FFCALL(av_log_set_level)(AV_LOG_DEBUG);
  try {
    m_cmdUtils.parse_loglevel(argc, argv, m_globals->options);
    // The timestamp trace is for the report; a console tool prints it only when asked.
    m_globals->debug_ts = g_ffmpegConsoleLevel.load() == kConsoleLogOff ? 1 : 0;
    FFCALL(av_log_set_callback)(log_callback_report);
    FFCALL(avdevice_register_all)();
    FFCALL(avformat_network_init)();
    m_cmdUtils.show_banner(argc, argv, m_globals->options);
    term_init();

    if (CFFmpeg_opt::ffmpeg_parse_options(argc, argv, 2, &m_opt, this) < 0) exit_run(1);

    if (m_globals->nb_output_files <= 0 && m_globals->nb_input_files == 0) {
      CFFmpeg_opt::show_usage(this);
      fflog(nullptr, AV_LOG_WARNING, "Use -h to get full help or, even better, run 'man %s'\n",
            m_globals->program_name);
      exit_run(1);
    }
    if (m_globals->nb_output_files <= 0) {
      fflog(nullptr, AV_LOG_FATAL, "At least one output file must be specified\n");
      exit_run(1);
    }

    int64_t ti = getutime();
    m_runStats.current_time = ti;
    if (transcode() < 0) exit_run(1);
    ti = getutime() - ti;
    if (m_globals->do_benchmark) printf("bench: utime=%0.3fs\n", ti / 1000000.0);
  } catch (const FFRunEnded&) {
    exit_program();
    CloseDebugFile();
    return 1;
  } catch (const std::bad_alloc&) {
    exit_program();
    CloseDebugFile();
    return 1;
  }
  exit_program();
  CloseDebugFile();
  return 0;
}

std::string CFFMpeg::OutputFormatOf(const char* path) {
  if (!path || !FFmpegBound()) return std::string();
  // The same choice the opening of an output makes when no format is given.
  const AVOutputFormat* format = FFCALL(av_guess_format)(nullptr, path, nullptr);
  return format && format->name ? std::string(format->name) : std::string();
}

int CFFMpeg::Run(const std::vector<std::string>& words) {
  std::vector<std::vector<char>> storage;
  std::vector<char*> argv;
  for (const std::string& w : words) {
    storage.emplace_back(w.begin(), w.end());
    storage.back().push_back('\0');
  }
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  m_opt.ResetOptions(m_globals);
  return main(static_cast<int>(words.size()), argv.data());
}

namespace {

// The encoders of the sample's first video and audio streams (left empty for a kind the sample
// lacks or the libraries cannot encode).
void SampleEncoders(const char* path, std::string* video, std::string* audio) {
  AVFormatContext* ic = nullptr;
  if (FFCALL(avformat_open_input)(&ic, path, nullptr, nullptr) < 0) return;
  if (FFCALL(avformat_find_stream_info)(ic, nullptr) >= 0) {
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      const AVStream* st = ic->streams[i];
      std::string* slot = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO   ? video
                          : st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? audio
                                                                           : nullptr;
      if (!slot || !slot->empty() || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
      if (const AVCodec* encoder = FFCALL(avcodec_find_encoder)(st->codecpar->codec_id)) *slot = encoder->name;
    }
  }
  FFCALL(avformat_close_input)(&ic);
}

}  // namespace

int CFFMpeg::OpenTranscode(const char* outputPath, const EncoderParams* params) {
  if (m_writeFrames[0]) FFCALL(av_frame_free)(&m_writeFrames[0]);
  m_writeFrames[0] = nullptr;
  m_opt.ResetOptions(m_globals);
  // These runs log nothing into a report: one that is open is closed.
  close_report();
  g_currentCmdUtils = &m_cmdUtils;
  if (!FFmpegBound() || !outputPath) return AVERROR(EINVAL);
  setvbuf(stderr, nullptr, _IONBF, 0);
  FFCALL(av_log_set_flags)(AV_LOG_SKIP_REPEATED);
  FFCALL(av_log_set_level)(AV_LOG_DEBUG);

  m_parseMode = 2;
  if (params) memcpy(&m_encoderParams, params, sizeof(m_encoderParams));
  m_encodesComposedPictures = true;

  // An output that exists is replaced: the run never stops to ask on the standard input. Its
  // streams are encoded as the sample's are (the format's own defaults may be encoders the
  // libraries lack).
  std::string video, audio;
  SampleEncoders(m_inputPath, &video, &audio);
  // A video bitrate given is the picture encoder's rate; a fixed quality would override it, so the
  // quality is then fixed for the sound only. Without one the encoders keep their own quality.
  const int32_t videoBitrate = m_encoderParams.v[69];
  std::vector<std::string> words{"-y", "-i", m_inputPath};
  if (videoBitrate > 0)
    words.insert(words.end(), {"-q:a", "0", "-b:v", std::to_string(videoBitrate)});
  else
    words.insert(words.end(), {"-qscale", "0"});
  if (!video.empty()) words.insert(words.end(), {"-vcodec", video});
  if (!audio.empty()) words.insert(words.end(), {"-acodec", audio});
  words.push_back(outputPath);
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  int ret = SetUpRun(static_cast<int>(args.size()), args.data(), m_parseMode, kSetUpDecodeAll | kSetUpPrime);
  if (ret < 0) return ret;
  m_pendingAudioSize = 0;
  if (m_pendingAudio) FFCALL(av_freep)(&m_pendingAudio);
  return 0;
}

int CFFMpeg::WriteFrame(uint8_t* planes[8], int strides[8], int streamIndex, int kind) {
  if (!FFmpegBound()) return AVERROR(EINVAL);
  // An encoder or muxer failure ends the run, and the caller learns it.
  return Guarded(true, [&] { return WriteStreamFrame(planes, strides, streamIndex, kind); });
}

int CFFMpeg::FinishTranscode() {
  int done = 0;
  if (FFmpegBound()) {
    done = Guarded(false, [&] {
      int result = m_globals->nb_output_files < 1 ? AVERROR(EINVAL) : 0;
      // Audio bytes that wait for a whole encoder frame are completed with silence and encoded.
      if (result >= 0 && m_pendingAudioSize > 0) result = FlushPendingAudio();
      flush_encoders();
      for (int i = 0; i < m_globals->nb_output_files; i++) {
        OutputFile* of = m_globals->output_files[i];
        if (!of || !of->ctx) continue;
        int ret = FFCALL(av_write_trailer)(of->ctx);
        if (ret >= 0 && of->ctx->pb) {
          FFCALL(avio_flush)(of->ctx->pb);
          ret = of->ctx->pb->error;
        }
        if (ret >= 0 && of->ctx->pb && !(of->ctx->oformat->flags & AVFMT_NOFILE))
          ret = FFCALL(avio_closep)(&of->ctx->pb);
        if (ret < 0 && result >= 0) result = ret;
      }
      for (int i = 0; i < m_globals->nb_output_streams; i++) {
        OutputStream* ost = m_globals->output_streams[i];
        if (!ost) continue;
        if (ost->encoding_needed && ost->enc_ctx) {
          FFCALL(av_freep)(&ost->enc_ctx->stats_in);
          FFCALL(avcodec_close)(ost->enc_ctx);
        }
        if (ost->logfile) {
          fclose(ost->logfile);
          ost->logfile = nullptr;
        }
        FFCALL(av_freep)(&ost->forced_kf_pts);
        FFCALL(av_dict_free)(&ost->opts);
        FFCALL(av_dict_free)(&ost->swr_opts);
        FFCALL(av_dict_free)(&ost->resample_opts);
      }
      return result;
    });
  }
  exit_program();
  CloseDebugFile();
  return done;
}

int CFFMpeg::SetUpRun(int argc, char** argv, int mode, int flags) {
  return Guarded(true, [&] {
    int ret = CFFmpeg_opt::ffmpeg_parse_options(argc, argv, mode, &m_opt, this);
    if (ret >= 0 && m_globals->nb_input_files < 1) ret = AVERROR(EINVAL);
    if (ret >= 0) {
      // A file without a picture or a sound that can be decoded is nothing to read.
      if ((flags & kSetUpDecodeAll) && DecodeAllInputStreams() == 0 && m_globals->nb_output_streams == 0)
        ret = AVERROR_DECODER_NOT_FOUND;
      if (ret >= 0) ret = transcode_init();
    }
    if (ret < 0) {
      exit_program();
      return ret;
    }
    if (flags & kSetUpPrime) reap_filters_prime();
    return 0;
  });
}

void CFFMpeg::exit_program() {
  if (m_globals->do_benchmark) printf("bench: maxrss=%ikB\n", static_cast<int>(getmaxrss() / 1024));
  FreeRunState();
}

void CFFMpeg::FreeRunState() {
  FFmpegToolGlobals* G = m_globals;
  if (!G) return;
  if (!FFmpegBound()) {  // nothing of a run exists without the libraries
    if (G->vstats_file) fclose(G->vstats_file);
    G->vstats_file = nullptr;
    return;
  }

  for (int i = 0; i < G->nb_filtergraphs; i++) {
    FilterGraph* fg = G->filtergraphs[i];
    if (!fg) continue;
    FFCALL(avfilter_graph_free)(&fg->graph);
    for (int j = 0; j < fg->nb_inputs; j++) {
      if (!fg->inputs[j]) continue;
      FFCALL(av_freep)(&fg->inputs[j]->name);
      FFCALL(av_freep)(&fg->inputs[j]);
    }
    FFCALL(av_freep)(&fg->inputs);
    for (int j = 0; j < fg->nb_outputs; j++) {
      if (!fg->outputs[j]) continue;
      FFCALL(av_freep)(&fg->outputs[j]->name);
      FFCALL(avfilter_inout_free)(&fg->outputs[j]->out_tmp);
      FFCALL(av_freep)(&fg->outputs[j]);
    }
    FFCALL(av_freep)(&fg->outputs);
    FFCALL(av_freep)(&G->filtergraphs[i]);
  }
  FFCALL(av_freep)(&G->filtergraphs);
  G->nb_filtergraphs = 0;

  FFCALL(av_freep)(&m_runStats.subtitle_out);

  for (int i = 0; i < G->nb_output_files; i++) {
    OutputFile* of = G->output_files[i];
    if (!of) continue;
    AVFormatContext* s = of->ctx;
    if (s && s->oformat && !(s->oformat->flags & AVFMT_NOFILE) && s->pb) FFCALL(avio_closep)(&s->pb);
    FFCALL(avformat_free_context)(s);
    FFCALL(av_dict_free)(&of->opts);
    FFCALL(av_freep)(&G->output_files[i]);
  }
  G->nb_output_files = 0;

  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    if (!ost) continue;
    for (int j = 0; j < ost->nb_bitstream_filters; j++) FFCALL(av_bsf_free)(&ost->bsf_ctx[j]);
    FFCALL(av_freep)(&ost->bsf_ctx);
    ost->nb_bitstream_filters = 0;
    FFCALL(av_frame_free)(&ost->filtered_frame);
    FFCALL(av_freep)(&ost->forced_keyframes);
    FFCALL(av_expr_free)(ost->forced_keyframes_pexpr);
    ost->forced_keyframes_pexpr = nullptr;
    FFCALL(av_freep)(&ost->avfilter);
    FFCALL(av_freep)(&ost->logfile_prefix);
    if (ost->logfile) fclose(ost->logfile);
    ost->logfile = nullptr;
    FFCALL(av_freep)(&ost->forced_kf_pts);
    FFCALL(av_dict_free)(&ost->opts);
    FFCALL(av_dict_free)(&ost->swr_opts);
    FFCALL(av_dict_free)(&ost->resample_opts);
    FFCALL(avcodec_free_context)(&ost->enc_ctx);
    FFCALL(av_freep)(&G->output_streams[i]);
  }
  G->nb_output_streams = 0;

  for (int i = 0; i < G->nb_input_files; i++) {
    InputFile* f = G->input_files[i];
    if (!f) continue;
    FFCALL(avformat_close_input)(&f->ctx);
    FFCALL(av_freep)(&G->input_files[i]);
  }
  G->nb_input_files = 0;

  for (int i = 0; i < G->nb_input_streams; i++) {
    InputStream* ist = G->input_streams[i];
    if (!ist) continue;
    FFCALL(av_frame_free)(&ist->decoded_frame);
    FFCALL(av_dict_free)(&ist->opts);
    FFCALL(avsubtitle_free)(&ist->prev_sub.subtitle);
    FFCALL(av_frame_free)(&ist->sub2video.frame);
    FFCALL(av_freep)(&ist->filters);
    FFCALL(avcodec_free_context)(&ist->dec_ctx);
    free_buffer_pool(&ist->buffer_pool);  // buffers still held come back to a closed pool
    FFCALL(av_freep)(&G->input_streams[i]);
  }
  G->nb_input_streams = 0;

  if (G->vstats_file) fclose(G->vstats_file);
  G->vstats_file = nullptr;
  FFCALL(av_freep)(&G->vstats_filename);

  FFCALL(av_freep)(&G->input_streams);
  FFCALL(av_freep)(&G->input_files);
  FFCALL(av_freep)(&G->output_streams);
  FFCALL(av_freep)(&G->output_files);

  if (m_runStats.progress_avio) FFCALL(avio_closep)(&m_runStats.progress_avio);
  for (AVFrame*& f : m_writeFrames) FFCALL(av_frame_free)(&f);
  for (AVFrame*& f : m_heldFrames) FFCALL(av_frame_free)(&f);
  m_heldFrames.clear();
  m_seekTargetUs = AV_NOPTS_VALUE;
  m_firstPictureLook = {};
  m_soundFromUs = m_soundCutUs = AV_NOPTS_VALUE;
  FFCALL(av_freep)(&m_pendingAudio);
  m_pendingAudioSize = 0;
}
