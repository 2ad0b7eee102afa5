// CMp3MadPlayer: MP3 files handled frame by frame without decoding audio (the byte at which the
// frame holding a time starts, the frames between two times, inserting, appending and cutting),
// and playback of a file or a buffer of MP3 bytes on a worker thread, all through the MPEG audio
// player library (MadPlayer/Madplay.h).
//
// The file operations rest on three layout assumptions: a file may begin with tag bytes and an
// information frame before its first audio frame, which the byte-offset search steps over; its
// last 128 bytes are a trailing tag that stays at the end when frames are inserted or appended;
// and the byte positions found for times are those of whole frames.
//
// The library keeps process-wide state: the static operations and the workers of this class must
// not run at the same time on two threads.
#pragma once

#include "MadPlayer/MadplayPlayer.h"
#include "platform/base/base.h"

#include <memory>

class CWinThread;

class CMp3MadPlayer {
 public:
  CMp3MadPlayer();
  // Neither ends a running worker nor frees the kept buffer player (FreeBufferPlayer does). A
  // worker may outlive its player: it holds its own copy of what it plays and never touches the
  // player after this (a buffer player that a worker made after it is freed by that worker).
  virtual ~CMp3MadPlayer();
  CMp3MadPlayer(const CMp3MadPlayer&) = delete;
  CMp3MadPlayer& operator=(const CMp3MadPlayer&) = delete;

  // The byte position of the frame that holds the time (the first audio frame whose end lies at or
  // after it); for a time beyond the last frame the bytes the search consumed; -1 when the file
  // cannot be read. A negative time gives the file's length less 128.
  static int GetMp3ByteOffset(CString file, double time);
  static int GetMp3BytesPerSecond(CString file);
  static int GetMp3TotalSeconds(CString file);
  // The frames from the one holding `start` to the one holding `end` (to 128 bytes before the end
  // of the file when `end` is 0 or less or finds nothing). When *out is null a new[] buffer is
  // made (the caller frees it with delete[]); otherwise *out must hold the bytes. Returns the bytes
  // read; 0, with nothing allocated, when the file cannot be read or the range is empty.
  static int ReadMp3Range(CString file, double start, double end, char** out);
  // The same with the offsets searched through an open descriptor, which the library closes.
  static int ReadMp3RangeFromHandle(int fd, CString file, double start, double end, char** out);
  // Puts the bytes in front of the frame holding `time` (in front of the last 128 bytes when the
  // time is 0 or less). 1; 0 with the file unchanged when it cannot be read or written.
  static int InsertMp3Data(const char* data, int length, CString destination, double time);
  // Inserts the frames of `source` (without its leading tag and information frame and without its
  // last 128 bytes). -1.
  static int InsertMp3File(CString source, CString destination, double time);
  static int AppendMp3Data(const char* data, int length, CString destination);
  // Appends what `source` holds (its frames from the first audio frame to its end, less a trailing
  // ID3v1 tag only when it has one) at the destination's end, in front of its trailing ID3v1 tag
  // only when it has one; the destination's information frame, when it has one, then counts the
  // frames and bytes it holds. Only the added bytes are written. A missing or empty destination
  // becomes a copy of the source. 1; 0, with the destination as it was, when nothing was appended
  // (the source cannot be read or holds no frames) or the destination could not be written.
  static int AppendMp3File(CString source, CString destination);
  // A new file of the input's leading tag bytes, its frames from `start` to `end` and its last
  // 128 bytes. Returns the frame bytes copied.
  static int CutMp3ToFile(CString input, double start, double end, CString output);

  // Plays the bytes on the kept buffer player: now, returning the library's status, or on a new
  // worker, returning the worker's thread object as an integer (the bytes must stay valid until
  // the worker ends). The worker keeps its player in bufferPlayer once its playback is over.
  INT_PTR PlayBuffer(const char* data, int length, BOOL now);
  void FreeBufferPlayer();
  // True while a buffer player is kept (after a playback, until FreeBufferPlayer). Safe from any
  // thread while a worker plays; the field itself may be read unlocked only while none does.
  bool HasBufferPlayer();
  // Plays the file from `start` for `duration` seconds (to the end when 0 or less) on a worker
  // through the sound device. -1.
  int PlayFileAsync(CString file, double start, double duration);
  // Suspend or resume the playback of the recorded worker: suspended, its sound pauses and its
  // decoding waits before the next frame (while it waits the library is not free for other
  // calls). 1, or 0 when no worker is recorded.
  int SuspendPlayback();
  int ResumePlayback();
  // True while the recorded worker's playback is held by SuspendPlayback.
  bool IsPlaybackHeld();
  // True while a worker is recorded: from PlayFileAsync until the worker forgets itself as it ends
  // or StopPlayback forgets it. Safe from any thread, unlike reading `worker`.
  bool IsWorkerRecorded();
  // Forgets the worker without ending it (it plays to the end of its range). -1.
  int StopPlayback();

  const char* buffer;
  int bufferLength;
  BOOL playing;
  CString file;
  double start;
  double duration;
  MadplayPlayer* bufferPlayer;
  CWinThread* worker;

 private:
  static UINT BufferThreadProc(LPVOID parameter);
  static UINT FileThreadProc(LPVOID parameter);

  // What the player shares with its workers, which may outlive it: the player while it lives and
  // the lock that guards `worker` against the worker's own end (when its thread object goes away).
  // `bufferPlayer` is changed under both the library's lock and this one, so either lock suffices
  // to read it.
  struct Shared;
  // What one worker plays: its own copy, so that it needs nothing of the player while it plays.
  struct FileJob;
  struct BufferJob;
  std::shared_ptr<Shared> shared_;
};
