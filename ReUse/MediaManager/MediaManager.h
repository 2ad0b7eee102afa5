// Media information for any file, its frames and thumbnails, and the driver of the external
// FFmpeg program (cuts, mixes, merges, frame grabs and its report parsed into stream records).
// Free functions; no state survives a call.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ReUse/QorMan/Common/QorRecords.h"
#include "platform/base/Collections.h"
#include "platform/base/base.h"

namespace Gdiplus {
class Image;
class Bitmap;
}  // namespace Gdiplus

// The fields of a clip description that the probes fill: the source's start and length in
// milliseconds and its container format's short name (at most 19 characters). The project model
// copies them into its clip records.
struct MediaClipInfo {
  int64_t start = 0;
  char formatName[20] = {};
  int64_t sourceLength = 0;
  int64_t timelineLength = 0;
};

// ---- In-process information and frames ----
// The progress value of the shared progress window (0 to 100); the frame calls on recordings
// raise it to 10, 50 and 80.
extern std::atomic<int> g_progressPercent;

// Start and duration (ms), format name and one record per video and audio stream (the audio
// duration in milliseconds); nothing is filled when the file does not open.
void GetMediaInfo(CString path, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio, CArray<VideoStreamInfo>* video);
// Start and duration and the audio streams (their duration in seconds).
void GetAudioInfo(CString path, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio);
// The container duration in ms; 0 when the file does not open.
int64_t GetMediaDuration(CString path);
// The stream records, start and duration of an own recording; the format name is its extension.
void GetRecordingMediaInfo(CString path, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio,
                           CArray<VideoStreamInfo>* video);
// The frame at the time as a new bitmap (the caller deletes it), or null. openDecoder: null, an
// open CQorDecoder for a recording, or an open CMediaReader for other files. A picture that does
// not come within a bounded stretch of the file past the time (a damaged file whose pictures never
// decode) is none, as for a file that cannot be read: the file is not read to its end for it. So
// are the pictures and thumbnails below.
Gdiplus::Bitmap* GetFrameAtTime(CString path, void* openDecoder, int stream, int64_t timeMs);
Gdiplus::Bitmap* GetDecoderFrameAtTime(void* decoder, int stream, int64_t timeMs, int isRecording);
// The frame at the time of the file's first picture stream, wherever the file keeps it among its
// streams (an own recording's stream 0); a new bitmap or null, as GetFrameAtTime. With a
// `maxWidth` x `maxHeight` bound (both above 0) it is fitted within it at its own proportions, in
// the conversion of the decoded picture (a picture that fits keeps its size).
Gdiplus::Bitmap* GetPictureAtTime(CString path, int64_t timeMs, int maxWidth = 0, int maxHeight = 0);
// The same picture as it is shown whole (a first frame in a list, a thumbnail): at the proportions
// its samples make (a PAL camera's 720 x 576 picture of 16:9 comes 1024 x 576), turned as its file
// says; a new bitmap or null. With a bound it is fitted within it at those proportions, in the same
// conversion.
Gdiplus::Bitmap* GetShownPictureAtTime(CString path, int64_t timeMs, int maxWidth = 0, int maxHeight = 0);
// The size the file's first picture stream is shown at (its samples' proportions and its turn);
// false for a file that does not open, has no picture stream or is an own recording.
bool GetShownPictureSize(CString path, int* width, int* height);
// A new 60 x 60 picture of the frame at the time, stretched; null without a frame.
Gdiplus::Bitmap* GetThumbnailAtTime(CString path, int stream, int64_t timeMs);
// Binds the FFmpeg libraries from the folder (only the process's first call counts).
void LoadMediaLibraries(const char* folder);
// 1 when the extension names a video format ("avi", "mpg", "mp4", "flv", "swf", "3gp", "mov").
int IsVideoFileExtension(CString path);

// ---- The external FFmpeg program ----
// Folders are given without a trailing '/'. The program is "ffmpeg" in the tool folder; it is
// started directly with an argument vector (file names pass unchanged, whatever they hold), its
// output and errors go into the operation's report file in the temporary folder, and each
// operation returns when the program has ended; a program that writes nothing for a minute is
// taken to hang, stopped and reported in the report file. Start and length of the cuts are in
// seconds; times of the frame operations in milliseconds.

// Report files, by operation.
constexpr const char* kFrameReportName = "cmdtemp.dat";
constexpr const char* kCutReportName = "transcmdtemp.dat";
constexpr const char* kMergeReportName = "mergecmdtemp.dat";
constexpr const char* kGrabFrameName = "frtmp.dat";

// True when the program ran to its end (false: it could not start or was stopped).
bool CutMediaByTool(CString toolFolder, CString tempFolder, CString input, int64_t start, int64_t length,
                    CString output);
void ConvertToMp3ByTool(CString toolFolder, CString tempFolder, CString input, MediaClipInfo* clip,
                        CArray<AudioStreamInfo>* audio);
void GetMediaInfoByTool(CString toolFolder, CString tempFolder, CString input, MediaClipInfo* clip,
                        CArray<AudioStreamInfo>* audio, CArray<VideoStreamInfo>* video);
// `count` frames from startMs into output (one file) or, with an empty output, into "1.dat",
// "2.dat", ... (JPEG) in the temporary folder. *endMs: the time the program reached, -1 when its
// report has no final size line; untouched when it wrote no report.
void ExtractFramesByTool(CString toolFolder, CString tempFolder, CString input, CString output, int64_t startMs,
                         int count, int64_t* endMs);
void ExtractFrameByTool(CString toolFolder, CString input, CString tempFolder, CString output, int64_t timeMs);
Gdiplus::Image* GrabFrameBitmap(CString toolFolder, CString input, CString tempFolder, int64_t timeMs);
HBITMAP GrabFrameHBitmap(CString toolFolder, CString input, CString tempFolder, int64_t timeMs);
Gdiplus::Image* GrabThumbnailByTool(CString toolFolder, CString input, CString tempFolder, int64_t timeMs);
HBITMAP GrabThumbnailHBitmapByTool(CString toolFolder, CString input, CString tempFolder, int64_t timeMs);
// 1 when the program reports that the input gave it nothing to write (no video stream), else 0.
int GrabFrameByTool(CString toolFolder, CString tempFolder, CString input);
int TranscodeByTool(CString toolFolder, CString tempFolder, CString input, CString output, CString extra, int64_t start,
                    int64_t length, int waitForAudioEnd);
// True when the program ran to its end (false: it could not start or was stopped).
bool MixAudioByTool(CString toolFolder, CString tempFolder, CStringArray* inputs, CString output);
void MergeAudioVideoByTool(int copyStreams, CString toolFolder, CString tempFolder, CStringArray* inputs,
                           CString output);
// Joins the files byte by byte into the output (written beside it and renamed over it).
void ConcatFilesByCopy(CString toolFolder, CString tempFolder, CStringArray* inputs, CString output);
// Copies the video (videoOnly) or the audio of a file into another with the in-process engine.
void SplitAudioVideo(CString input, CString output, int videoOnly);

// ---- Report parsers ----
void ParseAudioInfoText(CString reportPath, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio);
void ParseMediaInfoText(CString reportPath, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio,
                        CArray<VideoStreamInfo>* video);

// The argument vector of an operation (the program first), as it is started.
std::vector<std::string> CutMediaArguments(const CString& toolFolder, const CString& input, int64_t start,
                                           int64_t length, const CString& output);
