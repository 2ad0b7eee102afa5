// Driving a run once its files are open: the set-up of every output stream (copied parameters,
// or the encoder's from its filter graph), opening encoders and decoders, writing the headers and
// printing the stream mapping; then the main loop, which feeds the output stream that is furthest
// behind one input packet at a time, and the end of the run (drain, trailers, closing).
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_filter.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

namespace {

// The order is a contract: each name's position is the index of its value in
// forced_keyframes_expr_const_values, which SetUpForcedKeyFrames starts filling. av_expr_parse
// stops at the closing nullptr.
const char* const kForcedKeyframesConstNames[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};

// Parameters of a copied stream: the input's, with the codec tag, time base and the few fields
// that the muxers want changed.
int SetUpStreamCopy(FFmpegToolGlobals* G, OutputStream* ost, InputStream* ist, AVFormatContext* oc) {
  AVCodecParameters* par = ost->st->codecpar;
  const AVCodecParameters* ipar = ist->st->codecpar;
  AVCodecContext* icodec = ist->dec_ctx;
  AVCodecContext* codec = ost->enc_ctx;

  // Summed in 64 bits, because an extradata size close to INT_MAX plus the padding would overflow
  // an int before the test.
  uint64_t extra_size = static_cast<uint64_t>(ipar->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE;
  if (extra_size > INT_MAX) return AVERROR(EINVAL);

  // Read from the encoder context and written to `par` only further down, because the copy in
  // between brings the input's tag along with everything else.
  uint32_t codec_tag = codec->codec_tag;
  int ret = FFCALL(avcodec_parameters_copy)(par, ipar);
  if (ret < 0) return ret;
  if (!codec_tag) {
    unsigned int tag_tmp = 0;
    // The input's tag is kept if the muxer has no tag table, if its table gives that tag the same
    // codec, or if it knows no tag for the codec. Otherwise the tag stays 0 and the choice is the
    // muxer's.
    if (!oc->oformat->codec_tag || FFCALL(av_codec_get_id)(oc->oformat->codec_tag, ipar->codec_tag) == ipar->codec_id ||
        !FFCALL(av_codec_get_tag2)(oc->oformat->codec_tag, ipar->codec_id, &tag_tmp))
      codec_tag = ipar->codec_tag;
  }
  par->codec_tag = codec_tag;

  AVRational tb = ist->st->time_base;
  // Used as a factor below, so a missing value must count as 1 and not as 0.
  int ticks = icodec->ticks_per_frame > 0 ? icodec->ticks_per_frame : 1;
  const double stream_tb = av_q2d(ist->st->time_base);
  const double codec_tb = icodec->time_base.den ? av_q2d(icodec->time_base) : 0;
  const char* muxer = oc->oformat->name;
  // copy_tb chooses the source of the time base: negative decides by the tests below, 0 takes the
  // decoder's, and 2 takes the frame rate (AVI only). With 1, none of these branches applies and
  // the input stream's time base stays.
  if (!strcmp(muxer, "avi")) {
    AVRational r = ist->st->r_frame_rate;
    if (r.num && r.den &&
        ((G->copy_tb < 0 && av_q2d(r) >= av_q2d(ist->st->avg_frame_rate) && 0.5 / av_q2d(r) > stream_tb &&
          0.5 / av_q2d(r) > codec_tb && stream_tb < 0.002 && codec_tb < 0.002) ||
         G->copy_tb == 2)) {
      // Half a frame per tick: 25/1 gives 1/50, with two ticks to a frame. In automatic mode this
      // needs stream and codec time bases finer than 0.002 s, such as 1/1000, and half a frame
      // longer than either.
      tb = AVRational{r.den, 2 * r.num};
      ticks = 2;
    } else if (icodec->time_base.den &&
               ((G->copy_tb < 0 && codec_tb * ticks > 2 * stream_tb && stream_tb < 0.002) || G->copy_tb == 0)) {
      // A decoder time base of 1/50 with 2 ticks gives 2/100, which av_reduce below turns into
      // 1/50. `ticks` must be read here before it is set to 2.
      tb = AVRational{icodec->time_base.num * ticks, icodec->time_base.den * 2};
      ticks = 2;
    }
  } else if (!(oc->oformat->flags & AVFMT_VARIABLE_FPS) && strcmp(muxer, "mov") && strcmp(muxer, "mp4") &&
             strcmp(muxer, "3gp") && strcmp(muxer, "3g2") && strcmp(muxer, "psp") && strcmp(muxer, "ipod") &&
             strcmp(muxer, "f4v")) {
    // For constant-rate muxers outside the MOV family, one tick becomes a whole frame: 1/50 with 2
    // ticks gives 2/50, reduced to 1/25. The muxers named above keep the input stream's time base.
    if (icodec->time_base.den &&
        ((G->copy_tb < 0 && codec_tb * ticks > stream_tb && stream_tb < 0.002) || G->copy_tb == 0))
      tb = AVRational{icodec->time_base.num * ticks, icodec->time_base.den};
  }
  // A timecode track takes the decoder's time base if it stands for less than 121 frames per
  // second: 1/30 passes (121 > 30), 1/1000 does not. The LL constant keeps the product from
  // overflowing an int.
  if (codec_tag == AV_RL32("tmcd") && icodec->time_base.num > 0 && icodec->time_base.num < icodec->time_base.den &&
      121LL * icodec->time_base.num > icodec->time_base.den)
    tb = icodec->time_base;
  // A frame rate set on the output stream overrides every choice above; 30000/1001 becomes a time
  // base of 1001/30000.
  if (ost->frame_rate.num) tb = AVRational{ost->frame_rate.den, ost->frame_rate.num};
  FFCALL(av_reduce)(&tb.num, &tb.den, tb.num, tb.den, INT_MAX);
  // A zero or negative result cannot be used to rescale timestamps, so the input stream's time
  // base takes its place.
  if (tb.num <= 0 || tb.den <= 0) tb = ist->st->time_base;
  ost->st->time_base = tb;
  codec->time_base = tb;
  codec->ticks_per_frame = ticks;

  switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // A copied stream passes no decoder or filter, so a volume other than 256 could not be
      // applied; the run ends instead of dropping the setting silently.
      if (G->audio_volume != 256) {
        fflog(nullptr, AV_LOG_FATAL, "-acodec copy and -vol are incompatible (frames are not decoded)\n");
        exit_run(1);
      }
      // For these MP3 values and for AC-3 below, the block size of the input container is not
      // handed on; 0 leaves it unset.
      if ((par->block_align == 1 || par->block_align == 1152 || par->block_align == 576) &&
          par->codec_id == AV_CODEC_ID_MP3)
        par->block_align = 0;
      if (par->codec_id == AV_CODEC_ID_AC3) par->block_align = 0;
      break;
    case AVMEDIA_TYPE_VIDEO: {
      AVRational sar;
      // The container's aspect ratio goes before the one in the codec parameters; 0/1 is FFmpeg's
      // value for unknown.
      if (ist->st->sample_aspect_ratio.num)
        sar = ist->st->sample_aspect_ratio;
      else if (ipar->sample_aspect_ratio.num)
        sar = ipar->sample_aspect_ratio;
      else
        sar = AVRational{0, 1};
      // Stream and codec parameters get the same value because libavformat compares the two when
      // it writes the header.
      par->sample_aspect_ratio = ost->st->sample_aspect_ratio = sar;
      ost->st->avg_frame_rate = ist->st->avg_frame_rate;
      break;
    }
    default: break;
  }
  return 0;
}

// Chains the stream's bitstream filters on its parameters; the stream takes the last one's.
int InitBitstreamFilters(OutputStream* ost) {
  // Order matters: a filter needs its input parameters and time base before av_bsf_init, and its
  // output parameters are valid only afterwards. So each filter is initialised before the next one
  // reads from it.
  for (int j = 0; j < ost->nb_bitstream_filters; j++) {
    AVBSFContext* ctx = ost->bsf_ctx[j];
    int ret = FFCALL(avcodec_parameters_copy)(ctx->par_in, j ? ost->bsf_ctx[j - 1]->par_out : ost->st->codecpar);
    if (ret < 0) return ret;
    ctx->time_base_in = j ? ost->bsf_ctx[j - 1]->time_base_out : ost->st->time_base;
    if ((ret = FFCALL(av_bsf_init)(ctx)) < 0) return ret;
  }
  // Without filters the stream keeps the parameters and time base it already has.
  if (ost->nb_bitstream_filters) {
    AVBSFContext* last = ost->bsf_ctx[ost->nb_bitstream_filters - 1];
    int ret = FFCALL(avcodec_parameters_copy)(ost->st->codecpar, last->par_out);
    if (ret < 0) return ret;
    ost->st->time_base = last->time_base_out;
  }
  return 0;
}

}  // namespace

// Returns null for a stream without a source, such as one fed by a filter graph with several
// inputs or by no input at all. Callers have to test for it.
InputStream* CFFMpeg::get_input_stream(OutputStream* ost) {
  if (ost->source_index >= 0 && ost->source_index < m_globals->nb_input_streams)
    return m_globals->input_streams[ost->source_index];
  return nullptr;
}

// Compares instead of subtracting, since the difference of two 64-bit times may not fit the int
// that qsort expects.
int CFFMpeg::compare_int64(const void* a, const void* b) {
  int64_t va = *static_cast<const int64_t*>(a), vb = *static_cast<const int64_t*>(b);
  return va < vb ? -1 : va > vb ? +1 : 0;
}

// Turns a comma-separated list into sorted timestamps in avctx->time_base, which must therefore be
// set first. An entry starting with "chapters" stands for the start of every chapter of the output
// file. `kf` is changed on the way: its commas become string ends.
void CFFMpeg::parse_forced_key_frames(char* kf, OutputStream* ost, AVCodecContext* avctx) {
  int n = 1;
  for (const char* p = kf; *p; p++) {
    if (*p == ',') n++;
  }
  // `size` starts with one slot per entry and grows with chapters: "0,5,chapters" has 3 entries,
  // and with 3 chapters the array ends at 3 + 3 - 1 = 5.
  int size = n;
  auto* pts = static_cast<int64_t*>(FFCALL(av_malloc_array)(size, sizeof(int64_t)));
  if (!pts) {
    fflog(nullptr, AV_LOG_FATAL, "Could not allocate forced key frames array.\n");
    exit_run(1);
  }
  // Parsing a time or ending the run can leave this block by an exception, and until the end
  // nothing but `pts` refers to the array.
  try {
    char* p = kf;
    int i = 0;
    for (int j = 0; j < n; j++) {
      char* next = strchr(p, ',');
      if (next) *next++ = 0;
      if (!strncmp(p, "chapters", 8)) {
        AVFormatContext* avf = m_globals->output_files[ost->file_index]->ctx;
        int nb = static_cast<int>(avf->nb_chapters);
        int64_t* grown = nullptr;
        // Refuses a chapter count that would push the new size past INT_MAX; `grown` then stays
        // null and takes the same way out as a failed allocation. At least one element is
        // requested, even if the only entry is "chapters" and there are none.
        if (static_cast<int64_t>(avf->nb_chapters) <= INT_MAX - size)
          grown = static_cast<int64_t*>(FFCALL(av_realloc_array)(pts, FFMAX(size + nb - 1, 1), sizeof(int64_t)));
        if (!grown) {
          fflog(nullptr, AV_LOG_FATAL, "Could not allocate forced key frames array.\n");
          exit_run(1);
        }
        // Taken over before the next call that may throw, because the realloc has made the old
        // pointer invalid and the handler below frees `pts`.
        pts = grown;
        // Minus one, since the "chapters" entry already had a slot of its own.
        size += nb - 1;
        // Text after "chapters" is an offset added to each chapter start: "chapters-0.1" puts the
        // key frames a tenth of a second earlier.
        int64_t t = p[8] ? parse_time_or_die("force_key_frames", p + 8, 1) : 0;
        t = FFCALL(av_rescale_q)(t, AV_TIME_BASE_Q, avctx->time_base);
        for (int k = 0; k < nb; k++) {
          AVChapter* c = avf->chapters[k];
          pts[i++] = FFCALL(av_rescale_q)(c->start, c->time_base, avctx->time_base) + t;
        }
      } else {
        int64_t t = parse_time_or_die("force_key_frames", p, 1);
        pts[i++] = FFCALL(av_rescale_q)(t, AV_TIME_BASE_Q, avctx->time_base);
      }
      p = next;
    }
  } catch (...) {
    FFCALL(av_free)(pts);
    throw;
  }
  // Entries may come in any order and chapter times are mixed in between, so sorting waits until
  // the array is full. Duplicates stay.
  qsort(pts, size, sizeof(*pts), compare_int64);
  // The old list is given up only once the new one is complete. From here the stream owns the
  // array, and transcode() frees it.
  FFCALL(av_freep)(&ost->forced_kf_pts);
  ost->forced_kf_count = size;
  ost->forced_kf_pts = pts;
}

void CFFMpeg::print_sdp() {
  FFmpegToolGlobals* G = m_globals;
  // Also covers a run without outputs, for which WriteHeaders leaves its SDP flag set.
  if (!G->nb_output_files) return;
  // av_sdp_create wants the contexts in one array; they are only borrowed, so just the array is
  // freed at the end.
  auto** avc = static_cast<AVFormatContext**>(FFCALL(av_malloc_array)(G->nb_output_files, sizeof(AVFormatContext*)));
  if (!avc) exit_run(1);
  for (int i = 0; i < G->nb_output_files; i++) avc[i] = G->output_files[i]->ctx;
  char sdp[16384];
  FFCALL(av_sdp_create)(avc, G->nb_output_files, sdp, sizeof(sdp));
  printf("SDP:\n%s\n", sdp);
  fflush(stdout);
  FFCALL(av_freep)(&avc);
}

namespace {

// ---- The steps of transcode_init -----------------------------------------------------------------

// Inputs read at their own rate start their clocks now.
void StartRateEmulation(FFmpegToolGlobals* G) {
  for (int i = 0; i < G->nb_input_files; i++) {
    InputFile* ifile = G->input_files[i];
    if (!ifile->rate_emu) continue;
    // The streams of one file lie next to each other in input_streams, beginning at ist_index.
    for (int j = 0; j < ifile->nb_streams; j++)
      G->input_streams[ifile->ist_index + j]->start = FFCALL(av_gettime_relative)();
  }
}

// An output file without streams is refused, unless its format takes none.
int CheckOutputsHaveStreams(FFmpegToolGlobals* G) {
  for (int i = 0; i < G->nb_output_files; i++) {
    AVFormatContext* oc = G->output_files[i]->ctx;
    if (!oc->nb_streams && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
      FFCALL(av_dump_format)(oc, i, oc->url, 1);
      fflog(nullptr, AV_LOG_ERROR, "Output file #%d does not contain any stream\n", i);
      return AVERROR(EINVAL);
    }
  }
  return 0;
}

// Configures the graphs that exist by now. The simple ones are made later, in PrepareOutputStream,
// which configures them itself; a graph not yet built is skipped.
int ConfigureFilterGraphs(FFmpegToolGlobals* G) {
  for (int i = 0; i < G->nb_filtergraphs; i++) {
    int ret;
    if (G->filtergraphs[i]->graph && (ret = FFCALL(avfilter_graph_config)(G->filtergraphs[i]->graph, nullptr)) < 0)
      return ret;
  }
  return 0;
}

// The frame rate of a video output: asked, else the filters', the input's, the encoder values',
// 25; the nearest the encoder supports unless forced.
void ChooseVideoFrameRate(OutputStream* ost, InputStream* ist, AVCodecContext* codec, AVFilterContext* sink) {
  // A numerator of 0 means that no rate is known yet. Each step tests it again, so the first
  // source with a rate wins and the later ones leave it alone.
  if (!ost->frame_rate.num && sink) ost->frame_rate = FFCALL(av_buffersink_get_frame_rate)(sink);
  if (ist && !ost->frame_rate.num) ost->frame_rate = ist->framerate;
  if (ist && !ost->frame_rate.num)
    ost->frame_rate = ist->st->r_frame_rate.num ? ist->st->r_frame_rate : AVRational{25, 1};
  // Without an input the encoder values gave the rate.
  if (!ost->frame_rate.num)
    ost->frame_rate =
        codec->time_base.num > 0 ? AVRational{codec->time_base.den, codec->time_base.num} : AVRational{25, 1};
  // If the encoder supports only 25 and 30, a rate of 24 becomes 25. This has to happen before
  // SetUpVideoEncoder derives the time base from the rate.
  if (ost->enc->supported_framerates && !ost->force_fps) {
    int idx = FFCALL(av_find_nearest_q_idx)(ost->frame_rate, ost->enc->supported_framerates);
    ost->frame_rate = ost->enc->supported_framerates[idx];
  }
}

// Audio encoder values: the filters' output, or without filters the encoder values (rate and
// channels).
void SetUpAudioEncoder(AVCodecContext* codec, AVFilterContext* sink, const int32_t* params) {
  // The sink can tell its format only after the graph is configured, which PrepareOutputStream and
  // ConfigureFilterGraphs see to beforehand.
  if (sink) {
    codec->sample_fmt = static_cast<AVSampleFormat>(FFCALL(av_buffersink_get_format)(sink));
    codec->sample_rate = FFCALL(av_buffersink_get_sample_rate)(sink);
    // Releases what the old layout may have allocated before it is overwritten.
    FFCALL(av_channel_layout_uninit)(&codec->ch_layout);
    FFCALL(av_buffersink_get_ch_layout)(sink, &codec->ch_layout);
  } else {
    codec->sample_fmt = AV_SAMPLE_FMT_U8;
    codec->sample_rate = params[136];
    // Only the low byte holds the count: 0x0102 gives 2 channels.
    int channels = static_cast<int8_t>(params[137] & 0xff);
    FFCALL(av_channel_layout_uninit)(&codec->ch_layout);
    // Mono and stereo get a proper layout; for other counts the speaker positions are unknown, so
    // only the number is recorded.
    if (channels == 1 || channels == 2) {
      FFCALL(av_channel_layout_from_mask)(&codec->ch_layout, channels == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO);
    } else {
      codec->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
      codec->ch_layout.nb_channels = channels;
    }
  }
  // One tick per sample, so 48000 Hz gives 1/48000. A missing rate counts as 1 to keep the
  // denominator from being 0.
  codec->time_base = AVRational{1, codec->sample_rate > 0 ? codec->sample_rate : 1};
}

// Subtitles count in milliseconds and take the input's size, or the encoder values'.
void SetUpSubtitleEncoder(AVCodecContext* codec, const AVCodecContext* icodec, const int32_t* params) {
  codec->time_base = AVRational{1, 1000};
  // A width that is already set stays, and the height with it; neither source below may replace
  // half of the pair.
  if (codec->width) return;
  if (icodec) {
    codec->width = icodec->width;
    codec->height = icodec->height;
  } else {
    codec->width = params[67];
    codec->height = params[68];
  }
}

// Two-pass encoding: libx264 keeps its own statistics file; other encoders read the first pass's
// log in the second pass, and write it in the first.
void OpenPassLog(OutputStream* ost, AVCodecContext* codec, int index) {
  if (!(codec->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  // `index` is the stream's place among all output streams, so each has its own file, such as
  // "ffmpeg2pass-0.log". Both passes need the same prefix and stream order to find it again.
  char logfilename[1024];
  snprintf(logfilename, sizeof(logfilename), "%s-%d.log", ost->logfile_prefix ? ost->logfile_prefix : "ffmpeg2pass",
           index);
  if (!strcmp(ost->enc->name, "libx264")) {
    // A "stats" option that is already present keeps its value.
    FFCALL(av_dict_set)(&ost->opts, "stats", logfilename, AV_DICT_DONT_OVERWRITE);
    return;
  }
  // Reading comes before writing: with both flags set, opening the file for pass 1 first would
  // empty the log that pass 2 needs.
  if (codec->flags & AV_CODEC_FLAG_PASS2) {
    char* logbuffer = nullptr;
    size_t logsize = 0;
    if (cmdutils_read_file(logfilename, &logbuffer, &logsize) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Error reading log file '%s' for pass-2 encoding\n", logfilename);
      exit_run(1);
    }
    FFCALL(av_freep)(&codec->stats_in);
    // The encoder context holds the buffer from now on; transcode() frees it before closing the
    // encoder.
    codec->stats_in = logbuffer;
  }
  if (codec->flags & AV_CODEC_FLAG_PASS1) {
    FILE* f = fopen(logfilename, "wb");
    if (!f) {
      fflog(nullptr, AV_LOG_FATAL, "Cannot write log file '%s' for pass-1 encoding: %s\n", logfilename,
            strerror(errno));
      exit_run(1);
    }
    // Stays open for the whole run and is closed in the clean-up at the end of transcode().
    ost->logfile = f;
  }
}

// The encoder gets the decoder's subtitle header.
int CopySubtitleHeader(AVCodecContext* enc, const AVCodecContext* dec) {
  if (!dec || !dec->subtitle_header) return 0;
  FFCALL(av_freep)(&enc->subtitle_header);
  // The extra zeroed byte ends the header as a string; it is not counted in subtitle_header_size.
  enc->subtitle_header = static_cast<uint8_t*>(FFCALL(av_mallocz)(dec->subtitle_header_size + 1));
  if (!enc->subtitle_header) return AVERROR(ENOMEM);
  memcpy(enc->subtitle_header, dec->subtitle_header, dec->subtitle_header_size);
  enc->subtitle_header_size = dec->subtitle_header_size;
  return 0;
}

// A program of an input whose streams are all discarded is discarded too.
void DiscardUnusedPrograms(FFmpegToolGlobals* G) {
  for (int i = 0; i < G->nb_input_files; i++) {
    InputFile* ifile = G->input_files[i];
    AVFormatContext* ic = ifile->ctx;
    for (unsigned j = 0; j < ic->nb_programs; j++) {
      AVProgram* p = ic->programs[j];
      // Assumes the program is unused until one of its streams turns out to be in use; a program
      // without streams is therefore discarded.
      int discard = AVDISCARD_ALL;
      for (unsigned k = 0; k < p->nb_stream_indexes; k++) {
        unsigned idx = p->stream_index[k];
        // The index comes from the container and is checked against the streams this file has in
        // input_streams; a larger one would reach into the next file's streams.
        if (idx < static_cast<unsigned>(ifile->nb_streams) && !G->input_streams[ifile->ist_index + idx]->discard) {
          discard = AVDISCARD_DEFAULT;
          break;
        }
      }
      p->discard = static_cast<AVDiscard>(discard);
    }
  }
}

// Writes the header of each output file; `wantSdp` stays set when every output is RTP.
int WriteHeaders(FFmpegToolGlobals* G, char* error, size_t errorSize, int* wantSdp) {
  for (int i = 0; i < G->nb_output_files; i++) {
    AVFormatContext* oc = G->output_files[i]->ctx;
    // Set before the header is written, so that blocking output can already be interrupted there.
    oc->interrupt_callback = G->int_cb;
    int ret;
    if ((ret = FFCALL(avformat_write_header)(oc, &G->output_files[i]->opts)) < 0) {
      char errbuf[128];
      if (FFCALL(av_strerror)(ret, errbuf, sizeof(errbuf)) < 0) snprintf(errbuf, sizeof(errbuf), "%s", strerror(-ret));
      snprintf(error, errorSize, "Could not write header for output file #%d (incorrect codec parameters ?): %s", i,
               errbuf);
      // The caller gets this one code whatever went wrong; the actual cause survives only in the
      // text.
      return AVERROR(EINVAL);
    }
    // A single output of another format is enough to clear the flag.
    if (strcmp(oc->oformat->name, "rtp")) *wantSdp = 0;
  }
  return 0;
}

}  // namespace

// Prepares output stream `i` for stream copy or encoding. A failure described in `error` goes on
// to the stream mapping; a failure without (ret < 0, `error` empty) ends the set-up at once.
int CFFMpeg::PrepareOutputStream(int i, char* error, size_t errorSize) {
  FFmpegToolGlobals* G = m_globals;
  OutputStream* ost = G->output_streams[i];
  AVFormatContext* oc = G->output_files[ost->file_index]->ctx;
  InputStream* ist = get_input_stream(ost);
  // encoding_needed is not set on this way out, so OpenEncoder will not open an encoder on account
  // of this function.
  if (ost->attachment_filename) return 0;
  AVCodecContext* codec = ost->enc_ctx;
  if (ist) {
    // Taken over for copies and encodes alike. SetUpVideoEncoder may replace the bit depth later,
    // once it knows the size and format of the filtered picture.
    ost->st->disposition = ist->st->disposition;
    codec->bits_per_raw_sample = ist->dec_ctx->bits_per_raw_sample;
    codec->chroma_sample_location = ist->dec_ctx->chroma_sample_location;
  }
  // Neither failure here fills `error`, so transcode_init() returns at once without printing the
  // mapping.
  if (ost->stream_copy) return ist ? SetUpStreamCopy(G, ost, ist, oc) : AVERROR(EINVAL);

  if (!ost->enc) ost->enc = FFCALL(avcodec_find_encoder)(ost->st->codecpar->codec_id);
  if (!ost->enc) {
    snprintf(error, errorSize, "Encoder (codec %s) not found for output stream #%d:%d",
             FFCALL(avcodec_get_name)(ost->st->codecpar->codec_id), ost->file_index, ost->index);
    return AVERROR(EINVAL);
  }
  // Counts the encoded outputs that depend on this input. transcode() drains and closes the
  // decoder of any input whose count is not 0.
  if (ist) ist->decoding_needed++;
  ost->encoding_needed = 1;
  // Audio and video with an input pass through a graph even if none was asked for. Subtitles do
  // not, and a stream without an input takes its values from m_encoderParams.
  if (!ost->filter && ist && (codec->codec_type == AVMEDIA_TYPE_VIDEO || codec->codec_type == AVMEDIA_TYPE_AUDIO)) {
    FilterGraph* fg = init_simple_filtergraph(ist, ost, G);
    // Configured right away, because SetUpEncoder next reads size, format and rate from the
    // graph's sink.
    if (configure_filtergraph(fg, G)) {
      fflog(nullptr, AV_LOG_FATAL, "Error opening filters!\n");
      exit_run(1);
    }
  }
  int ret = SetUpEncoder(ost, ist, oc, error, errorSize);
  if (ret) return ret;
  // Reached only after a successful set-up, so a stream that failed does not empty an existing
  // log.
  OpenPassLog(ost, codec, i);
  return 0;
}

// The encoder's values by the kind of stream.
int CFFMpeg::SetUpEncoder(OutputStream* ost, InputStream* ist, AVFormatContext* oc, char* error, size_t errorSize) {
  AVCodecContext* codec = ost->enc_ctx;
  AVFilterContext* sink = ost->filter ? ost->filter->filter : nullptr;
  // Comes first because SetUpVideoEncoder inverts ost->frame_rate to get the time base.
  if (codec->codec_type == AVMEDIA_TYPE_VIDEO) ChooseVideoFrameRate(ost, ist, codec, sink);
  switch (codec->codec_type) {
    case AVMEDIA_TYPE_AUDIO: SetUpAudioEncoder(codec, sink, m_encoderParams.v); return 0;
    case AVMEDIA_TYPE_VIDEO: return SetUpVideoEncoder(ost, ist, oc);
    case AVMEDIA_TYPE_SUBTITLE: SetUpSubtitleEncoder(codec, ist ? ist->dec_ctx : nullptr, m_encoderParams.v); return 0;
    default: {
      // The name is null for a kind that libavutil does not know, hence the substitute below.
      const char* kind = FFCALL(av_get_media_type_string)(codec->codec_type);
      snprintf(error, errorSize, "Encoding of %s streams is not supported (output stream #%d:%d)",
               kind ? kind : "unknown", ost->file_index, ost->index);
      return AVERROR(EINVAL);
    }
  }
}

// Video encoder values: the time base of the frame rate, the size, aspect and pixel format of the
// filters' output (or of the encoder values), the forced key frames.
int CFFMpeg::SetUpVideoEncoder(OutputStream* ost, InputStream* ist, AVFormatContext* oc) {
  FFmpegToolGlobals* G = m_globals;
  const int32_t* params = m_encoderParams.v;
  AVCodecContext* codec = ost->enc_ctx;
  AVCodecContext* icodec = ist ? ist->dec_ctx : nullptr;
  AVFilterContext* sink = ost->filter ? ost->filter->filter : nullptr;
  // One tick per frame: 30000/1001 frames per second gives 1001/30000. If the rate has a 0 in it,
  // the sink's time base steps in below.
  codec->time_base = AVRational{ost->frame_rate.den, ost->frame_rate.num};
  if (sink && !(codec->time_base.num && codec->time_base.den))
    codec->time_base = FFCALL(av_buffersink_get_time_base)(sink);
  // Below 0.001 means more than 1000 frames per second, which at a constant rate can force a flood
  // of repeated frames. It is only a warning; the set-up goes on.
  if (av_q2d(codec->time_base) < 0.001 && G->video_sync_method != VSYNC_PASSTHROUGH &&
      (G->video_sync_method == VSYNC_CFR ||
       (G->video_sync_method == VSYNC_AUTO && !(oc->oformat->flags & AVFMT_VARIABLE_FPS)))) {
    fflog(oc, AV_LOG_WARNING,
          "Frame rate very high for a muxer not efficiently supporting it.\nPlease consider specifying a lower "
          "framerate, a different muxer or -vsync 2\n");
  }
  // Times already in the list are in microseconds and are converted in place, so this must run
  // once only: at 1/25, 2000000 becomes 50.
  for (int j = 0; j < ost->forced_kf_count; j++)
    ost->forced_kf_pts[j] = FFCALL(av_rescale_q)(ost->forced_kf_pts[j], AV_TIME_BASE_Q, codec->time_base);
  if (sink) {
    codec->width = FFCALL(av_buffersink_get_w)(sink);
    codec->height = FFCALL(av_buffersink_get_h)(sink);
    // frame_aspect_ratio describes the displayed picture, while the encoder wants the shape of one
    // pixel. For 16:9 at 720x576 that is 1.7778 * 576 / 720 = 1.4222, or 64/45. A width of 0 would
    // divide by zero, so the sink's own ratio is used then.
    codec->sample_aspect_ratio = ost->st->sample_aspect_ratio =
        ost->frame_aspect_ratio && codec->width
            ? FFCALL(av_d2q)(ost->frame_aspect_ratio * codec->height / codec->width, 255)
            : FFCALL(av_buffersink_get_sample_aspect_ratio)(sink);
    codec->pix_fmt = static_cast<AVPixelFormat>(FFCALL(av_buffersink_get_format)(sink));
  } else {
    codec->width = params[67];
    codec->height = params[68];
    codec->sample_aspect_ratio = AVRational{0, 1};
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
  }
  if (m_encodesComposedPictures) SetExportColours(codec, oc->oformat);
  if (ist) {
    // The depth copied from the decoder holds only for an unchanged picture. After scaling or a
    // change of pixel format, the run's own setting replaces it.
    if (!icodec || codec->width != icodec->width || codec->height != icodec->height ||
        codec->pix_fmt != icodec->pix_fmt)
      codec->bits_per_raw_sample = G->frame_bits_per_raw_sample;
  } else {
    codec->bits_per_raw_sample = params[69];
  }
  return ost->forced_keyframes ? SetUpForcedKeyFrames(ost, codec) : 0;
}

// Forced key frames: an expression ("expr:...") evaluated per frame, or a list of times.
int CFFMpeg::SetUpForcedKeyFrames(OutputStream* ost, AVCodecContext* codec) {
  // Anything without the "expr:" prefix is read as a list of times, in the encoder's time base set
  // just before.
  if (strncmp(ost->forced_keyframes, "expr:", 5)) {
    parse_forced_key_frames(ost->forced_keyframes, ost, codec);
    return 0;
  }
  int ret = FFCALL(av_expr_parse)(&ost->forced_keyframes_pexpr, ost->forced_keyframes + 5, kForcedKeyframesConstNames,
                                  nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  if (ret < 0) {
    fflog(nullptr, AV_LOG_ERROR, "Invalid force_key_frames expression '%s'\n", ost->forced_keyframes + 5);
    return ret;
  }
  // Indexed like kForcedKeyframesConstNames: n and n_forced start at 0, while prev_forced_n and
  // prev_forced_t are NAN because no key frame has been forced yet. An expression can test for
  // that with isnan().
  ost->forced_keyframes_expr_const_values[0] = 0;
  ost->forced_keyframes_expr_const_values[1] = 0;
  ost->forced_keyframes_expr_const_values[2] = NAN;
  ost->forced_keyframes_expr_const_values[3] = NAN;
  return 0;
}

// Opens the encoder of an encoded stream and gives its parameters to the muxer; a copied stream
// takes its options as they are. Then the stream's bitstream filters.
int CFFMpeg::OpenEncoder(OutputStream* ost, char* error, size_t errorSize) {
  int ret;
  if (ost->encoding_needed) {
    const AVCodec* codec = ost->enc;
    AVCodecContext* enc = ost->enc_ctx;
    InputStream* ist = get_input_stream(ost);
    // Has to precede avcodec_open2, since a subtitle encoder reads the header while it is being
    // opened.
    if ((ret = CopySubtitleHeader(enc, ist ? ist->dec_ctx : nullptr)) < 0) return ret;
    // Lets the encoder choose its thread count unless the options already name one.
    if (!FFCALL(av_dict_get)(ost->opts, "threads", nullptr, 0)) FFCALL(av_dict_set)(&ost->opts, "threads", "auto", 0);
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) enc->framerate = ost->frame_rate;
    if ((ret = FFCALL(avcodec_open2)(enc, codec, &ost->opts)) < 0) {
      if (ret == AVERROR_EXPERIMENTAL) abort_codec_experimental(codec, 1);
      snprintf(error, errorSize,
               "Error while opening encoder for output stream #%d:%d - maybe incorrect parameters such as bit_rate, "
               "rate, width or height",
               ost->file_index, ost->index);
      return ret;
    }
    // An encoder with a fixed frame size must get exactly that many samples per frame, 1024 for
    // example, so the sink is told to cut them that way. The size is known only once the encoder
    // is open.
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO && ost->filter && ost->filter->filter &&
        !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
      FFCALL(av_buffersink_set_frame_size)(ost->filter->filter, enc->frame_size);
    // avcodec_open2 takes the options it knows out of the dictionary; what is checked here are the
    // leftovers.
    assert_avoptions(ost->opts);
    // Catches a rate meant in kbit/s, such as 128 for 128k. 0 means that no rate was set and
    // passes without a warning.
    if (enc->bit_rate && enc->bit_rate < 1000)
      fflog(nullptr, AV_LOG_WARNING,
            "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s\n");
    m_runStats.extra_size += enc->extradata_size;

    // The muxer takes the stream's parameters from the opened encoder.
    if ((ret = FFCALL(avcodec_parameters_from_context)(ost->st->codecpar, enc)) < 0) return ret;
    // Only now, because opening the encoder may have adjusted its time base.
    ost->st->time_base = enc->time_base;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) ost->st->avg_frame_rate = ost->frame_rate;
  } else {
    // No encoder is opened for a copy, so the options are set directly on its context.
    FFCALL(av_opt_set_dict)(ost->enc_ctx, &ost->opts);
  }
  // Runs after both branches, since the filter chain starts from the stream's final parameters and
  // time base.
  if ((ret = InitBitstreamFilters(ost)) < 0) {
    char buf[128];
    FFCALL(av_strerror)(ret, buf, sizeof(buf));
    snprintf(error, errorSize, "Error initializing bitstream filter for output stream #%d:%d: %s", ost->file_index,
             ost->index, buf);
    return ret;
  }
  return 0;
}

// Opens the decoders; on a failure the encoders opened are closed.
int CFFMpeg::InitInputStreams(char* error, int errorSize) {
  FFmpegToolGlobals* G = m_globals;
  for (int i = 0; i < G->nb_input_streams; i++) {
    int ret;
    if ((ret = init_input_stream(i, error, errorSize)) < 0) {
      // The encoders are open by now, and when transcode_init() fails, transcode() skips the part
      // that would close them.
      for (int j = 0; j < G->nb_output_streams; j++) {
        if (G->output_streams[j]->enc_ctx) FFCALL(avcodec_close)(G->output_streams[j]->enc_ctx);
      }
      return ret;
    }
  }
  return 0;
}

// The output files and which input stream goes where, through which filters, copied or encoded.
void CFFMpeg::PrintStreamMapping() {
  FFmpegToolGlobals* G = m_globals;
  for (int i = 0; i < G->nb_output_files; i++)
    FFCALL(av_dump_format)(G->output_files[i]->ctx, i, G->output_files[i]->ctx->url, 1);
  fflog(nullptr, AV_LOG_INFO, "Stream mapping:\n");
  for (int i = 0; i < G->nb_input_streams; i++) {
    InputStream* ist = G->input_streams[i];
    for (int j = 0; j < ist->nb_filters; j++) {
      // Only graphs with a description are listed here; a stream that uses a simple graph appears
      // below as a plain input-to-output line.
      if (!ist->filters[j]->graph->graph_desc) continue;
      fflog(nullptr, AV_LOG_INFO, "  Stream #%d:%d (%s) -> %s", ist->file_index, ist->st->index,
            ist->dec ? ist->dec->name : "?",
            ist->filters[j]->name ? reinterpret_cast<char*>(ist->filters[j]->name) : "?");
      if (G->nb_filtergraphs > 1) fflog(nullptr, AV_LOG_INFO, " (graph %d)", ist->filters[j]->graph->index);
      fflog(nullptr, AV_LOG_INFO, "\n");
    }
  }
  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    if (ost->attachment_filename) {
      fflog(nullptr, AV_LOG_INFO, "  File %s -> Stream #%d:%d\n", ost->attachment_filename, ost->file_index,
            ost->index);
      continue;
    }
    if (ost->filter && ost->filter->graph->graph_desc) {
      fflog(nullptr, AV_LOG_INFO, "  %s", ost->filter->name ? reinterpret_cast<char*>(ost->filter->name) : "?");
      if (G->nb_filtergraphs > 1) fflog(nullptr, AV_LOG_INFO, " (graph %d)", ost->filter->graph->index);
      fflog(nullptr, AV_LOG_INFO, " -> Stream #%d:%d (%s)\n", ost->file_index, ost->index,
            ost->enc ? ost->enc->name : "?");
      continue;
    }
    InputStream* src = get_input_stream(ost);
    if (!src) continue;
    fflog(nullptr, AV_LOG_INFO, "  Stream #%d:%d -> #%d:%d", src->file_index, src->st->index, ost->file_index,
          ost->index);
    // Shown only if the stream takes its timing from another input stream than its data.
    if (ost->sync_ist && ost->sync_ist != src)
      fflog(nullptr, AV_LOG_INFO, " [sync #%d:%d]", ost->sync_ist->file_index, ost->sync_ist->st->index);
    if (ost->stream_copy)
      fflog(nullptr, AV_LOG_INFO, " (copy)");
    else
      fflog(nullptr, AV_LOG_INFO, " (%s -> %s)", src->dec ? src->dec->name : "?", ost->enc ? ost->enc->name : "?");
    fflog(nullptr, AV_LOG_INFO, "\n");
  }
}

// The order is fixed by what each step needs: graphs before encoder values, every stream prepared
// before the first encoder opens, and headers last, when all parameters are known. After a
// failure, `ret` holds back the remaining steps, but the mapping is still printed before the
// error.
int CFFMpeg::transcode_init() {
  FFmpegToolGlobals* G = m_globals;
  int ret = 0;
  char error[1024] = {0};
  int want_sdp = 1;

  StartRateEmulation(G);
  if ((ret = CheckOutputsHaveStreams(G)) < 0) return ret;
  if ((ret = ConfigureFilterGraphs(G)) < 0) return ret;
  for (int i = 0; i < G->nb_output_streams && !ret; i++) {
    ret = PrepareOutputStream(i, error, sizeof(error));
    // An empty text marks a failure that has nothing to add to the mapping, as PrepareOutputStream
    // describes.
    if (ret < 0 && !error[0]) return ret;
  }
  for (int i = 0; i < G->nb_output_streams && !ret; i++) ret = OpenEncoder(G->output_streams[i], error, sizeof(error));
  if (!ret) ret = InitInputStreams(error, sizeof(error));
  if (!ret) DiscardUnusedPrograms(G);
  if (!ret) ret = WriteHeaders(G, error, sizeof(error), &want_sdp);
  // The mapping is printed in every case.
  PrintStreamMapping();
  if (ret) {
    fflog(nullptr, AV_LOG_ERROR, "%s\n", error);
    return ret;
  }
  if (want_sdp) print_sdp();
  return 0;
}

// Returns 1 at the first stream that can still take data, and 0 once every stream is finished or
// has reached a limit.
int CFFMpeg::need_output() {
  FFmpegToolGlobals* G = m_globals;
  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    OutputFile* of = G->output_files[ost->file_index];
    AVFormatContext* os = of->ctx;
    if (ost->finished) continue;
    if (os->pb) {
      // Seeking by 0 from the current place just reports the position. A negative answer means it
      // is unknown, and the size limit is then not applied.
      int64_t pos = FFCALL(avio_seek)(os->pb, 0, SEEK_CUR);
      if (pos >= 0 && static_cast<uint64_t>(pos) >= of->limit_filesize) continue;
    }
    if (ost->frame_number >= ost->max_frames) {
      // One stream at its frame limit ends the whole file: if the video stops after 100 frames,
      // the audio beside it is closed too.
      for (unsigned j = 0; j < os->nb_streams; j++) close_output_stream(G->output_streams[of->ost_index + j]);
      continue;
    }
    return 1;
  }
  return 0;
}

// Compares in microseconds because the streams' time bases differ: 50 at 1/25 is 2000000 and 72000
// at 1/48000 is 1500000, so the second is chosen. On a tie the first stream wins. Null means that
// each stream is finished or waiting.
OutputStream* CFFMpeg::choose_output() {
  int64_t opts_min = INT64_MAX;
  OutputStream* ost_min = nullptr;
  for (int i = 0; i < m_globals->nb_output_streams; i++) {
    OutputStream* ost = m_globals->output_streams[i];
    // A stream that has written nothing yet is the furthest behind.
    int64_t opts = ost->last_mux_dts == AV_NOPTS_VALUE
                       ? INT64_MIN
                       : FFCALL(av_rescale_q)(ost->last_mux_dts, ost->st->time_base, AV_TIME_BASE_Q);
    if (!ost->unavailable && !ost->finished && opts < opts_min) {
      opts_min = opts;
      ost_min = ost;
    }
  }
  return ost_min;
}

int CFFMpeg::transcode_from_filter(FilterGraph* graph, InputStream** best_ist) {
  FFmpegToolGlobals* G = m_globals;
  *best_ist = nullptr;
  // Asks the graph for a frame from its sink that is furthest behind. If one arrives, it is
  // encoded without reading any input, and *best_ist stays null to say so.
  int ret = FFCALL(avfilter_graph_request_oldest)(graph->graph);
  if (ret >= 0) return reap_filters();
  if (ret == AVERROR_EOF) {
    // The last frames are still in the sinks and must be collected before their streams are
    // closed.
    ret = reap_filters();
    for (int i = 0; i < graph->nb_outputs; i++) {
      if (graph->outputs[i]->ost) close_output_stream(graph->outputs[i]->ost);
    }
    return ret;
  }
  // From here on the graph is short of input, and the rest finds out which source to read.
  if (ret != AVERROR(EAGAIN)) return ret;

  unsigned nb_requests_max = 0;
  bool all_ended = true;
  for (int i = 0; i < graph->nb_inputs; i++) {
    InputFilter* ifilter = graph->inputs[i];
    InputFile* file = G->input_files[ifilter->ist->file_index];
    if (!file->eof_reached) all_ended = false;
    // Files that have ended or have nothing ready cannot help now, however often they were asked.
    if (file->eagain || file->eof_reached) continue;
    unsigned nb_requests = FFCALL(av_buffersrc_get_nb_failed_requests)(ifilter->filter);
    // The source that failed most requests is the one holding the graph up. With a start value of
    // 0, a source that was not asked in vain is not picked.
    if (nb_requests > nb_requests_max) {
      nb_requests_max = nb_requests;
      *best_ist = ifilter->ist;
    }
  }
  if (!*best_ist) {
    for (int i = 0; i < graph->nb_outputs; i++) {
      OutputStream* ost = graph->outputs[i]->ost;
      if (!ost) continue;
      // Every input has ended: nothing more can come out of this graph.
      if (all_ended)
        close_output_stream(ost);
      else
        ost->unavailable = 1;
    }
  }
  return 0;
}

// Sends the figures for one output stream to the caller. The final call reports the elapsed time
// as the total, and frames, rate and quality as 0.
void CFFMpeg::CallProgress(OutputStream* ost, InputStream* ist, bool last) {
  FFmpegToolGlobals* G = m_globals;
  OutputFile* of = G->output_files[ost->file_index];
  int64_t duration = G->input_files[ist->file_index]->ctx->duration;
  int64_t total = (duration == AV_NOPTS_VALUE ? 0 : duration) - of->start_time;
  // Media time in microseconds, not time spent working: an input at 12 s with an output start of 2
  // s gives 10000000.
  int64_t elapsed = last ? total : (ist->next_pts == AV_NOPTS_VALUE ? 0 : ist->next_pts) - of->start_time;
  int frames = last ? 0 : ost->frame_number;
  float secs = elapsed / 1000000.0f;
  // Frames per second of media: 250 frames over 10 s give 25. Below one second the value would
  // jump about, so it is 0.
  int fps = !last && secs > 1 ? static_cast<int>(frames / secs) : 0;
  // The encoder's quality is in lambda units; dividing by FF_QP2LAMBDA (118) gives the quantiser,
  // so 236 is 2.
  float quality = !last && ost->has_coded_frame ? ost->coded_quality / static_cast<float>(FF_QP2LAMBDA) : 0;
  double t = ost->mux_pts != AV_NOPTS_VALUE ? ost->mux_pts * av_q2d(ost->st->time_base) : 0;
  // Keeps the division below from dividing by zero before the first packet is written.
  if (t < 0.01) t = 0.01;
  // Bytes to kilobits per second: 1000000 bytes over 8 s give 1000.
  float kbps = static_cast<float>(m_runStats.video_size * 8 / t / 1000);
  m_progressCallback(m_callbackId, ost->file_index, frames, fps, quality, kbps, m_runStats.video_size, elapsed, total,
                     m_callbackOwner);
}

// One turn of the run for the stream that is furthest behind, or for `forced`. `window` selects
// the way finished frames are collected, and `callbacks` whether the caller is told. 0 means go
// on; AVERROR_EOF also comes back when no stream is left to serve.
int CFFMpeg::TranscodeStep(OutputStream* forced, bool window, bool callbacks) {
  FFmpegToolGlobals* G = m_globals;
  OutputStream* ost = forced ? forced : choose_output();
  if (!ost) {
    // Every stream may be held up merely because an input had nothing ready. The marks are cleared
    // and 10 ms pass before the next try, which avoids a busy loop.
    if (got_eagain()) {
      reset_eagain();
      FFCALL(av_usleep)(10000);
      return 0;
    }
    fflog(nullptr, AV_LOG_VERBOSE, "No more inputs to read from, finishing.\n");
    return AVERROR_EOF;
  }

  InputStream* ist = nullptr;
  if (ost->filter) {
    int ret = transcode_from_filter(ost->filter->graph, &ist);
    if (ret < 0) return ret;
    // Either frames came out or the graph has to wait; in both cases there is nothing to read in
    // this turn.
    if (!ist) return 0;
  } else {
    ist = get_input_stream(ost);
    if (!ist) {  // nothing can feed this stream
      close_output_stream(ost);
      return 0;
    }
  }

  int ret = process_input(ist->file_index);
  if (ret == AVERROR(EAGAIN)) {
    // Marked only if the file itself has nothing ready. Without that flag the stream can be chosen
    // again in the next turn.
    if (G->input_files[ist->file_index]->eagain) ost->unavailable = 1;
    return 0;
  }
  // A forced step leaves here, before any callback and without collecting frames from the filters.
  if (forced) return ret == AVERROR_EOF ? 0 : ret;
  // Reported before the result is examined, so a turn that ends in an error or at the end of an
  // input counts as well.
  if (callbacks && m_progressCallback) CallProgress(ost, ist, false);
  if (ret >= 0) return window ? reap_filters_window() : reap_filters();
  if (callbacks && m_endCallback) {
    char text[1024];
    memset(text, 0, sizeof(text));
    FFCALL(av_strerror)(ret, text, sizeof(text));
    // The two flags tell a normal end from a failure. This fires whenever an input ends, so with
    // several inputs it does not mark the end of the run.
    m_endCallback(m_callbackId, ret == AVERROR_EOF, ret != AVERROR_EOF, text, m_callbackOwner);
  }
  // One input at its end does not stop the run, as other inputs may still deliver.
  return ret == AVERROR_EOF ? 0 : ret;
}

int CFFMpeg::transcode_step() { return TranscodeStep(nullptr, false, true); }

int CFFMpeg::transcode_step_for_stream(int ost_index) {
  if (ost_index < 0 || ost_index >= m_globals->nb_output_streams) return AVERROR(EINVAL);
  return TranscodeStep(m_globals->output_streams[ost_index], false, false);
}

int CFFMpeg::transcode_step_window() { return TranscodeStep(nullptr, true, false); }

int CFFMpeg::transcode() {
  FFmpegToolGlobals* G = m_globals;
  int ret = transcode_init();
  bool looped = false;
  // What the end of the run makes of it: an error of a step, of a trailer, of the last writes or of
  // closing an output fails the run (a disk that fills at the end is no success).
  int failure = 0;
  if (ret >= 0) {
    if (G->stdin_interaction) fflog(nullptr, AV_LOG_INFO, "Press [q] to stop, [?] for help\n");
    const int64_t timer_start = FFCALL(av_gettime_relative)();
    looped = true;
    // A signal or a stop request only leaves the loop. The drain and the trailers below still run,
    // so the output is finished properly.
    while (!received_sigterm.load()) {
      if (m_pause.load(std::memory_order_relaxed)) FFCALL(av_usleep)(50000);
      if (m_stop.load(std::memory_order_relaxed)) break;
      int64_t cur_time = FFCALL(av_gettime_relative)();
      if (!need_output()) {
        fflog(nullptr, AV_LOG_VERBOSE, "No more output streams to write to, finishing.\n");
        break;
      }
      ret = transcode_step();
      if (ret < 0) {
        // Not failures: need_output() decides at the top of the loop whether there is more to do.
        if (ret == AVERROR_EOF || ret == AVERROR(EAGAIN)) continue;
        fflog(nullptr, AV_LOG_ERROR, "Error while filtering.\n");
        failure = ret;
        break;
      }
      print_report(0, timer_start, cur_time);
    }

    for (int i = 0; i < G->nb_input_streams; i++) {
      InputStream* ist = G->input_streams[i];
      // A null packet makes the decoder give up the frames it still holds. This concerns inputs
      // that a stop, a limit or an error cut short.
      if (!G->input_files[ist->file_index]->eof_reached && ist->decoding_needed) output_packet(ist, nullptr);
    }
    // What the drain pushed into the graphs reaches the encoders before they are flushed.
    reap_filters();
    // Must come before the trailers, as the encoders still hold packets that belong in the files.
    flush_encoders();
    term_exit();

    for (int i = 0; i < G->nb_output_files; i++) {
      AVFormatContext* oc = G->output_files[i]->ctx;
      // Allowed only after a written header, which is certain here because transcode_init() has
      // succeeded.
      int written = FFCALL(av_write_trailer)(oc);
      // The output is flushed and closed here, so that the last writes are known to have landed.
      if (written >= 0 && oc->pb) {
        FFCALL(avio_flush)(oc->pb);
        // avio_flush returns nothing; a failed write is recorded in the context's error field.
        written = oc->pb->error;
      }
      // Formats flagged AVFMT_NOFILE look after their own output. avio_closep also clears the
      // pointer, so later clean-up cannot close it twice.
      if (written >= 0 && oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) written = FFCALL(avio_closep)(&oc->pb);
      if (written < 0) {
        fflog(oc, AV_LOG_ERROR, "Error writing the end of output file #%d.\n", i);
        // The first failure is kept, and the remaining files still get their trailers.
        if (failure >= 0) failure = written;
      }
    }
    print_report(1, timer_start, FFCALL(av_gettime_relative)());

    for (int i = 0; i < G->nb_output_streams; i++) {
      OutputStream* ost = G->output_streams[i];
      if (ost->encoding_needed) {
        FFCALL(av_freep)(&ost->enc_ctx->stats_in);
        FFCALL(avcodec_close)(ost->enc_ctx);
      }
    }
    for (int i = 0; i < G->nb_input_streams; i++) {
      if (G->input_streams[i]->decoding_needed) FFCALL(avcodec_close)(G->input_streams[i]->dec_ctx);
    }
    // Replaces what the last step left in `ret`, which may be a harmless AVERROR_EOF.
    ret = failure;
  }

  // Runs after a failed set-up too, since log files and options may exist by then. The pointers
  // are cleared as they are freed.
  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    if (ost->logfile) {
      fclose(ost->logfile);
      ost->logfile = nullptr;
    }
    FFCALL(av_freep)(&ost->enc_ctx->subtitle_header);
    FFCALL(av_freep)(&ost->forced_kf_pts);
    FFCALL(av_dict_free)(&ost->opts);
    FFCALL(av_dict_free)(&ost->swr_opts);
    FFCALL(av_dict_free)(&ost->resample_opts);
  }
  // The closing report is skipped if the loop was not entered. It uses the last output and input
  // streams, and the tests on the counts keep the indexes from becoming -1.
  if (looped && m_progressCallback && G->nb_output_streams && G->nb_input_streams)
    CallProgress(G->output_streams[G->nb_output_streams - 1], G->input_streams[G->nb_input_streams - 1], true);
  return ret;
}
