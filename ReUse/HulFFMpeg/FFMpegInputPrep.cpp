// Small steps between an input packet and the filter graphs: bitmap subtitles painted on a picture
// canvas that feeds video filters, deinterlacing of decoded pictures, real-time pacing of inputs
// read with -re.
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

// Paints one palette-indexed rectangle onto the canvas. Pixels are copied, not blended, so a later
// rectangle replaces an earlier one where they overlap. A rejected rectangle leaves the canvas
// untouched.
void CFFMpeg::sub2video_copy_rect(uint8_t* dst, int dst_linesize, int w, int h, AVSubtitleRect* r) {
  if (r->type != SUBTITLE_BITMAP) {
    fflog(nullptr, AV_LOG_WARNING, "sub2video: non-bitmap subtitle\n");
    return;
  }
  // The sums are taken in 64 bits because x + w could overflow an int and slip past the bounds
  // test.
  if (r->x < 0 || r->y < 0 || static_cast<int64_t>(r->x) + r->w > w || static_cast<int64_t>(r->y) + r->h > h) {
    fflog(nullptr, AV_LOG_WARNING, "sub2video: rectangle overflowing\n");
    return;
  }
  if (!r->data[0] || !r->data[1] || r->w <= 0 || r->h <= 0) return;
  const uint32_t* pal = reinterpret_cast<const uint32_t*>(r->data[1]);
  dst += static_cast<ptrdiff_t>(r->y) * dst_linesize + static_cast<ptrdiff_t>(r->x) * 4;
  const uint8_t* src = r->data[0];
  for (int y = 0; y < r->h; y++) {
    uint8_t* d = dst;
    // Each source byte indexes the palette, whose entries are whole 4-byte pixels.
    for (int x = 0; x < r->w; x++, d += 4) memcpy(d, &pal[src[x]], 4);
    dst += dst_linesize;
    src += r->linesize[0];
  }
}

// Sends the current canvas to every filter fed by this stream. KEEP_REF leaves the frame in our
// hands, so the same one can go to the next filter and be sent again later. last_pts lets the
// heartbeat skip times already covered.
void CFFMpeg::sub2video_push_ref(InputStream* ist, int64_t pts) {
  AVFrame* frame = ist->sub2video.frame;
  frame->pts = ist->sub2video.last_pts = pts;
  for (int i = 0; i < ist->nb_filters; i++) {
    FFCALL(av_buffersrc_add_frame_flags)(
        ist->filters[i]->filter, frame,
        AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT);
  }
}

// Repaints the canvas for a new subtitle, or blanks it when sub is null, then pushes it. Streams
// without a canvas are ignored.
void CFFMpeg::sub2video_update(InputStream* ist, AVSubtitle* sub) {
  AVFrame* frame = ist->sub2video.frame;
  if (!frame) return;
  int64_t pts, end_pts;
  unsigned num_rects;
  if (sub) {
    // Display times are milliseconds relative to sub->pts, which is in microseconds: pts 2000000
    // with a start of 500 gives 2500000, or 2500 in a 1/1000 time base.
    pts = FFCALL(av_rescale_q)(sub->pts + sub->start_display_time * 1000LL, AV_TIME_BASE_Q, ist->st->time_base);
    end_pts = FFCALL(av_rescale_q)(sub->pts + sub->end_display_time * 1000LL, AV_TIME_BASE_Q, ist->st->time_base);
    num_rects = sub->num_rects;
  } else {
    // The blank picture starts where the old subtitle ended. Its open end stops the heartbeat from
    // blanking again before another subtitle arrives.
    pts = ist->sub2video.end_pts;
    end_pts = INT64_MAX;
    num_rects = 0;
  }
  // The graph may still hold the previous picture: paint on a canvas of our own.
  if (FFCALL(av_frame_make_writable)(frame) < 0) return;
  // Rectangles cover only parts of the canvas, so old text would remain without this clearing. It
  // goes row by row because linesize may exceed width * 4.
  for (int y = 0; y < frame->height; y++)
    memset(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], 0, frame->width * 4);
  for (unsigned i = 0; i < num_rects; i++)
    sub2video_copy_rect(frame->data[0], frame->linesize[0], frame->width, frame->height, sub->rects[i]);
  sub2video_push_ref(ist, pts);
  ist->sub2video.end_pts = end_pts;
}

// Called with a timestamp of one stream, it keeps the subtitle canvases of the same input file
// moving, so that filters do not starve between sparse subtitles.
void CFFMpeg::sub2video_heartbeat(InputStream* ist, int64_t pts) {
  if (pts == AV_NOPTS_VALUE) return;
  InputFile* infile = m_globals->input_files[ist->file_index];
  for (int i = 0; i < infile->nb_streams; i++) {
    InputStream* ist2 = m_globals->input_streams[infile->ist_index + i];
    if (!ist2->sub2video.frame) continue;
    // Converted to the subtitle stream's time base and held one tick behind the driving stream:
    // 1000 becomes 999 when both bases match.
    int64_t pts2 = FFCALL(av_rescale_q)(pts, ist->st->time_base, ist2->st->time_base) - 1;
    if (pts2 <= ist2->sub2video.last_pts) continue;
    if (pts2 >= ist2->sub2video.end_pts) sub2video_update(ist2, nullptr);
    unsigned nb_reqs = 0;
    for (int j = 0; j < ist2->nb_filters; j++)
      nb_reqs += FFCALL(av_buffersrc_get_nb_failed_requests)(ist2->filters[j]->filter);
    // A failed request means a filter wanted a picture and found none queued; one such filter is
    // enough to resend the canvas to the whole set.
    if (nb_reqs) sub2video_push_ref(ist2, pts2);
  }
}

// A null frame tells a buffer source that its input has ended.
void CFFMpeg::sub2video_flush(InputStream* ist) {
  for (int i = 0; i < ist->nb_filters; i++) FFCALL(av_buffersrc_add_frame)(ist->filters[i]->filter, nullptr);
}

// Returns a new frame that the caller must free, or null when deinterlacing is off, unsupported
// for this picture or out of memory. The input picture is only read.
AVFrame* CFFMpeg::pre_process_video_frame(InputStream*, AVFrame* picture) {
  if (!m_globals->do_deinterlace) return nullptr;
  // Planar 8-bit pictures: the even lines stay, each odd line becomes a 5-tap vertical blend
  // (-1 4 2 4 -1)/8 of its neighbourhood.
  const AVPixFmtDescriptor* desc = FFCALL(av_pix_fmt_desc_get)(static_cast<AVPixelFormat>(picture->format));
  bool supported = desc && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && !(desc->flags & AV_PIX_FMT_FLAG_HWACCEL) &&
                   !(desc->flags & AV_PIX_FMT_FLAG_PAL) && picture->height >= 4;
  for (int c = 0; supported && c < desc->nb_components; c++) supported = desc->comp[c].depth == 8;
  AVFrame* out = supported ? FFCALL(av_frame_alloc)() : nullptr;
  if (out) {
    out->format = picture->format;
    out->width = picture->width;
    out->height = picture->height;
    // av_frame_free also nulls the pointer, so a failure here ends in the warning below.
    if (FFCALL(av_frame_get_buffer)(out, 0) < 0 || FFCALL(av_frame_copy_props)(out, picture) < 0)
      FFCALL(av_frame_free)(&out);
  }
  if (!out) {
    fflog(nullptr, AV_LOG_WARNING, "Deinterlacing failed\n");
    return nullptr;
  }
  for (int p = 0; p < 4 && picture->data[p]; p++) {
    // Planes 1 and 2 have the subsampled size, rounded up: a 5 pixel wide yuv420p picture has
    // chroma rows of 3.
    int w = p == 0 || p == 3 ? picture->width : AV_CEIL_RSHIFT(picture->width, desc->log2_chroma_w);
    int h = p == 0 || p == 3 ? picture->height : AV_CEIL_RSHIFT(picture->height, desc->log2_chroma_h);
    for (int y = 0; y < h; y++) {
      const uint8_t* row = picture->data[p] + static_cast<ptrdiff_t>(y) * picture->linesize[p];
      uint8_t* dst = out->data[p] + static_cast<ptrdiff_t>(y) * out->linesize[p];
      if (!(y & 1)) {
        memcpy(dst, row, w);
        continue;
      }
      auto line = [&](int k) {
        k = k < 0 ? 0 : (k >= h ? h - 1 : k);
        return picture->data[p] + static_cast<ptrdiff_t>(k) * picture->linesize[p];
      };
      const uint8_t *m2 = line(y - 2), *m1 = line(y - 1), *p1 = line(y + 1), *p2 = line(y + 2);
      for (int x = 0; x < w; x++) {
        int sum = -m2[x] + 4 * m1[x] + 2 * row[x] + 4 * p1[x] - p2[x];
        // The weights add up to 8, and the 4 rounds: a flat area of 100 gives 804 >> 3 = 100. The
        // negative weights can push results from -64 to 319, hence the clamp.
        sum = (sum + 4) >> 3;
        dst[x] = static_cast<uint8_t>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
      }
    }
  }
  return out;
}

// Holds the caller until the time elapsed since ist->start reaches the stream's dts, both in
// microseconds. A late stream returns at once.
void CFFMpeg::rate_emu_sleep(InputStream* ist) {
  if (!m_globals->input_files[ist->file_index]->rate_emu) return;
  int64_t pts = FFCALL(av_rescale)(ist->dts, 1000000, AV_TIME_BASE);
  // Sleeps in short steps, so that a stop request or a signal is seen while waiting.
  for (;;) {
    int64_t now = FFCALL(av_gettime_relative)() - ist->start;
    if (pts <= now || m_stop.load(std::memory_order_relaxed) || received_sigterm.load()) return;
    // With 120 ms to wait, the steps are about 50, 50 and 20 ms.
    FFCALL(av_usleep)(static_cast<unsigned>(FFMIN(pts - now, 50000)));
  }
}
