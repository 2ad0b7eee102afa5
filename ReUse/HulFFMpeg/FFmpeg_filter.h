// Filter graphs of the engine: every decoded picture or sound block reaches its encoder through a
// libavfilter graph. A simple graph (one input, one output) is made for each encoded output stream
// that is fed by an input stream; a complex graph comes from each "filter_complex" description.
// These functions build the graphs: buffer sources fed by the decoders, buffer sinks read by the
// encoders, and the scaling, format, resampling, volume and channel-mapping filters that the
// stream settings ask for. They work on the records of one engine run (FFmpegRecords.h) and read
// the engine's option values from its globals.
#pragma once

#include "ReUse/HulFFMpeg/FFmpegRecords.h"

struct FFmpegToolGlobals;

// A new simple graph joining `ist` to `ost`, appended to the engine's graphs.
FilterGraph* init_simple_filtergraph(InputStream* ist, OutputStream* ost, FFmpegToolGlobals* G);
// Binds one open input pad of a new complex graph to an input stream (labelled "file[:spec]", or
// the first unused stream of the pad's type).
void init_input_filter(FilterGraph* fg, AVFilterInOut* in, FFmpegToolGlobals* G);
// Builds (or rebuilds) the library graph of `fg`; 0 or a negative error code.
int configure_filtergraph(FilterGraph* fg, FFmpegToolGlobals* G);
// Connects one graph output to its output stream through a buffer sink.
int configure_output_filter(FilterGraph* fg, OutputFilter* ofilter, AVFilterInOut* out, FFmpegToolGlobals* G);
// The pixel format the encoder will take for `target` (the best of its list when it lacks it).
enum AVPixelFormat choose_pixel_fmt(AVStream* st, AVCodecContext* enc_ctx, const AVCodec* codec,
                                    enum AVPixelFormat target);
// Makes the encoder context's sample format one that the encoder takes.
void choose_sample_fmt(AVStream* st, AVCodecContext* enc_ctx, const AVCodec* codec);
// 1 when one of the graph's inputs is fed by `ist`.
int ist_in_filtergraph(FilterGraph* fg, InputStream* ist);
// Prepares the picture canvas of a subtitle stream that feeds a video pad.
int sub2video_prepare(InputStream* ist, FFmpegToolGlobals* G);
