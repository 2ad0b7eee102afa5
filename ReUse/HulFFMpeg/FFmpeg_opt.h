// Option layer of the engine: the parse table, the per-file option context, the option
// defaults that every run starts from, the handlers of the table, presets, and the parse entry
// that turns an argument list into opened files.
#pragma once

#include <cstdint>
#include <vector>

#include "ReUse/HulFFMpeg/FFCmdUtils.h"

extern "C" {
#include <libavformat/avio.h>
}

class CFFMpeg;
struct FFmpegToolGlobals;
struct InputStream;
struct OutputStream;
struct OutputFilter;

struct StreamMap {
  int disabled;
  int file_index;
  int stream_index;
  int sync_file_index;
  int sync_stream_index;
  char* linklabel;
};

struct AudioChannelMap {
  int file_idx, stream_idx, channel_idx;
  int ofile_idx, ostream_idx;
};

// A list of per-stream values: the array, then its count.
#define SPEC_LIST(name) \
  SpecifierOpt* name;   \
  int nb_##name

// The option context of one input or output file.
struct OptionsContext {
  OptionGroup* g;

  int64_t start_time;
  char* format;

  SPEC_LIST(codec_names);
  SPEC_LIST(audio_channels);
  SPEC_LIST(audio_sample_rate);
  SPEC_LIST(frame_rates);
  SPEC_LIST(frame_sizes);
  SPEC_LIST(frame_pix_fmts);

  int64_t input_ts_offset;
  int rate_emu;

  SPEC_LIST(ts_scale);
  SPEC_LIST(dump_attachment);

  StreamMap* stream_maps;
  int nb_stream_maps;
  AudioChannelMap* audio_channel_maps;
  int nb_audio_channel_maps;
  int metadata_global_manual;
  int metadata_streams_manual;
  int metadata_chapters_manual;
  const char** attachments;
  int nb_attachments;

  int chapters_input_file;

  int64_t recording_time;
  int64_t stop_time;
  uint64_t limit_filesize;
  float mux_preload;
  float mux_max_delay;
  int shortest;

  int video_disable;
  int audio_disable;
  int subtitle_disable;
  int data_disable;

  int* streamid_map;
  int nb_streamid_map;

  SPEC_LIST(metadata);
  SPEC_LIST(max_frames);
  SPEC_LIST(bitstream_filters);
  SPEC_LIST(codec_tags);
  SPEC_LIST(sample_fmts);
  SPEC_LIST(qscale);
  SPEC_LIST(forced_key_frames);
  SPEC_LIST(force_fps);
  SPEC_LIST(frame_aspect_ratios);
  SPEC_LIST(rc_overrides);
  SPEC_LIST(intra_matrices);
  SPEC_LIST(inter_matrices);
  SPEC_LIST(top_field_first);
  SPEC_LIST(metadata_map);
  SPEC_LIST(presets);
  SPEC_LIST(copy_initial_nonkeyframes);
  SPEC_LIST(copy_prior_start);
  SPEC_LIST(filters);
  SPEC_LIST(reinit_filters);
  SPEC_LIST(fix_sub_duration);
  SPEC_LIST(pass);
  SPEC_LIST(passlogfiles);
  SPEC_LIST(guess_layout_max);
};

typedef int (*OpenFileFn)(OptionsContext* o, const char* filename, class CFFmpeg_opt* layer, CFFMpeg* engine);

class CFFmpeg_opt {
 public:
  explicit CFFmpeg_opt(CFFMpeg* engine);
  virtual ~CFFmpeg_opt();
  CFFmpeg_opt(const CFFmpeg_opt&) = delete;
  CFFmpeg_opt& operator=(const CFFmpeg_opt&) = delete;

  // Option-layer state: given its values at construction and kept across runs of the engine.
  int intra_only = 0;
  int file_overwrite = 0;
  int no_file_overwrite = 0;
  int video_discard = 0;
  int intra_dc_precision = 8;
  int do_psnr = 0;
  int input_sync = 0;
  int64_t kept_recording_time = INT64_MAX;  // a "t" of the last input group, for the next output

  // Sets the table pointer and every global option value of `g` to its default.
  void ResetOptions(FFmpegToolGlobals* g);
  // The engine's parse table (bound to this engine's variables) and the informational table.
  const OptionDef* options() const { return m_table.data(); }
  int table_size() const { return static_cast<int>(m_table.size()) - 1; }
  const OptionDef* info_options() const { return m_infoTable; }

  void init_options(OptionsContext* o, int is_input);
  void uninit_options(OptionsContext* o, int is_input);

  static void show_usage(CFFMpeg* engine);

  // Parse entry: 0 opens the inputs only, 2 the inputs then the outputs, 1 the outputs only.
  static int ffmpeg_parse_options(int argc, char** argv, int mode, CFFmpeg_opt* layer, CFFMpeg* engine);
  static int open_files(OptionGroupList* l, const char* inout, OpenFileFn open_file, CFFmpeg_opt* layer,
                        CFFMpeg* engine);
  static int open_input_file(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine);
  static int open_output_file(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine);
  static int open_output_file_params(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine);
  // Both output openings: `from_params` creates the streams from the engine's encoder values.
  static int open_output(OptionsContext* o, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine,
                         bool from_params);
  static void add_input_streams(OptionsContext* o, AVFormatContext* ic, CFFMpeg* engine);
  static const AVCodec* choose_decoder(OptionsContext* o, AVFormatContext* s, AVStream* st);
  static const AVCodec* find_codec_or_die(const char* name, enum AVMediaType type, int encoder);
  static void assert_file_overwrite(const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine);
  static void dump_attachment(AVStream* st, const char* filename, CFFmpeg_opt* layer, CFFMpeg* engine);
  static int guess_input_channel_layout(InputStream* ist);

  // Output files and their streams.
  static void configure_complex_filters(CFFMpeg* engine);
  static void parse_meta_type(const char* arg, char* type, int* index, const char** stream_spec);
  static OutputStream* new_output_stream(OptionsContext* o, AVFormatContext* oc, enum AVMediaType type,
                                         int source_index, CFFMpeg* engine);
  static OutputStream* new_video_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFmpeg_opt* layer,
                                        CFFMpeg* engine);
  static OutputStream* new_audio_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFMpeg* engine);
  static OutputStream* new_subtitle_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFMpeg* engine);
  static OutputStream* new_data_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFMpeg* engine);
  static OutputStream* new_attachment_stream(OptionsContext* o, AVFormatContext* oc, int source_index, CFFMpeg* engine);
  static void choose_encoder(OptionsContext* o, AVFormatContext* s, OutputStream* ost);
  static void parse_matrix_coeffs(uint16_t* dest, const char* str);
  static void init_output_filter(OutputFilter* ofilter, OptionsContext* o, AVFormatContext* oc, CFFmpeg_opt* layer,
                                 CFFMpeg* engine);

  // Preset files.
  static int get_preset_file_2(const char* preset_name, const char* codec_name, AVIOContext** s, CFFMpeg* engine);
  static uint8_t* get_line(AVIOContext* s);

  // Handlers of the parse table.
  static int opt_video_frames(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_audio_frames(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_data_frames(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_video_codec(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_audio_codec(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_subtitle_codec(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_data_codec(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_video_filters(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_audio_filters(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_audio_qscale(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_qscale(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_bitrate(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_profile(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_old2new(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_sameq(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_video_channel(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_video_standard(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_timecode(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_recording_timestamp(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_deinterlace(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_vstats(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_vstats_file(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_vsync(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_streamid(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_channel_layout(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_default_new(OptionsContext* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_progress(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_filter_complex(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_attach(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_map(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_map_channel(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_target(void* o, const char* opt, const char* arg, CFFMpeg* e);
  static int opt_preset(void* o, const char* opt, const char* arg, CFFMpeg* e);

 private:
  void BuildTable(CFFMpeg* engine);

  std::vector<OptionDef> m_table;  // ends with a row without a name
  OptionDef m_infoTable[21];
};

// The last value of a per-stream list whose specifier matches stream `st` of `s`, or null.
// An invalid specifier ends the run.
SpecifierOpt* match_per_stream_opt(AVFormatContext* s, AVStream* st, SpecifierOpt* list, int count);
// A codec tag given as a number, or as up to four characters read little-endian.
uint32_t codec_tag_from_text(const char* text);
// The same for a list of the option context `o` in scope.
#define MATCH_PER_STREAM_OPT(name, s, st) match_per_stream_opt(s, st, o->name, o->nb_##name)
