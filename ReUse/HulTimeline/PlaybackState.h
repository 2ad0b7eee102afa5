// What the playback engine keeps for one clip while it plays it, beside the PlayTrack: the clip's
// sound reader with the sound it has read ahead of the mix, the all-zero picture that recognises
// black frames, and the open recording with its key-frame state between batches.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

struct PlayTrackEngineState {
  PlaybackAudioReaderRef audioReader;
  // Sound the reader gave beyond what the mix has taken (interleaved samples of the play's
  // format, from soundAheadPos on), and whether the reader has nothing more.
  std::vector<uint8_t> soundAhead;
  size_t soundAheadPos = 0;
  bool soundEnded = false;
  std::vector<uint8_t> zeroFrame;
  // Sample frames of the clip's sound counted as played by AdvanceAudioPositions.
  int64_t playedSamples = 0;
  HANDLE recordingHandle = nullptr;
  QorKeyFrameCache keyFrames;
  // The first picture of the clip that follows on the track, under this clip's transition into it
  // (read once, when the transition first shows); `incomingRead` once it was tried.
  std::unique_ptr<Gdiplus::Bitmap> incoming;
  bool incomingRead = false;
  // That picture brought to the size of the rectangle the transition covers (unset: the picture
  // has that size itself).
  std::unique_ptr<Gdiplus::Bitmap> incomingFitted;
  // A media clip whose reader the decode thread opened ahead of the clip's turn, with the clip's
  // first picture read then (null when the reader gave none); `firstFrameAhead` until the decode
  // thread has queued that picture as the clip's first frame. Guarded by g_decoderSection: a
  // transition into the clip shows a copy of the picture.
  bool openedAhead = false;
  bool firstFrameAhead = false;
  std::shared_ptr<Gdiplus::Bitmap> firstFrame;
  // When a transition leads into the clip: the picture it leads to (a copy of that first picture
  // through the clip's crop, flip and colours), made by the thread that opened the reader so the
  // transition's getting ready need not copy a frame within a frame's time; taken by it.
  std::unique_ptr<Gdiplus::Bitmap> incomingAhead;
  // `openingAhead` while a thread of its own opens that reader (the decode thread goes on with the
  // clip before it meanwhile); `openAheadTried` once the opening has been started. Guarded by
  // g_decoderSection.
  bool openingAhead = false;
  bool openAheadTried = false;
  // The clip's sound reader made ahead of the clip's turn in the mix by a thread of its own (a
  // media file's reader sets up its sound's conversion when it is made): `soundOpeningAhead` while
  // that thread works, `soundOpenAheadTried` once it was started; `soundReaderAhead` is what it
  // made (null: no reader), taken by the mixer at the clip's turn. Guarded by g_bufferSection.
  PlaybackAudioReaderRef soundReaderAhead;
  bool soundOpeningAhead = false;
  bool soundOpenAheadTried = false;

  // Closes the recording and lets the readers go, with the picture read ahead.
  void Release() {
    if (recordingHandle) CloseHandle(recordingHandle);
    recordingHandle = nullptr;
    audioReader.reset();
    soundAhead.clear();
    soundAheadPos = 0;
    soundEnded = false;
    keyFrames = QorKeyFrameCache();
    firstFrame.reset();
    incomingAhead.reset();
    firstFrameAhead = false;
    openedAhead = false;
    openingAhead = false;
    openAheadTried = false;
    soundReaderAhead.reset();
    soundOpeningAhead = false;
    soundOpenAheadTried = false;
  }
  ~PlayTrackEngineState() { Release(); }
};

// Frees a queued frame node with its frame.
inline void FreeFrameNode(FrameNode* node) {
  if (!node) return;
  delete node->frame;
  if (node->recording) {
    delete node->recording->image;
    delete node->recording;
  }
  delete node;
}

// The built-in sound readers: the media reader for ordinary files, the recording container for
// own recordings. Each reads the sound stream the clip's sound information names (the source's
// default sound without one). A media file's conversion ends at once when `cancel` (null: none)
// is set.
PlaybackAudioReaderRef CreateDefaultAudioReader(const PlayTrack& track, int sampleRate, int channels,
                                                const CString& toolFolder, const CString& tempFolder,
                                                std::shared_ptr<std::atomic<int>> cancel = nullptr);
// The same for a source by its path and the sound stream to read (an index among the source's
// streams; -1, or a stream without sound: the source's default sound).
PlaybackAudioReaderRef CreateSourceAudioReader(const CString& path, int streamIndex, int sampleRate, int channels,
                                               const CString& toolFolder, const CString& tempFolder,
                                               std::shared_ptr<std::atomic<int>> cancel = nullptr);
// The sound stream a clip's sound information names; -1 when the clip carries none.
int ClipSoundStream(const ClipRecord* clip);
