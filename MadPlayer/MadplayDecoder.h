// The decoder run loop: pulls input, decodes frame headers and frames with libmad, synthesises PCM
// and hands each step to callbacks whose flow values steer the loop. Four hooks serve the
// library's non-playing modes: a byte-offset hook that ends the run at the first frame that passes
// the filter and says where it stands, a write-frames hook whose presence ends the run at that
// frame, and two scan hooks that see every header and keep the frame from being decoded. A second
// loop decodes buffer after buffer with the state kept between calls.
#pragma once

#include <mad.h>

typedef int (*DecodeInputFn)(void* data, struct mad_stream* stream);
typedef int (*DecodeHeaderFn)(void* data, const struct mad_header* header);
typedef int (*DecodeFilterFn)(void* data, const struct mad_stream* stream, struct mad_frame* frame);
typedef int (*DecodeOutputFn)(void* data, const struct mad_header* header, struct mad_pcm* pcm);
typedef int (*DecodeErrorFn)(void* data, struct mad_stream* stream, struct mad_frame* frame);
typedef int (*WriteFramesHookFn)(const unsigned char* bytes, unsigned long length);
// count: the frame's position in the current buffer when `found`, else the bytes of the buffer
// that the stream has consumed.
typedef int (*ByteOffsetHookFn)(void* data, struct mad_frame* frame, unsigned long count, int found);
typedef int (*ScanHookFn)(void* data, const struct mad_header* header);

// Stream, frame and synthesis of one decoder.
struct MadplayDecoderWork {
  struct mad_stream stream;
  struct mad_frame frame;
  struct mad_synth synth;
};

struct MadplayDecoder {
  int mode;     // -1 after init, then the run mode (only 0, synchronous, is run)
  int options;  // MAD_OPTION_IGNORECRC, MAD_OPTION_HALFSAMPLERATE
  MadplayDecoderWork* work;
  void* data;  // passed first to every callback
  DecodeInputFn input;
  DecodeHeaderFn header;
  DecodeFilterFn filter;
  DecodeOutputFn output;
  WriteFramesHookFn writeFrames;
  ByteOffsetHookFn byteOffset;
  ScanHookFn scan4;
  ScanHookFn scan5;
  DecodeErrorFn error;
};

void MadplayDecoderInit(MadplayDecoder* decoder, void* data, DecodeInputFn input, DecodeHeaderFn header,
                        DecodeFilterFn filter, DecodeOutputFn output, WriteFramesHookFn writeFrames,
                        ByteOffsetHookFn byteOffset, ScanHookFn scan4, ScanHookFn scan5, DecodeErrorFn error);
// Mode 0: a work area for the run, 0 or -1. Any other mode, or no memory: -1.
int MadplayDecoderRun(MadplayDecoder* decoder, int mode);
// Mode 0: decodes the frames of one more buffer with the state of the previous calls.
int MadplayDecoderRunKept(MadplayDecoder* decoder, int mode);
int MadplayDecoderFinish(MadplayDecoder* decoder);
// Frees a work area kept by MadplayDecoderRunKept.
void MadplayDecoderFreeWork(MadplayDecoder* decoder);
// Error handling when no error callback is given: a second bad-CRC frame in a row is muted.
int DefaultDecodeError(void* badFrameFlag, struct mad_stream* stream, struct mad_frame* frame);
