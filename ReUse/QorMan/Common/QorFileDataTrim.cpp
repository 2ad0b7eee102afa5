// Trimming and joining recordings without re-encoding: the frame records of a time range are
// copied as they are (with the key frame the range depends on), renumbered, and appended to an
// output recording together with the matching audio bytes and the settings section.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <mutex>

#include "ReUse/QorMan/Common/QorLayout.h"

namespace {

// Trims share the temporary files of the program's temporary folder: one at a time.
std::mutex g_trimMutex;

// The byte range of [startMs, startMs + lengthMs) in an audio stream's data (relative to its data
// start). The stream's duration maps milliseconds to bytes; a stream without one (as older
// writers left it) takes the video duration; without either, only a negative length (the rest
// of the stream) gives bytes.
void AudioByteRange(const AudioStreamInfo& info, int64_t videoDurationMs, int64_t startMs, int64_t lengthMs,
                    int64_t* from, int64_t* count) {
  const int64_t size = std::max<int32_t>(info.dataSize, 0);
  int64_t durationMs = 0;
  if (info.durationSeconds > 0 && std::isfinite(info.durationSeconds))
    durationMs = static_cast<int64_t>(static_cast<double>(info.durationSeconds) * 1000);
  if (durationMs <= 0) durationMs = videoDurationMs;
  *from = 0;
  *count = 0;
  if (durationMs <= 0) {
    if (lengthMs < 0 && startMs <= 0) *count = size;
    return;
  }
  *from = std::clamp<int64_t>(
      static_cast<int64_t>(static_cast<double>(size) * std::max<int64_t>(startMs, 0) / static_cast<double>(durationMs)),
      0, size);
  *count = lengthMs < 0 ? size - *from
                        : std::min<int64_t>(size - *from, static_cast<int64_t>(static_cast<double>(size) * lengthMs /
                                                                               static_cast<double>(durationMs)));
}

struct AudioStreamRef {
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  int64_t dataOffset = 0;
};

// The audio streams of a plain recording that lie inside its file.
std::vector<AudioStreamRef> ListAudioStreams(const QorHead& head, HANDLE f) {
  std::vector<AudioStreamRef> streams;
  if (head.header.audioStreamCount <= 0) return streams;
  streams.push_back({head.audio, head.AudioDataStart()});
  int64_t p = head.AudioDataStart() + head.AudioSize() + head.FurtherVideo();
  for (int32_t k = 1; k < head.header.audioStreamCount; ++k) {
    AudioStreamRef s;
    if (!head.InFile(p, sizeof(s.info)) || QorReadRecordAt(f, p, &s.info) != static_cast<int64_t>(sizeof(s.info)))
      break;
    s.dataOffset = p + static_cast<int64_t>(sizeof(s.info));
    streams.push_back(s);
    p = s.dataOffset + std::max<int32_t>(s.info.dataSize, 0);
  }
  return streams;
}

// Appends the stream's bytes of the range to out in 5 MB chunks; returns the bytes appended.
int64_t AppendAudioRange(const QorHead& head, HANDLE source, const AudioStreamRef& stream, int64_t startMs,
                         int64_t lengthMs, HANDLE out) {
  int64_t from = 0;
  int64_t count = 0;
  AudioByteRange(stream.info, head.video.durationMs, startMs, lengthMs, &from, &count);
  const int64_t start = stream.dataOffset + from;
  count = std::min(count, head.fileLength - start);
  std::vector<BYTE> chunk(static_cast<size_t>(std::clamp<int64_t>(count, 0, 5242880)));
  int64_t copied = 0;
  while (copied < count) {
    const int64_t got = QorReadAt(source, start + copied, chunk.data(),
                                  std::min<int64_t>(static_cast<int64_t>(chunk.size()), count - copied));
    if (got <= 0 || !QorWriteAt(out, -1, chunk.data(), got)) break;
    copied += got;
  }
  return copied;
}

// The settings section of a recording: window record and picture, text overlay and graphic,
// time-stamp settings, as bytes to append.
std::vector<BYTE> ReadSettingsSection(const CString& path) {
  std::vector<BYTE> bytes;
  int offset = GetRecordingTailOffset(path, CString());
  QorImage picture, graphic;
  RecordingWindowSettings window;
  RecordingTextOverlay text;
  TimestampOverlaySettings stamp;
  ReadWindowSettings(path, CString(), &offset, &window, &picture);
  ReadTextOverlay(path, CString(), &offset, &text, &graphic);
  ReadSettingsBlock84(path, &offset, &stamp);
  // A picture or graphic that could not be read is not announced.
  window.pictureSize = static_cast<int32_t>(picture.size());
  text.graphicSize = static_cast<int32_t>(graphic.size());
  auto put = [&bytes](const auto& record) {
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(record));
    QorWriteRecord(record, bytes.data() + at);
  };
  put(window);
  bytes.insert(bytes.end(), picture.begin(), picture.end());
  put(text);
  bytes.insert(bytes.end(), graphic.begin(), graphic.end());
  put(stamp);
  return bytes;
}

// A new file for the set-aside copy of an output's audio stream k, "gfhrsew.dat", "gfhrsew01.dat"
// and so on; where another program's trim holds that name, the first free "-n" beside it. The file
// is made here, so no one else's is ever written over or taken away.
QorFile CreateTempStream(const CString& folder, size_t k, CString* path) {
  CString base;
  if (k == 0) {
    base = folder + "/gfhrsew";
  } else {
    base.Format("%s/gfhrsew%02d", folder.GetString(), static_cast<int>(k));
  }
  for (int n = 0; n < 1000; ++n) {
    if (n == 0) {
      *path = base + ".dat";
    } else {
      path->Format("%s-%d.dat", base.GetString(), n);
    }
    HANDLE h = CreateFileA(*path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return QorFile(h);
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  path->Empty();
  return QorFile();
}

// One trim: the frames and audio of [startMs, endMs) of a source recording appended to an output
// recording in place (a new one when the output is empty); the callers hand it a work copy of the
// output. Run() answers 1 on success, 0 on a failure (the work copy is then thrown away).
class TrimJob {
 public:
  TrimJob(const CString& outPath, const CString& sourcePath, int64_t startMs, int64_t endMs)
      : outPath_(outPath), sourcePath_(sourcePath), startMs_(std::max<int64_t>(startMs, 0)), endMs_(endMs) {}
  ~TrimJob() {
    for (const CString& temp : tempPaths_)
      if (!temp.IsEmpty()) QorDeleteFile(temp);
  }
  TrimJob(const TrimJob&) = delete;
  TrimJob& operator=(const TrimJob&) = delete;
  int Run();

 private:
  bool FindRange();
  bool LoadOutput();
  void ReadCursorSections();
  bool SetAsideOutputAudio();
  bool WriteNewHeader();
  bool CopyKeyFrame();
  bool CopyRangeFrames();
  bool WriteTableAndCursors();
  bool AppendAudio(bool ok);
  bool WriteHeaders();
  int32_t KeyOf(int64_t f);
  const QorHead& Owner() const { return isNew_ ? src_ : out_; }  // whose cursor sections and settings are kept

  const CString outPath_, sourcePath_;
  int64_t startMs_, endMs_;
  // The source and the range: frames, and their records' bytes relative to the frame data.
  QorHead src_;
  QorFile source_;
  std::vector<int32_t> srcTable_;
  int64_t firstFrame_ = 0, lastFrame_ = 0;
  int64_t rangeStartRel_ = 0, rangeEndRel_ = 0;
  // The output as it is and as it becomes.
  bool isNew_ = false;
  QorHead out_;
  QorFile dest_;
  RecordingHeader header_{};
  VideoStreamInfo video_{};
  AudioStreamInfo audio0_{};
  std::vector<int32_t> table_;
  int64_t frameDataStart_ = 0, frameDataEnd_ = 0;
  int64_t oldCount_ = 0, inserted_ = 0;
  std::vector<BYTE> cursors_;
  std::vector<BYTE> tableBytes_;
  // The output's audio streams, set aside in the program's temporary folder.
  std::vector<CString> tempPaths_;
  std::vector<AudioStreamRef> oldStreams_;
  std::vector<int64_t> oldSizes_;
  int64_t furtherAudio_ = 0;
  size_t streamCount_ = 0;
};

int32_t TrimJob::KeyOf(int64_t f) {
  int32_t key = -1;
  QorReadInt(source_, src_.DataStart() + srcTable_[f] + 5, &key);
  return key;
}

// The frames of the range and their records in the source, checked against its frame data; an
// end below zero is the source's end.
bool TrimJob::FindRange() {
  if (endMs_ > 0 && endMs_ < startMs_) return false;
  src_ = QorLoadHead(sourcePath_, 0, CString(), false);
  const float rate = src_.video.frameRate;
  if (!src_.ok || !(rate > 0) || src_.video.frameCount <= 0) return false;
  srcTable_ = ReadFrameTable(sourcePath_, src_.video, src_.DataStart());
  if (srcTable_.empty()) return false;
  const int64_t frames = src_.video.frameCount;
  // The range is half-open, for the pictures as for the sound: it holds the frame shown at its
  // start and every frame that starts before its end, so parts cut from one recording at the same
  // time neither repeat nor lose a frame. A time that falls on a frame's start within rounding
  // counts as that start.
  constexpr double kOnAFrame = 1e-6;
  firstFrame_ = static_cast<int64_t>(std::floor(static_cast<double>(startMs_) * rate / 1000 + kOnAFrame));
  if (endMs_ < 0) {
    lastFrame_ = frames - 1;
    endMs_ = static_cast<int64_t>(static_cast<double>(frames) * 1000 / rate);
  } else {
    lastFrame_ = std::min<int64_t>(
        static_cast<int64_t>(std::ceil(rate * static_cast<double>(endMs_) / 1000 - kOnAFrame)) - 1, frames - 1);
  }
  if (firstFrame_ > lastFrame_) return false;
  const int64_t tableRel = src_.video.frameTableOffset;
  rangeStartRel_ = srcTable_[firstFrame_];
  rangeEndRel_ = lastFrame_ + 1 < frames ? srcTable_[lastFrame_ + 1] : tableRel;
  if (rangeStartRel_ < 0 || rangeEndRel_ < rangeStartRel_ || rangeEndRel_ > tableRel ||
      !src_.InFile(src_.DataStart(), tableRel))
    return false;
  for (int64_t f = firstFrame_; f <= lastFrame_; ++f)
    if (srcTable_[f] < rangeStartRel_ || srcTable_[f] + 13 > rangeEndRel_) return false;
  return true;
}

// The output's records and frame table; a new output starts from the source's records, emptied.
bool TrimJob::LoadOutput() {
  isNew_ = QorPathSize(outPath_) == 0;
  if (!isNew_) out_ = QorLoadHead(outPath_, 0, CString(), false);
  if (!isNew_ && (!out_.ok || out_.video.frameCount < 0)) return false;
  header_ = Owner().header;
  video_ = Owner().video;
  audio0_ = Owner().audio;
  if (isNew_) {
    header_.furtherVideoBytes = 0;
    header_.furtherAudioBytes = 0;
    video_.dataSize = 0;
    video_.frameCount = 0;
    audio0_.dataSize = 0;
    audio0_.durationSeconds = 0;
  } else {
    table_ = ReadFrameTable(outPath_, out_.video, out_.DataStart());
    if (static_cast<int64_t>(table_.size()) != out_.FrameCount()) return false;
  }
  frameDataStart_ = isNew_ ? 0 : out_.video.frameTableOffset;
  return frameDataStart_ >= 0;
}

// Cursor sections, from the end of the frame offset table to the end of the video data.
void TrimJob::ReadCursorSections() {
  const QorHead& owner = Owner();
  if ((owner.video.cursorFlag == 0 && owner.video.cursorImageFlag == 0) || owner.video.frameCount <= 0 ||
      owner.VideoSize() <= owner.CursorStart() - owner.DataStart())
    return;
  const QorFile output = isNew_ ? QorFile() : QorOpenRead(outPath_);
  cursors_ = QorReadRange(isNew_ ? source_.get() : output.get(), owner.CursorStart(),
                          owner.DataStart() + owner.VideoSize() - owner.CursorStart());
}

// A copy that cannot be made fails the trim: the output's sound would be lost.
bool TrimJob::SetAsideOutputAudio() {
  if (isNew_) return true;
  QorFile o = QorOpenRead(outPath_);
  if (!o) return false;
  oldStreams_ = ListAudioStreams(out_, o);
  const CString folder = QorProgramTempFolder();
  for (size_t k = 0; k < oldStreams_.size(); ++k) {
    CString temp;
    QorFile t = CreateTempStream(folder, k, &temp);
    tempPaths_.push_back(temp);
    const int64_t size = std::max<int32_t>(oldStreams_[k].info.dataSize, 0);
    const int64_t copied = t ? QorCopyRange(t, 0, o, oldStreams_[k].dataOffset, size) : -1;
    if (copied < 0) return false;
    oldSizes_.push_back(copied);  // what a damaged output still holds
  }
  return true;
}

bool TrimJob::WriteNewHeader() {
  return QorWriteInt(dest_, 0, -1) && QorWriteRecordAt(dest_, kQorHeaderOffset, header_) &&
         QorWriteRecordAt(dest_, kQorVideoInfoOffset, video_) && QorWriteRecordAt(dest_, kQorAudioInfoOffset, audio0_);
}

// The key frame the range depends on is copied in front of it as a whole record.
bool TrimJob::CopyKeyFrame() {
  const int32_t firstKey = KeyOf(firstFrame_);
  if (firstKey < 0 || firstKey >= firstFrame_) return true;
  const int64_t keyRel = srcTable_[firstKey];
  const int64_t keyEnd = srcTable_[firstKey + 1];
  if (keyRel < 0 || keyEnd <= keyRel || keyEnd > src_.video.frameTableOffset) return true;
  const bool ok = QorCopyRange(dest_, kQorDataStart + frameDataEnd_, source_, src_.DataStart() + keyRel,
                               keyEnd - keyRel) == keyEnd - keyRel &&
                  QorWriteInt(dest_, kQorDataStart + frameDataEnd_ + 5, -1);
  table_.push_back(static_cast<int32_t>(frameDataEnd_));
  frameDataEnd_ += keyEnd - keyRel;
  inserted_ = 1;
  return ok;
}

// The range's frame records, then the output ends behind them. Renumbering: table entries move
// with the records; key indices follow the new numbers.
bool TrimJob::CopyRangeFrames() {
  const int64_t landing = frameDataEnd_;
  const int64_t rangeBytes = rangeEndRel_ - rangeStartRel_;
  bool ok = QorCopyRange(dest_, kQorDataStart + landing, source_, src_.DataStart() + rangeStartRel_, rangeBytes) ==
            rangeBytes;
  frameDataEnd_ += rangeBytes;
  ok = ok && QorSetFileSize(dest_, kQorDataStart + frameDataEnd_);
  for (int64_t f = firstFrame_; ok && f <= lastFrame_; ++f) {
    const int64_t rel = srcTable_[f] - rangeStartRel_ + landing;
    table_.push_back(static_cast<int32_t>(rel));
    const int32_t key = KeyOf(f);
    int32_t newKey = -1;
    if (key >= firstFrame_) {
      newKey = static_cast<int32_t>(key - firstFrame_ + oldCount_ + inserted_);
    } else if (key >= 0) {
      newKey = static_cast<int32_t>(oldCount_);  // the inserted key frame
    }
    if (newKey != key) ok = QorWriteInt(dest_, kQorDataStart + rel + 5, newKey);
  }
  return ok;
}

bool TrimJob::WriteTableAndCursors() {
  tableBytes_.resize(table_.size() * 4);
  for (size_t i = 0; i < table_.size(); ++i) WriteLE32(tableBytes_.data() + 4 * i, table_[i]);
  return QorWriteAt(dest_, -1, tableBytes_.data(), static_cast<int64_t>(tableBytes_.size())) &&
         QorWriteAt(dest_, -1, cursors_.data(), static_cast<int64_t>(cursors_.size()));
}

// Audio: each stream's old bytes, then the source's bytes of the range, while all went well
// (`ok`). The set-aside copies go with the job.
bool TrimJob::AppendAudio(bool ok) {
  const std::vector<AudioStreamRef> srcStreams = ListAudioStreams(src_, source_);
  streamCount_ = std::max(oldStreams_.size(), srcStreams.size());
  const double rangeSeconds = static_cast<double>(endMs_ - startMs_) / 1000;
  for (size_t k = 0; ok && k < streamCount_; ++k) {
    AudioStreamInfo record = k < oldStreams_.size() ? oldStreams_[k].info : k == 0 ? audio0_ : srcStreams[k].info;
    if (k >= oldStreams_.size()) {
      record.dataSize = 0;
      record.durationSeconds = 0;
      record.ordinal = static_cast<int32_t>(k);
    }
    const int64_t recordAt = QorFileSize(dest_);
    if (k > 0) ok = QorWriteRecordAt(dest_, -1, record);
    int64_t bytes = 0;
    if (k < oldStreams_.size()) {
      QorFile t = QorOpenRead(tempPaths_[k]);
      if (t) bytes += std::max<int64_t>(QorCopyRange(dest_, -1, t, 0, oldSizes_[k]), 0);
    }
    if (k < srcStreams.size()) {
      bytes += AppendAudioRange(src_, source_, srcStreams[k], startMs_, endMs_ - startMs_, dest_);
      record.durationSeconds = static_cast<float>(record.durationSeconds + rangeSeconds);
    }
    record.dataSize = static_cast<int32_t>(bytes);
    if (k == 0) {
      audio0_ = record;
    } else {
      ok = ok && QorWriteRecordAt(dest_, recordAt, record);
      furtherAudio_ += static_cast<int64_t>(sizeof(record)) + bytes;
    }
  }
  if (streamCount_ == 0) audio0_.dataSize = 0;
  return ok;
}

// The records at the head: one video stream (further ones are not carried), the audio streams.
bool TrimJob::WriteHeaders() {
  const float rate = src_.video.frameRate;
  video_.startMs = static_cast<int32_t>(static_cast<double>(inserted_) * 1000 / rate);
  video_.durationMs = static_cast<int32_t>(static_cast<double>(video_.frameCount) * 1000 / rate);
  header_.videoStreamCount = 1;
  header_.furtherVideoBytes = 0;
  header_.furtherAudioBytes = static_cast<int32_t>(furtherAudio_);
  header_.audioStreamCount = static_cast<int32_t>(streamCount_);
  return QorWriteRecordAt(dest_, kQorVideoInfoOffset, video_) &&
         QorWriteRecordAt(dest_, kQorAudioInfoOffset, audio0_) && QorWriteRecordAt(dest_, kQorHeaderOffset, header_);
}

int TrimJob::Run() {
  if (!FindRange()) return 0;
  source_ = QorOpenRead(sourcePath_);
  if (!source_) return 0;
  if (!LoadOutput()) return 0;
  ReadCursorSections();
  if (!SetAsideOutputAudio()) return 0;
  const std::vector<BYTE> settings = ReadSettingsSection(isNew_ ? sourcePath_ : outPath_);
  dest_ = QorOpenWrite(outPath_);
  if (!dest_) return 0;
  bool ok = !isNew_ || WriteNewHeader();
  frameDataEnd_ = frameDataStart_;
  oldCount_ = static_cast<int64_t>(table_.size());
  ok = ok && CopyKeyFrame();
  ok = ok && CopyRangeFrames();
  ok = ok && WriteTableAndCursors();
  video_.frameTableOffset = static_cast<int32_t>(frameDataEnd_);
  video_.frameCount = static_cast<int32_t>(table_.size());
  video_.dataSize = static_cast<int32_t>(frameDataEnd_ + static_cast<int64_t>(tableBytes_.size() + cursors_.size()));
  ok = AppendAudio(ok);
  ok = ok && QorWriteAt(dest_, -1, settings.data(), static_cast<int64_t>(settings.size()));
  ok = ok && WriteHeaders();
  return ok ? 1 : 0;
}

int Trim(const CString& outPath, const CString& sourcePath, int64_t startMs, int64_t endMs) {
  return TrimJob(outPath, sourcePath, startMs, endMs).Run();
}

// The output is built in a work copy beside it, which replaces it only when it is complete, so a
// failure leaves the output as it was.
class WorkCopy {
 public:
  explicit WorkCopy(const CString& outPath) : outPath_(outPath), path_(outPath + ".trimming") {
    QorDeleteFile(path_);
    ready_ = QorPathSize(outPath) == 0 || CopyFileA(outPath, path_, FALSE);
  }
  ~WorkCopy() { QorDeleteFile(path_); }
  WorkCopy(const WorkCopy&) = delete;
  WorkCopy& operator=(const WorkCopy&) = delete;

  bool ready() const { return ready_; }
  const CString& path() const { return path_; }
  // Puts the finished copy in place of the output.
  bool Commit() { return MoveFileExA(path_, outPath_, MOVEFILE_REPLACE_EXISTING) != FALSE; }

 private:
  CString outPath_;
  CString path_;
  bool ready_ = false;
};

// The trims of a call, in order, on one work copy: 1 when all succeeded and the output replaced.
int TrimAll(const CString& outPath, std::initializer_list<const CString*> sources, int64_t startMs, int64_t endMs) {
  std::lock_guard<std::mutex> lock(g_trimMutex);
  for (const CString* source : sources)
    if (*source == outPath) return 0;  // the source would change under the copy
  WorkCopy work(outPath);
  if (!work.ready()) return 0;
  for (const CString* source : sources)
    if (!Trim(work.path(), *source, startMs, endMs)) return 0;
  return work.Commit() ? 1 : 0;
}

}  // namespace

int TrimRecordingFile(CString outPath, CString sourcePath, int64_t startMs, int64_t endMs) {
  return TrimAll(outPath, {&sourcePath}, startMs, endMs);
}

int TrimRecording(CString outPath, CString sourcePath, int64_t startMs, int64_t endMs) {
  return TrimRecordingFile(outPath, sourcePath, startMs, endMs);
}

int JoinRecordings(CString outPath, CString firstPath, CString secondPath) {
  return TrimAll(outPath, {&firstPath, &secondPath}, -1, -1);
}

int ExtractRecordingAudioRange(CString sourcePath, int audioOrdinal, int64_t startMs, int64_t lengthMs, CString outPath,
                               AudioStreamInfo* info) {
  const QorHead head = QorLoadHead(sourcePath, 0, CString(), false);
  if (!head.ok || audioOrdinal < 0 || audioOrdinal >= head.header.audioStreamCount) return 0;
  QorFile source = QorOpenRead(sourcePath);
  if (!source) return 0;
  const std::vector<AudioStreamRef> streams = ListAudioStreams(head, source);
  if (static_cast<size_t>(audioOrdinal) < streams.size()) {
    if (info) *info = streams[audioOrdinal].info;
    QorFile out = QorOpenWrite(outPath);
    if (out) AppendAudioRange(head, source, streams[audioOrdinal], startMs, lengthMs, out);
  }
  return 0;
}
