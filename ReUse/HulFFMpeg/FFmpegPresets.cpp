// Ready-made option sets for an output file: the disc and camcorder targets, ".ffpreset" files
// read into a file's option group, and the ".avpreset" files of output streams.
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_opt.h"

extern "C" {
#include <libavutil/avstring.h>
}

#include <cstring>

namespace {

// Turns short preset names into ordinary options of one output file. opt_target writes a fixed set
// for a disc or camcorder format, and opt_preset feeds each line of a text file to the matching
// option handler; both change the option group that stream creation reads later, so they must run
// before it. get_preset_file_2 and get_line serve that later step: the first opens the preset of a
// stream's encoder, the second returns its lines one at a time.
OptionsContext* Ctx(void* o) { return static_cast<OptionsContext*>(o); }

void SetCodec(OptionsContext* o, const char* key, const char* value) {
  FFCALL(av_dict_set)(&o->g->codec_opts, key, value, 0);
}
void SetFormat(OptionsContext* o, const char* key, const char* value) {
  FFCALL(av_dict_set)(&o->g->format_opts, key, value, 0);
}

}  // namespace

// Works in two steps: find the norm from a prefix or the open inputs, then apply the set for the
// rest of the name. "pal-dvd" gives PAL and "dvd". Codec and format values are stored with a plain
// set, so they replace earlier ones and can themselves be replaced later.
int CFFmpeg_opt::opt_target(void* optctx, const char*, const char* arg, CFFMpeg* e) {
  OptionsContext* o = Ctx(optctx);
  FFmpegToolGlobals* G = e->m_globals;
  enum { PAL, NTSC, FILM, UNKNOWN } norm = UNKNOWN;
  // Indexed by norm, so the order must match the enum; UNKNOWN has no entry.
  static const char* const frame_rates[] = {"25", "30000/1001", "24000/1001"};
  if (!o || !o->g) return AVERROR(EINVAL);
  const OptionDef* table = e->m_opt.options();
  auto opt = [&](const char* key, const char* value) { parse_option(o, key, value, table, e); };

  if (!strncmp(arg, "pal-", 4)) {
    norm = PAL;
    arg += 4;
  } else if (!strncmp(arg, "ntsc-", 5)) {
    norm = NTSC;
    arg += 5;
  } else if (!strncmp(arg, "film-", 5)) {
    norm = FILM;
    arg += 5;
  } else {
    // The norm of the first video input whose frame rate names one.
    for (int j = 0; j < G->nb_input_files && norm == UNKNOWN; j++) {
      InputFile* f = G->input_files[j];
      if (!f || !f->ctx) continue;
      for (unsigned i = 0; i < f->ctx->nb_streams; i++) {
        AVStream* st = f->ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // The average rate is preferred, and the base rate is used when the average is unset.
        AVRational rate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
        if (!rate.num || !rate.den) continue;  // no time base of the frame rate
        // Scaled by 1000 in 64 bits and cut to a whole number, so 30000/1001 gives 29970 and
        // 24000/1001 gives 23976. Both count as NTSC here; FILM is chosen only by its prefix.
        int64_t fr = static_cast<int64_t>(rate.num) * 1000 / rate.den;
        if (fr == 25000)
          norm = PAL;
        else if (fr == 29970 || fr == 23976)
          norm = NTSC;
        if (norm != UNKNOWN) break;
      }
    }
    if (norm != UNKNOWN) fflog(nullptr, AV_LOG_INFO, "Assuming %s for target.\n", norm == PAL ? "PAL" : "NTSC");
  }

  // The run must stop here, because UNKNOWN would index past the end of frame_rates below.
  if (norm == UNKNOWN) {
    fflog(nullptr, AV_LOG_FATAL, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n");
    fflog(nullptr, AV_LOG_FATAL, "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n");
    fflog(nullptr, AV_LOG_FATAL, "or set a framerate with \"-r xxx\".\n");
    exit_run(1);
  }

  if (!strcmp(arg, "vcd")) {
    opt_video_codec(o, "c:v", "mpeg1video", e);
    opt_audio_codec(o, "c:a", "mp2", e);
    opt("f", "vcd");
    // Sizes and GOP lengths only tell PAL from the rest, so FILM shares the NTSC values and
    // differs in frame rate.
    opt("s", norm == PAL ? "352x288" : "352x240");
    opt("r", frame_rates[norm]);
    SetCodec(o, "g", norm == PAL ? "15" : "18");
    SetCodec(o, "b:v", "1150000");
    SetCodec(o, "maxrate", "1150000");
    SetCodec(o, "minrate", "1150000");
    SetCodec(o, "bufsize", "327680");  // 40 KiB of bits
    SetCodec(o, "b:a", "224000");
    opt("ar", "44100");
    opt("ac", "2");
    SetFormat(o, "packetsize", "2324");
    SetFormat(o, "muxrate", "1411200");  // 2352 * 75 * 8
    // A preload of 0.44 s: the buffer fills before the first packet of each stream is due.
    o->mux_preload = (36000 + 3 * 1200) / 90000.0f;
  } else if (!strcmp(arg, "svcd")) {
    opt_video_codec(o, "c:v", "mpeg2video", e);
    opt_audio_codec(o, "c:a", "mp2", e);
    opt("f", "svcd");
    opt("s", norm == PAL ? "480x576" : "480x480");
    opt("r", frame_rates[norm]);
    opt("pix_fmt", "yuv420p");
    SetCodec(o, "g", norm == PAL ? "15" : "18");
    SetCodec(o, "b:v", "2040000");
    SetCodec(o, "maxrate", "2516000");
    SetCodec(o, "minrate", "0");
    SetCodec(o, "bufsize", "1835008");  // 224 KiB of bits
    SetCodec(o, "scan_offset", "1");
    SetCodec(o, "b:a", "224000");
    opt("ar", "44100");
    SetFormat(o, "packetsize", "2324");
  } else if (!strcmp(arg, "dvd")) {
    opt_video_codec(o, "c:v", "mpeg2video", e);
    opt_audio_codec(o, "c:a", "ac3", e);
    opt("f", "dvd");
    opt("s", norm == PAL ? "720x576" : "720x480");
    opt("r", frame_rates[norm]);
    opt("pix_fmt", "yuv420p");
    SetCodec(o, "g", norm == PAL ? "15" : "18");
    SetCodec(o, "b:v", "6000000");
    SetCodec(o, "maxrate", "9000000");
    SetCodec(o, "minrate", "0");
    SetCodec(o, "bufsize", "1835008");
    SetFormat(o, "packetsize", "2048");
    SetFormat(o, "muxrate", "10080000");
    SetCodec(o, "b:a", "448000");
    opt("ar", "48000");
  } else if (!strncmp(arg, "dv", 2)) {
    opt("f", "dv");
    opt("s", norm == PAL ? "720x576" : "720x480");
    // "dv50" uses 4:2:2 for either norm; plain DV depends on the norm.
    opt("pix_fmt", !strncmp(arg, "dv50", 4) ? "yuv422p" : norm == PAL ? "yuv420p" : "yuv411p");
    opt("r", frame_rates[norm]);
    opt("ar", "48000");
    opt("ac", "2");
  } else {
    fflog(nullptr, AV_LOG_ERROR, "Unknown target: %s\n", arg);
    return AVERROR(EINVAL);
  }
  return 0;
}

int CFFmpeg_opt::opt_preset(void* optctx, const char* opt, const char* arg, CFFMpeg* e) {
  OptionsContext* o = Ctx(optctx);
  char filename[1000], line[1000], tmp_line[1000];
  FILE* f = e->m_cmdUtils.get_preset_file(filename, sizeof(filename), arg, *opt == 'f', nullptr);
  if (!f) {
    if (!strncmp(arg, "libx264-lossless", strlen("libx264-lossless")))
      fflog(nullptr, AV_LOG_FATAL, "Please use -preset <speed> -qp 0\n");
    else
      fflog(nullptr, AV_LOG_FATAL, "File for preset '%s' not found\n", arg);
    exit_run(1);
  }
  // Closes the file on each way out after this point, including a throw from an option handler.
  struct Closer {
    FILE* f;
    ~Closer() { fclose(f); }
  } closer{f};

  while (fgets(line, sizeof(line), f)) {
    char* key = tmp_line;
    char* value = nullptr;
    // Must start as null: for a line without an equals sign the first av_strtok leaves value null,
    // and the second then continues from endptr and has to find nothing.
    char* endptr = nullptr;
    // Skips empty lines and those that start with a hash sign.
    if (strcspn(line, "#\n\r") == 0) continue;
    // Splitting writes into the text, so it works on a copy and line stays whole for the error
    // messages.
    FFCALL(av_strlcpy)(tmp_line, line, sizeof(tmp_line));
    // The first call cuts at the first equals sign, the second only at the line end.
    // "x264opts=keyint=50" gives the key "x264opts" and the value "keyint=50"; an empty value is a
    // syntax error.
    if (!FFCALL(av_strtok)(key, "=", &value) || !FFCALL(av_strtok)(value, "\r\n", &endptr)) {
      fflog(nullptr, AV_LOG_FATAL, "%s: Invalid syntax: '%s'\n", filename, line);
      exit_run(1);
    }
    fflog(nullptr, AV_LOG_DEBUG, "ffpreset[%s]: set '%s' = '%s'\n", filename, key, value);
    if (!strcmp(key, "acodec"))
      opt_audio_codec(o, key, value, e);
    else if (!strcmp(key, "vcodec"))
      opt_video_codec(o, key, value, e);
    else if (!strcmp(key, "scodec"))
      opt_subtitle_codec(o, key, value, e);
    else if (!strcmp(key, "dcodec"))
      opt_data_codec(o, key, value, e);
    else if (opt_default_new(o, key, value, e) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "%s: Invalid option or argument: '%s', parsed as '%s' = '%s'\n", filename, line, key,
            value);
      exit_run(1);
    }
  }
  return 0;
}

// Returns 0 with the file open in s, or nonzero if none was found. For libx264 and "fast" it tries
// libx264-fast.avpreset and then fast.avpreset in each directory, and the first that opens wins.
int CFFmpeg_opt::get_preset_file_2(const char* preset_name, const char* codec_name, AVIOContext** s, CFFMpeg* e) {
  // Starts as a failure, so the result is right even if neither environment variable is set.
  int ret = 1;
  char filename[1000];
  const char* base[3] = {getenv("AVCONV_DATADIR"), getenv("HOME"), nullptr};
  for (int i = 0; i < 3 && ret; i++) {
    if (!base[i]) continue;
    if (codec_name) {
      // Only the home directory gets the .avconv subfolder; the data directory is used as it
      // stands.
      snprintf(filename, sizeof(filename), "%s%s/%s-%s.avpreset", base[i], i != 1 ? "" : "/.avconv", codec_name,
               preset_name);
      ret = FFCALL(avio_open2)(s, filename, AVIO_FLAG_READ, &e->m_globals->int_cb, nullptr);
    }
    if (ret) {
      snprintf(filename, sizeof(filename), "%s%s/%s.avpreset", base[i], i != 1 ? "" : "/.avconv", preset_name);
      ret = FFCALL(avio_open2)(s, filename, AVIO_FLAG_READ, &e->m_globals->int_cb, nullptr);
    }
  }
  return ret;
}

// Returns one line without its newline as a terminated string, which the caller must release with
// av_free. An empty line gives an empty string.
uint8_t* CFFmpeg_opt::get_line(AVIOContext* s) {
  AVIOContext* line = nullptr;
  uint8_t* buf = nullptr;
  if (FFCALL(avio_open_dyn_buf)(&line) < 0) {
    fflog(nullptr, AV_LOG_FATAL, "Could not alloc buffer for reading preset.\n");
    exit_run(1);
  }
  // avio_r8 returns 0 at the end of the file, so the last line ends properly even without a
  // newline; a zero byte in the text also ends the line.
  char c;
  while ((c = static_cast<char>(FFCALL(avio_r8)(s))) && c != '\n') FFCALL(avio_w8)(line, c);
  FFCALL(avio_w8)(line, 0);
  // Closing the memory stream hands its buffer over to buf.
  FFCALL(avio_close_dyn_buf)(line, &buf);
  return buf;
}
