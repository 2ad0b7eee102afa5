/*
 * Drives libmad over input supplied by callbacks, passing each frame through header check, filter,
 * synthesis and output. MadplayDecoderRun allocates a work area, loops until a callback ends the
 * run or the input is used up, and frees it all. MadplayDecoderRunKept decodes what the current
 * buffer holds and keeps the work area, so the next call continues in mid-stream until
 * MadplayDecoderFreeWork. Callbacks steer both loops with libmad's flow codes, and Loop gives both
 * the same error handling and synthesis step. MadplayDecoderInit must come first, as the other
 * functions test the work pointer.
 */
#include "MadPlayer/MadplayDecoder.h"

#include <cstdlib>

void MadplayDecoderInit(MadplayDecoder* decoder, void* data, DecodeInputFn input, DecodeHeaderFn header,
                        DecodeFilterFn filter, DecodeOutputFn output, WriteFramesHookFn writeFrames,
                        ByteOffsetHookFn byteOffset, ScanHookFn scan4, ScanHookFn scan5, DecodeErrorFn error) {
  decoder->mode = -1;
  decoder->options = 0;
  decoder->work = nullptr;
  decoder->data = data;
  decoder->input = input;
  decoder->header = header;
  decoder->filter = filter;
  decoder->output = output;
  decoder->writeFrames = writeFrames;
  decoder->byteOffset = byteOffset;
  decoder->scan4 = scan4;
  decoder->scan5 = scan5;
  decoder->error = error;
}

// The first frame with a bad CRC is used as decoded, and further ones in a row are muted; the
// loops clear the flag after a good frame. Any other error gives CONTINUE, which drops the frame.
int DefaultDecodeError(void* badFrameFlag, struct mad_stream* stream, struct mad_frame* frame) {
  int* bad = static_cast<int*>(badFrameFlag);
  if (stream->error == MAD_ERROR_BADCRC) {
    if (*bad) {
      mad_frame_mute(frame);
    } else {
      *bad = 1;
    }
    return MAD_FLOW_IGNORE;
  }
  return MAD_FLOW_CONTINUE;
}

namespace {

// What both loops share: the work area's records, the error handling and the synthesis step.
struct Loop {
  // The work area must exist already. A caller's error callback gets the caller's data, while the
  // default one gets the address of badFrame in this very object, so a copied Loop would still
  // point into the original.
  explicit Loop(MadplayDecoder* owner)
      : decoder(owner),
        stream(&owner->work->stream),
        frame(&owner->work->frame),
        synth(&owner->work->synth),
        errorFn(owner->error != nullptr ? owner->error : DefaultDecodeError),
        errorData(owner->error != nullptr ? owner->data : &badFrame) {}

  void InitStream() {
    mad_stream_init(stream);
    mad_frame_init(frame);
    mad_synth_init(synth);
    // Comes after mad_stream_init, which resets the options to 0.
    mad_stream_options(stream, decoder->options);
  }

  int Error() { return errorFn(errorData, stream, frame); }

  // Synthesises the frame and hands the PCM to the output callback.
  int Output() {
    mad_synth_frame(synth, frame);
    return decoder->output != nullptr ? decoder->output(decoder->data, &frame->header, &synth->pcm) : MAD_FLOW_CONTINUE;
  }

  MadplayDecoder* decoder;
  struct mad_stream* stream;
  struct mad_frame* frame;
  struct mad_synth* synth;
  int badFrame = 0;  // the previous frame had a bad CRC (when no error callback is given)
  DecodeErrorFn errorFn;
  void* errorData;
};

// STOP and BREAK end a run, with 0 and -1.
bool EndsRun(int flow, int* result) {
  if (flow == MAD_FLOW_STOP) {
    *result = 0;
    return true;
  }
  if (flow == MAD_FLOW_BREAK) {
    *result = -1;
    return true;
  }
  return false;
}

int RunLoop(MadplayDecoder* decoder) {
  if (decoder->input == nullptr) return 0;

  Loop loop(decoder);
  struct mad_stream* stream = loop.stream;
  struct mad_frame* frame = loop.frame;
  loop.InitStream();

  int result = 0;
  do {
    const int input = decoder->input(decoder->data, stream);
    if (EndsRun(input, &result)) goto done;
    // In a do-while loop this jumps to the condition at the bottom, so input is asked for again
    // only if the stream's last error was MAD_ERROR_BUFLEN.
    if (input == MAD_FLOW_IGNORE) continue;

    while (true) {
      if (decoder->header != nullptr) {
        // Decoding the header first lets the callback skip a frame before the costly part;
        // mad_frame_decode then carries on from this header rather than reading another.
        if (mad_header_decode(&frame->header, stream) == -1) {
          // An unrecoverable error leaves the inner loop. MAD_ERROR_BUFLEN is the ordinary case,
          // meaning that the buffer is used up, and leads to the next input call.
          if (!MAD_RECOVERABLE(stream->error)) break;
          if (EndsRun(loop.Error(), &result)) goto done;
          continue;
        }
        const int header = decoder->header(decoder->data, &frame->header);
        if (EndsRun(header, &result)) goto done;
        if (header == MAD_FLOW_IGNORE) continue;  // skipped undecoded
      }

      // The scan hooks see headers only. They need a header callback to be set as well, because
      // the header decoding above is what moves the stream forward.
      if (decoder->scan4 != nullptr) {
        decoder->scan4(decoder->data, &frame->header);
        continue;
      }
      if (decoder->scan5 != nullptr) {
        decoder->scan5(decoder->data, &frame->header);
        continue;
      }

      if (mad_frame_decode(frame, stream) == -1) {
        if (!MAD_RECOVERABLE(stream->error)) break;
        const int error = loop.Error();
        if (EndsRun(error, &result)) goto done;
        if (error != MAD_FLOW_IGNORE) continue;  // IGNORE goes on with the frame as decoded so far
      } else {
        loop.badFrame = 0;
      }

      if (decoder->filter != nullptr) {
        const int filter = decoder->filter(decoder->data, stream, frame);
        if (EndsRun(filter, &result)) goto done;
        if (filter == MAD_FLOW_IGNORE) continue;
      }

      if (decoder->byteOffset != nullptr) {
        // The first frame that passes the filter settles the question. Its offset counts from the
        // start of the current buffer, the 1 marks it as found, and the run ends with result 0.
        decoder->byteOffset(decoder->data, frame, static_cast<unsigned long>(stream->this_frame - stream->buffer), 1);
        goto done;
      }
      // The hook is not called here; its presence alone ends the run at the first frame that
      // passes the filter.
      if (decoder->writeFrames != nullptr) goto done;

      if (EndsRun(loop.Output(), &result)) goto done;
    }

    if (decoder->byteOffset != nullptr) {
      // The buffer ran out with no frame accepted, so the hook gets the bytes used, marked 0. If
      // the next frame would start at byte 8000 of an 8192-byte buffer, it gets 8000; this happens
      // once per buffer.
      const unsigned long consumed = stream->next_frame != nullptr && stream->buffer != nullptr
                                         ? static_cast<unsigned long>(stream->next_frame - stream->buffer)
                                         : 0;
      decoder->byteOffset(decoder->data, frame, consumed, 0);
    }
  } while (stream->error == MAD_ERROR_BUFLEN);

  // Reached when the last error was something other than a need for more data.
  result = -1;

done:
  // Every exit after InitStream passes here, so libmad's own allocations are released before the
  // work area is freed.
  mad_frame_finish(frame);
  mad_stream_finish(stream);
  return result;
}

int RunKeptLoop(MadplayDecoder* decoder) {
  // Rebuilt on each call, so the default handler's memory of a bad CRC does not reach into the
  // next buffer, unlike the stream, frame and synthesis state.
  Loop loop(decoder);
  struct mad_stream* stream = loop.stream;

  // A stream that has never been given a frame starts afresh; otherwise it goes on as the last
  // call left it (bit reservoir, synthesis state, buffer positions).
  if (stream->this_frame == nullptr) loop.InitStream();

  // The flow code is not looked at; whether there is anything to decode shows in the stream's
  // buffer pointer.
  if (decoder->input != nullptr) decoder->input(decoder->data, stream);
  if (stream->buffer == nullptr) return 0;

  int result = 0;
  while (true) {
    if (mad_frame_decode(loop.frame, stream) == -1) {
      if (!MAD_RECOVERABLE(stream->error)) return 0;  // more input is needed: the state stays
      const int error = loop.Error();
      if (EndsRun(error, &result)) return result;
      if (error != MAD_FLOW_IGNORE) continue;
    } else {
      loop.badFrame = 0;
    }
    if (EndsRun(loop.Output(), &result)) return result;
  }
}

}  // namespace

int MadplayDecoderRun(MadplayDecoder* decoder, int mode) {
  // Only mode 0 is accepted, and other values return before the decoder is changed.
  if (mode != 0) return -1;
  decoder->mode = mode;
  auto* work = static_cast<MadplayDecoderWork*>(std::malloc(sizeof(MadplayDecoderWork)));
  if (work == nullptr) return -1;
  decoder->work = work;
  const int result = RunLoop(decoder);
  std::free(work);
  // Keeps a later kept run or MadplayDecoderFreeWork from using the freed area.
  decoder->work = nullptr;
  return result;
}

int MadplayDecoderRunKept(MadplayDecoder* decoder, int mode) {
  if (mode != 0) return -1;
  decoder->mode = mode;
  if (decoder->work == nullptr) {
    // Zeroed memory is required: RunKeptLoop takes a null this_frame as the sign of a stream not
    // yet initialised, and MadplayDecoderFreeWork tests the same field.
    decoder->work = static_cast<MadplayDecoderWork*>(std::calloc(1, sizeof(MadplayDecoderWork)));
    if (decoder->work == nullptr) return -1;
  }
  return RunKeptLoop(decoder);
}

int MadplayDecoderFinish(MadplayDecoder*) { return 0; }

void MadplayDecoderFreeWork(MadplayDecoder* decoder) {
  if (decoder->work == nullptr) return;
  // libmad's parts are finished only if the stream shows signs of use; an area that is still all
  // zero holds nothing of theirs to release.
  if (decoder->work->stream.this_frame != nullptr || decoder->work->stream.main_data != nullptr) {
    mad_frame_finish(&decoder->work->frame);
    mad_stream_finish(&decoder->work->stream);
  }
  std::free(decoder->work);
  decoder->work = nullptr;
}
