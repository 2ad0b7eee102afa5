// Opening an output file: its muxer context, its streams (chosen automatically, from "map"
// entries or from the outputs of complex filter graphs), attachments, limits, the file itself and
// its metadata.
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_filter.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/display.h>
#include <libavutil/eval.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

namespace {

// Owns a muxer context until the output file record takes it.
struct OutputContextGuard {
  AVFormatContext* oc = nullptr;
  // Runs on every way out of the scope, exceptions included. Once the context has been handed over
  // and oc is null it does nothing, so the context has one owner at a time.
  ~OutputContextGuard() {
    if (!oc) return;
    // Freeing a format context does not close its I/O handle, so pb is closed first. Muxers
    // flagged AVFMT_NOFILE manage their own I/O and their pb is left alone.
    if (oc->oformat && !(oc->oformat->flags & AVFMT_NOFILE) && oc->pb) FFCALL(avio_closep)(&oc->pb);
    FFCALL(avformat_free_context)(oc);
  }
};

// Closes an input opened for reading when the scope ends. AddAttachments makes one per attachment,
// so each file is closed before the next is opened.
struct ReadContextGuard {
  AVIOContext* pb = nullptr;
  ~ReadContextGuard() {
    if (pb) FFCALL(avio_closep)(&pb);
  }
};

// Reinterprets the 32 bits of an integer slot as a float; it does not convert the value. The
// integer 1103626240 (0x41C80000) comes back as 25.0. Going through memcpy avoids the undefined
// behaviour of a pointer cast.
float FloatBits(int32_t v) {
  float f;
  memcpy(&f, &v, sizeof(f));
  return f;
}

// Changes the caller's options, so the effect lasts for the rest of this output: both the
// automatic and the mapped selection skip the type afterwards. Types without a case here are left
// as they were.
void DisableType(OptionsContext* o, enum AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: o->video_disable = 1; break;
    case AVMEDIA_TYPE_AUDIO: o->audio_disable = 1; break;
    case AVMEDIA_TYPE_SUBTITLE: o->subtitle_disable = 1; break;
    default: break;
  }
}

// Attachment streams have no switch here, so a mapped attachment passes even when the four other
// types are turned off.
bool TypeDisabled(const OptionsContext* o, enum AVMediaType type) {
  return (o->subtitle_disable && type == AVMEDIA_TYPE_SUBTITLE) || (o->audio_disable && type == AVMEDIA_TYPE_AUDIO) ||
         (o->video_disable && type == AVMEDIA_TYPE_VIDEO) || (o->data_disable && type == AVMEDIA_TYPE_DATA);
}

// The sound stream a conversion asked for (`choice`) when it is one, else the first input's default
// sound stream as the libraries choose it; -1 when the input has no sound.
int ChosenSoundStream(FFmpegToolGlobals* G, int choice) {
  // Checks the range before it touches the array, so a negative or too large index simply counts
  // as "not sound".
  const auto isSound = [G](int i) {
    return i >= 0 && i < G->nb_input_streams && G->input_streams[i]->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  };
  if (isSound(choice)) return choice;
  if (G->nb_input_files < 1 || !G->input_files[0] || !G->input_files[0]->ctx) return -1;
  const InputFile* f = G->input_files[0];
  const int best = FFCALL(av_find_best_stream)(f->ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // The library answers with an index inside its own file, while input_streams is numbered across
  // all inputs, hence the added ist_index. A negative result is an error code and becomes -1.
  return best >= 0 && isSound(f->ist_index + best) ? f->ist_index + best : -1;
}

// The automatic choice: the largest picture, the audio with the most channels (or the stream a
// sound conversion asked for), the first subtitle.
void SelectStreamsAutomatically(OptionsContext* o, AVFormatContext* oc, CFFmpeg_opt* layer, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  if (!o->video_disable && oc->oformat->video_codec != AV_CODEC_ID_NONE) {
    int area = 0, idx = -1;
    // Some muxers answer this query with the tag APIC instead of yes or no, meaning that they take
    // pictures only as attached cover art. The loop below then accepts nothing but attached
    // pictures.
    int qcr = FFCALL(avformat_query_codec)(oc->oformat, oc->oformat->video_codec, 0);
    const int apic = static_cast<int>(MKTAG('A', 'P', 'I', 'C'));
    for (int i = 0; i < G->nb_input_streams; i++) {
      AVStream* st = G->input_streams[i]->st;
      int new_area = st->codecpar->width * st->codecpar->height;
      // Where real video is allowed, cover art counts as one pixel: a 3000x3000 cover (area 1)
      // loses to a 320x240 video (76800) but is still taken when there is no other picture.
      if (qcr != apic && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) new_area = 1;
      // The comparison is strict, so the earliest stream wins a tie, and a stream whose size is
      // unknown (area 0) is never chosen.
      if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && new_area > area) {
        if (qcr == apic && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        area = new_area;
        idx = i;
      }
    }
    if (idx >= 0) CFFmpeg_opt::new_video_stream(o, oc, idx, layer, engine);
  }
  if (!o->audio_disable && oc->oformat->audio_codec != AV_CODEC_ID_NONE) {
    int channels = 0, idx = -1;
    if (engine->m_soundChoice != CFFMpeg::kToolsSoundChoice) {
      // May give -1, in which case the output gets no sound stream. There is no fallback to the
      // channel count used in the other branch.
      idx = ChosenSoundStream(G, engine->m_soundChoice);
    } else {
      for (int i = 0; i < G->nb_input_streams; i++) {
        AVCodecParameters* par = G->input_streams[i]->st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->ch_layout.nb_channels > channels) {
          channels = par->ch_layout.nb_channels;
          idx = i;
        }
      }
    }
    if (idx >= 0) CFFmpeg_opt::new_audio_stream(o, oc, idx, engine);
  }
  if (!o->subtitle_disable && oc->oformat->subtitle_codec != AV_CODEC_ID_NONE) {
    for (int i = 0; i < G->nb_input_streams; i++) {
      if (G->input_streams[i]->st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        CFFmpeg_opt::new_subtitle_stream(o, oc, i, engine);
        break;
      }
    }
  }
}

void SelectMappedStreams(OptionsContext* o, AVFormatContext* oc, CFFmpeg_opt* layer, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  for (int i = 0; i < o->nb_stream_maps; i++) {
    StreamMap* map = &o->stream_maps[i];
    if (map->disabled) continue;
    // A map with a label names a filter graph output, not an input stream, so its file and stream
    // indexes are not used.
    if (map->linklabel) {
      OutputFilter* found = nullptr;
      for (int j = 0; j < G->nb_filtergraphs && !found; j++) {
        FilterGraph* fg = G->filtergraphs[j];
        for (int k = 0; k < fg->nb_outputs; k++) {
          // out_tmp is null for an output that is no longer waiting to be connected. Such an
          // output cannot match, which is why the message below also speaks of labels already
          // used.
          AVFilterInOut* out = fg->outputs[k]->out_tmp;
          if (out && out->name && !strcmp(out->name, map->linklabel)) {
            found = fg->outputs[k];
            break;
          }
        }
      }
      if (!found) {
        fflog(nullptr, AV_LOG_FATAL,
              "Output with label '%s' does not exist in any defined filter graph, or was already used elsewhere.\n",
              map->linklabel);
        // The code relies on exit_run not returning, since found is used straight after.
        exit_run(1);
      }
      CFFmpeg_opt::init_output_filter(found, o, oc, layer, engine);
      continue;
    }
    // Turns a file-relative index into a global one: with ist_index 2 for the file and stream 1 in
    // the map, the source is input stream 3.
    int src_idx = G->input_files[map->file_index]->ist_index + map->stream_index;
    InputStream* ist = G->input_streams[src_idx];
    enum AVMediaType type = ist->st->codecpar->codec_type;
    if (TypeDisabled(o, type)) continue;
    OutputStream* ost = nullptr;
    switch (type) {
      case AVMEDIA_TYPE_VIDEO: ost = CFFmpeg_opt::new_video_stream(o, oc, src_idx, layer, engine); break;
      case AVMEDIA_TYPE_AUDIO: ost = CFFmpeg_opt::new_audio_stream(o, oc, src_idx, engine); break;
      case AVMEDIA_TYPE_SUBTITLE: ost = CFFmpeg_opt::new_subtitle_stream(o, oc, src_idx, engine); break;
      case AVMEDIA_TYPE_DATA: ost = CFFmpeg_opt::new_data_stream(o, oc, src_idx, engine); break;
      case AVMEDIA_TYPE_ATTACHMENT: ost = CFFmpeg_opt::new_attachment_stream(o, oc, src_idx, engine); break;
      default:
        fflog(nullptr, AV_LOG_FATAL, "Cannot map stream #%d:%d - unsupported type.\n", map->file_index,
              map->stream_index);
        exit_run(1);
    }
    // The sync part of the map names the stream the output keeps pace with.
    if (ost && map->sync_file_index >= 0 && map->sync_file_index < G->nb_input_files) {
      int sync_idx = G->input_files[map->sync_file_index]->ist_index + map->sync_stream_index;
      if (sync_idx < G->nb_input_streams) ost->sync_ist = G->input_streams[sync_idx];
    }
  }
}

// Streams of an output made for caller-made frames: one video and one audio stream whose
// parameters come from the engine's encoder values.
void CreateStreamsFromParams(OptionsContext* o, AVFormatContext* oc, CFFmpeg_opt* layer, CFFMpeg* engine) {
  // Slot 66 carries the bits of a float, the picture rate; the other slots read here are plain
  // integers. Slots 66 to 69 describe the picture stream, 136 to 138 the sound stream.
  const int32_t* v = engine->m_encoderParams.v;
  if (!o->video_disable && oc->oformat->video_codec != AV_CODEC_ID_NONE) {
    OutputStream* ost = CFFmpeg_opt::new_video_stream(o, oc, 0, layer, engine);
    AVCodecContext* c = ost->enc_ctx;
    // The cast drops the fraction, so 29.97 gives a time base of 1/29. Zero, negative and
    // below-one rates fall back to 25.
    int rate = static_cast<int>(FloatBits(v[66]));
    c->time_base = AVRational{1, rate > 0 ? rate : 25};
    c->width = v[67];
    c->height = v[68];
    c->bit_rate = v[69];
  }
  if (!o->audio_disable && oc->oformat->audio_codec != AV_CODEC_ID_NONE) {
    OutputStream* ost = CFFmpeg_opt::new_audio_stream(o, oc, 1, engine);
    AVCodecContext* c = ost->enc_ctx;
    c->sample_rate = v[136];
    // Releases whatever the layout holds before its fields are overwritten. It also clears the
    // structure, so it has to come before the order and the count are set.
    FFCALL(av_channel_layout_uninit)(&c->ch_layout);
    // Just a channel count is known, not which speaker each channel belongs to, so the order is
    // left unspecified.
    c->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    c->ch_layout.nb_channels = v[137];
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->bit_rate = v[138];
  }
}

void AddAttachments(OptionsContext* o, AVFormatContext* oc, CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  for (int i = 0; i < o->nb_attachments; i++) {
    const char* name = o->attachments[i];
    ReadContextGuard in;
    if (FFCALL(avio_open2)(&in.pb, name, AVIO_FLAG_READ, &G->int_cb, nullptr) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Could not open attachment file %s.\n", name);
      exit_run(1);
    }
    int64_t len = FFCALL(avio_size)(in.pb);
    if (len <= 0) {
      fflog(nullptr, AV_LOG_FATAL, "Could not get size of the attachment %s.\n", name);
      exit_run(1);
    }
    uint8_t* data = nullptr;
    // The limit keeps the length plus padding within an int, as the read and extradata_size below
    // need. av_mallocz also zeroes the padding that decoders may read past the end. A file over
    // the limit leaves data null and shares the error path of a failed allocation.
    if (len < INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
      data = static_cast<uint8_t*>(FFCALL(av_mallocz)(len + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!data) {
      fflog(nullptr, AV_LOG_FATAL, "Attachment %s too large to fit into memory.\n", name);
      exit_run(1);
    }
    int got = FFCALL(avio_read)(in.pb, data, static_cast<int>(len));
    // A short or failed read is not fatal: the missing part is zeroed and the full length kept.
    // With len 100 and got 60, bytes 60 to 99 are cleared; with a negative got, all 100 are.
    if (got < len) memset(data + (got > 0 ? got : 0), 0, len - (got > 0 ? got : 0));
    OutputStream* ost;
    try {
      // Source index -1 says that no input stream feeds this one. Until extradata takes the buffer
      // below, nothing else owns it, so it is freed here if the call throws.
      ost = CFFmpeg_opt::new_attachment_stream(o, oc, -1, engine);
    } catch (...) {
      FFCALL(av_free)(data);
      throw;
    }
    ost->stream_copy = 0;
    // The pointer is stored, not a copy, so the option's string must outlive the stream. A set
    // name also makes open_output apply the "flags" option to this stream although it is not a
    // stream copy.
    ost->attachment_filename = name;
    // The whole content is already in extradata, so the stream is finished from the start and
    // nothing waits for frames from it.
    ost->finished = 1;
    // From here the buffer belongs to the stream's codec parameters and is freed with them.
    ost->st->codecpar->extradata = data;
    ost->st->codecpar->extradata_size = static_cast<int>(len);
    const char* p = strrchr(name, '/');
    // Stores the part after the last slash, "a.ttf" for "fonts/a.ttf", unless the stream already
    // has a filename tag.
    FFCALL(av_dict_set)(&ost->st->metadata, "filename", (p && *p) ? p + 1 : name, AV_DICT_DONT_OVERWRITE);
  }
}

// A picture stream's "rotate" tag of a number is no tag of the file: it gives the stream a display
// matrix that turns its pictures that many degrees clockwise to be shown, which the muxer writes
// where the container keeps it (an MP4's or MOV's track header). True when the tag was taken so.
bool SetDisplayRotation(AVStream* st, const char* key, const char* val) {
  // An empty value is refused here so that "rotate=" reaches the caller's ordinary path, which
  // deletes the tag.
  if (strcmp(key, "rotate") != 0 || !*val || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return false;
  char* tail = nullptr;
  const double degrees = FFCALL(av_strtod)(val, &tail);
  // The whole value has to be a number. "90" is taken, while "90x" leaves a tail and is stored as
  // an ordinary tag instead.
  if (!tail || *tail) return false;
  auto* matrix =
      reinterpret_cast<int32_t*>(FFCALL(av_stream_new_side_data)(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
  if (!matrix) return false;
  FFCALL(av_display_rotation_set)(matrix, degrees);  // a clockwise turn by that angle
  return true;
}

// Needs the output's streams to exist, because stream specifiers are matched against them. Each
// entry has the form key=value, and an empty value removes the key, as av_dict_set deletes an
// entry when given null.
void SetMetadata(OptionsContext* o, AVFormatContext* oc) {
  for (int i = 0; i < o->nb_metadata; i++) {
    char* key = reinterpret_cast<char*>(o->metadata[i].u.str);
    // Splits the option string in place by overwriting the first '='. Later ones stay in the
    // value: "comment=a=b" gives key "comment" and value "a=b". The string no longer holds an '='
    // at that place afterwards, so the same options cannot be parsed a second time.
    char* val = strchr(key, '=');
    if (!val) {
      fflog(nullptr, AV_LOG_FATAL, "No '=' character in metadata string %s.\n", key);
      exit_run(1);
    }
    *val++ = 0;
    char type = 0;
    int index = 0;
    const char* stream_spec = "";
    CFFmpeg_opt::parse_meta_type(o->metadata[i].specifier, &type, &index, &stream_spec);
    if (type == 's') {
      for (unsigned j = 0; j < oc->nb_streams; j++) {
        // Positive means that the stream matches, zero that it does not, and negative that the
        // specifier is malformed, which ends the run. One entry can tag several streams.
        int ret = check_stream_specifier(oc, oc->streams[j], stream_spec);
        if (ret > 0 && !SetDisplayRotation(oc->streams[j], key, val))
          FFCALL(av_dict_set)(&oc->streams[j]->metadata, key, *val ? val : nullptr, 0);
        else if (ret < 0)
          exit_run(1);
      }
      continue;
    }
    AVDictionary** m = nullptr;
    switch (type) {
      case 'g': m = &oc->metadata; break;
      case 'c':
        if (index < 0 || index >= static_cast<int>(oc->nb_chapters)) {
          fflog(nullptr, AV_LOG_FATAL, "Invalid chapter index %d in metadata specifier.\n", index);
          exit_run(1);
        }
        m = &oc->chapters[index]->metadata;
        break;
      default: fflog(nullptr, AV_LOG_FATAL, "Invalid metadata specifier %s.\n", o->metadata[i].specifier); exit_run(1);
    }
    FFCALL(av_dict_set)(m, key, *val ? val : nullptr, 0);
  }
}

}  // namespace

void CFFmpeg_opt::configure_complex_filters(CFFMpeg* engine) {
  FFmpegToolGlobals* G = engine->m_globals;
  for (int i = 0; i < G->nb_filtergraphs; i++) {
    // Graphs that are already built are skipped, so opening a second output does not configure
    // them again.
    if (!G->filtergraphs[i]->graph && configure_filtergraph(G->filtergraphs[i], G) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Error configuring filters.\n");
      exit_run(1);
    }
  }
}

// Splits a specifier such as "s:a:0" into type 's' and stream_spec "a:0", or "c:2" into type 'c'
// and index 2. Outputs that do not apply keep the caller's values, so the caller must initialise
// them. stream_spec may point into arg and is valid as long as arg is.
void CFFmpeg_opt::parse_meta_type(const char* arg, char* type, int* index, const char** stream_spec) {
  if (!arg || !*arg) {
    *type = 'g';
    return;
  }
  *type = *arg;
  switch (*arg) {
    case 'g': break;
    case 's':
      if (*(++arg) && *arg != ':') {
        fflog(nullptr, AV_LOG_FATAL, "Invalid metadata specifier %s.\n", arg);
        exit_run(1);
      }
      *stream_spec = *arg == ':' ? arg + 1 : "";
      break;
    case 'c':
    case 'p':
      // Base 0 lets the prefix decide: "c:10" is ten, "c:0x10" sixteen and "c:010" eight. Without
      // a colon the index stays unchanged.
      if (*(++arg) == ':') *index = static_cast<int>(strtol(++arg, nullptr, 0));
      break;
    default: fflog(nullptr, AV_LOG_FATAL, "Invalid metadata type %c.\n", *arg); exit_run(1);
  }
}

int CFFmpeg_opt::open_output_file(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine) {
  return open_output(o, filename, layer, engine, false);
}

int CFFmpeg_opt::open_output_file_params(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine) {
  return open_output(o, filename, layer, engine, true);
}

// Creates the streams first, then settles the time limits, registers the output file and opens it,
// and sets the metadata last. Errors leave through exit_run, so a return is always 0. The options
// in o are modified on the way.
int CFFmpeg_opt::open_output(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine,
                             bool from_params) {
  FFmpegToolGlobals* G = engine->m_globals;
  configure_complex_filters(engine);

  if (!strcmp(filename, "-")) filename = "pipe:";
  OutputContextGuard guard;
  int err = FFCALL(avformat_alloc_output_context2)(&guard.oc, nullptr, o->format, filename);
  if (!guard.oc) {
    print_error(filename, err);
    exit_run(1);
  }
  AVFormatContext* oc = guard.oc;
  oc->interrupt_callback = G->int_cb;
  // Taken before any stream is added, so it marks this output's first stream: if earlier outputs
  // made two streams, it is 2.
  const int ost_index = G->nb_output_streams;

  // Unlabelled outputs of complex graphs come first and take the place of the automatic choice
  // of their media type.
  for (int i = 0; i < G->nb_filtergraphs; i++) {
    FilterGraph* fg = G->filtergraphs[i];
    for (int j = 0; j < fg->nb_outputs; j++) {
      OutputFilter* ofilter = fg->outputs[j];
      // Labelled outputs are left for a map entry that names them; those without out_tmp have
      // nothing left to connect.
      if (!ofilter->out_tmp || ofilter->out_tmp->name) continue;
      DisableType(o,
                  FFCALL(avfilter_pad_get_type)(ofilter->out_tmp->filter_ctx->output_pads, ofilter->out_tmp->pad_idx));
      init_output_filter(ofilter, o, oc, layer, engine);
    }
  }

  // Encoder parameters take precedence over map entries, and the automatic choice is made when
  // there are neither.
  if (from_params)
    CreateStreamsFromParams(o, oc, layer, engine);
  else if (o->nb_stream_maps)
    SelectMappedStreams(o, oc, layer, engine);
  else
    SelectStreamsAutomatically(o, oc, layer, engine);

  AddAttachments(o, oc, engine);

  for (int i = ost_index; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    if (!ost->stream_copy && !ost->attachment_filename) continue;
    const AVDictionaryEntry* e = FFCALL(av_dict_get)(o->g->codec_opts, "flags", nullptr, AV_DICT_IGNORE_SUFFIX);
    // The suffix-tolerant lookup also finds longer keys, so the sixth character decides: "flags"
    // applies to every stream, "flags:a" to streams matching "a", and "flags2" is rejected.
    if (e && (!e->key[5] || (e->key[5] == ':' && check_stream_specifier(oc, ost->st, e->key + 6) > 0))) {
      if (FFCALL(av_opt_set)(ost->enc_ctx, "flags", e->value, 0) < 0) exit_run(1);
    }
  }

  if (o->stop_time != INT64_MAX && o->recording_time != INT64_MAX) {
    o->stop_time = INT64_MAX;
    fflog(nullptr, AV_LOG_WARNING, "-t and -to cannot be used together; using -t.\n");
  }
  if (o->stop_time != INT64_MAX && o->recording_time == INT64_MAX) {
    if (o->stop_time <= o->start_time) {
      fflog(nullptr, AV_LOG_WARNING, "-to value smaller than -ss; ignoring -to.\n");
      o->stop_time = INT64_MAX;
    } else {
      // Turns an end position into a length, in AV_TIME_BASE units: start 10000000 and stop
      // 25000000 give 15000000, or 15 seconds.
      o->recording_time = o->stop_time - o->start_time;
    }
  }

  auto* of = static_cast<OutputFile*>(FFCALL(av_mallocz)(sizeof(OutputFile)));
  if (!of) exit_run(1);
  try {
    GROW_ARRAY(G->output_files, G->nb_output_files);
  } catch (...) {
    FFCALL(av_free)(of);
    throw;
  }
  // The record is zeroed and enters the list before its context is set, so fields not assigned
  // below start as zero or null.
  G->output_files[G->nb_output_files - 1] = of;
  of->ctx = oc;
  guard.oc = nullptr;  // owned by the output file now
  of->ost_index = ost_index;
  of->recording_time = o->recording_time;
  if (o->recording_time != INT64_MAX) oc->duration = o->recording_time;
  of->start_time = o->start_time;
  of->limit_filesize = o->limit_filesize;
  of->shortest = o->shortest;
  // A copy of its own, because avio_open2 removes the entries it uses and "preload" is added
  // later; the caller's options stay intact.
  FFCALL(av_dict_copy)(&of->opts, o->g->format_opts, 0);

  // These muxers write one file per picture and need a number pattern in the name, such as
  // "img%03d.png".
  if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !FFCALL(av_filename_number_test)(oc->url)) {
    print_error(oc->url, AVERROR(EINVAL));
    exit_run(1);
  }
  if (!(oc->oformat->flags & AVFMT_NOFILE)) {
    // Has to come before the open, since opening for writing can destroy an existing file's
    // content.
    assert_file_overwrite(filename, layer, engine);
    if ((err = FFCALL(avio_open2)(&oc->pb, filename, AVIO_FLAG_WRITE, &oc->interrupt_callback, &of->opts)) < 0) {
      print_error(filename, err);
      exit_run(1);
    }
  } else if (!strcmp(oc->oformat->name, "image2") && !FFCALL(av_filename_number_test)(filename)) {
    assert_file_overwrite(filename, layer, engine);
  }

  // Both values are single-precision seconds; their products are taken in double.
  if (o->mux_preload) {
    FFCALL(av_dict_set_int)(&of->opts, "preload", static_cast<int>(static_cast<double>(o->mux_preload) * AV_TIME_BASE),
                            0);
  }
  // The cast truncates, so precision shows: 0.7 as a float is about 0.699999988, which gives
  // 699999 here, while a single-precision product would round to 700000.
  oc->max_delay = static_cast<int>(static_cast<double>(o->mux_max_delay) * AV_TIME_BASE);

  SetMetadata(o, oc);
  return 0;
}
