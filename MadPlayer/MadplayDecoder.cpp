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

int RunLoop(MadplayDecoder* decoder) {
  if (decoder->input == nullptr) return 0;

  Loop loop(decoder);
  struct mad_stream* stream = loop.stream;
  struct mad_frame* frame = loop.frame;
  loop.InitStream();

  int result = 0;
  do {
    switch (decoder->input(decoder->data, stream)) {
      case MAD_FLOW_STOP:
        goto done;
      case MAD_FLOW_BREAK:
        result = -1;
        goto done;
      case MAD_FLOW_IGNORE:
        continue;
      default:
        break;
    }

    while (true) {
      if (decoder->header != nullptr) {
        if (mad_header_decode(&frame->header, stream) == -1) {
          if (!MAD_RECOVERABLE(stream->error)) break;
          switch (loop.Error()) {
            case MAD_FLOW_STOP:
              goto done;
            case MAD_FLOW_BREAK:
              result = -1;
              goto done;
            default:
              continue;
          }
        }
        switch (decoder->header(decoder->data, &frame->header)) {
          case MAD_FLOW_STOP:
            goto done;
          case MAD_FLOW_BREAK:
            result = -1;
            goto done;
          case MAD_FLOW_IGNORE:
            continue;
          default:
            break;
        }
      }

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
        switch (loop.Error()) {
          case MAD_FLOW_STOP:
            goto done;
          case MAD_FLOW_BREAK:
            result = -1;
            goto done;
          case MAD_FLOW_IGNORE:
            break;
          default:
            continue;
        }
      } else {
        loop.badFrame = 0;
      }

      if (decoder->filter != nullptr) {
        switch (decoder->filter(decoder->data, stream, frame)) {
          case MAD_FLOW_STOP:
            goto done;
          case MAD_FLOW_BREAK:
            result = -1;
            goto done;
          case MAD_FLOW_IGNORE:
            continue;
          default:
            break;
        }
      }

      if (decoder->byteOffset != nullptr) {
        decoder->byteOffset(decoder->data, frame, static_cast<unsigned long>(stream->this_frame - stream->buffer), 1);
        goto done;
      }
      if (decoder->writeFrames != nullptr) goto done;

      switch (loop.Output()) {
        case MAD_FLOW_STOP:
          goto done;
        case MAD_FLOW_BREAK:
          result = -1;
          goto done;
        default:
          break;
      }
    }

    if (decoder->byteOffset != nullptr) {
      const unsigned long consumed =
          stream->next_frame != nullptr && stream->buffer != nullptr
              ? static_cast<unsigned long>(stream->next_frame - stream->buffer)
              : 0;
      decoder->byteOffset(decoder->data, frame, consumed, 0);
    }
  } while (stream->error == MAD_ERROR_BUFLEN);

  result = -1;

done:
  mad_frame_finish(frame);
  mad_stream_finish(stream);
  return result;
}

int RunKeptLoop(MadplayDecoder* decoder) {
  Loop loop(decoder);
  struct mad_stream* stream = loop.stream;

  // A stream that has never been given a frame starts afresh; otherwise it goes on as the last
  // call left it (bit reservoir, synthesis state, buffer positions).
  if (stream->this_frame == nullptr) loop.InitStream();

  if (decoder->input != nullptr) decoder->input(decoder->data, stream);
  if (stream->buffer == nullptr) return 0;

  while (true) {
    if (mad_frame_decode(loop.frame, stream) == -1) {
      if (!MAD_RECOVERABLE(stream->error)) return 0;
      switch (loop.Error()) {
        case MAD_FLOW_STOP:
          return 0;
        case MAD_FLOW_BREAK:
          return -1;
        case MAD_FLOW_IGNORE:
          break;
        default:
          continue;
      }
    } else {
      loop.badFrame = 0;
    }

    switch (loop.Output()) {
      case MAD_FLOW_STOP:
        return 0;
      case MAD_FLOW_BREAK:
        return -1;
      default:
        break;
    }
  }
}

}  // namespace

int MadplayDecoderRun(MadplayDecoder* decoder, int mode) {
  if (mode != 0) return -1;
  decoder->mode = mode;
  auto* work = static_cast<MadplayDecoderWork*>(std::malloc(sizeof(MadplayDecoderWork)));
  if (work == nullptr) return -1;
  decoder->work = work;
  const int result = RunLoop(decoder);
  std::free(work);
  decoder->work = nullptr;
  return result;
}

int MadplayDecoderRunKept(MadplayDecoder* decoder, int mode) {
  if (mode != 0) return -1;
  decoder->mode = mode;
  if (decoder->work == nullptr) {
    decoder->work = static_cast<MadplayDecoderWork*>(std::calloc(1, sizeof(MadplayDecoderWork)));
    if (decoder->work == nullptr) return -1;
  }
  return RunKeptLoop(decoder);
}

int MadplayDecoderFinish(MadplayDecoder*) { return 0; }

void MadplayDecoderFreeWork(MadplayDecoder* decoder) {
  if (decoder->work == nullptr) return;
  if (decoder->work->stream.this_frame != nullptr || decoder->work->stream.main_data != nullptr) {
    mad_frame_finish(&decoder->work->frame);
    mad_stream_finish(&decoder->work->stream);
  }
  std::free(decoder->work);
  decoder->work = nullptr;
}
