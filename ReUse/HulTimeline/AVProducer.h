// CAVProducer: renders the current project into an output file. It plays the project through its
// own preview player in production mode: every composed frame reaches OnFrame, which encodes it
// (the recording encoder for the own format, ".dqz"/".dqv"; the FFmpeg writer, shaped by a
// one-second sample of the target format, for every other format), and the mixed sound reaches
// OnAudioSamples, which encodes it to MP3. After the play the sound of another format is merged
// into the video file (MuxAudioIntoOutput). The project's sound alone is exported to one file by
// StartAudioMix, on a worker thread with a progress of its own (AudioMixProgress).
//
// The file of the chosen name receives only the finished output: the writer's picture-only
// intermediate lives in the temporary folder, the merge writes beside the output and its file is
// renamed over the output once whole and flushed to the disk (with the mode of the file it
// replaces), so that neither a stopped or failed export nor a crash or a power cut leaves the
// chosen name other than the old file or the whole new one. An output the user marked read-only,
// a folder under the output's name or an output folder that takes no new file fails the start,
// before anything is played, with the reason.
// The file beside the output is one the producer makes itself, under a new name that no file has
// (created exclusively, never through a link, by CFileManager::CreateWorkFileBeside): a file the
// user keeps beside the output, whatever its name, is never opened, emptied or removed. It is
// removed again on every failure and stop; one left by an editor that was ended in the middle
// tells what it is by its name, hidden, the output's name with ".part" (".clip.mp4.3F9A02C1.part").
// The merge copies the intermediate's pictures as the writer encoded them (with the chosen size,
// rate and bitrate); only the sound is encoded there, at the chosen sound bitrate, from a sound
// file of no lower rate.
//
// The pictures of the FFmpeg writer are encoded on a thread of their own (the picture writer):
// the clock thread composes the next frame while the writer converts and encodes the one before.
// The composed pictures reach the writer in the order they were composed, each as composed, so the
// output is the same, frame for frame, as when each picture is written on the clock thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/MediaWriter.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/QorMan/QorEncoder.h"

// g_progressPercent, the progress the shared progress window shows, lives with the media tools.
#include "ReUse/MediaManager/MediaManager.h"

struct AviWriter;

class CAVProducer {
 public:
  CAVProducer();
  // Stops a production or audio export that still runs and joins its threads.
  virtual ~CAVProducer();
  CAVProducer(const CAVProducer&) = delete;
  CAVProducer& operator=(const CAVProducer&) = delete;

  CQorProjManager* projectManager = nullptr;
  CString mixFolder;
  CString toolFolder;  // holds "sample.mp4"
  CString tempFolder;
  CString outputPath;
  CString aviPath;
  int ownFormat = 0;
  int mixToOutput = 0;
  const OutputSettings* outputSettings = nullptr;
  HDC displayDC = nullptr;
  CRect frameRect;
  HBITMAP frameBitmap = nullptr;
  HDC memoryDC = nullptr;
  // The output page's view of the frames: (position, user, frame, null at the end). Called on the
  // production's clock thread; while a production may run, both are changed only through
  // SetPreviewCallback.
  void (*previewCallback)(int64_t position, void* user, Gdiplus::Bitmap* frame) = nullptr;
  void* previewUser = nullptr;
  CProjPlayer player;
  CFFMpeg ffmpegTool;
  CMediaWriter writer;
  CString sampleFile;
  CQorEncoder encoder;
  // How many composed pictures may wait for the picture writer; 0 writes each picture on the
  // clock thread as it is composed. Read when a production starts.
  int picturesAhead = 3;
  // How many threads share the conversion of each composed picture into the encoder's format (0:
  // chosen from the processor count). Read when a production starts.
  int convertThreads = 0;
  // Where a test holds a production at a frame of its choice: called on the clock thread with the
  // position of each composed frame before the frame goes on to the output and the view of the
  // frames. It must return once the play is stopped. Unset in the program; changed only while no
  // production runs.
  std::function<void(int64_t position)> frameGate;
  // Called on the merge's thread as a merge from the files starts, with the flag StopMerge raises:
  // a test holds the merge there (until the flag is raised) or looks at the intermediate. Set it
  // only while no production runs.
  std::function<void(const std::atomic<bool>& stopped)> mergeStarting;
  // Called on the thread that finished the production as the recording of the own format has been
  // put in place under the chosen name, before the output page is told of the end: a test holds
  // the run there. It must return once the play is stopped. Set it only while no production runs.
  std::function<void()> recordingPlaced;

  // Sets (or with nulls clears) the view of the frames from any thread. When it returns, a call of
  // the one before has ended and none comes after, so its user may go.
  void SetPreviewCallback(void (*callback)(int64_t position, void* user, Gdiplus::Bitmap* frame), void* user);

  // Prepares the encoder and starts the play; 1 started, 0 without a current project or when a
  // step of the set-up failed (Failed() then holds and Failure() tells which). An output that
  // cannot be replaced fails before the play starts.
  int StartProduction(const OutputSettings* settings);
  static int OnFrame(int64_t position, CProjPlayer* player, void* producer, Gdiplus::Bitmap* frame);
  static int OnAudioSamples(int64_t position, CProjPlayer* player, void* producer, int bytes, const uint8_t* pcm,
                            int last, int reserved);
  void FinishProduction();
  void ReleaseDrawingObjects();
  // Merges the production's MP3 file into the output; the tool's result (0 success), 0 without sound.
  // A production that encoded no sound (a project without audio tracks) keeps its video-only
  // output, and its empty MP3 file is removed. The merged file replaces the output whole (it is
  // written beside it and renamed over it). An output of a sound format (no pictures) becomes the
  // production's sound in that format. Not 0 when the production failed before, when the output
  // is missing, or when a step of the merge failed or was stopped (Failure() tells which). After a
  // helper's production there is nothing to merge: 0, or not 0 when it failed.
  int MuxAudioIntoOutput();
  // Asks a merge under way to stop: the in-process engine's stop flag is raised, so the merge ends
  // at its next step and fails. May be called from any thread, as often as needed.
  void StopMerge();
  // Cancels: stops the play, deletes the unfinished output's files (the intermediate, the sound file
  // in the temporary folder, and what a stopped merge left beside the output) and releases the
  // drawing objects; 1. A recording the production put in place before the play stopped is the
  // finished output, and stays.
  int Cleanup();
  // Whether this production's recording of the own format has been put in place under the chosen
  // name (the run has made its output, whatever ends it afterwards).
  bool RecordingPlaced() const { return recordingPlaced_.load(); }
  // Whether a step of the production failed, and the failure in words (empty while none did). The
  // first failure counts: after it nothing more is encoded, and the output page ends the run with
  // it instead of offering the file.
  bool Failed() const { return failed_.load(); }
  CString Failure() const;
  int Pause() { return player.Pause(); }
  int Resume() { return player.Resume(); }
  void SetProjectFile(const CString& path) { player.SetProjectFile(path); }
  // The writer shaped by a one-second sample of the target format, made from "sample.mp4" in the
  // tool folder with the encoders the settings name; 1, or 0 (with the failure kept) when the
  // sample is missing, the sample cannot be made or the output cannot be opened.
  int PrepareEncoderFromSample(const OutputSettings* settings);
  // The output and its sound made ready: 1, or 0 with the failure kept and no output left.
  int PrepareOutput(const OutputSettings* settings);
  // 1, or 0 (with the failure kept) when the recording cannot be created.
  int OpenOwnFormatEncoder(const OutputSettings* settings);
  // The picture-only file the writer makes in the temporary folder (empty before a production of
  // another format than the own one). It is removed once the output is in place.
  const CString& IntermediatePath() const { return intermediatePath_; }
  // True while the production has not finished.
  bool IsProducing() const { return producing_.load(); }

  // ---- Audio export ----
  // Takes what the export needs of the project (so the worker never reads the project while the
  // user edits it), stores the values and starts AudioMixThreadProc; 1. An export that still runs
  // is waited for first.
  int StartAudioMix(int mixToOutput, const CString& path, const CString& folder);
  static UINT AudioMixThreadProc(LPVOID producer);
  // Exports the project's sound: each audio track laid out at the project's sound format for the
  // project's length (no further than the timeline shows), every clip's part of its source, read
  // as the preview reads it, in its place on the timeline and silence between the clips; the
  // tracks mixed as the preview mixes them; the mix encoded once into `outputPath` in the format
  // its extension names (".wav", ".mp3", ...; MP3 without one). The file is written in the work
  // folder, then moved beside the chosen one and put in its place from there, as the export's
  // output is (flushed, with the mode of the file it replaces), so a failed or stopped export
  // leaves that as it was; an output that cannot be replaced fails the export as it starts, before
  // anything is mixed. With `mixToOutput` set the file stays in the work folder and `outputPath`
  // names it. 1; 0 when the project has no sound, a step failed (Failure() tells which) or it was
  // stopped.
  int MixAudioTracks();
  // Called by the main window after the export's progress dialog has closed.
  void OnBeforeAudioMix() {}
  // How far the running or last audio export has come (0 to 100), and whether one runs.
  int AudioMixProgress() const { return audioMixProgress_.load(); }
  bool IsMixingAudio() const { return audioMixing_.load(); }
  // Asks the running audio export to stop, from any thread: it ends at its next step, leaves the
  // chosen file as it was and removes its work files. AudioMixStopped() then tells that the last
  // export ended so (it is not a failure).
  void StopAudioMix() { audioMixStop_->store(1); }
  bool AudioMixStopAsked() const { return audioMixStop_->load() != 0; }
  bool AudioMixStopped() const { return audioMixStopped_.load(); }
  // Where a test holds an audio export: called on the export's thread before the sound of each
  // clip is read, with the clip's number (from 0, track after track). It must return once the
  // export is asked to stop. Set it only while no export runs.
  std::function<void(int clip)> soundClipGate;

  // ---- Own recordings without encoding again ----
  // When every clip of the first video track is an own recording (".dqz"), writes the part of each
  // source that its clip plays, in timeline order, into one recording at `output`, copying the
  // recorded frames and sound as they are. g_progressPercent runs from 10 to 100. 1 when the
  // output is in place; 0 (the failure kept, `output` left as it was) without such a track, for
  // any other clip, or when a part could not be written.
  int TrimOwnRecordings(const CString& output);

  // ---- Pictures ----
  // The rectangle of the device context as a new bitmap compatible with it (the caller deletes it);
  // null for an empty rectangle.
  static HBITMAP CopyDCRect(HDC dc, const RECT* rect);
  // Writes the bitmap as a .bmp file at the display's depth (1, 4, 8 or 24 bits per pixel); 0 when
  // the file cannot be created, else 1.
  static int SaveBitmapFile(HBITMAP bitmap, const CString& path);

  // ---- A plain AVI of the project ----
  // Plays the project into `tempFolder` + "/" + a GUID text + ".avi" (aviPath), its frames at the
  // settings' frame rate compressed with Microsoft Video 1 on a 1280 x 720 picture that starts white
  // with a circle; the file is closed when the play ends or stops, or once the writer has written
  // more than aviLimitBytes into it, when g_stopPlayback is raised and g_playProgress set to 100
  // (and set again when the play has ended). 1 when the play started; 0 (Failure() tells why, no
  // file left) without a current project, when the file or the picture cannot be made or when
  // there is nothing to play. A frame the file does not take ends the production: the play stops,
  // the file is removed and Failed() holds.
  int StartAviProduction(const OutputSettings* settings);
  static int OnAviFrame(int64_t position, CProjPlayer* player, void* producer, Gdiplus::Bitmap* frame);
  // Changed only while no AVI production runs.
  int64_t aviLimitBytes = 104857599;
  // True while the AVI file is being written.
  bool AviStarted() const { return aviStarted_.load(); }

  // ---- Frames queued for the writer ----
  // Frames handed over whole for the FFmpeg writer of a running production, oldest first: the
  // producer takes the frame and deletes it once written.
  void QueueFrame(Gdiplus::Bitmap* frame);
  size_t QueuedFrames() const;
  // Thread entry: every frameQueuePeriodMs hands the oldest queued frame to the writer; when the
  // queue is empty and g_stopPlayback is raised, finishes the production, deletes the sample file
  // and returns 1.
  static UINT FrameQueueWriterProc(LPVOID producer);
  // One turn of it: 1 when a frame was handed to the writer, 0 when there was none to hand,
  // -1 when it finished the production.
  int FrameQueueWriterStep();
  int frameQueuePeriodMs = 20;

  // ---- The outside helper ----
  // A production whose composed frames go to the outside helper program, which makes the output
  // (HelperChannel.h): each frame carries its picture and its sound, and the sound left after the
  // last picture follows in frames without one. The helper makes the whole output: there is nothing
  // to merge afterwards (MuxAudioIntoOutput returns at once). The helper is started from the tool
  // folder when it is not running; one started here that fails to answer is ended, so the next run
  // starts it afresh. 1 when the play started; 0 without a current project, or when the helper
  // cannot be started or reached or does not answer (Failure() tells which; the channel is closed
  // again).
  int StartProductionWithHelper(const OutputSettings* settings);
  // Its frame callback: each composed frame goes to the helper (kFrame), which must take it before
  // the next is composed; at the end of the play the production finishes (kFinish).
  static int OnHelperFrame(int64_t position, CProjPlayer* player, void* producer, Gdiplus::Bitmap* frame);
  // The helper's program (a file name in the tool folder), the names of the channel's lock and
  // command block, and how long and in which steps its start, its replies and a free command slot
  // are waited for. Changed only while no production runs.
  struct HelperSettings {
    CString program = "Brantide";
    CString lockName = "/avProcCom_mu_98123";
    CString blockName = "/avProcCom_98123";
    int startWaitMs = 5000, startStepMs = 50;
    int replyWaitMs = 30000, replyStepMs = 50;
    int slotWaitMs = 30000, slotStepMs = 30;
  } helperSettings;
  // Whether the channel to the helper is open.
  bool HelperConnected() const;

 private:
  void JoinAudioMix();
  // The start shared by the writer's and the helper's productions; `frames` is the frame callback.
  int StartPlayInto(const OutputSettings* settings, ProjFrameCallback frames);
  // What both frame callbacks do with a frame: the end of the play, the gate, the view of the
  // frames and the progress; the picture goes to the helper or to the writer.
  int FrameArrived(int64_t position, Gdiplus::Bitmap* frame, bool toHelper);
  // Calls the view of the frames, when set, under previewLock_.
  void CallPreview(int64_t position, Gdiplus::Bitmap* frame);
  // Keeps the first failure of the production.
  void Fail(const char* why);
  // Fail with a text that names the work folder (tempFolder) at its "%s".
  void FailInWorkFolder(const char* format);
  // FinishProduction's ending of the output: the recording, the helper's output or the writer's
  // file and the sound file. True when it put the recording in place.
  bool FinishOutput();
  // One composed picture for the writer, its pixels owned.
  struct PendingPicture {
    std::unique_ptr<uint8_t[]> pixels;
    size_t bytes = 0;
    int width = 0, height = 0, stride = 0;
  };
  // A buffer of `bytes` for the next picture: one the writer has finished with when there is one
  // of that size (a fresh buffer of a whole picture costs more to fault in than to copy), else new.
  std::unique_ptr<uint8_t[]> TakePictureBuffer(size_t bytes);
  // Keeps a written picture's buffer for a later picture.
  void ReturnPictureBuffer(PendingPicture* picture);
  // The frame's pixels as the output takes them (an 8-bit indexed frame as it is, any other as
  // 32-bit RGB) into `picture`; false when they cannot be copied.
  bool CopyFramePicture(Gdiplus::Bitmap* frame, PendingPicture* picture);
  // Writes one picture to the FFmpeg writer (the failure kept when it is not taken).
  void WritePicture(const PendingPicture& picture);
  // Starts the picture writer for a production with picturesAhead > 0.
  void StartPictureWriter();
  // Hands a picture to the picture writer, waiting while picturesAhead wait already; written at
  // once without a picture writer.
  void QueuePicture(PendingPicture picture);
  // Ends the picture writer: with `drain` after it has written every picture handed to it,
  // otherwise the pictures not yet written are dropped (a stopped production).
  void StopPictureWriter(bool drain);
  void PictureWriterLoop();

  // ---- The merge ----
  // The merge's words for the sound file, into `merged`.
  std::vector<std::string> MergeWords(const CString& mp3, const CString& merged) const;
  // Whether the output can be replaced when the export is done: not a read-only file nor a folder,
  // in a folder that takes a new file. False with the reason kept as the failure.
  bool CheckOutputReplaceable();
  // Puts the finished file beside the output in place of the output (CFileManager::PutFileInPlace),
  // unless the output has become read-only meanwhile; false with the failure kept (`failure`
  // when the move itself failed).
  bool PutInPlaceOfOutput(const CString& beside, const CString& failure);
  // Removes the merge's file beside the output, when one is there (a merge that failed or was
  // stopped, a file never put in place).
  void RemoveMergedFile();
  // A new file name in the folder: a GUID text without dashes and the extension.
  static CString NewFileIn(const CString& folder, const char* extension);
  // The steps of MuxAudioIntoOutput.
  int MergeIntoOutput();
  // Runs the merge from the files (the sound in `mp3`) into a new file beside the output and puts
  // the result in place.
  int MergeFromFiles(const CString& mp3);
  // Puts the merged file in place of the output (the sound file removed); 0 or -1.
  int PutMergedInPlace(const CString& mp3, const CString& merged);

  // ---- The outside helper ----
  // One part of what a command carries in the data block.
  struct HelperBytes {
    const void* data;
    size_t size;
  };
  // Starts the helper when it is not running and waits for its process, makes the channel's lock,
  // command block and data block (for frames of the settings' size) and announces the data block;
  // 1, or 0 with the failure kept and the channel closed.
  int ConnectHelper(const OutputSettings* settings);
  // Waits for a free command slot and writes the command, with `parts` copied one after another
  // into the data block; 1, or 0 when no slot came free in time (or the parts do not fit).
  int PostHelperCommand(int command, std::initializer_list<HelperBytes> parts = {});
  // Waits for the helper's reply to the command posted and frees the slot; 1, or 0 when none came.
  int WaitHelperReply();
  // A command and its reply; 0 when either did not come (the helper is then not asked again).
  int HelperExchange(int command, std::initializer_list<HelperBytes> parts = {});
  // Unmaps and closes the channel and removes its names.
  void CloseHelperConnection();
  // The settings, the connection for the helper's production (after ConnectHelper) and the sound.
  int PrepareHelperOutput(const OutputSettings* settings);
  // Hands a composed picture, with the sound of its time (the frame at `position`), to the helper
  // (the picture's buffer kept for the next).
  void SendHelperPicture(PendingPicture* picture, int64_t position);
  // The sound for the helper, kept in a work file as it is mixed until the frames take it: opened
  // for a production (1, or 0 when it cannot be), added to from the sound's thread (false when it
  // cannot be kept), taken in order (with `toFrameEnd` up to the end of the frame at `frameMs`
  // from the play's start, else all that is kept) but no more than `most` bytes at a time, and
  // closed (its file removed).
  int OpenHelperSound();
  bool KeepHelperSound(const uint8_t* pcm, int bytes);
  void TakeHelperSound(double frameMs, bool toFrameEnd, size_t most, std::vector<uint8_t>* sound);
  void CloseHelperSound();
  // The end of a helper's production: the sound not sent yet, then kFinish; false when the helper
  // did not take it all.
  bool FinishHelper();
  // Ends the helper's work with kFinish or kCancel when the channel is open, and closes it; false
  // when the helper did not answer.
  bool EndHelper(int command);
  // The channel; helperLock_ is held around each use.
  struct HelperConnection {
    sem_t* lock = nullptr;
    uint8_t* commandView = nullptr;
    uint8_t* dataView = nullptr;
    size_t dataBytes = 0;
    char dataName[50] = {};
    bool answering = true;  // false once the helper has let a wait run out
    CString lockName, blockName;
    HANDLE process = nullptr;  // the helper, when this run started it
    bool released = false;     // it answered the end of its work
  };
  HelperConnection helper_;
  mutable std::mutex helperLock_;
  struct HelperSound {
    int file = -1;
    CString path;
    int64_t kept = 0, sent = 0;  // bytes
    int rate = 44100, frameBytes = 4;
    double frameStepMs = 40;
  };
  HelperSound helperSound_;
  std::mutex helperSoundLock_;

  // Frames handed over for the writer.
  mutable std::mutex frameQueueLock_;
  std::deque<std::unique_ptr<Gdiplus::Bitmap>> frameQueue;

  // Closes the AVI file of StartAviProduction (once): 1 when it was assembled.
  int CloseAvi();
  AviWriter* aviWriter_ = nullptr;
  std::mutex aviLock_;
  std::atomic<bool> aviStarted_{false};
  bool aviWritten_ = false;

  // What the audio export takes of the project: per audio track its clips with a source.
  struct SoundClip {
    CString source;
    int stream = -1;                             // the sound stream its information names (-1: none)
    int64_t start = 0, inPoint = 0, length = 0;  // ms: on the timeline, in the source, how long
  };
  struct SoundPlan {
    bool project = false;
    int rate = 44100, channels = 2;
    int64_t durationMs = 0;
    std::vector<std::vector<SoundClip>> tracks;
  };
  SoundPlan PlanAudioMix();
  int MixPlannedSound(const SoundPlan& plan);
  // Reads the clip's part of its source, as the preview reads it, into the track file `fd` from
  // sample frame `first` on, `frames` of them at most (16-bit samples at the plan's format); what
  // the source does not fill stays as it was. `progress` is told how much of it is done (0 to 1).
  enum class ClipSoundResult { kWritten, kUnreadable, kUnwritable, kStopped };
  ClipSoundResult DecodeClipSound(const SoundClip& clip, const SoundPlan& plan, int fd, int64_t first, int64_t frames,
                                  const std::function<void(double done)>& progress);
  std::thread audioMixThread_;
  std::atomic<int> audioMixProgress_{0};
  std::atomic<bool> audioMixing_{false};
  // The stop of the running audio export (shared with its readers, whose conversions end on it),
  // and whether the last export ended stopped.
  std::shared_ptr<std::atomic<int>> audioMixStop_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> audioMixStopped_{false};
  std::mutex finishLock_;
  // Held while the view of the frames is called or changed.
  std::mutex previewLock_;
  std::atomic<bool> producing_{false};
  // The sound bytes the encoder took during the production; none when the project plays no sound.
  std::atomic<int64_t> audioBytes_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> mergeStopped_{false};
  // The own format: the run is being ended unfinished, so its recording is dropped rather than put
  // in place; and whether this run's finished recording was put under the chosen name.
  std::atomic<bool> abandonRecording_{false};
  std::atomic<bool> recordingPlaced_{false};
  // The sound encoder the profile names for the merge, and the chosen sound bitrate in bit/s (0:
  // the encoder's own), kept when the production starts.
  std::string mergeAudioEncoder_;
  int mergeAudioBitrate_ = 0;
  // The container of the output, named to the merge, whose file's name does not tell it.
  std::string mergeFormat_;
  int mergeSoundLead_ = 0;  // samples per channel before the sound file's sound (cut off in the merge)
  mutable std::mutex failureLock_;
  CString failure_;
  // Whether the output takes the composed pictures (an output of a sound format does not).
  bool picturesToWriter_ = true;
  // The file made beside the output for the merge (or for the output put in place), until it is
  // in place or removed.
  CString mergedPath_;
  // The writer's file in the temporary folder.
  CString intermediatePath_;
  // Puts a finished file in place of the output: moved beside it first (the temporary folder may
  // lie on another drive), then renamed over it. 0, or -1 with the failure kept (`failure` when
  // the file could not be moved or renamed).
  int PutFileInPlace(const CString& finished, const CString& failure);
  // The picture writer and the pictures waiting for it.
  std::thread pictureWriter_;
  std::mutex picturesLock_;
  std::condition_variable picturesChanged_;
  std::deque<PendingPicture> pictures_;
  // Buffers of written pictures, all of spareBytes_, kept for the next pictures.
  std::vector<std::unique_ptr<uint8_t[]>> sparePictures_;
  size_t spareBytes_ = 0;
  size_t picturesLimit_ = 0;
  bool picturesClosed_ = false;   // no more pictures come
  bool picturesDropped_ = false;  // the waiting pictures are not to be written
};
