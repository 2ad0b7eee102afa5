// The record-file library of the recording container: free functions that read, write, edit,
// trim and join recordings, and CQorFileDataManager, which serves a recording's audio to the
// playback engine one time window at a time. The byte layout is in QorRecords.h.
//
// Conventions: paths are texts passed by value; file offsets are 32-bit; functions return 1 for
// done and 0 or -1 for not done. Every size, count and offset read from a recording is checked
// against the file before it is used or allocated: a damaged recording gives an error, or its
// frames up to the damage, never a crash or an allocation larger than the file allows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/QorMan/Common/QorPicture.h"
#include "ReUse/QorMan/Common/QorRecords.h"
#include "ReUse/QorMan/RecordSettings.h"
#include "platform/base/LittleEndian.h"
#include "platform/base/base.h"

// Position of a recording inside a larger file (0: recordings start at offset 0). The decoder,
// LoadCursorTrack, ReadFrameIndex, ReadRecordingInfo and GetRecordingTailOffset add it.
extern int g_recordingBaseOffset;

// The key text of enciphered recording heads. It is a setting: the program sets it from its
// settings at start-up; it is never written to a file or a log. Empty until set.
void SetRecordingHeaderKey(const CString& key);
CString GetRecordingHeaderKey();

// An image of a cursor list: the bytes of its PNG file.
typedef std::vector<BYTE> QorImage;

// A cursor effect of cursor section A with the image it carries (empty when none).
struct RecordingCursor {
  RecordingCursorRecord record = QorZeroRecord<RecordingCursorRecord>();
  QorImage image;
};

// Reads the head of a recording at position (the offset of its flag): the flag, then the 2048
// bytes behind it, deciphered with key when the flag is 0 or more. Returns 1 when a whole head was
// read, with *enciphered telling whether it was enciphered; 0 (records zero) otherwise.
int ReadRecordingHead(const CString& path, int64_t position, const CString& key, RecordingHeader* header,
                      VideoStreamInfo* video, AudioStreamInfo* audio, bool* enciphered);

// ---- Container sections ----

// Fills the header and one entry per stream of a plain recording (none for an enciphered one).
// 1 when the head was read and is plain, else 0. Streams whose records lie outside the file are
// not added.
int ReadRecordingInfo(CString path, RecordingHeader* header, CArray<AudioStreamInfo>* audios,
                      CArray<VideoStreamInfo>* videos);
int GetRecordingInfo(CString path, RecordingHeader* header, CArray<AudioStreamInfo>* audios,
                     CArray<VideoStreamInfo>* videos);

// Copies the frame offset table into table, which holds capacity entries. 1 when the whole
// table lies inside the file and fits, else 0 (table untouched).
int ReadFrameIndex(CString path, int32_t* table, int capacity);

// The frame offset table of a plain recording (empty when it does not lie inside the file).
std::vector<int32_t> ReadFrameTable(const CString& path, const VideoStreamInfo& video, int64_t dataStart);

// Bytes of the buffer of the image-block readers: blocks above it are refused.
constexpr int kQorBlockBufferBytes = 20971520;

// Reads a length-prefixed image block at offset into buffer (kQorBlockBufferBytes bytes, cleared
// first): int32 n, n bytes, then the 16-byte tail when hasTail16 and the 1-byte tail when hasTail1.
// *size = n. 1 when the block and the requested tails were read; 0 on a short read or a block
// larger than the buffer.
int ReadRecordingBlock(CString path, int offset, int hasTail16, int hasTail1, BYTE* buffer, int* size, BYTE tail16[16],
                       BYTE* tail1);

// Reads cursor sections A (images, records, the records' own images) and B (images). Returns 1.
int LoadCursorTrack(CString path, CString tempPath, CArray<QorImage>* imagesA, CArray<QorImage>* imagesB,
                    CArray<RecordingCursor>* records);

// Reads one image list at *offset and advances it. 0 for a list of count 0 or an unreadable
// count, else 1. Stops at the first image that does not lie inside the file.
int ReadCursorImageList(CString path, CString tempPath, int* offset, CArray<QorImage>* images);

// Appends an image list (int32 count, then int32 size and the PNG bytes of each image). 1, or 0
// when a write fails.
int WriteCursorImageList(CString path, CString tempFolder, const CArray<QorImage>* images);

// ---- Audio-stream editing and layout queries ----

// Puts the MP3 file's bytes in as the data of audio stream audioOrdinal (0 = the first stream,
// added when the recording has none; the stream count = a new stream appended), moving what
// follows. info describes the new stream; the record written is left in it. The edit is made in
// a new file that replaces the recording. 0 when the audio is in place; -1 when it is not (a file
// missing or empty, an ordinal with no place, a read or write that failed), the recording then
// being left as it was.
int ReplaceRecordingAudio(CString recordingPath, int audioOrdinal, CString mp3Path, AudioStreamInfo* info);
// Takes one audio stream's data out. Returns 0.
int RemoveRecordingAudio(CString recordingPath, int audioOrdinal);
// The offset at which the settings section starts.
int GetRecordingTailOffset(CString path, CString key);
// The text at header byte 1 of an enciphered recording; empty for a plain one.
CString ReadRecordingHeaderText(CString key, CString path);

// ---- Settings section and play settings ----

struct PlaySettings {
  char title[260];
  int32_t windowMode;
  int32_t borderless;
  int32_t backgroundColour;
  char picturePath[260];
  int32_t controlCount;
  int32_t controls[5];
};

struct UserInfoSettings {
  int32_t showText;
  int32_t textX, textY;
  int32_t textWidth, textHeight;
  BYTE font[60];  // LOGFONTA, from the font text of "ZiTi" (the foundation's font-text form)
  int32_t textColour;
  int32_t textBackColour;
  char text[1028];
  int32_t showGraphic;
  int32_t graphicX, graphicY;
  int32_t changeTime;
  int32_t transparency;
  int32_t transparentColour;
  char graphicPath[260];
};

// Section "QREPlaySettings" and section "UserInfoEdit" of a settings file.
void LoadPlaySettings(CString iniPath, PlaySettings* out);
void LoadUserInfoSettings(CString iniPath, UserInfoSettings* out);

// Appends the window settings with its picture and the text overlay with its graphic. 1, or 0
// when the recording cannot be opened or a write fails.
int WriteRecordingSettings(const CRect* captureArea, CString recordingPath, CString playIniPath,
                           CString userInfoIniPath);
// Read the record at *offset and its picture or graphic (into *image when not null), and advance
// *offset past both. A picture that does not lie inside the file is not read.
void ReadWindowSettings(CString recordingPath, CString tempPath, int* offset, RecordingWindowSettings* out,
                        QorImage* image);
void ReadTextOverlay(CString recordingPath, CString tempPath, int* offset, RecordingTextOverlay* out, QorImage* image);
void ReadSettingsBlock84(CString recordingPath, int* offset, TimestampOverlaySettings* out);
// The offset behind the settings section, where survey data may follow.
int GetRecordingEndOffset(CString recordingPath, CString notRead);
// Replace the window record (and its picture) or the text overlay (and its graphic) of a
// recording. 1, or 0 when the recording cannot be read or rewritten.
int UpdateRecordingWindowSettings(CString recordingPath, CString key, const PlaySettings* values);
int UpdateRecordingTextOverlay(CString recordingPath, CString key, const UserInfoSettings* values);

// ---- Frame decoding and export ----

// One decoded frame: its picture (null when the frame yielded none) and its tails.
struct FrameOutputRecord {
  std::unique_ptr<QorPicture> picture;
  int32_t tail16[4] = {};
  BYTE tail1 = 0;
  int32_t spare = 0;
};

// The key frame a run of decodings works from, kept by the caller between calls.
struct QorKeyFrameCache {
  int keyIndex = -1;
  int keyBytes = 0;
  std::vector<BYTE> pixels;
  std::unique_ptr<QorPicture> picture;
};

// Decodes frames *firstFrame .. *firstFrame + *frameCount - 1 into out (which holds *frameCount
// records). A negative *firstFrame becomes truncate(rate x startSeconds), a negative *frameCount
// truncate(rate x endSeconds) - first + 1. frameTable holds video->frameCount entries. A frame
// with a capture time gets it drawn in the place and colour of stamp (none when null). On return
// *frameCount holds the frames decoded. Returns the open handle (pass it back, or close it with
// CloseHandle), or null when none could be opened or out is null.
HANDLE DecodeRecordingFrames(CString path, HANDLE file, const VideoStreamInfo* video,
                             const TimestampOverlaySettings* stamp, CString sparePath, double startSeconds,
                             double endSeconds, const int32_t* frameTable, int dataStart, int* firstFrame,
                             int* frameCount, QorKeyFrameCache* cache, FrameOutputRecord* out);

// Reads the image block at offset and inflates it into a picture (null when nothing inflated);
// *pixels receives the inflated bytes.
std::unique_ptr<QorPicture> ReadKeyFrameBitmap(CString path, int offset, const VideoStreamInfo* video,
                                               std::vector<BYTE>* pixels, HANDLE file);

// Writes frame frameNumber as a 24-bit .bmp file. 0 when the recording has no frames, else 1.
int ExportRecordingFrames(CString path, int frameNumber, CString bmpPath);

int ExtractRecordingBlock(CString path, int offset, int hasTail16, int hasTail1, CString outPath, BYTE tail16[16],
                          BYTE* tail1);
int ExtractRecordingBlockAt(CString path, int offset, CString outPath);
int ReadRecordingFrameBlock(CString path, int frameNumber, int hasTail16, int hasTail1, BYTE* buffer, int* blockBytes,
                            BYTE tail16[16], BYTE* tail1);
int ExtractRecordingFrameBlock(CString path, int frameNumber, int hasTail16, int hasTail1, CString outPath,
                               BYTE tail16[16], BYTE* tail1);
double GetRecordingDuration(int asFrames, CString path);
double ConvertRecordingTime(CString path, int toMilliseconds, int64_t value);

// ---- Audio access ----

// Cuts the compressed bytes of [startMs, startMs + lengthMs) of audio stream audioOrdinal. *data
// receives a new[] buffer (the caller deletes it), *dataBytes the bytes read, *windowDuration the
// window's duration in whole seconds, *info the stream's record. 1 when read; 0 for an argument
// out of range, a stream without data or duration, or a window outside the stream.
int ReadRecordingAudioWindow(CString path, int audioOrdinal, int64_t startMs, int64_t lengthMs, BYTE** data,
                             int* dataBytes, int64_t* windowDuration, AudioStreamInfo* info);

// Turns a window cut from an audio stream (info) into interleaved 16-bit PCM at the stream's
// sample rate and channel count, through the audio engine's MP3 decoding, which decodes every byte
// handed to it and works in tempFolder (the program's temporary folder when empty).
// windowDuration is the window reader's figure. *pcm receives a new[] buffer, *pcmBytes its size,
// *durationMs its duration. 0 on success, -1 when nothing decodes.
int DecodeRecordingWindow(const BYTE* mp3, int length, const CString& tempFolder, const AudioStreamInfo& info,
                          int64_t windowDuration, BYTE** pcm, int* pcmBytes, int64_t* durationMs);

// The event "QorRecord" (auto-reset, not signalled) that the library makes at start-up and keeps
// for the whole run, so that other parts of the process can find it by name.
HANDLE QorRecordEvent();

class CQorFileDataManager {
 public:
  CQorFileDataManager();
  ~CQorFileDataManager();
  CQorFileDataManager(const CQorFileDataManager&) = delete;
  CQorFileDataManager& operator=(const CQorFileDataManager&) = delete;

  // ---- Writer: a recording of captured frames ----
  // Starts writing the recording that recordSettings describe (outputPath, the picture size and
  // frame rate, the audio format words, headerText, the cursor options, timestampFlag). With
  // appendToFile 0 a new recording is begun; otherwise appendToFile is the size of the finished
  // recording at outputPath, whose frames are continued (it must be a plain recording of that
  // size, of the same picture size and cursor options, without audio). With timestampFlag set and
  // timestampOverlay given, every frame keeps its capture time, which readers draw as
  // "%Y-%m-%d %H:%M:%S" in the place and colour of timestampOverlay. The recording is written
  // beside its path and put in place by Close, so an existing file is replaced only by a finished
  // one. 1 when frames can be written, 0 otherwise (nothing is changed then).
  int BeginRecording();
  // Appends one captured frame of the recording's size; the bitmap is deleted and *frame cleared
  // in every case. Each frame is stored whole or as its changes against the last whole frame,
  // compressed at zlib's level 9. With the cursor options, the frame carries the next queued
  // cursor block and click code. 1 when the frame was stored, 0 otherwise.
  int WriteFrame(HBITMAP* frame);
  // Cursor samples (the 16-byte cursor block as four int32: image index, x and y in thousandths of
  // the frame, click state) and click codes that capture hooks queue, from any thread, for the
  // frames to come. A frame written while a queue is empty carries no cursor (zero block, code 255).
  void QueueCursor(const int32_t cursorBlock[4]);
  void QueueClick(BYTE code);
  // Frames written since BeginRecording (continued ones included).
  int GetWrittenFrameCount() const;

  RecordSettings recordSettings;
  // The text overlay and the time-stamp settings stored with a new recording (null: none).
  const RecordingTextOverlay* userInfoOverlay = nullptr;
  const TimestampOverlaySettings* timestampOverlay = nullptr;

  // Reads the stream layout of the recording. 0 when the file does not exist, else 1.
  int Open(CString path);
  // PCM of audio stream streamIndex (counted with the video streams first) for the window. 0
  // when a window was read and decoded, -1 otherwise. *pcm is a new[] buffer the caller deletes.
  int ReadAudioPcm(int streamIndex, int reserved, int64_t startMs, int64_t lengthMs, BYTE** pcm, int* pcmBytes,
                   int64_t* pcmInfo);
  // Closes the recording read by Open and finishes the one being written: its frame table, cursor
  // sections, stream records and settings section are written and it is put in place. 1, or 0
  // when a recording being written could not be finished (the old file, if any, is kept).
  int Close();

  CString path;
  CString tempFolder;
  CString auxFolder;
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  CArray<VideoStreamInfo> videoInfos;
  CArray<AudioStreamInfo> audioInfos;
  CArray<uint32_t> audioDataOffsets;

 private:
  struct Writer;
  int FinishRecording();

  HANDLE fileHandle_ = nullptr;
  std::unique_ptr<Writer> writer_;
};

// ---- Trimming and joining ----

// The trims and the join write the new recording beside outPath and rename it over outPath only
// when it is complete: on failure outPath is left as it was.
//
// TrimRecordingFile's result.
int TrimRecording(CString outPath, CString sourcePath, int64_t startMs, int64_t endMs);
// Appends the frames of [startMs, endMs) (the frame shown at startMs and each frame that starts
// before endMs), the matching audio and the settings section to outPath (a new recording when it
// is missing or empty). 1 when done, 0 when the range was rejected (empty or reversed) or a file
// could not be read or written.
int TrimRecordingFile(CString outPath, CString sourcePath, int64_t startMs, int64_t endMs);
// Appends the whole of both recordings, as one step: 1 when both are in, else 0 (and outPath
// unchanged).
int JoinRecordings(CString outPath, CString firstPath, CString secondPath);
// Appends the bytes of a time range of one audio stream to outPath. Returns 0; *info receives the
// stream's record. A negative length means the rest of the stream.
int ExtractRecordingAudioRange(CString sourcePath, int audioOrdinal, int64_t startMs, int64_t lengthMs, CString outPath,
                               AudioStreamInfo* info);

// ---- Quiz and survey data file ----

// A text of a survey record: its bytes without a terminator (empty = no text, a null pointer in
// the stored record).
typedef std::vector<BYTE> SurveyBlock;

// One answer of a question (24 bytes stored): its text, its own feedback (at most 127 bytes;
// empty means the default feedback) and its detail text.
struct SurveyAnswer {
  BYTE record[24] = {};  // the lengths and pointer slots are set on saving
  SurveyBlock text, feedback, detail;
};

// One answer the viewer gave on the playback quiz page (kept in memory only, never stored): the
// mark (single choice, slot 0: the chosen answer's index or 0xFF; multiple choice: 1 ticked, 0 not)
// and, for a free-text question in slot 0, the typed text.
struct SurveyAnswerSlot {
  uint8_t mark = 0;
  int32_t textLength = 0;
  std::string text;
};

// One question of a quiz or survey (128 bytes stored) with its answers.
struct SurveyQuestion {
  BYTE record[128] = {};  // the question's own fields; lengths, counts and pointer slots are set on saving
  SurveyBlock text, feedback;
  std::vector<SurveyAnswer> answers;      // at most 127 are stored
  std::vector<SurveyAnswerSlot> results;  // the playback quiz page's answers: empty, or one slot per answer

  int8_t answerKind() const { return static_cast<int8_t>(record[8]); }  // read by the playback quiz page
  void setAnswerKind(int8_t v) { record[8] = static_cast<BYTE>(v); }
  int8_t numbering() const { return static_cast<int8_t>(record[9]); }  // numbering style of the answers
  void setNumbering(int8_t v) { record[9] = static_cast<BYTE>(v); }
  int32_t showFeedbackAfterAll() const { return ReadLE32(record + 24); }
  void setShowFeedbackAfterAll(int32_t v) { WriteLE32(record + 24, v); }
};

// The texts and questions of a quiz or survey item: its name, the feedback shown after all
// questions, and the questions.
struct SurveyContent {
  SurveyBlock name, feedback;
  std::vector<SurveyQuestion> questions;
};

struct SurveyItem {
  BYTE record[168] = {};  // the item's own fields; length and count fields are set on saving
  std::shared_ptr<SurveyContent> content;
};

// Writes the list (replacing the file). 1, or 0 when the file cannot be written.
int SaveSurveyData(CString path, const CArray<SurveyItem>* items);
// Appends the list stored at offset to items. 0 when the stored count is 0 or cannot be read, or
// the list is damaged (nothing is appended then), else 1.
int LoadSurveyData(CString path, CArray<SurveyItem>* items, int offset);
// Whether the survey file holds every item its count announces (an empty file or a count of 0 is an
// empty list). LoadSurveyData loads nothing from a damaged or cut one, and a Save would then write
// the list empty.
bool SurveyDataWhole(CString path);
// Frees every item's content and empties the array. 1.
int FreeSurveyData(CArray<SurveyItem>* items);
