// The writer half of the recording data manager: captured frames into a recording of the
// container, with their capture times and cursor samples, begun anew or continued, and finished
// by Close. Also the "QorRecord" event the library keeps for the whole run.
#include <array>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

#include "ReUse/QorMan/Common/QorLayout.h"
#include "ReUse/QorMan/QorFrameCoder.h"
#include "ReUse/QorMan/QorOverlay.h"

namespace {

// Most frames a written recording holds; further frames are not recorded.
constexpr int kWriterFrameCapacity = 1728000;
// The change coder cuts the frame in 720 blocks and a differing block in 20; zlib at level 9.
constexpr int kWriterBlocks = 720;
constexpr int kWriterSubBlocks = 20;
constexpr int kWriterZlibLevel = 9;

// Guards the cursor and click queues of every manager: capture hooks fill them from their threads.
std::mutex& QueueLock() {
  static std::mutex lock;
  return lock;
}

// Made when the library is loaded, kept until the program ends.
const HANDLE g_qorRecordEvent = CreateEventA(nullptr, FALSE, FALSE, "QorRecord");

}  // namespace

HANDLE QorRecordEvent() { return g_qorRecordEvent; }

struct CQorFileDataManager::Writer {
  CString finalPath;
  CString workPath;
  QorFile file;
  RecordSettings settings;
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  AudioStreamInfo audio = QorZeroRecord<AudioStreamInfo>();
  // sampleBuffer: the data position of every frame written.
  std::vector<int32_t> sampleBuffer;
  int64_t dataBytes = 0;
  bool stamping = false;
  bool failed = false;
  // A continued recording: its cursor sections and settings section, put back as they were.
  std::vector<BYTE> keptCursorSections;
  std::vector<BYTE> keptSettings;
  bool continued = false;
  RecordingTextOverlay textOverlay = QorZeroRecord<RecordingTextOverlay>();
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  QorFrameCoder coder{kWriterBlocks, kWriterSubBlocks, kWriterZlibLevel};
  std::vector<BYTE> record;
  std::deque<std::array<int32_t, 4>> cursorQueue;
  std::deque<BYTE> clickQueue;
};

CQorFileDataManager::CQorFileDataManager() = default;

CQorFileDataManager::~CQorFileDataManager() { Close(); }

namespace {

// The head of a new recording of the settings.
void MakeNewHead(const RecordSettings& s, RecordingHeader* header, VideoStreamInfo* video, AudioStreamInfo* audio) {
  std::strncpy(header->headerText, s.headerText.GetString(), sizeof(header->headerText) - 1);
  header->videoStreamCount = 1;
  video->width = s.width;
  video->height = s.height;
  video->frameRate = s.frameRate;
  video->formatWord = s.videoWordA;
  video->formatWord2 = s.videoWordB;
  video->blockCursorFlag = s.cursorOption;
  // The frame records carry the cursor tails exactly when these are set, so readers find them.
  video->cursorFlag = s.cursorOption != 0 ? 1 : 0;
  video->cursorImageFlag = s.cursorImageOption != 0 ? 1 : 0;
  video->imageBytes = QorPicture::StrideFor(s.width) * s.height;
  audio->sampleRate = s.sampleRate;
  audio->bitsPerSample = s.audioWordA;
  audio->channels = s.channels;
  audio->sampleFormat = s.audioWordB;
}

}  // namespace

int CQorFileDataManager::BeginRecording() {
  if (writer_) FinishRecording();
  const RecordSettings& s = recordSettings;
  path = s.outputPath;
  if (path.IsEmpty() || s.width <= 0 || s.height <= 0 || s.width > 16384 || s.height > 16384) return 0;
  auto w = std::make_unique<Writer>();
  w->settings = s;
  w->finalPath = path;
  w->workPath = path + ".saving";
  w->stamping = s.timestampFlag != 0 && timestampOverlay != nullptr;
  if (timestampOverlay) w->stamp = *timestampOverlay;
  if (userInfoOverlay) w->textOverlay = *userInfoOverlay;

  if (s.appendToFile == 0) {
    MakeNewHead(s, &w->header, &w->video, &w->audio);
    w->file = QorCreateFile(w->workPath);
    if (!w->file) return 0;
  } else {
    // Continue a finished recording: only a plain one of the size the settings give, of their
    // picture size and cursor options, without audio (whose place behind the frames would move).
    const QorHead head = QorLoadHead(path, 0, CString(), false);
    if (!head.ok || head.enciphered || head.fileLength != s.appendToFile || head.video.width != s.width ||
        head.video.height != s.height || head.header.audioStreamCount != 0 || head.AudioSize() != 0 ||
        head.FurtherVideo() != 0 || head.FurtherAudio() != 0 || (head.video.cursorFlag != 0) != (s.cursorOption != 0) ||
        (head.video.cursorImageFlag != 0) != (s.cursorImageOption != 0) || head.video.frameTableOffset < 0 ||
        head.CursorStart() > head.AudioDataStart() || head.SettingsOffset() > head.fileLength)
      return 0;
    const std::vector<int32_t> table = ReadFrameTable(path, head.video, head.DataStart());
    if (static_cast<int64_t>(table.size()) != head.FrameCount()) return 0;
    for (int32_t position : table)
      if (position < 0 || position >= head.video.frameTableOffset) return 0;
    QorFile source = QorOpenRead(path);
    if (!source) return 0;
    w->header = head.header;
    w->video = head.video;
    w->audio = head.audio;
    w->sampleBuffer = table;
    w->dataBytes = head.video.frameTableOffset;
    w->keptCursorSections = QorReadRange(source, head.CursorStart(), head.AudioDataStart() - head.CursorStart());
    w->keptSettings = QorReadRange(source, head.SettingsOffset(), head.fileLength - head.SettingsOffset());
    w->continued = true;
    w->file = QorCreateFile(w->workPath);
    if (!w->file ||
        QorCopyRange(w->file, 0, source, 0, head.DataStart() + w->dataBytes) != head.DataStart() + w->dataBytes) {
      w->file.reset();
      QorDeleteFile(w->workPath);
      return 0;
    }
    // The next frame is stored whole: the continued frames' key picture is not at hand.
  }
  BYTE head[kQorDataStart];
  WriteLE32(head, -1);
  QorWriteRecord(w->header, head + kQorHeaderOffset);
  QorWriteRecord(w->video, head + kQorVideoInfoOffset);
  QorWriteRecord(w->audio, head + kQorAudioInfoOffset);
  if (!QorWriteAt(w->file, 0, head, sizeof(head))) {
    w->file.reset();
    QorDeleteFile(w->workPath);
    return 0;
  }
  writer_ = std::move(w);
  return 1;
}

void CQorFileDataManager::QueueCursor(const int32_t cursorBlock[4]) {
  if (!cursorBlock) return;
  std::lock_guard<std::mutex> lock(QueueLock());
  if (writer_) writer_->cursorQueue.push_back({cursorBlock[0], cursorBlock[1], cursorBlock[2], cursorBlock[3]});
}

void CQorFileDataManager::QueueClick(BYTE code) {
  std::lock_guard<std::mutex> lock(QueueLock());
  if (writer_) writer_->clickQueue.push_back(code);
}

int CQorFileDataManager::GetWrittenFrameCount() const {
  return writer_ ? static_cast<int>(writer_->sampleBuffer.size()) : 0;
}

int CQorFileDataManager::WriteFrame(HBITMAP* frame) {
  if (!frame || !*frame) return 0;
  QorPicture picture = QorBitmapToPicture(*frame);
  DeleteObject(*frame);
  *frame = nullptr;
  Writer* w = writer_.get();
  if (!w || w->failed || picture.width != w->settings.width || picture.height != w->settings.height ||
      static_cast<int>(w->sampleBuffer.size()) >= kWriterFrameCapacity)
    return 0;
  w->coder.Incoming() = std::move(picture);

  BYTE cursor[16] = {};
  BYTE click = 255;
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    if (!w->cursorQueue.empty()) {
      const std::array<int32_t, 4> c = w->cursorQueue.front();
      w->cursorQueue.pop_front();
      cursor[0] = static_cast<BYTE>(c[0]);
      WriteLE32(cursor + 4, c[1]);
      WriteLE32(cursor + 8, c[2]);
      cursor[12] = static_cast<BYTE>(c[3]);
    }
    if (!w->clickQueue.empty()) {
      click = w->clickQueue.front();
      w->clickQueue.pop_front();
    }
  }
  const int32_t captureTime = w->stamping ? static_cast<int32_t>(std::time(nullptr)) : 0;
  if (!w->coder.BuildRecord(captureTime, w->settings.cursorOption ? cursor : nullptr,
                            w->settings.cursorImageOption ? &click : nullptr, &w->record))
    return 0;
  if (w->dataBytes + static_cast<int64_t>(w->record.size()) > INT32_MAX / 2) return 0;  // the format's 32-bit offsets
  if (!QorWriteAt(w->file, kQorDataStart + w->dataBytes, w->record.data(), static_cast<int64_t>(w->record.size()))) {
    w->failed = true;
    return 0;
  }
  w->sampleBuffer.push_back(static_cast<int32_t>(w->dataBytes));
  w->dataBytes += static_cast<int64_t>(w->record.size());
  w->coder.Accept(static_cast<int>(w->sampleBuffer.size()) - 1);
  return 1;
}

int CQorFileDataManager::FinishRecording() {
  std::unique_ptr<Writer> w;
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    w = std::move(writer_);
  }
  if (!w) return 1;
  bool ok = !w->failed && w->file;
  // The frame table behind the frames, then the cursor sections.
  const int64_t tableOffset = w->dataBytes;
  std::vector<BYTE> table(w->sampleBuffer.size() * 4);
  for (size_t i = 0; i < w->sampleBuffer.size(); ++i) WriteLE32(table.data() + 4 * i, w->sampleBuffer[i]);
  ok = ok && QorSetFileSize(w->file, kQorDataStart + tableOffset) &&
       QorWriteAt(w->file, -1, table.data(), static_cast<int64_t>(table.size()));
  if (ok && w->continued) {
    ok = QorWriteAt(w->file, -1, w->keptCursorSections.data(), static_cast<int64_t>(w->keptCursorSections.size()));
  } else if (ok) {
    static const BYTE kEmptyList[4] = {};
    if (w->settings.cursorOption) {
      // No cursor images, one empty cursor record, no record images.
      BYTE sectionA[4 + 4 + 96 + 4] = {};
      WriteLE32(sectionA + 4, 1);
      ok = QorWriteAt(w->file, -1, sectionA, sizeof(sectionA));
    }
    if (ok && w->settings.cursorImageOption) ok = QorWriteAt(w->file, -1, kEmptyList, sizeof(kEmptyList));
  }
  const int64_t videoEnd = QorFileSize(w->file);
  const int frames = static_cast<int>(w->sampleBuffer.size());
  w->video.dataSize = static_cast<int32_t>(videoEnd - kQorDataStart);
  w->video.frameTableOffset = static_cast<int32_t>(tableOffset);
  w->video.frameCount = frames;
  w->video.durationMs = w->video.frameRate > 0 ? static_cast<int32_t>(frames * 1000.0 / w->video.frameRate) : 0;
  w->header.durationMs = w->video.durationMs;
  if (const QorPicture* key = w->coder.KeyFrame()) w->video.imageBytes = static_cast<int32_t>(key->pixels.size());
  ok = ok && QorWriteRecordAt(w->file, kQorHeaderOffset, w->header) &&
       QorWriteRecordAt(w->file, kQorVideoInfoOffset, w->video) &&
       QorWriteRecordAt(w->file, kQorAudioInfoOffset, w->audio);
  // The settings section: a continued recording keeps its own; a new one gets an empty window
  // record, the text overlay and the time-stamp settings.
  if (ok && w->continued) {
    ok = QorWriteAt(w->file, -1, w->keptSettings.data(), static_cast<int64_t>(w->keptSettings.size()));
  } else if (ok) {
    const RecordingWindowSettings window = QorZeroRecord<RecordingWindowSettings>();
    RecordingTextOverlay text = w->textOverlay;
    text.graphicSize = 0;  // no graphic is stored
    ok = QorWriteRecordAt(w->file, -1, window) && QorWriteRecordAt(w->file, -1, text) &&
         QorWriteRecordAt(w->file, -1, w->stamp);
  }
  w->file.reset();
  ok = ok && MoveFileExA(w->workPath, w->finalPath, MOVEFILE_REPLACE_EXISTING);
  if (!ok) QorDeleteFile(w->workPath);
  return ok ? 1 : 0;
}
