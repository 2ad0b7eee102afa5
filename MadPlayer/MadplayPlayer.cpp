/*
 * Plays a list of MPEG audio inputs by driving the decoder loop with callbacks that share one
 * MadplayPlayer. A run prepares outputs and filters, then walks the playlist; each entry is
 * opened, its tags are read, and its frames pass from the input callback through header, filter
 * and output callbacks to the audio command. A second path decodes memory buffers handed in one by
 * one: it is started once, stepped per buffer and released at the end, with the decoder kept in
 * the player between steps. The pause gate, the byte offset and the copy file are globals, shared
 * by all players of the process.
 */
#include "MadPlayer/MadplayPlayer.h"

#include <fcntl.h>
#include <id3tag.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

// Borrowed from the argument list by MadplaySetup; may be null.
const char* g_madplayProgramName = nullptr;
// Target of WriteFramesHook, which writes nothing while this is null.
FILE* g_madplayOutFile = nullptr;
// While null, DecodeOutput never waits.
MadplayPauseGate* g_madplayPauseGate = nullptr;

// Takes effect at the next Pass; a block already handed to the output is not interrupted.
void MadplayPauseGate::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
}

// The inner scope drops the lock before the notification, so a woken waiter need not block on it
// at once.
void MadplayPauseGate::Open() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = false;
  }
  changed_.notify_all();
}

bool MadplayPauseGate::IsClosed() const {
  std::lock_guard<std::mutex> hold(lock_);
  return closed_;
}

// True only once the pause callback has returned and the run waits, so a caller that closed the
// gate can tell when the output has been stopped. After Open it stays true until the waiter wakes.
bool MadplayPauseGate::Holding() const {
  std::lock_guard<std::mutex> hold(lock_);
  return holding_;
}

// The lock is released while the callback runs, so other threads can still use the gate. If it is
// opened in that time, the wait below returns at once.
void MadplayPauseGate::Pass(const std::function<void()>& pause) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!closed_) return;
  hold.unlock();
  if (pause) pause();
  hold.lock();
  holding_ = true;
  // The condition guards against spurious wakeups, and keeps the run waiting if the gate is closed
  // again before the waiter wakes.
  changed_.wait(hold, [this] { return !closed_; });
  holding_ = false;
}
// Running sum kept by ByteOffsetHook; DecodeFile zeroes it only in byte-offset runs with tags.
int32_t g_madplayByteOffset = 0;

// Discards its arguments, so failures show only in the return values of the callers.
void MadplayReportError(const char*, const char*, ...) {}

// Clears what belongs to one file. The global timer and frame count run on across the playlist,
// and PlayOne clears the total bytes and total time itself.
void MadplayResetFileStats(MadplayPlayer* player) {
  MadplayStats& stats = player->stats;
  stats.absoluteTimer = mad_timer_zero;
  stats.playTimer = mad_timer_zero;
  stats.absoluteFramecount = 0;
  stats.playFramecount = 0;
  // A value the frame counter does not start with, so that an error at frame 0 is still reported.
  stats.errorFrame = 0xFFFFFFFFu;
  stats.vbr = 0;
  stats.bitrate = 0;
  stats.vbrFrames = 0;
  stats.vbrRate = 0;
  stats.audio = AudioStats{};
}

// Overwrites every pointer, so it must not be used on a player that still owns buffers, a decoder
// or filters.
void MadplayPlayerInit(MadplayPlayer* player) {
  std::memset(player, 0, sizeof(*player));
  player->verbosity = 0;
  player->options = 0;
  player->repeat = 1;
  player->control = PlayerControlDefault;
  player->globalStart = mad_timer_zero;
  player->globalStop = mad_timer_zero;
  player->fadeIn = mad_timer_zero;
  player->input.fd = -1;
  TagInit(&player->input.tag);
  player->output.sampleMode = Dither;
  player->output.gain = MAD_F_ONE;
  player->stats.show = StatsShowOverall;
  player->stats.totalTime = mad_timer_zero;
  player->stats.globalTimer = mad_timer_zero;
  MadplayResetFileStats(player);
}

// Frees the filter chain and the resampling buffer only. DecodeFile frees the input buffer, and
// MadplayReleaseBufferPlayer the decoder and the join buffer.
void MadplayPlayerFinish(MadplayPlayer* player) {
  FilterFreeChain(player->output.filters);
  player->output.filters = nullptr;
  std::free(player->output.resampled);
  player->output.resampled = nullptr;
}

namespace {

// ---- Decoder callbacks ----

int DecodeInputRead(void* data, struct mad_stream* stream) {
  auto* player = static_cast<MadplayPlayer*>(data);
  auto& input = player->input;
  if (input.eof) return MAD_FLOW_STOP;

  // Bytes from next_frame on are not decoded yet and move to the front: with 1000 bytes held and
  // next_frame at 900, the last 100 are kept and the next read appends at offset 100. The ranges
  // may overlap, hence memmove.
  if (stream->next_frame != nullptr) {
    const size_t remaining = static_cast<size_t>(input.data + input.length - stream->next_frame);
    std::memmove(input.data, stream->next_frame, remaining);
    input.length = static_cast<uint32_t>(remaining);
  }

  if (input.length >= kMadplayInputBufferSize) {
    // Nothing of a full buffer was used: the input cannot go on.
    MadplayReportError("input", "buffer full");
    return MAD_FLOW_BREAK;
  }

  ssize_t count;
  do {
    // A read interrupted by a signal has failed without an error of the input and is simply
    // repeated.
    count = read(input.fd, input.data + input.length, kMadplayInputBufferSize - input.length);
  } while (count == -1 && errno == EINTR);
  if (count == -1) {
    MadplayReportError("input", ":read");
    return MAD_FLOW_BREAK;
  }
  if (count == 0) {
    // libmad needs MAD_BUFFER_GUARD bytes behind a frame to decode it, so the last frame gets
    // zeros. They fit because DecodeFile allocates that much beyond the read size. The flag ends
    // the run at the next call.
    input.eof = 1;
    std::memset(input.data + input.length, 0, MAD_BUFFER_GUARD);
    input.length += MAD_BUFFER_GUARD;
  } else {
    input.length += static_cast<uint32_t>(count);
  }

  mad_stream_buffer(stream, input.data, input.length);
  return MAD_FLOW_CONTINUE;
}

// Longest unconsumed tail the buffer player keeps from one buffer for the next: far more than the
// largest frame, so only a stream that never synchronises loses bytes.
constexpr uint32_t kMaxBufferTail = 65536;

// Input callback of the buffer player. The caller has put the new bytes in input.data and
// input.length, with a length of 0xFFFFFFFF marking a failed read. The stream decodes from
// bufferJoin, a copy, so the caller's bytes are needed only during this call.
int DecodeInputBuffer(void* data, struct mad_stream* stream) {
  auto* player = static_cast<MadplayPlayer*>(data);
  auto& input = player->input;
  if (input.eof) return MAD_FLOW_STOP;
  if (input.length == 0xFFFFFFFFu) {
    MadplayReportError("input", ":read");
    return MAD_FLOW_BREAK;
  }

  // A frame cut by the end of the last buffer continues in this one.
  uint32_t tail = 0;
  // On the first call the stream has no buffer yet, and the comparison fails. The tail must move
  // before the realloc below, which may relocate the block and leave next_frame dangling.
  if (player->bufferJoin != nullptr && stream->buffer == player->bufferJoin && stream->next_frame != nullptr) {
    tail = static_cast<uint32_t>(stream->bufend - stream->next_frame);
    // An oversized tail is dropped whole, not shortened.
    if (tail > kMaxBufferTail) tail = 0;
    std::memmove(player->bufferJoin, stream->next_frame, tail);
  }
  // A tail of 300 bytes and a new buffer of 4096 need 4396. The block only grows and is reused
  // while it is large enough.
  const size_t needed = static_cast<size_t>(tail) + input.length;
  if (needed > player->bufferJoinLength || player->bufferJoin == nullptr) {
    // Asking for at least one byte avoids a zero-size realloc. On failure the old block is still
    // owned by the player, because its pointer is replaced only after success.
    auto* grown = static_cast<unsigned char*>(std::realloc(player->bufferJoin, needed == 0 ? 1 : needed));
    if (grown == nullptr) {
      MadplayReportError("input", "not enough memory to allocate input buffer");
      return MAD_FLOW_BREAK;
    }
    player->bufferJoin = grown;
    player->bufferJoinLength = static_cast<uint32_t>(needed);
  }
  if (input.length > 0 && input.data != nullptr) std::memcpy(player->bufferJoin + tail, input.data, input.length);
  mad_stream_buffer(stream, player->bufferJoin, needed);
  return MAD_FLOW_CONTINUE;
}

// Counts time from the header alone, before the frame is decoded. The stop check comes first, so a
// frame that starts after the end position is neither counted nor played.
int DecodeHeader(void* data, const struct mad_header* header) {
  auto* player = static_cast<MadplayPlayer*>(data);
  MadplayStats& stats = player->stats;

  if ((player->options & PlayerOptionTimed) && mad_timer_compare(stats.globalTimer, player->globalStop) > 0)
    return MAD_FLOW_STOP;

  // The first frame of a file is counted by the filter callback, once it is known not to be an
  // information frame.
  if (stats.absoluteFramecount != 0) {
    ++stats.absoluteFramecount;
    mad_timer_add(&stats.absoluteTimer, header->duration);
    ++stats.globalFramecount;
    mad_timer_add(&stats.globalTimer, header->duration);

    // The timer already includes this frame, so playing begins with the frame whose end reaches
    // the start. For a start of 1 s at 44100 Hz with 1152 samples per frame, frame 38 ends at
    // 0.993 s and is skipped, and frame 39 ends at 1.019 s and is played.
    if (player->output.mode == PlayerModeTotalTime ||
        ((player->options & PlayerOptionSkip) && mad_timer_compare(stats.globalTimer, player->globalStart) < 0))
      return MAD_FLOW_IGNORE;
  }
  return MAD_FLOW_CONTINUE;
}

int DecodeFilter(void* data, const struct mad_stream* stream, struct mad_frame* frame) {
  auto* player = static_cast<MadplayPlayer*>(data);
  MadplayStats& stats = player->stats;

  if (player->ancillary.file != nullptr && stream->anc_bitlen != 0 &&
      MadplayWriteAncillary(&player->ancillary, stream->anc_ptr, stream->anc_bitlen) == -1)
    return MAD_FLOW_BREAK;

  // An information frame leaves the count at 0, so the next frame comes through here again and is
  // counted as the first. Once the tag's flags are set, no second frame is parsed as one.
  if (stats.absoluteFramecount == 0) {
    FrameTag* tag = &player->input.tag;
    if (tag->flags == 0 && TagParse(tag, stream) == 0) {
      if (player->options & PlayerOptionShowTagsOnly) {
        if (player->verbosity > 0) MadplayShowLameTag(tag);
      } else if ((tag->flags & TagFlagLame) && (player->output.replayGain & ReplayGainEnabled) &&
                 !(player->output.replayGain & ReplayGainApplied)) {
        MadplayUseReplayGain(player, tag->lame.replayGain);
      }

      // The frame count times one frame's duration gives the length: 10000 frames of 1152 samples
      // at 44100 Hz last about 261 seconds.
      if ((tag->flags & TagFlagXing) && (tag->xing.flags & XingFlagFrames)) {
        stats.totalTime = frame->header.duration;
        mad_timer_multiply(&stats.totalTime, static_cast<signed long>(tag->xing.frames));
      }

      // The information frame carries no sound, so its bytes leave the total: 5000000 bytes with a
      // frame of 417 become 4999583. If the size is still 0, the tag's byte count serves instead.
      // The comparisons keep the unsigned subtraction from wrapping.
      const uint32_t frameBytes = static_cast<uint32_t>(stream->next_frame - stream->this_frame);
      if (stats.totalBytes == 0) {
        if ((tag->flags & TagFlagXing) && (tag->xing.flags & XingFlagBytes) && tag->xing.bytes > frameBytes)
          stats.totalBytes = tag->xing.bytes - frameBytes;
      } else if (stats.totalBytes >= frameBytes) {
        stats.totalBytes -= frameBytes;
      }
      return (player->options & PlayerOptionShowTagsOnly) ? MAD_FLOW_STOP : MAD_FLOW_IGNORE;
    }

    // Without an information frame there is nothing more to show, so the run ends at the first
    // frame.
    if (player->options & PlayerOptionShowTagsOnly) return MAD_FLOW_STOP;

    // Does for the first sounding frame what DecodeHeader does for the later ones, including the
    // skip to the start position.
    ++stats.absoluteFramecount;
    mad_timer_add(&stats.absoluteTimer, frame->header.duration);
    ++stats.globalFramecount;
    mad_timer_add(&stats.globalTimer, frame->header.duration);

    if ((player->options & PlayerOptionSkip) && mad_timer_compare(stats.globalTimer, player->globalStart) < 0)
      return MAD_FLOW_IGNORE;
  }

  return FilterRun(player->output.filters, frame);
}

// Whether the accepted rate is 2 percent or more away from the decoded one.
bool NeedsResampling(unsigned decoded, unsigned accepted) {
  // Taking the smaller from the larger avoids a wrap, and 64 bits leave room for the factor below.
  const uint64_t difference = decoded > accepted ? decoded - accepted : accepted - decoded;
  // From 44100 Hz, an accepted 48000 differs by 3900, and 195000 >= 44100 asks for resampling;
  // 44099 gives 50 and is played as it is.
  return difference * 50 >= decoded;
}

// Asks the output for a format and takes over what it wrote back into the control block. The In
// fields hold the decoded format, which DecodeOutput compares with each block to decide whether to
// come here again; the Out fields hold what the output accepted.
int ConfigureOutput(MadplayPlayer* player, unsigned channels, unsigned samplerate) {
  auto& output = player->output;
  AudioControl control;
  AudioControlInit(&control, AudioCommandConfig);
  control.config.channels = channels;
  control.config.speed = output.speedRequest != 0 ? output.speedRequest : samplerate;
  control.config.precision = output.precisionIn;
  if (output.command(&control) == -1) {
    MadplayReportError("output", "%s", g_audioError);
    return MAD_FLOW_BREAK;
  }

  output.channelsIn = channels;
  output.speedIn = samplerate;
  output.channelsOut = control.config.channels;
  output.speedOut = control.config.speed;
  output.precisionOut = control.config.precision;

  if (player->verbosity >= -1) {
    if (output.channelsOut != channels) MadplayReportError("output", "using %u channels", output.channelsOut);
    if (output.precisionIn != 0 && output.precisionOut != output.precisionIn)
      MadplayReportError("output", "using %u bits per sample", output.precisionOut);
    if (output.speedRequest != 0 && output.speedOut != output.speedRequest)
      MadplayReportError("output", "using %u Hz", output.speedOut);
  }

  if (NeedsResampling(samplerate, output.speedOut)) {
    // One allocation serves both channels, the second starting at kMadplayResampleCapacity. A
    // non-null pointer is also the sign by which DecodeOutput resamples, so it is freed and
    // cleared when rates match or the setup fails.
    if (output.resampled == nullptr) {
      output.resampled = static_cast<mad_fixed_t*>(std::malloc(2 * kMadplayResampleCapacity * sizeof(mad_fixed_t)));
      if (output.resampled == nullptr) {
        MadplayReportError("output", "not enough memory to allocate resampling buffer");
        // No decoded block has rate 0, so the next one is certain to configure again.
        output.speedIn = 0;
        return MAD_FLOW_BREAK;
      }
    }
    if (ResampleInit(&output.resample[0], samplerate, output.speedOut) == -1 ||
        ResampleInit(&output.resample[1], samplerate, output.speedOut) == -1) {
      MadplayReportError("output", "cannot resample %u Hz to %u Hz", samplerate, output.speedOut);
      std::free(output.resampled);
      output.resampled = nullptr;
      output.speedIn = 0;
      return MAD_FLOW_BREAK;
    }
  } else if (output.resampled != nullptr) {
    std::free(output.resampled);
    output.resampled = nullptr;
  }
  return MAD_FLOW_CONTINUE;
}

// Chooses the channels, configures the output when the format changes, resamples if needed and
// plays. A null second pointer stands for a single channel, and equal pointers for the same sound
// on both.
int DecodeOutput(void* data, const struct mad_header* header, struct mad_pcm* pcm) {
  auto* player = static_cast<MadplayPlayer*>(data);
  auto& output = player->output;
  // A suspended run holds its queued sound and waits here, between two frames.
  if (MadplayPauseGate* gate = g_madplayPauseGate) gate->Pass([player] { MadplayStopOutput(player, 0); });

  unsigned channels = pcm->channels;
  const mad_fixed_t* first = pcm->samples[0];
  const mad_fixed_t* second = pcm->samples[1];

  if (channels == 1) {
    second = nullptr;
    // Stereo was asked for, so the one channel goes to both sides.
    if (output.select == 4) {
      second = first;
      channels = 2;
    }
  } else if (channels == 2) {
    switch (output.select) {
      case 2:
        first = second;
        second = nullptr;
        channels = 1;
        break;
      case 1:
        second = nullptr;
        channels = 1;
        break;
      case 4: break;
      default:
        if (header->mode == MAD_MODE_DUAL_CHANNEL) {
          // Setting the selection to -1 makes the message appear once; later frames still take the
          // first channel.
          if (output.select == 0) {
            if (player->verbosity >= -1)
              MadplayReportError("output", "no channel selected for dual channel; using first");
            output.select = -1;
          }
          second = nullptr;
          channels = 1;
        }
        break;
    }
  }

  // Compared after the channel choice, so picking one side of a stereo stream configures a single
  // channel.
  if (channels != output.channelsIn || pcm->samplerate != output.speedIn) {
    const int flow = ConfigureOutput(player, channels, pcm->samplerate);
    if (flow != MAD_FLOW_CONTINUE) return flow;
  }

  // The output may have accepted another channel count: two from one repeats the first, one from
  // two keeps only the first.
  if (output.channelsOut != channels) second = output.channelsOut == 2 ? first : nullptr;

  unsigned count = pcm->length;
  if (output.resampled != nullptr) {
    mad_fixed_t* firstOut = output.resampled;
    mad_fixed_t* secondOut = output.resampled + kMadplayResampleCapacity;
    const unsigned inputCount = pcm->length;
    count = ResampleBlock(&output.resample[0], inputCount, first, firstOut);
    // One sound for both sides is resampled once. The comparison needs the undecorated input
    // pointer, so first may be replaced only afterwards.
    if (second == first) {
      second = firstOut;
    } else if (second != nullptr) {
      ResampleBlock(&output.resample[1], inputCount, second, secondOut);
      second = secondOut;
    }
    first = firstOut;
  }

  AudioControl control;
  AudioControlInit(&control, AudioCommandPlay);
  control.play.nsamples = count;
  control.play.samples[0] = first;
  control.play.samples[1] = second;
  control.play.mode = output.sampleMode;
  control.play.stats = &player->stats.audio;
  if (output.command(&control) == -1) {
    MadplayReportError("output", "%s", g_audioError);
    return MAD_FLOW_BREAK;
  }

  // Only blocks the output took are counted.
  ++player->stats.playFramecount;
  mad_timer_add(&player->stats.playTimer, header->duration);
  if (player->verbosity > 0) MadplayShowStatus(&player->stats, header, nullptr, 0);
  return MAD_FLOW_CONTINUE;
}

// Decides whether a decoding error ends in a skipped tag, a muted frame or simply the next frame.
// It never stops the run.
int DecodeError(void* data, struct mad_stream* stream, struct mad_frame* frame) {
  auto* player = static_cast<MadplayPlayer*>(data);
  MadplayStats& stats = player->stats;

  // Lost sync often means a tag in the middle of the stream. A positive answer from id3_tag_query
  // is the size of a tag that starts exactly here.
  if (stream->error == MAD_ERROR_LOSTSYNC && stream->this_frame != nullptr && stream->bufend > stream->this_frame) {
    const signed long tagsize =
        id3_tag_query(stream->this_frame, static_cast<id3_length_t>(stream->bufend - stream->this_frame));
    if (tagsize > 0) {
      bool consumed = false;
      if (player->output.mode == PlayerModeCopyTags) consumed = MadplayCopyStreamTag(stream, tagsize, player);
      if (!consumed) {
        // The flag is set by ReadFileTags when the file could not be opened for its tags, so they
        // are read as they pass. Otherwise the bytes are only skipped, possibly beyond the current
        // buffer.
        if (player->options & PlayerOptionStreamId3) {
          if (struct id3_tag* tag = MadplayReadStreamTag(stream, tagsize, player)) {
            MadplayProcessId3(tag, player);
            id3_tag_delete(tag);
          }
        } else {
          mad_stream_skip(stream, static_cast<unsigned long>(tagsize));
        }
      }
      // Tag bytes are not audio and leave the total, unless it is unknown or already smaller.
      if (stats.totalBytes >= static_cast<unsigned long>(tagsize)) stats.totalBytes -= static_cast<uint32_t>(tagsize);
      return MAD_FLOW_CONTINUE;
    }
  }

  if (stream->error == MAD_ERROR_BADDATAPTR) {
    // The searching modes decide on the frame header alone: a frame whose bit reservoir was lost by
    // skipping the frames before it still stands where it stands.
    const int mode = player->output.mode;
    return (mode == PlayerModeByteOffset || mode == PlayerModeCopyTags) ? MAD_FLOW_IGNORE : MAD_FLOW_CONTINUE;
  }

  // Several errors at one frame count give a single report. Lost sync at the end of the input is
  // left out unless the stream is in sync.
  if (player->verbosity >= -1 && !(player->options & PlayerOptionShowTagsOnly) &&
      ((stream->error == MAD_ERROR_LOSTSYNC && !player->input.eof) || stream->sync) &&
      stats.globalFramecount != stats.errorFrame) {
    MadplayReportError("error", "frame %lu: %s", static_cast<unsigned long>(stats.globalFramecount),
                       mad_stream_errorstr(stream));
    stats.errorFrame = stats.globalFramecount;
  }

  if (stream->error == MAD_ERROR_BADCRC) {
    // Bad frames in a row are silenced from the second on: an error at 100 sets the mark to 101,
    // so an error at 101 is muted and moves it to 102. If 102 is good, an error at 103 is not
    // muted.
    if (stats.globalFramecount == stats.muteFrame) mad_frame_mute(frame);
    stats.muteFrame = stats.globalFramecount + 1;
    return MAD_FLOW_IGNORE;
  }
  return MAD_FLOW_CONTINUE;
}

// The count is relative to one buffer, so the sum gives the position in the stream: 40000 and
// 39000 bytes consumed, then a frame at 500, make 79500.
int ByteOffsetHook(void*, struct mad_frame*, unsigned long count, int) {
  g_madplayByteOffset += static_cast<int32_t>(count);
  return 0;
}

// These do nothing themselves; passing one to the decoder is what selects its scanning mode.
int ScanHook4(void*, const struct mad_header*) { return 0; }
int ScanHook5(void*, const struct mad_header*) { return 0; }

int WriteFramesHook(const unsigned char* bytes, unsigned long length) {
  if (g_madplayOutFile == nullptr) return 0;
  std::fwrite(bytes, 1, length, g_madplayOutFile);
  // Flushed at once, so that the bytes are in the file when the run returns, although the file
  // stays open.
  std::fflush(g_madplayOutFile);
  return 0;
}

// The mode selects at most one of the four hooks. Without an output command there is no output
// callback, and frames are decoded without being played.
void InitDecoder(MadplayPlayer* player, MadplayDecoder* decoder, DecodeInputFn input) {
  const int mode = player->output.mode;
  MadplayDecoderInit(
      decoder, player, input, DecodeHeader, DecodeFilter, player->output.command != nullptr ? DecodeOutput : nullptr,
      mode == PlayerModeCopyTags ? WriteFramesHook : nullptr, mode == PlayerModeByteOffset ? ByteOffsetHook : nullptr,
      mode == PlayerModeScan4 ? ScanHook4 : nullptr, mode == PlayerModeScan5 ? ScanHook5 : nullptr, DecodeError);
  // The flags are added to a field that MadplayDecoderInit must have set, so these lines have to
  // follow it.
  if (player->options & PlayerOptionDownsample) decoder->options |= MAD_OPTION_HALFSAMPLERATE;
  if (player->options & PlayerOptionIgnoreCrc) decoder->options |= MAD_OPTION_IGNORECRC;
}

// ---- Files and the playlist ----

int DecodeFile(MadplayPlayer* player, bool withTags) {
  struct stat status;
  if (fstat(player->input.fd, &status) == -1) {
    MadplayReportError("decode", ":fstat");
    return -1;
  }
  // Pipes and other inputs without a size keep the 0 set by PlayOne, which DecodeFilter takes as
  // unknown.
  if (S_ISREG(status.st_mode)) player->stats.totalBytes = static_cast<uint32_t>(status.st_size);
  if (withTags) TagInit(&player->input.tag);

  // A buffer already present is used with the bytes it holds, which the first read then appends
  // to. It is freed below in any case, so it must come from malloc.
  if (player->input.data == nullptr) {
    player->input.data = static_cast<unsigned char*>(std::malloc(kMadplayInputBufferSize + MAD_BUFFER_GUARD));
    if (player->input.data == nullptr) {
      MadplayReportError("decode", "not enough memory to allocate input buffer");
      return -1;
    }
    player->input.length = 0;
  }
  // A flag left from the previous entry would end this run at its first input call.
  player->input.eof = 0;

  // Brings the frame count back to 0, by which the callbacks recognise the first frame of the
  // file.
  MadplayResetFileStats(player);

  MadplayDecoder decoder;
  InitDecoder(player, &decoder, DecodeInputRead);
  if (withTags && player->output.mode == PlayerModeByteOffset) g_madplayByteOffset = 0;

  const int result = MadplayDecoderRun(&decoder, 0);
  MadplayDecoderFinish(&decoder);

  std::free(player->input.data);
  player->input.data = nullptr;
  player->input.length = 0;
  return result;
}

// Whether the ID3v2 header or footer of 10 bytes at `offset` of the file ("ID3" or "3DI", version,
// flags, a size of four 7-bit bytes) claims a tag that reaches past the file's end.
bool TagClaimsPastEnd(int fd, off_t offset, off_t fileSize) {
  unsigned char b[10];
  // A file shorter than the place to look at gives a negative offset or a short read, and so no
  // claim.
  if (offset < 0 || pread(fd, b, sizeof b, offset) != ssize_t(sizeof b)) return false;
  const bool header = std::memcmp(b, "ID3", 3) == 0, footer = std::memcmp(b, "3DI", 3) == 0;
  if (!header && !footer) return false;
  // Each byte adds seven bits: 0, 0, 2, 1 make 2 * 128 + 1 = 257. The ten bytes of the header or
  // footer are not included, so such a tag at the start needs a file of 267 bytes.
  const off_t size = off_t(b[6] & 0x7F) << 21 | off_t(b[7] & 0x7F) << 14 | off_t(b[8] & 0x7F) << 7 | off_t(b[9] & 0x7F);
  // The tag's bytes lie behind a header, in front of a footer.
  return header ? offset + 10 + size > fileSize : size + 10 > offset;
}

// The tag library reads a tag whole, into a buffer of the size the tag claims (up to 256 MB).
bool FileTagsFit(int fd) {
  struct stat st {};
  // Without a fixed file size there is nothing to compare with, so the tags are let through.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const off_t size = st.st_size;
  // A header at the start; a footer at the end or in front of an ID3v1 tag.
  return !TagClaimsPastEnd(fd, 0, size) && !TagClaimsPastEnd(fd, size - 10, size) &&
         !TagClaimsPastEnd(fd, size - 128 - 10, size);
}

void ReadFileTags(MadplayPlayer* player) {
  // The flag belongs to one entry and must not carry over from the previous one.
  player->options &= ~PlayerOptionStreamId3;
  // A tag that claims more bytes than the file holds is damaged: it is not read, and decoding
  // steps over the bytes it claims.
  if (!FileTagsFit(player->input.fd)) return;
  const off_t position = lseek(player->input.fd, 0, SEEK_CUR);
  // id3_file_close closes the descriptor it works on, so it gets a duplicate and the player's own
  // stays open. If the open fails, the duplicate is closed here.
  const int duplicate = dup(player->input.fd);
  struct id3_file* file = duplicate == -1 ? nullptr : id3_file_fdopen(duplicate, ID3_FILE_MODE_READONLY);
  if (file == nullptr) {
    if (duplicate != -1) close(duplicate);
    player->options |= PlayerOptionStreamId3;
  } else {
    // The tag belongs to the file object, so it is processed before the close and not deleted
    // separately.
    MadplayProcessId3(id3_file_tag(file), player);
    id3_file_close(file);
  }
  // The duplicate shares the file position; decoding starts where the entry stood.
  if (position != -1) lseek(player->input.fd, position, SEEK_SET);
}

// Opens, decodes and closes the current entry. A result of -1 makes PlayAll drop it from the list.
int PlayOne(MadplayPlayer* player, bool withTags) {
  auto& input = player->input;
  const char* name = player->playlist.entries[player->playlist.current];

  if (std::strcmp(name, "-") == 0) {
    if (isatty(STDIN_FILENO)) {
      MadplayReportError("stdin", "is a tty");
      return -1;
    }
    input.path = "stdin";
    input.fd = STDIN_FILENO;
  } else {
    input.path = name;
    // Here 0 stands for not open yet, so a descriptor placed in the player beforehand is used in
    // place of the name.
    if (input.fd == 0) input.fd = open(name, O_RDONLY);
    if (input.fd == -1) {
      MadplayReportError(input.path, ":open");
      input.fd = 0;
      return -1;
    }
  }

  if (player->verbosity >= 0 && player->playlist.size > 1) MadplayMessage(">> %s\n", input.path);

  // Cleared before tags and frames are read, since decoding fills the total time and may apply a
  // gain again for this entry.
  player->stats.totalBytes = 0;
  player->stats.totalTime = mad_timer_zero;
  if (!(player->options & PlayerOptionIgnoreVolAdj)) MadplaySetGain(player, GainVolumeAdjust, 0.0);
  player->output.replayGain &= ~ReplayGainApplied;

  if (withTags) ReadFileTags(player);

  int result = DecodeFile(player, withTags);

  if (result == 0 && player->verbosity >= 0 && !(player->options & PlayerOptionShowTagsOnly))
    MadplayShowSummary(player);

  // Standard input is left open. A failed close spoils only a result that was good so far.
  if (input.fd != STDIN_FILENO) {
    if (close(input.fd) == -1 && result == 0) {
      MadplayReportError(input.path, ":close");
      result = -1;
    }
    // The next entry is opened by its name again.
    input.fd = 0;
  }
  return result;
}

// Walks the list once per repetition. Size is the number of slots and length the number of entries
// that have not failed; failed slots become null in the caller's array. When length reaches 0 even
// an endless repetition ends.
int PlayAll(MadplayPlayer* player, bool withTags) {
  auto& list = player->playlist;
  if ((player->options & PlayerOptionShuffle) && list.size > 0) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < list.size; ++i) std::swap(list.entries[i], list.entries[std::rand() % list.size]);
  }

  int result = 0;
  while (list.length > 0) {
    // Counted down before the pass: a repeat of 1 plays once and the next check finds 0.
    if (player->repeat != -1) {
      if (player->repeat == 0) break;
      --player->repeat;
    }

    while (list.current < list.size) {
      if (list.entries[list.current] == nullptr) {
        ++list.current;
        continue;
      }

      // Reset first, because PlayOne may leave another control value behind, which the switch
      // below acts on.
      player->control = PlayerControlDefault;
      if (PlayOne(player, withTags) == -1) {
        list.entries[list.current] = nullptr;
        --list.length;
        result = -1;
      }

      if ((player->options & PlayerOptionTimed) && mad_timer_compare(player->stats.globalTimer, player->globalStop) > 0)
        return result;

      switch (player->control) {
        case PlayerControlDefault: {
          const int next = list.current + 1;
          // With more passes to come, the next entry is swapped with one up to half the list
          // ahead, wrapping at the end: with 10 slots and next 4, the other is 4 to 8. In the last
          // pass, where repeat is 0, a wrap could bring back a played entry and lose an unplayed
          // one.
          if ((player->options & PlayerOptionShuffle) && player->repeat != 0 && next < list.size) {
            const int other = (next + std::rand() % ((list.size + 1) / 2)) % list.size;
            std::swap(list.entries[next], list.entries[other]);
          }
          list.current = next;
          break;
        }
        case PlayerControlNext: ++list.current; break;
        case PlayerControlPrevious: {
          int previous = list.current - 1;
          while (previous >= 0 && list.entries[previous] == nullptr) --previous;
          // With no playable entry before this one, the pass ends.
          list.current = previous >= 0 ? previous : list.size;
          break;
        }
        case PlayerControlReplay: break;
        case PlayerControlStop: list.current = 0; return result;
      }
    }
    list.current = 0;
  }
  return result;
}

// Steps 1 to 5 of a run: playlist, ancillary file, filters, gain, output start and lead-in
// silence. `started` tells whether the output was started (and so must be finished).
int StartRun(MadplayPlayer* player, int count, const char** names, AudioControl* control, bool* started) {
  *started = false;
  // The array stays the caller's, but PlayAll reorders it and clears slots in it.
  player->playlist.entries = names;
  player->playlist.length = count;
  player->playlist.size = count;
  player->playlist.current = 0;

  auto& ancillary = player->ancillary;
  if (ancillary.path != nullptr) {
    // Two streams written to one path would overwrite each other.
    if (player->output.path != nullptr && std::strcmp(ancillary.path, player->output.path) == 0) {
      MadplayReportError(nullptr, "ancillary and audio output have same path");
      return -1;
    }
    if (std::strcmp(ancillary.path, "-") == 0) {
      ancillary.file = stdout;
    } else {
      ancillary.file = std::fopen(ancillary.path, "wb");
      if (ancillary.file == nullptr) {
        MadplayReportError(ancillary.path, ":fopen");
        return -1;
      }
    }
  }

  if (MadplaySetupFilters(player) == -1) {
    MadplayReportError("filter", "not enough memory to allocate filters");
    return -1;
  }

  MadplaySetGain(player, 0, 0.0);

  if (player->output.command != nullptr) {
    AudioControlInit(control, AudioCommandInit);
    control->init.path = player->output.path;
    if (player->output.command(control) == -1) {
      MadplayReportError("audio", "%s", g_audioError);
      return -1;
    }
    *started = true;

    if ((player->options & PlayerOptionSkip) && mad_timer_sign(player->globalStart) < 0) {
      // A start of -5 sets the timer to -5 before five seconds of silence, which advance it to 0
      // where the first entry begins. By then it is past the start, so no frame is skipped.
      player->stats.globalTimer = player->globalStart;
      if (MadplaySilence(player, mad_timer_abs(player->globalStart), "lead-in") == -1) return -1;
    }
  }
  return 0;
}

void CloseAncillary(MadplayPlayer* player) {
  auto& ancillary = player->ancillary;
  if (ancillary.file == nullptr) return;
  if (ancillary.length != 0) {
    // The last bits are aligned to the top of a byte and filled with zeros: the three bits 101 are
    // written as 0xA0.
    std::fputc((ancillary.buffer << (8 - ancillary.length)) & 0xFF, ancillary.file);
    ancillary.length = 0;
  }
  if (ancillary.file != stdout) {
    std::fclose(ancillary.file);
  } else {
    std::fflush(stdout);
  }
  ancillary.file = nullptr;
}

// The output is finished whenever it was started, even if the lead-in silence failed afterwards,
// and the ancillary file is closed on every path.
int Run(MadplayPlayer* player, int count, const char** names, bool withTags) {
  AudioControl control;
  bool started = false;
  int result = StartRun(player, count, names, &control, &started);

  if (result == 0) result = PlayAll(player, withTags);

  if (started) {
    AudioControlInit(&control, AudioCommandFinish);
    if (player->output.command(&control) == -1) {
      MadplayReportError("audio", "%s", g_audioError);
      result = -1;
    }
  }

  CloseAncillary(player);
  return result;
}

}  // namespace

int MadplayPlayerRun(MadplayPlayer* player, int count, const char** names) { return Run(player, count, names, true); }

// Neither reads ID3 tags nor resets the stored frame tag, and the byte offset goes on from its
// previous value.
int MadplayPlayerRunNoTags(MadplayPlayer* player, int count, const char** names) {
  return Run(player, count, names, false);
}

// Plays zeros for the given time and advances the global timer with it. It needs an output command
// that is already initialised.
int MadplaySilence(MadplayPlayer* player, mad_timer_t length, const char* label) {
  auto& output = player->output;
  AudioControl control;
  AudioControlInit(&control, AudioCommandConfig);
  control.config.channels = 2;
  control.config.speed = 44100;
  control.config.precision = 0;
  if (output.command(&control) == -1) {
    MadplayReportError("silence", "%s", g_audioError);
    return -1;
  }
  // Recorded as the current format, so a first block with the same channels and rate does not
  // configure the output again.
  output.channelsIn = output.channelsOut = control.config.channels;
  output.speedIn = output.speedOut = control.config.speed;
  // The rate is a divisor for the block duration below and must not be 0.
  if (output.speedOut == 0) {
    MadplayReportError("silence", "no sample rate");
    return -1;
  }

  uint32_t block = output.speedOut < kMadplayMaxBlock ? output.speedOut : kMadplayMaxBlock;
  auto* samples = static_cast<mad_fixed_t*>(std::calloc(block, sizeof(mad_fixed_t)));
  if (samples == nullptr) {
    MadplayReportError("silence", "not enough memory to allocate sample buffer");
    return -1;
  }

  int result = 0;
  mad_timer_t unit;
  mad_timer_set(&unit, 0, block, output.speedOut);
  mad_timer_t played = mad_timer_zero;
  while (mad_timer_compare(played, length) < 0) {
    mad_timer_t rest = played;
    mad_timer_negate(&rest);
    mad_timer_add(&rest, length);
    // The last block shrinks to what is left: at 44100 Hz with blocks of 1000, 0.05 seconds are
    // 2205 samples, played as 1000, 1000 and 205.
    if (mad_timer_compare(rest, unit) < 0) {
      block = static_cast<uint32_t>(mad_timer_count(rest, static_cast<enum mad_units>(output.speedOut)));
      unit = rest;
    }

    if ((player->options & PlayerOptionTtyControl) && MadplayTtyFilter(player, nullptr) != MAD_FLOW_CONTINUE) {
      result = -1;
      break;
    }

    AudioControlInit(&control, AudioCommandPlay);
    control.play.nsamples = block;
    control.play.samples[0] = samples;
    // Both channels can share one block, since it holds nothing but zeros.
    control.play.samples[1] = output.channelsOut == 2 ? samples : nullptr;
    control.play.mode = output.sampleMode;
    control.play.stats = &player->stats.audio;
    if (output.command(&control) == -1) {
      MadplayReportError("silence", "%s", g_audioError);
      result = -1;
      break;
    }

    mad_timer_add(&played, unit);
    mad_timer_add(&player->stats.globalTimer, unit);
    if (player->verbosity > 0) MadplayShowStatus(&player->stats, nullptr, label, 0);
  }

  std::free(samples);
  return result;
}

// First call of the buffer player; MadplayPlayBufferStep and MadplayReleaseBufferPlayer follow.
// The output stays open between steps, so only the release finishes it.
int MadplayStartBufferPlayer(MadplayPlayer* player, int count, const char** names) {
  bool started = false;
  return StartRun(player, count, names, &player->bufferControl, &started);
}

// Expects the next bytes in player->input. The decoder is built on the first step, so the mode,
// the output command and the downsample and CRC options must be settled by then. Statistics are
// reset only there and run on over all buffers.
int MadplayPlayBufferStep(MadplayPlayer* player) {
  if (player->decoder == nullptr) {
    player->decoder = static_cast<MadplayDecoder*>(std::calloc(1, sizeof(MadplayDecoder)));
    if (player->decoder == nullptr) return -1;
    MadplayResetFileStats(player);
    InitDecoder(player, player->decoder, DecodeInputBuffer);
  }
  return MadplayDecoderRunKept(player->decoder, 0);
}

void MadplayReleaseBufferPlayer(MadplayPlayer* player) {
  if (player->decoder != nullptr) {
    MadplayDecoderFreeWork(player->decoder);
    std::free(player->decoder);
    player->decoder = nullptr;
  }
  std::free(player->bufferJoin);
  player->bufferJoin = nullptr;
  player->bufferJoinLength = 0;
  MadplayPlayerFinish(player);
  if (player->output.command != nullptr) {
    AudioControlInit(&player->bufferControl, AudioCommandFinish);
    player->output.command(&player->bufferControl);
  }
  CloseAncillary(player);
}
