// CQorEncoder: writes a recording of the system's own container. Each frame is stored whole (a
// key frame) or as its changes against the current key frame, zlib-compressed at level 1; at the
// end the frame offset table, the cursor sections, the audio stream (MP3, encoded while frames
// arrive) and the settings section are added. The recording is written into a file of its own
// beside its final path (CFileManager::CreateWorkFileBeside: hidden, ".<name>.<unique>.part",
// created exclusively, so no file or link the user keeps there is ever opened) and renamed over the
// final path when it is complete, so an existing file is replaced only by a finished one; that
// file is removed whenever the recording fails or is stopped.
//
// Frames and audio may arrive from two threads (the production driver's frame callback and its
// audio callback): every member takes the encoder's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorFrameCoder.h"
#include "ReUse/QorMan/RecordSettings.h"
#include "platform/gdiplus/gdiplus.h"

class CQorEncoder {
 public:
  // Most frames a recording holds, and most bytes its frame records take (its offsets are 32-bit,
  // and the table, the audio and the settings follow the frames). A frame past either limit is
  // refused and the recording fails: Close then reports it and writes nothing.
  static constexpr int kTableCapacity = 6912000;
  static constexpr int64_t kMaxFrameBytes = INT32_MAX / 2;

  CQorEncoder();
  virtual ~CQorEncoder();
  CQorEncoder(const CQorEncoder&) = delete;
  CQorEncoder& operator=(const CQorEncoder&) = delete;

  // Creates the file the recording is written into and writes its head (a recording opened again
  // starts over). 0 on success, -1 when no file can be made beside the output.
  int Open(const RecordSettings* settings);

  // Appends one frame of 32-bit xRGB pixels (blue, green, red, unused; rows top-down; stride
  // bytes per row) of the recording's size. 0 when stored, -1 when refused (no pixels, another
  // size, not open).
  int AddFramePixels(const BYTE* pixels32, int width, int height, int stride);

  // Appends one frame given as a GDI+ bitmap of the recording's size, composed on opaque black.
  // 0 when stored, -1 when not (a null bitmap, another size, a write that failed, a recording
  // that is full).
  int AddFrameBitmap(Gdiplus::Bitmap* frame);

  // Appends one frame given as a bitmap of the recording's size (nothing for a null bitmap).
  void EncodeFrame(HBITMAP* frame);

  // Appends one frame given as a 24-bit picture of the recording's size; as AddFramePixels.
  int EncodePicture(const QorPicture& picture);

  // Starts the MP3 track of 16-bit PCM at sampleRate: interleaved stereo, or mono with `channels` 1
  // (the MP3 is stereo, both sides alike). 0, or -1 when the MP3 encoder cannot start or its file
  // cannot be made (no file is left then).
  int StartAudio(int sampleRate, int channels, int unused, int bitrate);
  // Encodes 16-bit PCM into the track. 0 when it succeeded, -1 otherwise.
  int AddAudioSamples(const BYTE* pcm, int bytes);
  // Ends the MP3 track (its last frame is flushed). 1; 0 when its file could not be completed.
  int StopAudio();

  // Finishes the recording: table, cursor sections, head, audio, settings. 1 when the finished
  // recording is in place (flushed to the disk, with the mode of the file it replaced), 0 when it
  // could not be written, a frame could not be recorded or the file of its name is read-only (the
  // old file, if any, is kept).
  int Close();
  // Ends the recording without finishing it (a stopped or failed one): the file written beside its
  // final path and the MP3 track are removed, and a file under the final path stays as it was.
  void Abandon();
  // True once a frame could not be recorded: the recording will not be written.
  bool Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }

  CArray<QorImage> cursorImagesA;
  CArray<QorImage> cursorImagesB;
  CString mp3Folder;  // folder of the temporary MP3 file (the program's Temp when empty)
  CString tempFolder;
  CString settingsIniPath;                 // INI the settings section is written from
  int64_t maxFrameBytes = kMaxFrameBytes;  // the frames' byte limit (tests lower it)

  int GetFrameCount() const { return frameCount_; }
  // The MP3 file that StartAudio opened (empty before).
  const CString& GetMp3Path() const { return mp3Path_; }
  // Samples per channel that a decoder of that file gives before its sound: the encoder's delay
  // and the decoder's own (0 before StartAudio).
  int GetMp3LeadSamples() const {
    const int delay = mp3_.GetEncoder().EncoderDelay();
    return delay > 0 ? delay + CLameMp3::kLayer3DecoderDelay : 0;
  }

 private:
  int Encode(HBITMAP frame);
  int EncodeLocked(const QorPicture& picture);
  bool FinishFile(const CString& workPath, const CString& mp3Path, AudioStreamInfo audio);

  std::mutex mutex_;
  CMp3Manager mp3_;
  CString mp3Path_;
  CString path_;
  CString workPath_;
  HANDLE file_ = nullptr;  // the recording being written beside its final path
  bool failed_ = false;
  RecordSettings settings_;
  RecordingHeader header_ = QorZeroRecord<RecordingHeader>();
  VideoStreamInfo videoInfo_ = QorZeroRecord<VideoStreamInfo>();
  AudioStreamInfo audioInfo_ = QorZeroRecord<AudioStreamInfo>();
  std::vector<int32_t> frameTable_;
  int frameCount_ = 0;
  int64_t dataBytes_ = 0;
  // The change coder cuts the frame in 16 blocks, a differing block in 20 sub-blocks; zlib level 1.
  QorFrameCoder coder_{16, 20, 1};
  std::vector<BYTE> record_;
  int64_t audioSamples_ = 0;  // stereo sample pairs encoded
  int audioRate_ = 0;
  int audioChannels_ = 2;  // of the samples handed in: 1 or 2 (the MP3 is always stereo)
  std::vector<BYTE> stereo_;
};
