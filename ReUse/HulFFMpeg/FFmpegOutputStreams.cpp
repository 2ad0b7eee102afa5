// Creation of output streams: the library stream, the encoder choice and the per-stream options
// of the file's option group, for each kind of media.
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_filter.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Builds the records of a file's output streams from its option group. new_output_stream does the
// work common to all kinds of media, and the video, audio, subtitle, data and attachment methods
// call it first and then add what their kind needs. init_output_filter enters the same path for an
// output of a complex filter graph, with no source stream. Options are matched against the new
// library stream, so that stream and its media type must exist before the lookups. Str passes a
// missing match on as null, which the callers take as "option not given". Bad option text is
// logged and ends in exit_run, and the code behind such calls relies on it not returning.
const char* Str(SpecifierOpt* so) { return so ? reinterpret_cast<const char*>(so->u.str) : nullptr; }

// Reads the option lines of a ".avpreset" file into the stream's encoder options.
void ApplyPresetFile(AVIOContext* s, OutputStream* ost) {
  // The end test stands last, and the continue below still passes through it, so an empty line
  // read at the end of the file finishes the loop.
  do {
    uint8_t* buf = CFFmpeg_opt::get_line(s);
    char* line = reinterpret_cast<char*>(buf);
    if (!line[0] || line[0] == '#') {
      FFCALL(av_free)(buf);
      continue;
    }
    char* arg = strchr(line, '=');
    if (!arg) {
      // The line buffer and the file are released before exit_run, because nothing after that call
      // would release them.
      FFCALL(av_free)(buf);
      FFCALL(avio_closep)(&s);
      fflog(nullptr, AV_LOG_FATAL, "Invalid line found in the preset file.\n");
      exit_run(1);
    }
    *arg++ = 0;
    // Entries already in the dictionary win: with b=2M set by the user and b=1M in the preset, 2M
    // stays. Of two equal keys within the preset, the first counts. The dictionary copies both
    // strings, so the buffer can be freed next.
    FFCALL(av_dict_set)(&ost->opts, line, arg, AV_DICT_DONT_OVERWRITE);
    FFCALL(av_free)(buf);
  } while (!s->eof_reached && !s->error);
  // This clears only the local pointer; the caller's own copy is stale from here on and must not
  // be used.
  FFCALL(avio_closep)(&s);
}

// The comma-separated bitstream filter names become the stream's filter chain.
void AddBitstreamFilters(OutputStream* ost, const char* list) {
  std::string names(list);
  size_t pos = 0;
  // For "a,,b" the names are "a", an empty one that is skipped, and "b". Without a further comma
  // pos becomes size + 1, which ends the loop; a trailing comma gives one last empty name.
  while (pos <= names.size()) {
    size_t comma = names.find(',', pos);
    std::string name = names.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    pos = comma == std::string::npos ? names.size() + 1 : comma + 1;
    if (name.empty()) continue;
    const AVBitStreamFilter* f = FFCALL(av_bsf_get_by_name)(name.c_str());
    AVBSFContext* ctx = nullptr;
    // A failed allocation ends in the same message as an unknown name.
    if (!f || FFCALL(av_bsf_alloc)(f, &ctx) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Unknown bitstream filter %s\n", name.c_str());
      exit_run(1);
    }
    // Until the array has a slot for it, the context belongs to this function alone, so it is
    // freed here if growing the array throws.
    try {
      GROW_ARRAY(ost->bsf_ctx, ost->nb_bitstream_filters);
    } catch (...) {
      FFCALL(av_bsf_free)(&ctx);
      throw;
    }
    ost->bsf_ctx[ost->nb_bitstream_filters - 1] = ctx;
  }
}

// Takes entries of the form start,end,q separated by slashes. "0,100,5/101,200,-50" gives two:
// frames 0 to 100 with a fixed qscale of 5, and frames 101 to 200 with qscale 0 and a quality
// factor of 0.5.
void ParseRcOverride(AVCodecContext* video_enc, const char* p) {
  int i;
  for (i = 0; p; i++) {
    int start = 0, end = 0, q = 0;
    if (sscanf(p, "%d,%d,%d", &start, &end, &q) != 3) {
      fflog(nullptr, AV_LOG_FATAL, "error parsing rc_override\n");
      exit_run(1);
    }
    // The array grows by one entry per round and must come from the library's allocator, since the
    // library frees it along with the codec context.
    auto* grown = static_cast<RcOverride*>(FFCALL(av_realloc_array)(video_enc->rc_override, i + 1, sizeof(RcOverride)));
    if (!grown) {
      fflog(nullptr, AV_LOG_FATAL, "Could not (re)allocate memory for rc_override.\n");
      exit_run(1);
    }
    video_enc->rc_override = grown;
    video_enc->rc_override_count = i;  // entries made so far stay freeable
    grown[i].start_frame = start;
    grown[i].end_frame = end;
    // The sign of q selects the meaning: a positive value is a quantizer, otherwise its magnitude
    // is a percentage that scales the quality.
    if (q > 0) {
      grown[i].qscale = q;
      grown[i].quality_factor = 1.0;
    } else {
      grown[i].qscale = 0;
      grown[i].quality_factor = -q / 100.0;
    }
    // A slash promises another entry, so a text that ends in one fails at the next sscanf.
    p = strchr(p, '/');
    if (p) p++;
  }
  video_enc->rc_override_count = i;
}

}  // namespace

// Leaves one of three results: an encoder guessed from the container and file name, stream_copy
// set with no encoder, or the encoder named by the option. In the guessed case enc may stay null,
// which new_output_stream allows for.
void CFFmpeg_opt::choose_encoder(OptionsContext* o, AVFormatContext* s, OutputStream* ost) {
  const char* codec_name = Str(MATCH_PER_STREAM_OPT(codec_names, s, ost->st));
  enum AVMediaType type = ost->st->codecpar->codec_type;
  if (!codec_name) {
    ost->st->codecpar->codec_id = FFCALL(av_guess_codec)(s->oformat, nullptr, s->url, nullptr, type);
    ost->enc = FFCALL(avcodec_find_encoder)(ost->st->codecpar->codec_id);
  } else if (!strcmp(codec_name, "copy")) {
    ost->stream_copy = 1;
  } else {
    ost->enc = find_codec_or_die(codec_name, type, 1);
    ost->st->codecpar->codec_id = ost->enc->id;
  }
}

// Creates the library stream and its record, registers the record with the engine, then settles
// the encoder and the options shared by all media kinds. The record is zeroed at first, so only
// fields whose default is not zero are set explicitly.
OutputStream* CFFmpeg_opt::new_output_stream(OptionsContext* o, AVFormatContext* oc, enum AVMediaType type,
                                             int source_index, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  AVStream* st = FFCALL(avformat_new_stream)(oc, nullptr);
  if (!st) {
    fflog(nullptr, AV_LOG_FATAL, "Could not alloc stream.\n");
    exit_run(1);
  }
  // The library appends new streams, so the last position is this stream's index. Streams beyond
  // the end of the id map keep the id the library gave them.
  int idx = static_cast<int>(oc->nb_streams) - 1;
  if (idx < o->nb_streamid_map) st->id = o->streamid_map[idx];

  auto* ost = static_cast<OutputStream*>(FFCALL(av_mallocz)(sizeof(OutputStream)));
  if (!ost) exit_run(1);
  try {
    // The record is not in the global list yet, so a throw from here would lose it unless it is
    // freed first.
    GROW_ARRAY(G->output_streams, G->nb_output_streams);
  } catch (...) {
    FFCALL(av_free)(ost);
    throw;
  }
  G->output_streams[G->nb_output_streams - 1] = ost;
  // The current file count serves as this file's index, which holds only while the file itself has
  // not been added to the count.
  ost->file_index = G->nb_output_files;
  ost->index = idx;
  ost->st = st;
  ost->source_index = -1;
  ost->last_mux_dts = AV_NOPTS_VALUE;
  ost->mux_pts = AV_NOPTS_VALUE;
  st->codecpar->codec_type = type;
  // The media type must be set before this call, because choose_encoder reads it back from the
  // stream parameters.
  choose_encoder(o, oc, ost);

  ost->enc_ctx = FFCALL(avcodec_alloc_context3)(ost->enc);
  if (!ost->enc_ctx) {
    fflog(nullptr, AV_LOG_FATAL, "Error allocating the encoding context.\n");
    exit_run(1);
  }
  ost->enc_ctx->codec_type = type;
  // With an encoder the context already has its id from the allocation; without one it has to be
  // taken from the stream.
  if (!ost->enc) ost->enc_ctx->codec_id = st->codecpar->codec_id;

  if (ost->enc) {
    // The user's options go in before the preset file is read, and that order lets them take
    // precedence over it.
    ost->opts = filter_codec_opts(o->g->codec_opts, ost->enc->id, oc, st, ost->enc);
    const char* preset = Str(MATCH_PER_STREAM_OPT(presets, oc, st));
    if (preset) {
      AVIOContext* s = nullptr;
      // A nonzero result means that no file could be opened; on zero, s is open and
      // ApplyPresetFile closes it.
      if (get_preset_file_2(preset, ost->enc->name, &s, engine)) {
        fflog(nullptr, AV_LOG_FATAL, "Preset %s specified for stream %d:%d, but could not be opened.\n", preset,
              ost->file_index, ost->index);
        exit_run(1);
      }
      ApplyPresetFile(s, ost);
    }
  } else {
    ost->opts = filter_codec_opts(o->g->codec_opts, AV_CODEC_ID_NONE, oc, st, nullptr);
  }

  // Without the option there is no frame limit in practice.
  ost->max_frames = INT64_MAX;
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(max_frames, oc, st)) ost->max_frames = so->u.i64;
  ost->copy_prior_start = -1;
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(copy_prior_start, oc, st)) ost->copy_prior_start = so->u.i;

  if (const char* bsf = Str(MATCH_PER_STREAM_OPT(bitstream_filters, oc, st))) AddBitstreamFilters(ost, bsf);
  if (const char* tag = Str(MATCH_PER_STREAM_OPT(codec_tags, oc, st)))
    ost->enc_ctx->codec_tag = codec_tag_from_text(tag);

  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(qscale, oc, st)) {
    // A negative value leaves the encoder's rate control as it is. Otherwise the scale is
    // converted to lambda units of 118 per step, so 2.5 becomes 295.
    if (so->u.dbl >= 0) {
      ost->enc_ctx->flags |= AV_CODEC_FLAG_QSCALE;
      ost->enc_ctx->global_quality = static_cast<int>(FF_QP2LAMBDA * so->u.dbl);
    }
  }
  // Some containers keep codec headers once in the file header, so the encoder must put them in
  // extradata instead of repeating them in the packets.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) ost->enc_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  if (o->g->sws_opts) FFCALL(av_opt_get_int)(o->g->sws_opts, "sws_flags", 0, &ost->sws_flags);
  FFCALL(av_dict_copy)(&ost->swr_opts, o->g->swr_opts, 0);
  // Set after the copy of the user's resampler options, so that it replaces any value given there.
  // It tells the resampler that only 24 bits of each sample will be kept.
  if (ost->enc && FFCALL(av_get_exact_bits_per_sample)(ost->enc->id) == 24)
    FFCALL(av_dict_set)(&ost->swr_opts, "output_sample_bits", "24", 0);
  FFCALL(av_dict_copy)(&ost->resample_opts, o->g->resample_opts, 0);

  ost->source_index = source_index;
  // Streams fed by a filter graph pass -1 and skip this. For a real source both the engine's flag
  // and the demuxer's setting must be cleared, or its packets would be dropped before they reach
  // this output.
  if (source_index >= 0 && source_index < G->nb_input_streams) {
    ost->sync_ist = G->input_streams[source_index];
    ost->sync_ist->discard = 0;
    ost->sync_ist->st->discard = AVDISCARD_NONE;
  }
  return ost;
}

// Reads 64 comma-separated numbers, so dest must have room for 64 entries. Fewer numbers are an
// error, and text after the 64th is ignored.
void CFFmpeg_opt::parse_matrix_coeffs(uint16_t* dest, const char* str) {
  const char* p = str;
  for (int i = 0;; i++) {
    dest[i] = static_cast<uint16_t>(atoi(p));
    if (i == 63) break;
    p = strchr(p, ',');
    if (!p) {
      // The index reported is that of the last coefficient read, counted from 0: "8,16" fails with
      // coeff 1.
      fflog(nullptr, AV_LOG_FATAL, "Syntax error in matrix \"%s\" at coeff %d\n", str, i);
      exit_run(1);
    }
    p++;
  }
}

// The frame rate is read for copied streams too; the settings after the copy branch concern
// encoding, so a copied stream returns with no filter text.
OutputStream* CFFmpeg_opt::new_video_stream(OptionsContext* o, AVFormatContext* oc, int source_index,
                                            CFFmpeg_opt* layer, CFFMpeg* engine) {
  OutputStream* ost = new_output_stream(o, oc, AVMEDIA_TYPE_VIDEO, source_index, engine);
  AVStream* st = ost->st;
  AVCodecContext* video_enc = ost->enc_ctx;

  const char* frame_rate = Str(MATCH_PER_STREAM_OPT(frame_rates, oc, st));
  if (frame_rate && FFCALL(av_parse_video_rate)(&ost->frame_rate, frame_rate) < 0) {
    fflog(nullptr, AV_LOG_FATAL, "Invalid framerate value: %s\n", frame_rate);
    exit_run(1);
  }

  if (ost->stream_copy) {
    if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(copy_initial_nonkeyframes, oc, st))
      ost->copy_initial_nonkeyframes = so->u.i;
    return ost;
  }

  if (const char* size = Str(MATCH_PER_STREAM_OPT(frame_sizes, oc, st))) {
    if (FFCALL(av_parse_video_size)(&video_enc->width, &video_enc->height, size) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Invalid frame size: %s.\n", size);
      exit_run(1);
    }
  }
  if (const char* aspect = Str(MATCH_PER_STREAM_OPT(frame_aspect_ratios, oc, st))) {
    AVRational q;
    // Accepts a ratio such as 16:9, stored as about 1.778. A zero or negative part is refused,
    // which also keeps the division below from dividing by zero.
    if (FFCALL(av_parse_ratio)(&q, aspect, 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0) {
      fflog(nullptr, AV_LOG_FATAL, "Invalid aspect ratio: %s\n", aspect);
      exit_run(1);
    }
    ost->frame_aspect_ratio = static_cast<float>(static_cast<double>(q.num) / q.den);
  }
  video_enc->bits_per_raw_sample = engine->m_globals->frame_bits_per_raw_sample;

  if (const char* pix = Str(MATCH_PER_STREAM_OPT(frame_pix_fmts, oc, st))) {
    // A leading plus asks to keep the format: "+yuv420p" sets the flag and the format, while "+"
    // alone sets the flag and leaves pix_fmt untouched.
    if (*pix == '+') {
      ost->keep_pix_fmt = 1;
      if (!*++pix) pix = nullptr;
    }
    if (pix && (video_enc->pix_fmt = FFCALL(av_get_pix_fmt)(pix)) == AV_PIX_FMT_NONE) {
      fflog(nullptr, AV_LOG_FATAL, "Unknown pixel format requested: %s.\n", pix);
      exit_run(1);
    }
  }
  st->sample_aspect_ratio = video_enc->sample_aspect_ratio;
  if (layer->intra_only) video_enc->gop_size = 0;

  if (const char* m = Str(MATCH_PER_STREAM_OPT(intra_matrices, oc, st))) {
    // The codec context owns the matrix and frees it with the library's allocator, so it cannot
    // come from new or malloc.
    if (!(video_enc->intra_matrix = static_cast<uint16_t*>(FFCALL(av_mallocz)(sizeof(uint16_t) * 64)))) {
      fflog(nullptr, AV_LOG_FATAL, "Could not allocate memory for intra matrix.\n");
      exit_run(1);
    }
    parse_matrix_coeffs(video_enc->intra_matrix, m);
  }
  if (const char* m = Str(MATCH_PER_STREAM_OPT(inter_matrices, oc, st))) {
    if (!(video_enc->inter_matrix = static_cast<uint16_t*>(FFCALL(av_mallocz)(sizeof(uint16_t) * 64)))) {
      fflog(nullptr, AV_LOG_FATAL, "Could not allocate memory for inter matrix.\n");
      exit_run(1);
    }
    parse_matrix_coeffs(video_enc->inter_matrix, m);
  }
  if (const char* rc = Str(MATCH_PER_STREAM_OPT(rc_overrides, oc, st))) ParseRcOverride(video_enc, rc);

  // The library stores this precision as an offset from 8 bits, so 10 becomes 2.
  video_enc->intra_dc_precision = layer->intra_dc_precision - 8;
  if (layer->do_psnr) video_enc->flags |= AV_CODEC_FLAG_PSNR;

  // The value is a bit mask: 1 is the first pass, 2 the second, and 3 sets both.
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(pass, oc, st)) {
    int do_pass = so->u.i;
    if (do_pass & 1) {
      video_enc->flags |= AV_CODEC_FLAG_PASS1;
      // Appending keeps flags the user has given, where a plain set would replace them. With pass
      // 3 and no earlier flags the entry becomes "+pass1+pass2".
      FFCALL(av_dict_set)(&ost->opts, "flags", "+pass1", AV_DICT_APPEND);
    }
    if (do_pass & 2) {
      video_enc->flags |= AV_CODEC_FLAG_PASS2;
      FFCALL(av_dict_set)(&ost->opts, "flags", "+pass2", AV_DICT_APPEND);
    }
  }
  if (const char* prefix = Str(MATCH_PER_STREAM_OPT(passlogfiles, oc, st))) {
    // The stream keeps its own copy, so its lifetime does not depend on the option text.
    if (!(ost->logfile_prefix = FFCALL(av_strdup)(prefix))) exit_run(1);
  }
  if (const char* kf = Str(MATCH_PER_STREAM_OPT(forced_key_frames, oc, st))) {
    if (!(ost->forced_keyframes = FFCALL(av_strdup)(kf))) exit_run(1);
  }
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(force_fps, oc, st)) ost->force_fps = so->u.i;
  // Zero is a real choice for the field order, so -1 marks that none was requested.
  ost->top_field_first = -1;
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(top_field_first, oc, st)) ost->top_field_first = so->u.i;
  const char* filters = Str(MATCH_PER_STREAM_OPT(filters, oc, st));
  // "null" is the video filter that passes frames through unchanged, so an encoded stream has a
  // filter text even without the option.
  if (!(ost->avfilter = FFCALL(av_strdup)(filters ? filters : "null"))) exit_run(1);
  return ost;
}

OutputStream* CFFmpeg_opt::new_audio_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  OutputStream* ost = new_output_stream(o, oc, AVMEDIA_TYPE_AUDIO, source_index, engine);
  AVStream* st = ost->st;
  AVCodecContext* audio_enc = ost->enc_ctx;
  audio_enc->codec_type = AVMEDIA_TYPE_AUDIO;
  if (ost->stream_copy) return ost;

  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(audio_channels, oc, st)) {
    // The old layout is released before it is overwritten, since a custom one may own memory. Only
    // the channel count is known here, hence the unspecified order.
    FFCALL(av_channel_layout_uninit)(&audio_enc->ch_layout);
    audio_enc->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    audio_enc->ch_layout.nb_channels = so->u.i;
  }
  if (const char* fmt = Str(MATCH_PER_STREAM_OPT(sample_fmts, oc, st))) {
    if ((audio_enc->sample_fmt = FFCALL(av_get_sample_fmt)(fmt)) == AV_SAMPLE_FMT_NONE) {
      fflog(nullptr, AV_LOG_FATAL, "Invalid sample format '%s'\n", fmt);
      exit_run(1);
    }
  }
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(audio_sample_rate, oc, st)) audio_enc->sample_rate = so->u.i;
  const char* filters = Str(MATCH_PER_STREAM_OPT(filters, oc, st));
  if (!(ost->avfilter = FFCALL(av_strdup)(filters ? filters : "anull"))) exit_run(1);

  // Without a source stream ist stays null, and then only maps with channel -1 can match below.
  InputStream* ist = source_index >= 0 && source_index < G->nb_input_streams ? G->input_streams[source_index] : nullptr;
  for (int n = 0; n < o->nb_audio_channel_maps; n++) {
    AudioChannelMap* map = &o->audio_channel_maps[n];
    // A channel of -1 matches without looking at the source; other maps must name this source's
    // file and stream. For the output file and stream, -1 means any.
    if ((map->channel_idx == -1 || (ist && map->file_idx == ist->file_index && map->stream_idx == ist->st->index)) &&
        (map->ofile_idx == -1 || ost->file_index == map->ofile_idx) &&
        (map->ostream_idx == -1 || ost->st->index == map->ostream_idx)) {
      // The array in the stream record has 32 entries. Further maps are logged and dropped, and
      // the loop goes on.
      if (ost->audio_channels_mapped < 32)
        ost->audio_channels_map[ost->audio_channels_mapped++] = map->channel_idx;
      else
        fflog(nullptr, AV_LOG_FATAL, "Max channel mapping for output %d.%d reached\n", ost->file_index, ost->st->index);
    }
  }
  return ost;
}

OutputStream* CFFmpeg_opt::new_subtitle_stream(OptionsContext* o, AVFormatContext* oc, int source_index,
                                               CFFMpeg* engine) {
  OutputStream* ost = new_output_stream(o, oc, AVMEDIA_TYPE_SUBTITLE, source_index, engine);
  AVCodecContext* subtitle_enc = ost->enc_ctx;
  subtitle_enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
  // Read before the copy test, so it applies to encoded subtitles as well; the frame size matters
  // only when encoding.
  if (SpecifierOpt* so = MATCH_PER_STREAM_OPT(copy_initial_nonkeyframes, oc, ost->st))
    ost->copy_initial_nonkeyframes = so->u.i;
  if (!ost->stream_copy) {
    if (const char* size = Str(MATCH_PER_STREAM_OPT(frame_sizes, oc, ost->st))) {
      if (FFCALL(av_parse_video_size)(&subtitle_enc->width, &subtitle_enc->height, size) < 0) {
        fflog(nullptr, AV_LOG_FATAL, "Invalid frame size: %s.\n", size);
        exit_run(1);
      }
    }
  }
  return ost;
}

OutputStream* CFFmpeg_opt::new_data_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFMpeg* engine) {
  OutputStream* ost = new_output_stream(o, oc, AVMEDIA_TYPE_DATA, source_index, engine);
  // Only "copy" as the codec option sets stream_copy at this point, so a data stream without it
  // ends the run.
  if (!ost->stream_copy) {
    fflog(nullptr, AV_LOG_FATAL, "Data stream encoding not supported yet (only streamcopy)\n");
    exit_run(1);
  }
  return ost;
}

OutputStream* CFFmpeg_opt::new_attachment_stream(OptionsContext* o, AVFormatContext* oc, int source_index,
                                                 CFFMpeg* engine) {
  OutputStream* ost = new_output_stream(o, oc, AVMEDIA_TYPE_ATTACHMENT, source_index, engine);
  // Set after the common setup, so an attachment counts as copied whatever encoder was chosen
  // there.
  ost->stream_copy = 1;
  return ost;
}

void CFFmpeg_opt::init_output_filter(OutputFilter* ofilter, OptionsContext* o, AVFormatContext* oc, CFFmpeg_opt* layer,
                                     CFFMpeg* engine) {
  OutputStream* ost = nullptr;
  // The type of the unconnected pad decides the kind of stream; -1 tells the constructors that no
  // input stream feeds it directly.
  switch (FFCALL(avfilter_pad_get_type)(ofilter->out_tmp->filter_ctx->output_pads, ofilter->out_tmp->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO: ost = new_video_stream(o, oc, -1, layer, engine); break;
    case AVMEDIA_TYPE_AUDIO: ost = new_audio_stream(o, oc, -1, engine); break;
    default: fflog(nullptr, AV_LOG_FATAL, "Only video and audio filters are supported currently.\n"); exit_run(1);
  }
  ost->source_index = -1;
  ost->filter = ofilter;
  // The filter and the stream point at each other, and both links are set before the output is
  // configured.
  ofilter->ost = ost;
  // Copied packets bypass the decoder and so have no frames for a graph to work on.
  if (ost->stream_copy) {
    fflog(nullptr, AV_LOG_ERROR,
          "Streamcopy requested for output stream %d:%d, which is fed from a complex filtergraph. Filtering and "
          "streamcopy cannot be used together.\n",
          ost->file_index, ost->index);
    exit_run(1);
  }
  if (configure_output_filter(ofilter->graph, ofilter, ofilter->out_tmp, engine->m_globals) < 0) {
    fflog(nullptr, AV_LOG_FATAL, "Error configuring filter.\n");
    exit_run(1);
  }
  // The pad description is needed by the configuration above, so it is freed only now, and the
  // pointer is cleared with it.
  FFCALL(avfilter_inout_free)(&ofilter->out_tmp);
}
