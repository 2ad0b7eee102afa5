// What a run tells about itself: the progress line and its summary at the end, the key list of
// the -progress target, the -vstats file, the -benchmark_all timing lines and the timestamp texts
// of the trace lines.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavutil/bprint.h>
}

namespace {

// Shared by every engine of the process: the time of the last periodic report and how often
// each quantiser was seen.
std::atomic<int64_t> g_lastReportTime{-1};
// Indexed by the rounded quantiser, 0 to 51; ReportFirstVideo checks the range before counting.
std::atomic<int> g_qpHistogram[52];

void Append(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Appends formatted text to a terminated string. Text that does not fit is cut and the terminator
// kept, so a long report loses its tail instead of overrunning the buffer.
void Append(char* buf, size_t size, const char* fmt, ...) {
  size_t len = strlen(buf);
  if (len >= size - 1) return;
  va_list vl;
  va_start(vl, fmt);
  vsnprintf(buf + len, size - len, fmt, vl);
  va_end(vl);
}

}  // namespace

// The text is returned by value, so several calls can serve as arguments of one trace statement
// without sharing a buffer.
TsText ts2str(int64_t ts) {
  TsText t;
  if (ts == AV_NOPTS_VALUE)
    snprintf(t.s, sizeof(t.s), "NOPTS");
  else
    snprintf(t.s, sizeof(t.s), "%" PRId64, ts);
  return t;
}

// Gives seconds with six significant digits: 90000 in a 1/90000 base prints 1. A zero denominator
// is treated like a missing timestamp, which avoids the division.
TsText ts2timestr(int64_t ts, AVRational tb) {
  TsText t;
  if (ts == AV_NOPTS_VALUE || !tb.den)
    snprintf(t.s, sizeof(t.s), "NOPTS");
  else
    snprintf(t.s, sizeof(t.s), "%.6g", static_cast<double>(tb.num) * ts / tb.den);
  return t;
}

// Takes the squared error as a fraction of its peak and returns decibels: 0.001 gives 30. An error
// of zero gives infinity.
double CFFMpeg::psnr(double d) { return -10.0 * log(d) / log(10.0); }

// Prints the time used since the previous call under the given label, then restarts the interval.
// A null fmt only restarts it, so that work in between is not charged to the next label.
void CFFMpeg::update_benchmark(const char* fmt, ...) {
  if (!m_globals->do_benchmark_all) return;
  int64_t t = getutime();
  if (fmt) {
    char buf[1024];
    va_list va;
    va_start(va, fmt);
    vsnprintf(buf, sizeof(buf), fmt, va);
    va_end(va);
    printf("bench: %8" PRIu64 " %s \n", static_cast<uint64_t>(t - m_runStats.current_time), buf);
  }
  m_runStats.current_time = t;
}

// Adds one line for an encoded frame of frame_size bytes. The file is opened on the first call,
// and a failure to open it ends the run.
void CFFMpeg::do_video_stats(OutputStream* ost, int frame_size) {
  FFmpegToolGlobals* G = m_globals;
  if (!G->vstats_file) {
    G->vstats_file = G->vstats_filename ? fopen(G->vstats_filename, "w") : nullptr;
    if (!G->vstats_file) {
      perror("fopen");
      exit_run(1);
    }
  }
  AVCodecContext* enc = ost->enc_ctx;
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
  FILE* f = G->vstats_file;
  // The muxer's frame count is preferred; the stream's own counter serves while that is zero.
  // Quality is stored in lambda units, 118 to one quantiser step, so 236 prints as 2.0.
  fprintf(f, "frame= %5d q= %2.1f ", static_cast<int>(ost->st->nb_frames ? ost->st->nb_frames : ost->frame_number),
          ost->coded_quality / static_cast<float>(FF_QP2LAMBDA));
  if (enc->flags & AV_CODEC_FLAG_PSNR)
    fprintf(f, "PSNR= %6.2f ", psnr(ost->coded_error[0] / (enc->width * enc->height * 255.0 * 255.0)));
  fprintf(f, "f_size= %6d ", frame_size);
  double ti1 = ost->mux_pts != AV_NOPTS_VALUE ? ost->mux_pts * av_q2d(ost->st->time_base) : 0;
  // Keeps the average rate below from dividing by zero at the start of the stream.
  if (ti1 < 0.01) ti1 = 0.01;
  // Takes one tick of the encoder time base as the frame's duration: 5000 bytes at 1/25 give 40000
  // bits / 0.04 s, or 1000 kbit/s.
  double bitrate = (frame_size * 8) / av_q2d(enc->time_base) / 1000.0;
  double avg_bitrate = static_cast<double>(m_runStats.video_size * 8) / ti1 / 1000.0;
  fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ", m_runStats.video_size / 1024.0, ti1,
          bitrate, avg_bitrate);
  fprintf(f, "type= %c\n", FFCALL(av_get_picture_type_char)(static_cast<AVPictureType>(ost->coded_pict_type)));
}

namespace {

// The progress line and the key list of the -progress target, written together.
struct ProgressReport {
  char line[1024] = {0};
  // Filled beside the line by the same helpers; print_report initialises and finalises it.
  AVBPrint script;
};

// Periodic reports come every half second; the first call only starts the clock.
bool ReportDue(int64_t cur_time) {
  int64_t last = g_lastReportTime.load();
  if (last == -1) {
    g_lastReportTime.store(cur_time);
    return false;
  }
  if (cur_time - last < 500000) return false;
  g_lastReportTime.store(cur_time);
  return true;
}

// The size written so far, or a negative code when the output cannot tell.
int64_t OutputSize(AVFormatContext* oc) {
  int64_t total_size = FFCALL(avio_size)(oc->pb);
  // Some outputs, such as pipes, cannot tell their size; the current write position then stands in
  // for it.
  if (total_size <= 0) total_size = (oc->pb ? FFCALL(avio_seek)(oc->pb, 0, SEEK_CUR) : AVERROR(EINVAL));
  return total_size;
}

// The PSNR of each plane and of the whole picture: of the last frame, or of the run at its end.
void ReportPsnr(ProgressReport& r, OutputStream* ost, int frame_number, int is_last_report) {
  AVCodecContext* enc = ost->enc_ctx;
  const char type[3] = {'Y', 'U', 'V'};
  double error_sum = 0, scale_sum = 0;
  Append(r.line, sizeof(r.line), "PSNR=");
  for (int j = 0; j < 3; j++) {
    double error, scale;
    if (is_last_report) {
      error = static_cast<double>(enc->error[j]);
      scale = enc->width * enc->height * 255.0 * 255.0 * frame_number;
    } else {
      error = static_cast<double>(ost->coded_error[j]);
      scale = enc->width * enc->height * 255.0 * 255.0;
    }
    // A 4:2:0 chroma plane has a quarter of the luma samples. The scale is set afresh in each
    // pass, so the division does not accumulate.
    if (j) scale /= 4;
    error_sum += error;
    scale_sum += scale;
    double p = CFFMpeg::psnr(error / scale);
    Append(r.line, sizeof(r.line), "%c:%2.2f ", type[j], p);
    // Setting bit 32 turns the capital plane letter into lower case for the key.
    FFCALL(av_bprintf)(&r.script, "stream_%d_%d_psnr_%c=%2.2f\n", ost->file_index, ost->index, type[j] | 32, p);
  }
  // The overall figure comes from the summed errors and scales, which weights planes by their
  // size; averaging the decibel values would give another result.
  double p = CFFMpeg::psnr(error_sum / scale_sum);
  Append(r.line, sizeof(r.line), "*:%2.2f ", p);
  FFCALL(av_bprintf)(&r.script, "stream_%d_%d_psnr_all=%2.2f\n", ost->file_index, ost->index, p);
}

// The first video stream: frames, rate, quantiser (with its histogram for -qphist) and PSNR.
void ReportFirstVideo(ProgressReport& r, OutputStream* ost, float q, float seconds, int is_last_report, bool qpHist) {
  int frame_number = ost->frame_number;
  // During the first second the rate is reported as 0, since so short a span would give erratic
  // figures.
  float fps = seconds > 1 ? frame_number / seconds : 0;
  // The comparison supplies the number of decimals: 1 below 9.95, otherwise 0, so 9.94 prints as
  // 9.9 and 25 as 25.
  Append(r.line, sizeof(r.line), "frame=%5d fps=%3.*f q=%3.1f ", frame_number, fps < 9.95, fps, q);
  FFCALL(av_bprintf)(&r.script, "frame=%d\n", frame_number);
  FFCALL(av_bprintf)(&r.script, "fps=%.1f\n", fps);
  FFCALL(av_bprintf)(&r.script, "stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, q);
  if (is_last_report) Append(r.line, sizeof(r.line), "L");
  if (qpHist) {
    // A q of -1 means no quantiser is known and must not be counted. Others are rounded, 27.6 to
    // 28.
    int qp = q == -1 ? -1 : static_cast<int>(q + 0.5);
    if (qp >= 0 && qp < 52) g_qpHistogram[qp]++;
    // Prints one hex digit for each of the first 32 quantisers. The factor is 1 / ln 2, so the
    // digit is the rounded log2 of count + 1: a count of 7 prints 3.
    for (int j = 0; j < 32; j++)
      Append(r.line, sizeof(r.line), "%X",
             static_cast<int>(log(g_qpHistogram[j].load() + 1) * 1.4426950408889634 + 0.5));
  }
  if ((ost->enc_ctx->flags & AV_CODEC_FLAG_PSNR) && (ost->has_coded_frame || is_last_report))
    ReportPsnr(r, ost, frame_number, is_last_report);
}

// The size, time and bit rate of the output, `pts` its time in microseconds.
void ReportSizeAndTime(ProgressReport& r, int64_t total_size, int64_t pts) {
  int64_t secs = pts / AV_TIME_BASE;
  int64_t us = pts % AV_TIME_BASE;
  int64_t mins = secs / 60;
  secs %= 60;
  int64_t hours = mins / 60;
  mins %= 60;
  // Bits per millisecond equal kbit/s: 1000000 bytes over 8000000 microseconds give 1000. The -1
  // selects N/A when the time is zero or the size unknown.
  double bitrate = pts && total_size >= 0 ? total_size * 8 / (pts / 1000.0) : -1;

  if (total_size < 0)
    Append(r.line, sizeof(r.line), "size=N/A time=");
  else
    Append(r.line, sizeof(r.line), "size=%8.0fkB time=", total_size / 1024.0);
  Append(r.line, sizeof(r.line), "%02d:%02d:%02d.%02d ", static_cast<int>(hours), static_cast<int>(mins),
         static_cast<int>(secs), static_cast<int>((100 * us) / AV_TIME_BASE));
  if (bitrate < 0)
    Append(r.line, sizeof(r.line), "bitrate=N/A");
  else
    Append(r.line, sizeof(r.line), "bitrate=%6.1fkbits/s", bitrate);

  if (total_size < 0)
    FFCALL(av_bprintf)(&r.script, "total_size=N/A\n");
  else
    FFCALL(av_bprintf)(&r.script, "total_size=%" PRIX64 "\n", static_cast<uint64_t>(total_size));
  FFCALL(av_bprintf)(&r.script, "out_time_ms=%" PRIX64 "\n", static_cast<uint64_t>(pts));
  FFCALL(av_bprintf)(&r.script, "out_time=%02d:%02d:%02d.%06d\n", static_cast<int>(hours), static_cast<int>(mins),
                     static_cast<int>(secs), static_cast<int>(us));
}

// The summary at the end of a run: the size of each kind of data and the muxing overhead.
void ReportSummary(const FFmpegRunStats& stats, int64_t total_size) {
  int64_t raw = stats.audio_size + stats.video_size + stats.subtitle_size + stats.extra_size;
  fflog(nullptr, AV_LOG_INFO, "\n");
  fflog(nullptr, AV_LOG_INFO,
        "video:%1.0fkB audio:%1.0fkB subtitle:%1.0f global headers:%1.0fkB muxing overhead %f%%\n",
        stats.video_size / 1024.0, stats.audio_size / 1024.0, stats.subtitle_size / 1024.0, stats.extra_size / 1024.0,
        100.0 * (total_size - raw) / static_cast<double>(raw));
  if (raw == 0) {
    fflog(nullptr, AV_LOG_WARNING,
          "Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)\n");
  }
}

}  // namespace

// Builds the line and the key list in one pass over the output streams, then sends them to the
// console and the progress target. The final call skips the interval test, closes the target and
// adds the summary.
void CFFMpeg::print_report(int is_last_report, int64_t timer_start, int64_t cur_time) {
  FFmpegToolGlobals* G = m_globals;
  if (!G->print_stats && !is_last_report && !m_runStats.progress_avio) return;
  // Tested after the check above, so a call with nobody to report to does not use up the shared
  // interval.
  if (!is_last_report && !ReportDue(cur_time)) return;
  if (G->nb_output_files <= 0) return;

  int64_t total_size = OutputSize(G->output_files[0]->ctx);
  ProgressReport r;
  // A maximum of 1 is the automatic mode of AVBPrint: text stays in the structure's internal
  // buffer and is cut when that is full.
  FFCALL(av_bprint_init)(&r.script, 0, 1);
  int64_t pts = INT64_MIN;
  int vid = 0;
  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    AVCodecContext* enc = ost->enc_ctx;
    float q = -1;
    if (!ost->stream_copy && ost->has_coded_frame) q = ost->coded_quality / static_cast<float>(FF_QP2LAMBDA);
    // Tested before the first-video branch sets vid, so the first video stream gets the full
    // report and later ones only their quantiser.
    if (vid && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      Append(r.line, sizeof(r.line), "q=%2.1f ", q);
      FFCALL(av_bprintf)(&r.script, "stream_%d_%d_q=%.1f\n", ost->file_index, ost->index, q);
    }
    if (!vid && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      ReportFirstVideo(r, ost, q, (cur_time - timer_start) / 1000000.0f, is_last_report, G->qp_hist != 0);
      vid = 1;
    }
    // The reported time is that of the furthest stream. Finished streams count only in the last
    // report.
    if ((is_last_report || !ost->finished) && ost->mux_pts != AV_NOPTS_VALUE)
      pts = FFMAX(pts, FFCALL(av_rescale_q)(ost->mux_pts, ost->st->time_base, AV_TIME_BASE_Q));
  }
  ReportSizeAndTime(r, total_size, pts);
  if (m_runStats.nb_frames_dup || m_runStats.nb_frames_drop)
    Append(r.line, sizeof(r.line), " dup=%d drop=%d", m_runStats.nb_frames_dup, m_runStats.nb_frames_drop);
  FFCALL(av_bprintf)(&r.script, "dup_frames=%d\n", m_runStats.nb_frames_dup);
  FFCALL(av_bprintf)(&r.script, "drop_frames=%d\n", m_runStats.nb_frames_drop);

  if (G->print_stats || is_last_report) {
    // With print_stats at 1 and a log level that would hide the line, it goes straight to stderr.
    // The carriage return lets the next report overwrite this one, and the spaces cover leftovers
    // of a longer line.
    if (G->print_stats == 1 && FFCALL(av_log_get_level)() < AV_LOG_INFO)
      fprintf(stderr, "%s    \r", r.line);
    else
      fflog(nullptr, AV_LOG_INFO, "%s    \r", r.line);
    fflush(stderr);
  }
  if (m_runStats.progress_avio) {
    FFCALL(av_bprintf)(&r.script, "progress=%s\n", is_last_report ? "end" : "continue");
    // len counts the text as if nothing had been cut, so the write is limited to what the buffer
    // holds, without its terminator.
    FFCALL(avio_write)(m_runStats.progress_avio, reinterpret_cast<const unsigned char*>(r.script.str),
                       static_cast<int>(FFMIN(r.script.len, r.script.size - 1)));
    FFCALL(avio_flush)(m_runStats.progress_avio);
    // Closing also nulls the pointer, so a later report no longer writes to this target.
    if (is_last_report) FFCALL(avio_closep)(&m_runStats.progress_avio);
  }
  FFCALL(av_bprint_finalize)(&r.script, nullptr);
  if (is_last_report) ReportSummary(m_runStats, total_size);
}
