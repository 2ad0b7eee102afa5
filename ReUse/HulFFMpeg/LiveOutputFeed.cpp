/*
 * Lets a reader consume a muxer's output while it is still being written. Tap runs each packet
 * through two private muxers: one writes a short file that OpenContext later opens, the other
 * writes to memory so the stored bytes can be copied into a new packet. Deliver queues those
 * packets one step late, and ReadPacket hands them out and records a hash of each. Writer and
 * reader share the queue and the state flags under lock_, and changed_ wakes the reader.
 * SameAsFile is for after the run, when it replays the finished file against the recorded hashes.
 */
#include "ReUse/HulFFMpeg/LiveOutputFeed.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {

// The size of the memory output's buffer, not a limit on a packet: a larger packet reaches
// WriteBytes over several calls, which append to stored_.
constexpr int kMeasureBuffer = 1 << 16;

void Add(std::string* out, const char* name, int64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, " %s=%lld", name, static_cast<long long>(value));
  *out += text;
}

// The fraction is written as it stands, not reduced, so 50/2 and 25/1 count as different facts.
void AddRational(std::string* out, const char* name, AVRational value) {
  char text[80];
  std::snprintf(text, sizeof text, " %s=%d/%d", name, value.num, value.den);
  *out += text;
}

void AddDictionary(std::string* out, const char* name, const AVDictionary* dictionary) {
  *out += " ";
  *out += name;
  *out += "={";
  // The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
  // back moves on to the next. A null dictionary gives "{}".
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = FFCALL(av_dict_get)(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    *out += entry->key;
    *out += "=";
    *out += entry->value;
    *out += ";";
  }
  *out += "}";
}

// FNV-1a over the bytes, starting from the hash passed in, so calls can be chained: DescribePacket
// feeds the result of one call into the next. With size 0 the hash comes back unchanged and data
// is not read.
uint64_t Fnv(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

CLiveOutputFeed::CLiveOutputFeed(std::string shortPath, size_t describePackets)
    : shortPath_(std::move(shortPath)), describePackets_(describePackets > 0 ? describePackets : 1) {}

// Takes no lock, so the writer and the reader must both be done with the feed. A short_ still set
// here was never ended and is closed without a trailer.
CLiveOutputFeed::~CLiveOutputFeed() {
  if (FFmpegBound()) {
    if (short_) {
      FFCALL(avio_closep)(&short_->pb);
      FFCALL(avformat_free_context)(short_);
    }
    if (measure_) FFCALL(avformat_free_context)(measure_);
    if (measureIo_) {
      // The buffer is freed through the context because avio may have replaced the one SetUp
      // allocated, and avio_context_free does not free it.
      FFCALL(av_freep)(&measureIo_->buffer);
      FFCALL(avio_context_free)(&measureIo_);
    }
    for (AVPacket* p : ready_) FFCALL(av_packet_free)(&p);
    if (held_) FFCALL(av_packet_free)(&held_);
  }
  // setUp_ is set before the short file is created, so a set-up that failed halfway is cleaned up
  // too.
  if (setUp_) unlink(shortPath_.c_str());
}

// The memory output's write callback. measurePos_ counts all bytes since the header, while stored_
// is emptied by Tap for each packet.
int CLiveOutputFeed::WriteBytes(void* feed, uint8_t* data, int size) {
  auto* self = static_cast<CLiveOutputFeed*>(feed);
  if (size > 0) self->stored_.insert(self->stored_.end(), data, data + size);
  self->measurePos_ += size;
  return size;
}

int64_t CLiveOutputFeed::SeekBytes(void* feed, int64_t offset, int whence) {
  auto* self = static_cast<CLiveOutputFeed*>(feed);
  if (whence == AVSEEK_SIZE) return self->measurePos_;
  // With measurePos_ at 1000, SEEK_CUR with offset 0 gives 1000 and is accepted, while SEEK_SET to
  // 40 marks the feed broken.
  const int64_t target = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? self->measurePos_ + offset : offset;
  // The memory output only goes forward: a muxer that goes back to patch what it wrote (it does
  // so only at its end, which this one never reaches) cannot be followed.
  if (target != self->measurePos_) self->broken_ = true;
  return target;
}

// Returns a muxer whose header is already written, or null with everything it made released. A
// given pb stays the caller's; one opened here from path is closed here on failure.
AVFormatContext* CLiveOutputFeed::NewMuxerLike(const AVFormatContext* output, AVIOContext* pb, const char* path) {
  AVFormatContext* ctx = nullptr;
  if (FFCALL(avformat_alloc_output_context2)(&ctx, output->oformat, nullptr, path) < 0 || !ctx) return nullptr;
  bool ok = true;
  for (unsigned i = 0; ok && i < output->nb_streams; ++i) {
    const AVStream* in = output->streams[i];
    AVStream* st = FFCALL(avformat_new_stream)(ctx, nullptr);
    ok = st && FFCALL(avcodec_parameters_copy)(st->codecpar, in->codecpar) >= 0;
    if (!ok) break;
    st->id = in->id;
    // Tap passes timestamps on without rescaling, so the streams need the output's own time bases.
    st->time_base = in->time_base;
    st->avg_frame_rate = in->avg_frame_rate;
    st->r_frame_rate = in->r_frame_rate;
    st->sample_aspect_ratio = in->sample_aspect_ratio;
    st->disposition = in->disposition;
    FFCALL(av_dict_copy)(&st->metadata, in->metadata, 0);
    for (int k = 0; ok && k < in->nb_side_data; ++k) {
      const AVPacketSideData& side = in->side_data[k];
      uint8_t* data = FFCALL(av_stream_new_side_data)(st, side.type, side.size);
      ok = data != nullptr;
      if (ok && side.size) std::memcpy(data, side.data, side.size);
    }
  }
  if (ok) {
    FFCALL(av_dict_copy)(&ctx->metadata, output->metadata, 0);
    ctx->flags |= output->flags & AVFMT_FLAG_BITEXACT;
    // This setting decides whether the muxer shifts timestamps that start below zero, so it has to
    // match the output's.
    ctx->avoid_negative_ts = output->avoid_negative_ts;
    if (pb) {
      ctx->pb = pb;
      ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else {
      ok = FFCALL(avio_open)(&ctx->pb, path, AVIO_FLAG_WRITE) >= 0;
    }
  }
  if (ok && FFCALL(avformat_write_header)(ctx, nullptr) < 0) ok = false;
  if (!ok) {
    if (!pb) FFCALL(avio_closep)(&ctx->pb);
    FFCALL(avformat_free_context)(ctx);
    return nullptr;
  }
  return ctx;
}

bool CLiveOutputFeed::SetUp(AVFormatContext* output) {
  // Set before anything can fail, so set-up is tried once. Whatever was made before a failure
  // stays in the members for the destructor to free.
  setUp_ = true;
  auto* buffer = static_cast<uint8_t*>(FFCALL(av_malloc)(kMeasureBuffer));
  if (!buffer) return false;
  measureIo_ = FFCALL(avio_alloc_context)(buffer, kMeasureBuffer, 1, this, nullptr, &WriteBytes, &SeekBytes);
  if (!measureIo_) {
    // Until the context exists nothing else owns the buffer; afterwards it is reached through
    // measureIo_.
    FFCALL(av_free)(buffer);
    return false;
  }
  measure_ = NewMuxerLike(output, measureIo_, nullptr);
  short_ = NewMuxerLike(output, nullptr, shortPath_.c_str());
  return measure_ && short_;
}

// Called with lock_ held, from Tap once enough packets are in or from Finish when the writer ended
// sooner. The file counts as ready only if the trailer, the earlier writes and the close all
// succeeded; the callers then wake the reader.
void CLiveOutputFeed::EndShortFile() {
  const bool ok = FFCALL(av_write_trailer)(short_) >= 0 && short_->pb && short_->pb->error >= 0;
  if (FFCALL(avio_closep)(&short_->pb) < 0 || !ok) broken_ = true;
  FFCALL(avformat_free_context)(short_);
  short_ = nullptr;
  shortReady_ = !broken_;
}

void CLiveOutputFeed::Tap(AVFormatContext* output, const AVPacket* packet) {
  if (!output || !packet) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (broken_ || finished_ || closed_) return;
  if (!setUp_ && !SetUp(output)) {
    broken_ = true;
    changed_.notify_all();
    return;
  }
  // The short file takes the packet as the output's muxer takes it.
  if (short_) {
    // The muxer may alter the packet it is given, so each muxer gets a clone and the writer's
    // packet stays untouched.
    AVPacket* copy = FFCALL(av_packet_clone)(packet);
    if (!copy || FFCALL(av_write_frame)(short_, copy) < 0) broken_ = true;
    FFCALL(av_packet_free)(&copy);
    // With describePackets_ at 3, the third packet ends the file; short_ is then null and later
    // packets skip this block.
    if (!broken_ && ++shortPackets_ >= describePackets_) EndShortFile();
  }
  // The bytes the muxer stores for the packet.
  AVPacket* copy = FFCALL(av_packet_clone)(packet);
  // Pushes out bytes still buffered, such as the header from SetUp, so that the clear below drops
  // them and they are not counted as part of this packet.
  FFCALL(avio_flush)(measureIo_);
  stored_.clear();
  if (!copy || FFCALL(av_write_frame)(measure_, copy) < 0) broken_ = true;
  FFCALL(av_packet_free)(&copy);
  // Without this flush the packet's last bytes would stay in the avio buffer and be missing from
  // stored_.
  FFCALL(avio_flush)(measureIo_);
  AVPacket* read = broken_ ? nullptr : FFCALL(av_packet_alloc)();
  if (!read || FFCALL(av_new_packet)(read, static_cast<int>(stored_.size())) < 0) {
    FFCALL(av_packet_free)(&read);
    broken_ = true;
    changed_.notify_all();
    return;
  }
  if (!stored_.empty()) std::memcpy(read->data, stored_.data(), stored_.size());
  read->stream_index = packet->stream_index;
  read->pts = packet->pts;
  read->dts = packet->dts;
  read->duration = packet->duration;
  read->flags = packet->flags & (AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISPOSABLE);
  read->pos = -1;
  Deliver(read);
  changed_.notify_all();
}

// Takes ownership of pkt. The reader therefore runs one packet behind the writer, and Finish
// releases the last one.
void CLiveOutputFeed::Deliver(AVPacket* pkt) {
  if (held_) {
    // Packets of another stream come in the file in the order its muxer interleaves them.
    if (held_->stream_index != pkt->stream_index) {
      broken_ = true;
      FFCALL(av_packet_free)(&pkt);
      return;
    }
    // A packet lasts, in the file's index, until the next one starts.
    if (held_->dts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE) held_->duration = pkt->dts - held_->dts;
    ready_.push_back(held_);
  }
  held_ = pkt;
}

void CLiveOutputFeed::Finish(bool completed) {
  std::lock_guard<std::mutex> hold(lock_);
  if (finished_) return;
  if (completed && !broken_ && !closed_) {
    // No packet follows to measure against, so the last one keeps the writer's duration.
    if (held_) ready_.push_back(held_);
    held_ = nullptr;
    if (short_) EndShortFile();
  }
  finished_ = true;
  // Worked out after EndShortFile, which may set broken_. An output without packets has no short
  // file and so does not count as completed.
  completed_ = completed && !broken_ && shortReady_;
  changed_.notify_all();
}

void CLiveOutputFeed::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
  changed_.notify_all();
}

// Blocks until the short file is ready or can no longer become so. The lock is released before the
// file is opened, so Tap is not held up meanwhile.
int CLiveOutputFeed::OpenContext(AVFormatContext** ic, AVDictionary** options) {
  bool ready;
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return shortReady_ || closed_ || broken_ || finished_; });
    ready = shortReady_ && !closed_ && !broken_;
  }
  if (!ready) {
    // avformat_open_input also frees the caller's context and nulls the pointer when it fails, so
    // both failures look alike to the caller.
    FFCALL(avformat_free_context)(*ic);
    *ic = nullptr;
    return AVERROR(EIO);
  }
  return FFCALL(avformat_open_input)(ic, shortPath_.c_str(), nullptr, options);
}

// Packets come from ready_, not from ic, which serves only for its stream facts. The short file's
// packets are queued as well, so the reader still starts at the first one.
int CLiveOutputFeed::ReadPacket(AVFormatContext* ic, AVPacket* pkt) {
  bool first;
  {
    std::lock_guard<std::mutex> hold(lock_);
    first = opened_.empty();
  }
  if (first) {
    std::string facts = DescribeInput(ic);
    std::lock_guard<std::mutex> hold(lock_);
    opened_ = std::move(facts);
  }
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !ready_.empty() || closed_ || broken_ || finished_; });
  // Close or a broken feed drops what is queued, whereas after a failed writer the queue is first
  // read out and then EIO is returned.
  if (closed_ || broken_) return AVERROR(EIO);
  if (!ready_.empty()) {
    AVPacket* next = ready_.front();
    ready_.pop_front();
    FFCALL(av_packet_move_ref)(pkt, next);
    FFCALL(av_packet_free)(&next);
    delivered_.push_back(DescribePacket(pkt));
    return 0;
  }
  if (!completed_) return AVERROR(EIO);
  readToEnd_ = true;
  return AVERROR_EOF;
}

bool CLiveOutputFeed::SameAsFile(const char* path) {
  std::string opened;
  std::vector<uint64_t> delivered;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!readToEnd_ || broken_ || opened_.empty()) return false;
    opened = opened_;
    delivered = delivered_;
  }
  AVFormatContext* ic = nullptr;
  if (!path || FFCALL(avformat_open_input)(&ic, path, nullptr, nullptr) < 0) return false;
  bool same = FFCALL(avformat_find_stream_info)(ic, nullptr) >= 0 && DescribeInput(ic) == opened;
  AVPacket* pkt = same ? FFCALL(av_packet_alloc)() : nullptr;
  size_t count = 0;
  while (same && pkt && FFCALL(av_read_frame)(ic, pkt) >= 0) {
    // With 100 packets delivered, a file of 101 fails here on its last packet, and a file of 99
    // fails the count check after the loop.
    same = count < delivered.size() && DescribePacket(pkt) == delivered[count];
    ++count;
    FFCALL(av_packet_unref)(pkt);
  }
  same = same && pkt && count == delivered.size();
  FFCALL(av_packet_free)(&pkt);
  FFCALL(avformat_close_input)(&ic);
  return same;
}

// Facts that are known only once the whole file is written, such as the duration and bit rate, are
// left out, since the short file would differ in them.
std::string CLiveOutputFeed::DescribeInput(const AVFormatContext* ic) {
  std::string out;
  if (!ic) return out;
  out += ic->iformat ? ic->iformat->name : "?";
  Add(&out, "start", ic->start_time);
  Add(&out, "streams", ic->nb_streams);
  Add(&out, "programs", ic->nb_programs);
  Add(&out, "chapters", ic->nb_chapters);
  AddDictionary(&out, "meta", ic->metadata);
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVStream* st = ic->streams[i];
    const AVCodecParameters* par = st->codecpar;
    out += "\n#";
    Add(&out, "index", st->index);
    Add(&out, "id", st->id);
    Add(&out, "type", par->codec_type);
    Add(&out, "codec", par->codec_id);
    Add(&out, "tag", par->codec_tag);
    Add(&out, "format", par->format);
    Add(&out, "w", par->width);
    Add(&out, "h", par->height);
    AddRational(&out, "par_sar", par->sample_aspect_ratio);
    Add(&out, "field", par->field_order);
    Add(&out, "range", par->color_range);
    Add(&out, "prim", par->color_primaries);
    Add(&out, "trc", par->color_trc);
    Add(&out, "space", par->color_space);
    Add(&out, "chroma", par->chroma_location);
    Add(&out, "delay", par->video_delay);
    Add(&out, "profile", par->profile);
    Add(&out, "level", par->level);
    Add(&out, "raw_bits", par->bits_per_raw_sample);
    Add(&out, "coded_bits", par->bits_per_coded_sample);
    Add(&out, "rate", par->sample_rate);
    Add(&out, "channels", par->ch_layout.nb_channels);
    Add(&out, "order", par->ch_layout.order);
    // The layout's u is a union that holds a mask only in native order; for other orders 0 is
    // written instead.
    Add(&out, "mask",
        static_cast<int64_t>(par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0));
    Add(&out, "frame", par->frame_size);
    Add(&out, "block", par->block_align);
    Add(&out, "padding", par->initial_padding);
    Add(&out, "trailing", par->trailing_padding);
    Add(&out, "preroll", par->seek_preroll);
    Add(&out, "extra", par->extradata_size);
    Add(&out, "extra_hash",
        static_cast<int64_t>(Fnv(14695981039346656037ull, par->extradata, static_cast<size_t>(par->extradata_size))));
    AddRational(&out, "tb", st->time_base);
    Add(&out, "start", st->start_time);
    AddRational(&out, "r_rate", st->r_frame_rate);
    AddRational(&out, "avg_rate", st->avg_frame_rate);
    AddRational(&out, "sar", st->sample_aspect_ratio);
    Add(&out, "wrap", st->pts_wrap_bits);
    Add(&out, "disposition", st->disposition);
    Add(&out, "side", st->nb_side_data);
    AddDictionary(&out, "meta", st->metadata);
  }
  return out;
}

// pos is left out because ReadPacket's packets carry -1 while the file's carry real offsets. Side
// data is compared by its element count, not its content.
uint64_t CLiveOutputFeed::DescribePacket(const AVPacket* pkt) {
  // All facts are widened to int64_t so that the array has no padding bytes, whose values would
  // make equal packets hash differently.
  const int64_t facts[] = {pkt->stream_index,   pkt->pts, pkt->dts, pkt->duration, pkt->flags, pkt->size,
                           pkt->side_data_elems};
  uint64_t hash = Fnv(14695981039346656037ull, facts, sizeof facts);
  return Fnv(hash, pkt->data, static_cast<size_t>(pkt->size > 0 ? pkt->size : 0));
}
