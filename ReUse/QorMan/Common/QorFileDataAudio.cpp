// Audio of recordings: time windows of the compressed streams, their decoding to PCM, the audio
// data manager of the playback engine, and the editing of a recording's audio streams.
#include <cmath>
#include <cstring>

#include "ReUse/Audio/MP3/Mp3_PCM.h"
#include "ReUse/QorMan/Common/QorLayout.h"

namespace {

// Where audio stream `ordinal` of a plain recording keeps its record and data.
struct AudioStreamPlace {
  // Test this first: when a walk fails, the other fields still describe stream 0 and not the
  // stream asked for.
  bool found = false;
  int64_t recordOffset = 0;  // kQorAudioInfoOffset for stream 0
  // Position in the file of the first data byte; for a further stream that is directly behind its
  // record.
  int64_t dataOffset = 0;
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
};

// Finds stream `ordinal` (0 .. count - 1), walking the further streams behind the first stream's
// data and the further video streams. Records that do not lie inside the file end the walk.
AudioStreamPlace FindAudioStream(const QorHead& head, HANDLE f, int ordinal) {
  AudioStreamPlace place;
  if (ordinal < 0 || ordinal >= head.header.audioStreamCount) return place;
  // Stream 0 has its record in the fixed head and its data elsewhere, so it is filled in from the
  // head without reading the file again.
  place.info = head.audio;
  place.recordOffset = head.position + kQorAudioInfoOffset;
  place.dataOffset = head.AudioDataStart();
  if (ordinal == 0) {
    place.found = true;
    return place;
  }
  // Further audio streams follow the first stream's data and the block of further video, each as a
  // record with its data directly behind it.
  int64_t p = head.AudioDataStart() + head.AudioSize() + head.FurtherVideo();
  for (int k = 1; k <= ordinal; ++k) {
    AudioStreamInfo info;
    if (!head.InFile(p, sizeof(info)) || QorReadRecordAt(f, p, &info) != static_cast<int64_t>(sizeof(info)))
      return place;
    if (k == ordinal) {
      place.found = true;
      place.info = info;
      place.recordOffset = p;
      place.dataOffset = p + static_cast<int64_t>(sizeof(info));
      return place;
    }
    // A negative size counts as 0, so the walk moves on by at least one record each time. A record
    // at p with 1000 data bytes puts the next one at p + sizeof(info) + 1000.
    p += static_cast<int64_t>(sizeof(info)) + std::max<int32_t>(info.dataSize, 0);
  }
  return place;
}

}  // namespace

int ReadRecordingAudioWindow(CString path, int audioOrdinal, int64_t startMs, int64_t lengthMs, BYTE** data,
                             int* dataBytes, int64_t* windowDuration, AudioStreamInfo* info) {
  // The outputs are cleared before the first check, so a caller can test the data pointer alone.
  // *info is different: it is written only once the stream has been found.
  if (data) *data = nullptr;
  if (dataBytes) *dataBytes = 0;
  if (windowDuration) *windowDuration = 0;
  if (lengthMs <= 0 || audioOrdinal < 0 || startMs < 0) return 0;
  const QorHead head = QorLoadHead(path, 0, CString(), false);
  if (!head.ok || audioOrdinal >= head.header.audioStreamCount) return 0;
  QorFile f = QorOpenRead(path);
  if (!f) return 0;
  const AudioStreamPlace place = FindAudioStream(head, f, audioOrdinal);
  if (place.found && info) *info = place.info;
  const double size = place.info.dataSize;
  const double duration = place.info.durationSeconds;
  int result = 0;
  // A stream without data or duration has no time scale: nothing can be cut from it.
  if (place.found && size > 0 && duration > 0 && std::isfinite(duration)) {
    // Time is mapped to bytes in proportion, as for a constant bit rate. In a stream of 160000
    // bytes and 10 seconds, startMs 2000 gives byte 32000 and lengthMs 500 gives 8000 bytes. The
    // cut takes no notice of MP3 frame borders.
    const double from = size * static_cast<double>(startMs) / 1000 / duration;
    const double count = size * static_cast<double>(lengthMs) / 1000 / duration;
    // Clamped while still a double, since a huge start time would not fit an int64_t. A start at
    // or behind the end gives skip = size, which leaves nothing to read and the result 0.
    const int64_t skip = from < size ? static_cast<int64_t>(from) : static_cast<int64_t>(size);
    // The window stops at whichever comes first: the end of the stream, the end of the file, or
    // the requested length.
    const int64_t end = std::min({place.dataOffset + static_cast<int64_t>(size), head.fileLength,
                                  place.dataOffset + skip + static_cast<int64_t>(std::min(count, size))});
    const int64_t position = place.dataOffset + skip;
    if (end > position) {
      BYTE* buffer = new BYTE[static_cast<size_t>(end - position)];
      const int64_t got = QorReadAt(f, position, buffer, end - position);
      // The buffer passes to the caller, who frees it with delete[]; without a place to put it, it
      // is freed here.
      if (data) {
        *data = buffer;
      } else {
        delete[] buffer;
      }
      if (dataBytes) *dataBytes = static_cast<int>(got);
      // Computed from the bytes really read and cut to whole seconds: 40000 bytes of a stream of
      // 160000 bytes and 10 seconds are 2.5 seconds and give 2.
      if (windowDuration) *windowDuration = static_cast<int64_t>(static_cast<double>(got) * duration / size);
      result = 1;
    }
  }
  return result;
}

int DecodeRecordingWindow(const BYTE* mp3, int length, const CString& tempFolder, const AudioStreamInfo& info,
                          int64_t windowDuration, BYTE** pcm, int* pcmBytes, int64_t* durationMs) {
  if (pcm) *pcm = nullptr;
  if (pcmBytes) *pcmBytes = 0;
  if (durationMs) *durationMs = 0;
  // The MP3 decoding goes through a file in the temporary folder: the program's own when the
  // caller names none.
  const CString folder = tempFolder.IsEmpty() ? QorProgramTempFolder() : tempFolder;
  uint32_t ms = 0;
  // The decoder takes the duration as an int, so only the low 32 bits of the 64-bit value are
  // passed on.
  const int result = CMp3_PCM::DecodeMp3Buffer(mp3, length, folder, info.sampleRate, info.channels, -1,
                                               static_cast<int>(windowDuration & 0xFFFFFFFF), 1, pcm, pcmBytes, &ms);
  if (durationMs) *durationMs = ms;
  return result;
}

int CQorFileDataManager::Open(CString newPath) {
  path = newPath;
  // Has to come before the offsets are collected below, because Close empties audioDataOffsets as
  // well as closing the handle of the recording opened before.
  Close();
  videoInfos.RemoveAll();
  audioInfos.RemoveAll();
  // Zeroed so that after a failed Open the stream counts are 0 and not those of the previous
  // recording.
  header = QorZeroRecord<RecordingHeader>();
  if (!CFileManager::FileExists(path)) return 0;
  // release() takes the handle out of its owner; from here on Close is what closes it.
  fileHandle_ = QorOpenRead(path).release();
  if (!fileHandle_) return 0;
  const HANDLE f = fileHandle_;
  const int64_t length = QorFileSize(f);
  QorReadRecordAt(f, kQorHeaderOffset, &header);
  VideoStreamInfo video;
  QorReadRecordAt(f, kQorVideoInfoOffset, &video);
  videoInfos.Add(video);
  AudioStreamInfo audio;
  QorReadRecordAt(f, kQorAudioInfoOffset, &audio);
  // Added whatever the header's count says, so a recording without audio still has one entry here.
  audioInfos.Add(audio);
  int64_t dataOffset = kQorDataStart + static_cast<int64_t>(std::max<int32_t>(video.dataSize, 0));
  // The list holds 32-bit offsets. A position beyond 4 GB is stored as the largest value, where a
  // plain cast would wrap round to a small and plausible one.
  audioDataOffsets.Add(static_cast<uint32_t>(std::min<int64_t>(dataOffset, UINT32_MAX)));
  int64_t p = dataOffset + std::max<int32_t>(audio.dataSize, 0) + std::max<int32_t>(header.furtherVideoBytes, 0);
  for (int32_t k = 1; k < header.audioStreamCount; ++k) {
    AudioStreamInfo info;
    // A record that does not fit in the file ends the walk, so the lists can be shorter than the
    // header's count.
    if (p + static_cast<int64_t>(sizeof(info)) > length ||
        QorReadRecordAt(f, p, &info) != static_cast<int64_t>(sizeof(info)))
      break;
    audioInfos.Add(info);
    p += static_cast<int64_t>(sizeof(info));
    // Taken after p has moved past the record, so it is the start of the data. Both lists grow
    // together, and index k means the same stream in each.
    audioDataOffsets.Add(static_cast<uint32_t>(std::min<int64_t>(p, UINT32_MAX)));
    p += std::max<int32_t>(info.dataSize, 0);
  }
  return 1;
}

int CQorFileDataManager::ReadAudioPcm(int streamIndex, int reserved, int64_t startMs, int64_t lengthMs, BYTE** pcm,
                                      int* pcmBytes, int64_t* pcmInfo) {
  (void)reserved;
  if (pcm) *pcm = nullptr;
  if (pcmBytes) *pcmBytes = 0;
  // The index counts the video streams first: with one video stream, index 1 is audio stream 0. An
  // index of a video stream comes out negative, which the window reader refuses, and the result is
  // -1.
  const int ordinal = streamIndex - header.videoStreamCount;
  BYTE* data = nullptr;
  int bytes = 0;
  int64_t seconds = 0;
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  ReadRecordingAudioWindow(path, ordinal, startMs, lengthMs, &data, &bytes, &seconds, &info);
  if (!data) return -1;
  if (pcmInfo) *pcmInfo = 0;
  // The whole window is decoded, so the PCM covers every byte that was read.
  DecodeRecordingWindow(data, bytes, tempFolder, info, seconds, pcm, pcmBytes, pcmInfo);
  delete[] data;
  // 0 says that compressed data was read; whether it could be decoded shows only in *pcm and
  // *pcmBytes.
  return 0;
}

int CQorFileDataManager::Close() {
  if (fileHandle_) CloseHandle(fileHandle_);
  fileHandle_ = nullptr;
  audioDataOffsets.RemoveAll();
  // With a writer present, closing also finishes the recording and returns that result. Open calls
  // Close, so opening another file ends a recording in progress too.
  return writer_ ? FinishRecording() : 1;
}

int ReplaceRecordingAudio(CString recordingPath, int audioOrdinal, CString mp3Path, AudioStreamInfo* info) {
  const int64_t newSize = QorPathSize(mp3Path);
  const int64_t fileSize = QorPathSize(recordingPath);
  // The size has to fit the record's 32-bit dataSize.
  if (newSize <= 0 || fileSize <= 0 || newSize >= INT_MAX || audioOrdinal < 0) return -1;
  const AudioStreamInfo callerInfo = info ? *info : QorZeroRecord<AudioStreamInfo>();
  QorHead head = QorLoadHead(recordingPath, 0, CString(), false);
  if (!head.ok || head.AudioDataStart() > fileSize) return -1;

  RecordingHeader header = head.header;
  AudioStreamInfo record = head.audio;
  int64_t prefixEnd = head.AudioDataStart();   // bytes kept in front of the new data
  int64_t recordOffset = kQorAudioInfoOffset;  // where the record is written
  bool recordInPrefix = true;                  // false: the record goes right before the data
  int64_t tailStart = 0;                       // bytes kept behind the new data
  // With no audio yet, the record already in the head is kept and only given its size; the
  // caller's info and ordinal do not matter here.
  if (header.audioStreamCount <= 0) {
    record.ordinal = 0;
    header.audioStreamCount = 1;
    tailStart = head.AudioDataStart() + head.AudioSize();
  } else if (audioOrdinal == 0) {
    record = callerInfo;
    tailStart = head.AudioDataStart() + head.AudioSize();
  } else {
    QorFile f = QorOpenRead(recordingPath);
    const AudioStreamPlace place = FindAudioStream(head, f, audioOrdinal);
    int64_t end = head.AudioDataStart() + head.AudioSize() + head.FurtherVideo();
    // An ordinal equal to the count asks for a new stream, so the walk below moves end behind the
    // last existing one.
    if (!place.found && audioOrdinal == header.audioStreamCount) {
      // Append a new stream behind the last one.
      for (int k = 1; k < header.audioStreamCount && f; ++k) {
        AudioStreamInfo s;
        if (QorReadRecordAt(f, end, &s) != static_cast<int64_t>(sizeof(s))) break;
        end += static_cast<int64_t>(sizeof(s)) + std::max<int32_t>(s.dataSize, 0);
      }
    }
    f.reset();
    if (place.found) {
      record = callerInfo;
      record.ordinal = place.info.ordinal;
      // The prefix reaches past the old record, which is copied along and then overwritten in
      // place once the data has been written.
      prefixEnd = place.dataOffset;
      recordOffset = place.recordOffset;
      tailStart = place.dataOffset + std::max<int32_t>(place.info.dataSize, 0);
      // Only the difference counts, as the record stays: 1500 bytes in place of 1000 add 500.
      header.furtherAudioBytes += static_cast<int32_t>(newSize - std::max<int32_t>(place.info.dataSize, 0));
    } else if (audioOrdinal == header.audioStreamCount) {
      record = callerInfo;
      record.ordinal = header.audioStreamCount;
      prefixEnd = end;
      recordOffset = end;
      recordInPrefix = false;
      tailStart = end;
      header.audioStreamCount += 1;
      header.furtherAudioBytes += static_cast<int32_t>(static_cast<int64_t>(sizeof(AudioStreamInfo)) + newSize);
    } else {
      // The ordinal leaves a gap behind the last stream, or the chain of records breaks before
      // reaching it.
      return -1;
    }
  }
  record.dataSize = static_cast<int32_t>(newSize);
  // Sizes in a damaged head can point past the end of the file; the clamp keeps the tail length
  // from going negative.
  tailStart = std::min(tailStart, fileSize);
  prefixEnd = std::min(prefixEnd, fileSize);

  const bool replaced = QorRewriteFile(recordingPath, [&](HANDLE source, HANDLE dest) {
    if (QorCopyRange(dest, 0, source, 0, prefixEnd) != prefixEnd) return false;
    // The offset -1 appends, so this has to stand between the prefix and the MP3 data. The order
    // of these steps is the layout of the file.
    if (!recordInPrefix && !QorWriteRecordAt(dest, -1, record)) return false;
    QorFile mp3 = QorOpenRead(mp3Path);
    if (!mp3) return false;
    const int64_t copied = QorCopyRange(dest, -1, mp3, 0, newSize);
    mp3.reset();
    if (copied != newSize) return false;
    const int64_t tail = fileSize - tailStart;
    if (tail > 0 && QorCopyRange(dest, -1, source, tailStart, tail) != tail) return false;
    // Written after the copies, because the prefix brought the old record along and would
    // overwrite the new one. The same holds for the header below.
    if (recordInPrefix && !QorWriteRecordAt(dest, recordOffset, record)) return false;
    return QorWriteRecordAt(dest, kQorHeaderOffset, header);
  });
  if (!replaced) return -1;
  // Handed back only on success; after a failure the caller's record is unchanged.
  if (info) *info = record;
  return 0;
}

int RemoveRecordingAudio(CString recordingPath, int audioOrdinal) {
  const int64_t fileSize = QorPathSize(recordingPath);
  if (fileSize <= 0) return 0;
  const QorHead head = QorLoadHead(recordingPath, 0, CString(), false);
  if (!head.ok || head.header.audioStreamCount < 1 || audioOrdinal < 0 || audioOrdinal >= head.header.audioStreamCount)
    return 0;
  QorFile f = QorOpenRead(recordingPath);
  const AudioStreamPlace place = FindAudioStream(head, f, audioOrdinal);
  f.reset();
  if (!place.found) return 0;
  RecordingHeader header = head.header;
  AudioStreamInfo first = head.audio;
  const int64_t size = std::max<int32_t>(place.info.dataSize, 0);
  int64_t cutFrom = 0;
  int64_t cutTo = 0;
  // The record of stream 0 belongs to the fixed head and cannot be cut out, so only its data goes
  // and its size becomes 0. A further stream loses its record and its data together.
  if (audioOrdinal == 0) {
    cutFrom = place.dataOffset;
    cutTo = place.dataOffset + size;
    first.dataSize = 0;
  } else {
    cutFrom = place.recordOffset;
    cutTo = place.dataOffset + size;
    header.furtherAudioBytes -= static_cast<int32_t>(static_cast<int64_t>(sizeof(AudioStreamInfo)) + size);
  }
  header.audioStreamCount -= 1;
  cutFrom = std::min(cutFrom, fileSize);
  cutTo = std::min(cutTo, fileSize);
  QorRewriteFile(recordingPath, [&](HANDLE source, HANDLE dest) {
    if (QorCopyRange(dest, 0, source, 0, cutFrom) != cutFrom) return false;
    const int64_t tail = fileSize - cutTo;
    if (tail > 0 && QorCopyRange(dest, -1, source, cutTo, tail) != tail) return false;
    // Both records are written back over the copied prefix, the audio record even when it has not
    // changed.
    return QorWriteRecordAt(dest, kQorAudioInfoOffset, first) && QorWriteRecordAt(dest, kQorHeaderOffset, header);
  });
  // The result is 0 on every path, also when nothing was removed, so it cannot serve as a success
  // test.
  return 0;
}
