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

CString TempStreamPath(const CString& folder, size_t k) {
  CString name;
  if (k == 0) {
    name = "gfhrsew.dat";
  } else {
    name.Format("gfhrsew%02d.dat", static_cast<int>(k));
  }
  return folder + "/" + name;
}

// Appends the range to outPath in place; the callers hand it a work copy of the output.
int Trim(const CString& outPath, const CString& sourcePath, int64_t startMs, int64_t endMs) {
  if (startMs < 0) startMs = 0;
  if (endMs > 0 && endMs < startMs) return 0;

  const QorHead src = QorLoadHead(sourcePath, 0, CString(), false);
  const float rate = src.video.frameRate;
  if (!src.ok || !(rate > 0) || src.video.frameCount <= 0) return 0;
  const std::vector<int32_t> srcTable = ReadFrameTable(sourcePath, src.video, src.DataStart());
  if (srcTable.empty()) return 0;
  const int64_t frames = src.video.frameCount;
  const int64_t firstFrame = static_cast<int64_t>(static_cast<double>(startMs) * rate / 1000);
  int64_t lastFrame = 0;
  if (endMs < 0) {
    lastFrame = frames - 1;
    endMs = static_cast<int64_t>(static_cast<double>(frames) * 1000 / rate);
  } else {
    lastFrame = std::min<int64_t>(static_cast<int64_t>(rate * static_cast<double>(endMs) / 1000), frames - 1);
  }
  if (firstFrame > lastFrame) return 0;

  // The source's frame records of the range, checked against its frame data.
  const int64_t tableRel = src.video.frameTableOffset;
  const int64_t rangeStartRel = srcTable[firstFrame];
  const int64_t rangeEndRel = lastFrame + 1 < frames ? srcTable[lastFrame + 1] : tableRel;
  if (rangeStartRel < 0 || rangeEndRel < rangeStartRel || rangeEndRel > tableRel ||
      !src.InFile(src.DataStart(), tableRel))
    return 0;
  for (int64_t f = firstFrame; f <= lastFrame; ++f)
    if (srcTable[f] < rangeStartRel || srcTable[f] + 13 > rangeEndRel) return 0;

  QorFile source = QorOpenRead(sourcePath);
  if (!source) return 0;
  auto keyOf = [&](int64_t f) {
    int32_t key = -1;
    QorReadInt(source, src.DataStart() + srcTable[f] + 5, &key);
    return key;
  };

  const bool isNew = QorPathSize(outPath) == 0;
  const QorHead out = isNew ? QorHead() : QorLoadHead(outPath, 0, CString(), false);
  if (!isNew && (!out.ok || out.video.frameCount < 0)) return 0;
  const QorHead& owner = isNew ? src : out;  // whose cursor sections and settings are kept

  RecordingHeader header = owner.header;
  VideoStreamInfo video = owner.video;
  AudioStreamInfo audio0 = owner.audio;
  std::vector<int32_t> table;
  if (isNew) {
    header.furtherVideoBytes = 0;
    header.furtherAudioBytes = 0;
    video.dataSize = 0;
    video.frameCount = 0;
    audio0.dataSize = 0;
    audio0.durationSeconds = 0;
  } else {
    table = ReadFrameTable(outPath, out.video, out.DataStart());
    if (static_cast<int64_t>(table.size()) != out.FrameCount()) return 0;
  }
  const int64_t frameDataStart = isNew ? 0 : out.video.frameTableOffset;
  if (frameDataStart < 0) return 0;

  // Cursor sections, from the end of the frame offset table to the end of the video data.
  std::vector<BYTE> cursors;
  if ((owner.video.cursorFlag != 0 || owner.video.cursorImageFlag != 0) && owner.video.frameCount > 0 &&
      owner.VideoSize() > owner.CursorStart() - owner.DataStart()) {
    const QorFile output = isNew ? QorFile() : QorOpenRead(outPath);
    cursors = QorReadRange(isNew ? source.get() : output.get(), owner.CursorStart(),
                           owner.DataStart() + owner.VideoSize() - owner.CursorStart());
  }

  // The output's audio streams are set aside in the program's temporary folder.
  const CString tempFolder = QorProgramTempFolder();
  std::vector<AudioStreamRef> oldStreams;
  std::vector<int64_t> oldSizes;
  if (!isNew) {
    QorFile o = QorOpenRead(outPath);
    if (o) oldStreams = ListAudioStreams(out, o);
    for (size_t k = 0; k < oldStreams.size(); ++k) {
      const CString temp = TempStreamPath(tempFolder, k);
      QorDeleteFile(temp);
      QorFile t = QorCreateFile(temp);
      const int64_t size = std::max<int32_t>(oldStreams[k].info.dataSize, 0);
      oldSizes.push_back(t && o ? std::max<int64_t>(QorCopyRange(t, 0, o, oldStreams[k].dataOffset, size), 0) : 0);
    }
  }
  const std::vector<BYTE> settings = ReadSettingsSection(isNew ? sourcePath : outPath);

  QorFile dest = QorOpenWrite(outPath);
  if (!dest) return 0;
  bool ok = true;
  if (isNew) {
    ok = QorWriteInt(dest, 0, -1) && QorWriteRecordAt(dest, kQorHeaderOffset, header) &&
         QorWriteRecordAt(dest, kQorVideoInfoOffset, video) && QorWriteRecordAt(dest, kQorAudioInfoOffset, audio0);
  }
  int64_t frameDataEnd = frameDataStart;
  const int64_t oldCount = static_cast<int64_t>(table.size());

  // The key frame the range depends on is copied in front of it as a whole record.
  const int32_t firstKey = keyOf(firstFrame);
  int64_t inserted = 0;
  if (ok && firstKey >= 0 && firstKey < firstFrame) {
    const int64_t keyRel = srcTable[firstKey];
    const int64_t keyEnd = srcTable[firstKey + 1];
    if (keyRel >= 0 && keyEnd > keyRel && keyEnd <= tableRel) {
      ok = QorCopyRange(dest, kQorDataStart + frameDataEnd, source, src.DataStart() + keyRel, keyEnd - keyRel) ==
               keyEnd - keyRel &&
           QorWriteInt(dest, kQorDataStart + frameDataEnd + 5, -1);
      table.push_back(static_cast<int32_t>(frameDataEnd));
      frameDataEnd += keyEnd - keyRel;
      inserted = 1;
    }
  }

  // The range's frame records, then the output ends behind them.
  const int64_t landing = frameDataEnd;
  const int64_t rangeBytes = rangeEndRel - rangeStartRel;
  ok = ok &&
       QorCopyRange(dest, kQorDataStart + landing, source, src.DataStart() + rangeStartRel, rangeBytes) == rangeBytes;
  frameDataEnd += rangeBytes;
  ok = ok && QorSetFileSize(dest, kQorDataStart + frameDataEnd);

  // Renumbering: table entries move with the records; key indices follow the new numbers.
  for (int64_t f = firstFrame; ok && f <= lastFrame; ++f) {
    const int64_t rel = srcTable[f] - rangeStartRel + landing;
    table.push_back(static_cast<int32_t>(rel));
    const int32_t key = keyOf(f);
    int32_t newKey = -1;
    if (key >= firstFrame) {
      newKey = static_cast<int32_t>(key - firstFrame + oldCount + inserted);
    } else if (key >= 0) {
      newKey = static_cast<int32_t>(oldCount);  // the inserted key frame
    }
    if (newKey != key) ok = QorWriteInt(dest, kQorDataStart + rel + 5, newKey);
  }
  std::vector<BYTE> tableBytes(table.size() * 4);
  for (size_t i = 0; i < table.size(); ++i) WriteLE32(tableBytes.data() + 4 * i, table[i]);
  ok = ok && QorWriteAt(dest, -1, tableBytes.data(), static_cast<int64_t>(tableBytes.size())) &&
       QorWriteAt(dest, -1, cursors.data(), static_cast<int64_t>(cursors.size()));
  video.frameTableOffset = static_cast<int32_t>(frameDataEnd);
  video.frameCount = static_cast<int32_t>(table.size());
  video.dataSize = static_cast<int32_t>(frameDataEnd + static_cast<int64_t>(tableBytes.size() + cursors.size()));

  // Audio: each stream's old bytes, then the source's bytes of the range.
  const std::vector<AudioStreamRef> srcStreams = ListAudioStreams(src, source);
  const size_t streamCount = std::max(oldStreams.size(), srcStreams.size());
  const double rangeSeconds = static_cast<double>(endMs - startMs) / 1000;
  int64_t furtherAudio = 0;
  for (size_t k = 0; ok && k < streamCount; ++k) {
    AudioStreamInfo record = k < oldStreams.size() ? oldStreams[k].info : k == 0 ? audio0 : srcStreams[k].info;
    if (k >= oldStreams.size()) {
      record.dataSize = 0;
      record.durationSeconds = 0;
      record.ordinal = static_cast<int32_t>(k);
    }
    const int64_t recordAt = QorFileSize(dest);
    if (k > 0) ok = QorWriteRecordAt(dest, -1, record);
    int64_t bytes = 0;
    if (k < oldStreams.size()) {
      QorFile t = QorOpenRead(TempStreamPath(tempFolder, k));
      if (t) bytes += std::max<int64_t>(QorCopyRange(dest, -1, t, 0, oldSizes[k]), 0);
    }
    if (k < srcStreams.size()) {
      bytes += AppendAudioRange(src, source, srcStreams[k], startMs, endMs - startMs, dest);
      record.durationSeconds = static_cast<float>(record.durationSeconds + rangeSeconds);
    }
    record.dataSize = static_cast<int32_t>(bytes);
    if (k == 0) {
      audio0 = record;
    } else {
      ok = ok && QorWriteRecordAt(dest, recordAt, record);
      furtherAudio += static_cast<int64_t>(sizeof(record)) + bytes;
    }
  }
  for (size_t k = 0; k < oldStreams.size(); ++k) QorDeleteFile(TempStreamPath(tempFolder, k));
  if (streamCount == 0) audio0.dataSize = 0;

  ok = ok && QorWriteAt(dest, -1, settings.data(), static_cast<int64_t>(settings.size()));

  video.startMs = static_cast<int32_t>(static_cast<double>(inserted) * 1000 / rate);
  video.durationMs = static_cast<int32_t>(static_cast<double>(video.frameCount) * 1000 / rate);
  // Further video streams are not carried: the output holds one.
  header.videoStreamCount = 1;
  header.furtherVideoBytes = 0;
  header.furtherAudioBytes = static_cast<int32_t>(furtherAudio);
  header.audioStreamCount = static_cast<int32_t>(streamCount);
  ok = ok && QorWriteRecordAt(dest, kQorVideoInfoOffset, video) &&
       QorWriteRecordAt(dest, kQorAudioInfoOffset, audio0) && QorWriteRecordAt(dest, kQorHeaderOffset, header);
  return ok ? 1 : 0;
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
