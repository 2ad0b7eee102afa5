#include "ReUse/QorMan/QorEncoder.h"

#include <algorithm>
#include <cstring>

#include "ReUse/Audio/AudioFiles.h"
#include "ReUse/QorMan/Common/QorLayout.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "platform/base/LittleEndian.h"

namespace {

unsigned TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

CQorEncoder::CQorEncoder() = default;

CQorEncoder::~CQorEncoder() {
  if (file_) CloseHandle(file_);
  if (!workPath_.IsEmpty()) QorDeleteFile(workPath_);
}

int CQorEncoder::Open(const RecordSettings* settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!settings) return -1;
  settings_ = *settings;
  path_ = settings_.outputPath;
  if (file_) CloseHandle(file_);
  file_ = nullptr;
  failed_ = false;
  // A recording opened again starts over: the file of the unfinished one goes.
  if (!workPath_.IsEmpty()) QorDeleteFile(workPath_);
  workPath_.Empty();

  header_ = QorZeroRecord<RecordingHeader>();
  videoInfo_ = QorZeroRecord<VideoStreamInfo>();
  audioInfo_ = QorZeroRecord<AudioStreamInfo>();
  std::strncpy(header_.headerText, settings_.headerText.GetString(), sizeof(header_.headerText) - 1);
  header_.videoStreamCount = 1;

  videoInfo_.width = settings_.width;
  videoInfo_.height = settings_.height;
  videoInfo_.frameRate = settings_.frameRate;
  videoInfo_.formatWord = settings_.videoWordA;
  videoInfo_.formatWord2 = settings_.videoWordB;
  videoInfo_.blockCursorFlag = settings_.cursorOption;
  // The frame records carry the cursor tails exactly when these are set, so readers find them.
  videoInfo_.cursorFlag = settings_.cursorOption != 0 ? 1 : 0;
  videoInfo_.cursorImageFlag = settings_.cursorImageOption != 0 ? 1 : 0;
  // Sample rate first, channel count at +8, as the format orders them.
  audioInfo_.sampleRate = settings_.sampleRate;
  audioInfo_.bitsPerSample = settings_.audioWordA;
  audioInfo_.channels = settings_.channels;
  audioInfo_.sampleFormat = settings_.audioWordB;

  frameTable_.clear();
  frameCount_ = 0;
  dataBytes_ = 0;
  coder_.Reset();
  audioSamples_ = 0;
  if (path_.IsEmpty() || settings_.width <= 0 || settings_.height <= 0) return -1;

  // The recording is written into a new file of its own beside the output, never into a file or
  // through a link the user has there, whatever its name.
  workPath_ = CFileManager::CreateWorkFileBeside(path_);
  if (workPath_.IsEmpty()) return -1;
  file_ = CreateFileA(workPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = nullptr;
    QorDeleteFile(workPath_);
    workPath_.Empty();
    return -1;
  }
  BYTE head[kQorDataStart];
  WriteLE32(head, -1);
  QorWriteRecord(header_, head + kQorHeaderOffset);
  QorWriteRecord(videoInfo_, head + kQorVideoInfoOffset);
  QorWriteRecord(audioInfo_, head + kQorAudioInfoOffset);
  if (!QorWriteAt(file_, 0, head, sizeof(head))) failed_ = true;
  return 0;
}

int CQorEncoder::AddFramePixels(const BYTE* pixels32, int width, int height, int stride) {
  if (!pixels32 || width <= 0 || height <= 0 || stride < width * 4) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (width != settings_.width || height != settings_.height) return -1;
  // Convert straight into the slot that receives the frame, reusing its memory.
  QorPicture& slot = coder_.Incoming();
  slot.AssignBgrx32(pixels32, width, height, stride);
  return EncodeLocked(slot);
}

int CQorEncoder::AddFrameBitmap(Gdiplus::Bitmap* frame) {
  if (!frame) return -1;
  HBITMAP bitmap = nullptr;
  if (frame->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &bitmap) != Gdiplus::Ok || !bitmap) return -1;
  const int result = Encode(bitmap);
  DeleteObject(bitmap);
  return result;
}

void CQorEncoder::EncodeFrame(HBITMAP* frame) {
  if (frame) Encode(*frame);
}

int CQorEncoder::Encode(HBITMAP frame) {
  if (!frame) return -1;
  if (settings_.outputMode == 2 || settings_.captureKind == 3) return 0;  // nothing is converted
  const QorPicture picture = QorBitmapToPicture(frame);
  return picture.pixels.empty() ? -1 : EncodePicture(picture);
}

int CQorEncoder::EncodePicture(const QorPicture& picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (picture.width != settings_.width || picture.height != settings_.height ||
      picture.stride != QorPicture::StrideFor(picture.width) ||
      picture.pixels.size() != static_cast<size_t>(picture.stride) * picture.height)
    return -1;
  if (&picture != &coder_.Incoming()) coder_.Incoming() = picture;
  return EncodeLocked(coder_.Incoming());
}

int CQorEncoder::EncodeLocked(const QorPicture& current) {
  if (!file_) return -1;
  if (settings_.outputMode != 0 && settings_.outputMode != 1) return 0;
  if (failed_) return -1;
  // A recording that cannot take a frame has failed as a whole: Close reports it, so a
  // production is never cut short silently.
  if (frameCount_ >= kTableCapacity) {
    failed_ = true;
    return -1;
  }
  const int raw = static_cast<int>(current.pixels.size());
  videoInfo_.imageBytes = raw;

  // No capture time; 16 zero bytes of cursor block and no cursor image when the tails are kept.
  static const BYTE kNoCursor[16] = {};
  static const BYTE kNoCursorImage = 255;
  if (!coder_.BuildRecord(0, settings_.cursorOption ? kNoCursor : nullptr,
                          settings_.cursorImageOption ? &kNoCursorImage : nullptr, &record_))
    return -1;
  // The format's offsets are 32-bit, and the frame table, the audio and the settings follow the
  // frames: half of that range is what the frames may take.
  if (dataBytes_ + static_cast<int64_t>(record_.size()) > std::min(maxFrameBytes, kMaxFrameBytes)) {
    failed_ = true;
    return -1;
  }
  if (!QorWriteAt(file_, kQorDataStart + dataBytes_, record_.data(), static_cast<int64_t>(record_.size()))) {
    failed_ = true;
    return -1;
  }
  frameTable_.push_back(static_cast<int32_t>(dataBytes_));
  ++frameCount_;
  dataBytes_ += static_cast<int64_t>(record_.size());
  coder_.Accept(frameCount_ - 1);
  return 0;
}

int CQorEncoder::StartAudio(int sampleRate, int channels, int unused, int bitrate) {
  (void)unused;
  std::lock_guard<std::mutex> lock(mutex_);
  const CString folder = mp3Folder.IsEmpty() ? QorProgramTempFolder() : mp3Folder;
  mp3_.SetLibraryFolder(mp3Folder);
  // The name is taken by making the file, so two programs recording at once never share one.
  char path[MAX_PATH];
  if (!audio_files::CreateUniqueFile(folder, TickCount(), "", path, sizeof(path))) return -1;
  mp3Path_ = path;
  audioRate_ = sampleRate;
  audioChannels_ = channels == 1 ? 1 : 2;
  audioSamples_ = 0;
  if (mp3_.OpenEncoder(mp3Path_, static_cast<UINT>(bitrate), static_cast<UINT>(sampleRate), 0)) return 0;
  // A start that fails leaves nothing behind.
  QorDeleteFile(mp3Path_);
  mp3Path_.Empty();
  return -1;
}

int CQorEncoder::AddAudioSamples(const BYTE* pcm, int bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pcm || bytes < 0) return -1;
  if (audioChannels_ == 1) {
    // Mono samples go into both sides of the stereo MP3: read as stereo they would play at twice
    // the speed, for half the time.
    const size_t samples = static_cast<size_t>(bytes) / 2;
    stereo_.resize(samples * 4);
    for (size_t i = 0; i < samples; ++i) {
      std::memcpy(&stereo_[4 * i], pcm + 2 * i, 2);
      std::memcpy(&stereo_[4 * i + 2], pcm + 2 * i, 2);
    }
    pcm = stereo_.data();
    bytes = static_cast<int>(stereo_.size());
  }
  if (!mp3_.EncodeBuffer(pcm, static_cast<UINT>(bytes))) return -1;
  audioSamples_ += bytes / 4;
  return 0;
}

int CQorEncoder::StopAudio() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mp3_.CloseOutput() != 0 ? 1 : 0;
}

int CQorEncoder::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return 0;
  // Audio still open is flushed into its file first; a sound file left incomplete fails the recording.
  const bool soundWhole = mp3_.CloseOutput() != 0;

  videoInfo_.frameTableOffset = static_cast<int32_t>(dataBytes_);
  std::vector<BYTE> table(frameTable_.size() * 4);
  for (size_t i = 0; i < frameTable_.size(); ++i) WriteLE32(table.data() + 4 * i, frameTable_[i]);
  bool ok = soundWhole && !failed_ && QorWriteAt(file_, -1, table.data(), static_cast<int64_t>(table.size()));
  CloseHandle(file_);
  file_ = nullptr;

  if (ok && settings_.cursorOption) {
    WriteCursorImageList(workPath_, tempFolder, &cursorImagesA);
    BYTE empty[4 + 96 + 4] = {};
    WriteLE32(empty, 1);  // one empty cursor record, then an empty image list
    ok = QorAppendToFile(workPath_, empty, sizeof(empty));
  }
  if (ok && settings_.cursorImageOption) ok = WriteCursorImageList(workPath_, tempFolder, &cursorImagesB) == 1;

  videoInfo_.durationMs =
      settings_.frameRate > 0 ? static_cast<int32_t>(frameCount_ * 1000.0 / settings_.frameRate) : 0;
  header_.durationMs = videoInfo_.durationMs;
  videoInfo_.frameCount = frameCount_;
  // The audio readers map milliseconds to bytes through the stream's duration.
  audioInfo_.durationSeconds = audioRate_ > 0 ? static_cast<float>(static_cast<double>(audioSamples_) / audioRate_) : 0;
  QorFile f = ok ? QorOpenWrite(workPath_) : QorFile();
  ok = f && QorWriteRecordAt(f, kQorVideoInfoOffset, videoInfo_) && QorWriteRecordAt(f, kQorHeaderOffset, header_) &&
       QorWriteRecordAt(f, kQorAudioInfoOffset, audioInfo_);
  f.reset();

  frameTable_ = {};
  coder_.Reset();

  ok = ok && FinishFile(workPath_, mp3Path_, audioInfo_);
  if (!mp3Path_.IsEmpty()) QorDeleteFile(mp3Path_);
  mp3Path_.Empty();
  // The recording takes the place of a file of its name once it is whole on the disk, with that
  // file's mode; a file the user marked read-only (or a folder) is not replaced.
  const DWORD existing = GetFileAttributesA(path_);
  ok = ok &&
       (existing == INVALID_FILE_ATTRIBUTES || (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0);
  ok = ok && CFileManager::PutFileInPlace(workPath_, path_);
  if (!ok) QorDeleteFile(workPath_);
  workPath_.Empty();
  return ok ? 1 : 0;
}

void CQorEncoder::Abandon() {
  std::lock_guard<std::mutex> lock(mutex_);
  mp3_.CloseOutput();
  if (file_) CloseHandle(file_);
  file_ = nullptr;
  frameTable_ = {};
  coder_.Reset();
  if (!workPath_.IsEmpty()) QorDeleteFile(workPath_);
  workPath_.Empty();
  if (!mp3Path_.IsEmpty()) QorDeleteFile(mp3Path_);
  mp3Path_.Empty();
}

bool CQorEncoder::FinishFile(const CString& workPath, const CString& mp3Path, AudioStreamInfo audio) {
  if (settings_.outputMode != 0 && settings_.outputMode != 1) return true;
  QorFile f = QorOpenWrite(workPath);
  if (!f) return false;
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  QorReadRecordAt(f, kQorVideoInfoOffset, &video);
  video.dataSize = static_cast<int32_t>(QorFileSize(f) - kQorDataStart);
  bool ok = QorWriteRecordAt(f, kQorVideoInfoOffset, video);
  f.reset();
  if (ok && !mp3Path.IsEmpty() && QorPathSize(mp3Path) > 0)
    ok = ReplaceRecordingAudio(workPath, 0, mp3Path, &audio) == 0;
  ok = ok && WriteRecordingSettings(&settings_.captureRect, workPath, settingsIniPath, settingsIniPath) == 1;
  const BYTE stamp[sizeof(TimestampOverlaySettings)] = {};
  ok = ok && QorAppendToFile(workPath, stamp, sizeof(stamp));
  // Every offset of the finished file must fit the format's 32-bit fields.
  return ok && QorPathSize(workPath) <= INT32_MAX;
}
