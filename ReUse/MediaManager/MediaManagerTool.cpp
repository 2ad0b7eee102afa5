// The driver of the external FFmpeg program: argument vectors, the run with its report, the wait
// and the operations built on it.
#include <algorithm>
#include <string>
#include <vector>

#include "ReUse/DateTimeManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"
#include "ReUse/ProcessManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Process.h"
#include "platform/base/Time.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/WinUser.h"

namespace {

// How long the program may go without writing anything (its report or its output) before it is
// taken to hang. A program that keeps writing is waited for however long it takes.
constexpr DWORD kLongWaitMs = 60000;
constexpr DWORD kShortWaitMs = 60000;

std::string ToolPath(const CString& toolFolder) { return std::string(toolFolder) + "/ffmpeg"; }
std::string InTemp(const CString& tempFolder, const char* name) { return std::string(tempFolder) + "/" + name; }
// Takes seconds, not milliseconds. Cutting and transcoding pass their values straight in, while
// frame extraction holds milliseconds and divides by 1000 first.
std::string Seconds(double seconds) { return std::string(CDateTimeManager::FormatSeconds(seconds)); }

void DeleteIfPresent(const std::string& path) {
  if (CFileManager::FileExists(path.c_str())) DeleteFileA(path.c_str());
}

// Makes a name only, no file. The fresh GUID keeps outputs of different calls apart, and the
// extension must bring its own dot, because FFmpeg chooses the output format by it unless "-f"
// says otherwise.
CString NewTempName(const CString& tempFolder, const char* extension) {
  return CString(tempFolder) + "/" + CGuid::NewGuidText() + extension;
}

}  // namespace

bool IsRecordingPath(const CString& path) {
  // The last dot counts, so "a.b.DQV" gives ".dqv" and matches. A dot in a folder name alone gives
  // something like ".y/file", which matches nothing.
  int dot = path.ReverseFind('.');
  if (dot < 0) return false;
  CString ext = path.Mid(dot);
  ext.MakeLower();
  return ext == ".dqz" || ext == ".dqv" || ext == ".exe";
}

// Starts the program with its standard output and error in the report (made anew); waits,
// handing the thread's window messages below WM_USER on one per pass, until the program has
// ended. The end texts of its report come right before its end, so the wait is for the end
// itself: no output is used unfinished. A program that writes nothing (neither its report nor the
// file its last argument names) for `stallMs` is taken to hang: it is stopped, its report says
// so, and the run has failed. True when the program ran to its end.
bool RunToolAndWait(const std::vector<std::string>& argv, const std::string& report, DWORD stallMs) {
  // With only the program in argv there is no output to watch, and null is passed on instead of a
  // name.
  const std::string output = argv.size() > 1 ? argv.back() : std::string();
  return CProcessManager::RunAndWait(argv, report.c_str(), static_cast<int>(stallMs), TRUE, nullptr,
                                     output.empty() ? nullptr : output.c_str()) != FALSE;
}

// ---- Argument vectors ----

std::vector<std::string> CutMediaArguments(const CString& toolFolder, const CString& input, int64_t start,
                                           int64_t length, const CString& output) {
  // Start and length are in seconds and stand behind "-i", so they apply to the output: 5 and 10
  // keep the input from second 5 to second 15. A start of zero or less is left out, and so is such
  // a length, which then means up to the input's end.
  std::vector<std::string> argv{ToolPath(toolFolder), "-i", std::string(input)};
  if (start > 0) {
    argv.push_back("-ss");
    argv.push_back(Seconds(double(start)));
  }
  if (length > 0) {
    argv.push_back("-t");
    argv.push_back(Seconds(double(length)));
  }
  // The output must stay last: FFmpeg applies options to the file named after them, and
  // RunToolAndWait watches the last argument for growth.
  argv.push_back(std::string(output));
  return argv;
}

// ---- Operations ----

bool CutMediaByTool(CString toolFolder, CString tempFolder, CString input, int64_t start, int64_t length,
                    CString output) {
  // The report has a fixed name in the temp folder and is made anew by each run, so runs that
  // share a folder must not overlap, and a report must be read before the next run.
  return RunToolAndWait(CutMediaArguments(toolFolder, input, start, length, output), InTemp(tempFolder, kCutReportName),
                        kLongWaitMs);
}

// What the caller gets is the clip's times and the audio records, read from the report of a short
// conversion. The MP3 itself is only a means to that report and is deleted with it.
void ConvertToMp3ByTool(CString toolFolder, CString tempFolder, CString input, MediaClipInfo* clip,
                        CArray<AudioStreamInfo>* audio) {
  std::string report = InTemp(tempFolder, kCutReportName);
  // An old report goes first, so that the parser cannot take its text for this input's.
  DeleteIfPresent(report);
  CString output = NewTempName(tempFolder, ".mp3");
  // Start 0 leaves "-ss" out and length 10 stops after ten seconds, so a long input is not
  // converted whole just to have its streams described.
  CutMediaByTool(toolFolder, tempFolder, input, 0, 10, output);
  ParseAudioInfoText(report.c_str(), clip, audio);
  DeleteIfPresent(std::string(output));
  DeleteIfPresent(report);
}

void GetMediaInfoByTool(CString toolFolder, CString tempFolder, CString input, MediaClipInfo* clip,
                        CArray<AudioStreamInfo>* audio, CArray<VideoStreamInfo>* video) {
  CString output = NewTempName(tempFolder, ".dat");
  int64_t endMs = -1;
  // Extracting one picture at time 0 makes FFmpeg describe all the input's streams in the report.
  // The picture is not used, and the report must last until it is parsed.
  ExtractFramesByTool(toolFolder, tempFolder, input, output, 0, 1, &endMs);
  std::string report = InTemp(tempFolder, kFrameReportName);
  ParseMediaInfoText(report.c_str(), clip, audio, video);
  DeleteIfPresent(std::string(output));
  DeleteIfPresent(report);
}

std::vector<std::string> ExtractFramesArguments(const CString& toolFolder, const CString& tempFolder,
                                                const CString& input, const CString& output, int64_t startMs,
                                                int count) {
  // "-f image2" names the still picture writer outright, since the ".dat" names used here tell
  // FFmpeg no format. A startMs of 1500 becomes 1.5 seconds.
  std::vector<std::string> argv{ToolPath(toolFolder),
                                "-i",
                                std::string(input),
                                "-f",
                                "image2",
                                "-ss",
                                Seconds(double(startMs) / 1000),
                                "-vframes",
                                std::to_string(count)};
  // Without an output name the pictures go to the temp folder under a numbered pattern, in which
  // "%d" becomes each picture's number.
  if (output.IsEmpty()) {
    argv.push_back(InTemp(tempFolder, "%d.dat"));
    argv.push_back("-vcodec");
    argv.push_back("mjpeg");
  } else {
    argv.push_back(std::string(output));
  }
  return argv;
}

// Recordings are exported by the program's own reader, other files by FFmpeg. *endMs is written
// only after an FFmpeg run with a report that is not empty; the other ways out leave it as it was,
// so callers set it to -1 beforehand.
void ExtractFramesByTool(CString toolFolder, CString tempFolder, CString input, CString output, int64_t startMs,
                         int count, int64_t* endMs) {
  if (input.Find('.') < 0) return;
  if (IsRecordingPath(input)) {
    RecordingHeader header{};
    CArray<AudioStreamInfo> audios;
    CArray<VideoStreamInfo> videos;
    GetRecordingInfo(input, &header, &audios, &videos);
    if (videos.GetSize() > 0) {
      // Turns the time into a frame number, rounding down: 1990 ms at 25 frames a second is 49.75,
      // so frame 49. Neither count nor endMs plays a part for recordings.
      int frame = int(double(startMs) * videos[0].frameRate / 1000);
      ExportRecordingFrames(input, frame, output);
    }
    return;
  }
  std::string report = InTemp(tempFolder, kFrameReportName);
  RunToolAndWait(ExtractFramesArguments(toolFolder, tempFolder, input, output, startMs, count), report, kLongWaitMs);
  if (CFileManager::GetFileLength(report.c_str()) == 0) return;
  CString text = CFileManager::ReadTextFile(report.c_str());
  // FFmpeg prints "Lsize=" only in its closing status line, while the progress lines before it
  // have "size=". Searching for "time=" from there finds the final time and not an earlier one.
  int size = text.Find("Lsize=");
  int time = size >= 0 ? text.Find("time=", size) : -1;
  if (!endMs) return;
  // No closing status line means that the end is unknown, which is told as -1.
  if (time < 0) {
    *endMs = -1;
    return;
  }
  // Steps over the five characters of "time="; the value runs to the next blank, or to the end of
  // the text.
  time += 5;
  int blank = text.Find(' ', time);
  CString value = blank < 0 ? text.Mid(time) : text.Mid(time, blank - time);
  *endMs = CDateTimeManager::ParseTimeTextMs(value);
}

void ExtractFrameByTool(CString toolFolder, CString input, CString tempFolder, CString output, int64_t timeMs) {
  // Removes an earlier picture of that name, so that a failed run leaves no file instead of an old
  // frame.
  DeleteIfPresent(std::string(output));
  int64_t endMs = -1;
  ExtractFramesByTool(toolFolder, tempFolder, input, output, timeMs, 1, &endMs);
}

// The caller owns the returned image and must delete it. Null means that no picture could be
// loaded, which is also how a failed extraction shows.
Gdiplus::Image* GrabFrameBitmap(CString toolFolder, CString input, CString tempFolder, int64_t timeMs) {
  CString output = NewTempName(tempFolder, ".dat");
  DeleteIfPresent(std::string(output));
  ExtractFrameByTool(toolFolder, input, tempFolder, output, timeMs);
  return CGdiplusDrawing::LoadImageFile(output);
}

namespace {

// Only a Bitmap can give a handle, so null or another kind of image gives null. Transparent parts
// are blended onto white. The handle is a GDI object of its own: it outlives the image, and the
// caller frees it with DeleteObject.
HBITMAP ImageToHBitmap(Gdiplus::Image* image) {
  HBITMAP handle = nullptr;
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image);
  if (bitmap) bitmap->GetHBITMAP(Gdiplus::Color(255, 255, 255, 255), &handle);
  return handle;
}

}  // namespace

HBITMAP GrabFrameHBitmap(CString toolFolder, CString input, CString tempFolder, int64_t timeMs) {
  Gdiplus::Image* image = GrabFrameBitmap(toolFolder, input, tempFolder, timeMs);
  if (!image) return nullptr;
  HBITMAP handle = ImageToHBitmap(image);
  delete image;
  return handle;
}

Gdiplus::Image* GrabThumbnailByTool(CString toolFolder, CString input, CString tempFolder, int64_t timeMs) {
  Gdiplus::Image* image = GrabFrameBitmap(toolFolder, input, tempFolder, timeMs);
  if (!image) return nullptr;
  // Both sides are set to 60 whatever the frame's shape, so a wide frame is squeezed into a
  // square. The thumbnail is a separate image that the caller deletes.
  Gdiplus::Image* thumbnail = image->GetThumbnailImage(60, 60);
  delete image;
  return thumbnail;
}

// Extracts the frame itself instead of calling GrabFrameBitmap, because it needs the temp file's
// name to delete the file afterwards.
HBITMAP GrabThumbnailHBitmapByTool(CString toolFolder, CString input, CString tempFolder, int64_t timeMs) {
  CString output = NewTempName(tempFolder, ".dat");
  int64_t endMs = -1;
  ExtractFramesByTool(toolFolder, tempFolder, input, output, timeMs, 1, &endMs);
  Gdiplus::Image* image = CGdiplusDrawing::LoadImageFile(output);
  HBITMAP handle = nullptr;
  if (image) {
    Gdiplus::Image* thumbnail = image->GetThumbnailImage(60, 60);
    if (thumbnail) handle = ImageToHBitmap(thumbnail);
    delete thumbnail;
    delete image;
    // Comes after the image is deleted, since GDI+ can keep a file open for as long as the image
    // loaded from it lives.
    DeleteIfPresent(std::string(output));
  }
  return handle;
}

// Returns 1 when FFmpeg reports that the output got no stream, as for a file without pictures. 0
// covers the rest, including a name without a dot and an empty report, so it does not prove that a
// frame was made.
int GrabFrameByTool(CString toolFolder, CString tempFolder, CString input) {
  if (input.Find('.') < 0) return 0;
  std::string frame = InTemp(tempFolder, kGrabFrameName);
  std::string report = InTemp(tempFolder, kFrameReportName);
  RunToolAndWait(ExtractFramesArguments(toolFolder, tempFolder, input, frame.c_str(), 0, 1), report, kLongWaitMs);
  int result = 0;
  if (CFileManager::GetFileLength(report.c_str()) > 0) {
    // The run ends with this line and the end of its output texts.
    CString text = CFileManager::ReadTextFile(report.c_str());
    result = text.Find("Output file #0 does not contain any stream") >= 0 ? 1 : 0;
  }
  DeleteIfPresent(frame);
  return result;
}

// The result does not tell how the run ended: 0 means a name without a dot, 1 a run that was made
// or a recording, for which no output is written.
int TranscodeByTool(CString toolFolder, CString tempFolder, CString input, CString output, CString, int64_t start,
                    int64_t length, int) {
  if (input.Find('.') < 0) return 0;
  if (IsRecordingPath(input)) return 1;
  // Start and length are in seconds and are passed even when zero, unlike in CutMediaArguments, so
  // a length of 0 does not mean the whole input here.
  std::vector<std::string> argv{ToolPath(toolFolder),   "-i", std::string(input),      "-ss",
                                Seconds(double(start)), "-t", Seconds(double(length)), std::string(output)};
  RunToolAndWait(argv, InTemp(tempFolder, kFrameReportName), kShortWaitMs);
  return 1;
}

bool MixAudioByTool(CString toolFolder, CString tempFolder, CStringArray* inputs, CString output) {
  std::vector<std::string> argv{ToolPath(toolFolder)};
  int count = inputs ? int(inputs->GetSize()) : 0;
  for (int i = 0; i < count; ++i) {
    argv.push_back("-i");
    argv.push_back(std::string(inputs->GetAt(i)));
  }
  argv.push_back("-filter_complex");
  // The number must equal the count of "-i" inputs: three files give "amix=inputs=3". The mix
  // lasts as long as the first input, so the order of the list matters, and volumes adjust over
  // three seconds when another input ends.
  argv.push_back("amix=inputs=" + std::to_string(count) + ":duration=first:dropout_transition=3");
  argv.push_back(std::string(output));
  return RunToolAndWait(argv, InTemp(tempFolder, kMergeReportName), kLongWaitMs);
}

void MergeAudioVideoByTool(int copyStreams, CString toolFolder, CString tempFolder, CStringArray* inputs,
                           CString output) {
  std::vector<std::string> argv{ToolPath(toolFolder)};
  for (int i = 0; inputs && i < int(inputs->GetSize()); ++i) {
    argv.push_back("-i");
    argv.push_back(std::string(inputs->GetAt(i)));
  }
  // Copying keeps the encoded streams as they are, which is quick and lossless but needs an output
  // format that can hold them. Otherwise FFmpeg encodes anew with the codecs it picks for the
  // output's name.
  if (copyStreams) {
    for (const char* word : {"-vcodec", "copy", "-acodec", "copy"}) argv.push_back(word);
  }
  argv.push_back(std::string(output));
  RunToolAndWait(argv, InTemp(tempFolder, kMergeReportName), kLongWaitMs);
}

// Joins the raw bytes in list order without touching headers or timestamps, so it suits only
// formats that stay playable when laid end to end. All parts are held in memory together.
void ConcatFilesByCopy(CString, CString, CStringArray* inputs, CString output) {
  if (!inputs || inputs->GetSize() == 0) return;
  std::string joined;
  for (int i = 0; i < int(inputs->GetSize()); ++i) {
    std::string part;
    if (!ReadFileContents(inputs->GetAt(i), &part)) return;  // a missing part makes no output
    joined += part;
  }
  // Written only once every part has been read, so a failed read leaves an existing output as it
  // was.
  ReplaceFileContents(output, joined.data(), joined.size());
}

void SplitAudioVideo(CString input, CString output, int videoOnly) {
  std::vector<std::string> words{"-i", std::string(input)};
  static const char* const kVideo[] = {"-vcodec", "copy", "-an"};
  static const char* const kAudio[] = {"-acodec", "copy", "-vn"};
  // Nonzero copies the video and drops the sound with "-an"; zero copies the audio and drops the
  // pictures with "-vn". Both arrays need the same length, or the choice between them no longer
  // yields an array to loop over.
  for (const char* word : videoOnly ? kVideo : kAudio) words.push_back(word);
  words.push_back(std::string(output));
  // Holds pointers into the strings of words, so it is filled after the last push_back: growing
  // words later could move the strings and leave the pointers dangling. words must also outlive
  // the call to main.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  engine.main(int(argv.size()), argv.data());
}
