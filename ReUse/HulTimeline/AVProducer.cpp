// The production driver: the project played in production mode into the recording encoder or the
// FFmpeg writer, its sound encoded to MP3 and merged into the output afterwards.
#include "ReUse/HulTimeline/AVProducer.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/HelperChannel.h"

namespace {
// Runs the in-process tool with the words (no program name); its result.
int RunTool(CFFMpeg* tool, const std::vector<std::string>& words) { return tool->Run(words); }

}  // namespace

CString CAVProducer::NewFileIn(const CString& folder, const char* extension) {
  CString guid(CGuid::NewGuidText());
  guid.Remove('-');
  return folder + "/" + guid + extension;
}

namespace {

// The encoder of the FFmpeg libraries that an encoder item of the output profiles names; null for
// an item without one (the format's own default is used then).
const char* EncoderOfItem(const char* item) {
  static const struct {
    const char* item;
    const char* encoder;
  } kEncoders[] = {
      {"H.264", "libx264"},
      {"MPEG-4", "mpeg4"},
      {"MPEG-4 (DivX compatible)", "mpeg4"},
      {"Motion JPEG", "mjpeg"},
      {"Windows Media Video 8", "wmv2"},
      {"Flash Video (Sorenson H.263)", "flv"},
      {"MPEG-1", "mpeg1video"},
      {"MPEG-2", "mpeg2video"},
      {"H.263", "h263"},
      {"AAC", "aac"},
      {"MP3", "libmp3lame"},
      {"PCM", "pcm_s16le"},
      {"Windows Media Audio 2", "wmav2"},
      {"MPEG Audio Layer 2", "mp2"},
  };
  if (!item) return nullptr;
  for (const auto& e : kEncoders)
    if (std::strcmp(item, e.item) == 0) return e.encoder;
  return nullptr;
}

// The bitrate of the sound file that the production encodes for the merge, in kbit/s: the chosen
// sound bitrate, and never less than 128 kbit/s, up to the highest MP3 takes (the encoder lowers a
// rate its sample rate does not take to the highest it does). The merge encodes the output's sound
// from it, so it is of no lower rate than the output's.
int SoundFileKbps(int chosenKbps) { return std::clamp(chosenKbps, 128, 320); }

// Why the file at `path` cannot be replaced by an output, or empty when it can (also when there is
// none): a file the user marked read-only stays as it is, as the platform's moves keep it
// (MoveFileEx does not replace it), and a folder is no output.
CString WhyNotReplaceable(const CString& path) {
  const DWORD attributes = GetFileAttributesA(path);
  CString why;
  if (attributes == INVALID_FILE_ATTRIBUTES) return why;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    why.Format("The output %s is a folder: it cannot be replaced by a file.", path.GetString());
  else if (attributes & FILE_ATTRIBUTE_READONLY)
    why.Format("The output %s is read-only: it cannot be replaced.", path.GetString());
  return why;
}

bool EndsWithOwnExtension(const CString& path) {
  if (path.GetLength() <= 4) return false;
  CString tail = path.Right(4);
  tail.MakeLower();
  return tail == ".dqz" || tail == ".dqv";
}
}  // namespace

CAVProducer::CAVProducer() {
  // A frame the engine cannot compose, or whose picture it cannot have, fails the production
  // instead of leaving the output short of it.
  player.engine.composeFailed = [this](const char* why) { Fail(why); };
}

CAVProducer::~CAVProducer() {
  StopAudioMix();
  JoinAudioMix();
  if (aviStarted_) player.Stop();
  CloseAvi();
  if (producing_) {
    abandonRecording_ = true;
    player.Stop();
    // A helper's output is given up, not finished.
    EndHelper(helperchannel::kCancel);
    FinishProduction();
  }
  EndHelper(helperchannel::kCancel);
  StopPictureWriter(false);
  RemoveMergedFile();
  ReleaseDrawingObjects();
}

void CAVProducer::WritePicture(const PendingPicture& picture) {
  // After a failure nothing more is encoded.
  if (failed_) return;
  if (writer.AddFrame(picture.pixels.get(), picture.width, picture.height, picture.stride, 0, 0) < 0)
    Fail("A picture could not be written to the output.");
}

void CAVProducer::StartPictureWriter() {
  StopPictureWriter(false);
  if (picturesAhead <= 0) return;
  {
    std::lock_guard<std::mutex> hold(picturesLock_);
    pictures_.clear();
    picturesLimit_ = static_cast<size_t>(picturesAhead);
    picturesClosed_ = false;
    picturesDropped_ = false;
  }
  pictureWriter_ = std::thread([this] { PictureWriterLoop(); });
}

void CAVProducer::PictureWriterLoop() {
  for (;;) {
    PendingPicture next;
    {
      std::unique_lock<std::mutex> hold(picturesLock_);
      picturesChanged_.wait(hold, [this] { return !pictures_.empty() || picturesClosed_; });
      if (picturesDropped_ || pictures_.empty()) return;
      next = std::move(pictures_.front());
    }
    WritePicture(next);
    ReturnPictureBuffer(&next);
    {
      // Taken off the queue once written: the clock thread waits while picturesAhead are either
      // waiting or being written.
      std::lock_guard<std::mutex> hold(picturesLock_);
      if (!pictures_.empty()) pictures_.pop_front();
    }
    picturesChanged_.notify_all();
  }
}

std::unique_ptr<uint8_t[]> CAVProducer::TakePictureBuffer(size_t bytes) {
  {
    std::lock_guard<std::mutex> hold(picturesLock_);
    if (bytes == spareBytes_ && !sparePictures_.empty()) {
      std::unique_ptr<uint8_t[]> spare = std::move(sparePictures_.back());
      sparePictures_.pop_back();
      return spare;
    }
  }
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

void CAVProducer::ReturnPictureBuffer(PendingPicture* picture) {
  if (!picture->pixels) return;
  std::lock_guard<std::mutex> hold(picturesLock_);
  if (picture->bytes != spareBytes_) {
    sparePictures_.clear();
    spareBytes_ = picture->bytes;
  }
  // As many as can be in use at once: those waiting, the one being written and the one composed.
  if (sparePictures_.size() < picturesLimit_ + 2) sparePictures_.push_back(std::move(picture->pixels));
}

void CAVProducer::QueuePicture(PendingPicture picture) {
  if (!pictureWriter_.joinable()) {
    WritePicture(picture);
    ReturnPictureBuffer(&picture);
    return;
  }
  {
    std::unique_lock<std::mutex> hold(picturesLock_);
    picturesChanged_.wait(hold, [this] { return pictures_.size() < picturesLimit_ || picturesClosed_; });
    if (picturesClosed_) return;
    pictures_.push_back(std::move(picture));
  }
  picturesChanged_.notify_all();
}

void CAVProducer::StopPictureWriter(bool drain) {
  if (!pictureWriter_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(picturesLock_);
    picturesClosed_ = true;
    if (!drain) picturesDropped_ = true;
  }
  picturesChanged_.notify_all();
  pictureWriter_.join();
  std::lock_guard<std::mutex> hold(picturesLock_);
  pictures_.clear();
  sparePictures_.clear();
  spareBytes_ = 0;
}

void CAVProducer::Fail(const char* why) {
  std::lock_guard<std::mutex> hold(failureLock_);
  if (failed_) return;
  failure_ = why;
  failed_ = true;
}

void CAVProducer::FailInWorkFolder(const char* format) {
  CString why;
  why.Format(format, tempFolder.GetString());
  Fail(why);
}

CString CAVProducer::Failure() const {
  std::lock_guard<std::mutex> hold(failureLock_);
  return failure_;
}

int CAVProducer::StartProduction(const OutputSettings* s) { return StartPlayInto(s, &CAVProducer::OnFrame); }

int CAVProducer::StartPlayInto(const OutputSettings* s, ProjFrameCallback frames) {
  if (!s) return 0;
  const bool toHelper = frames == &CAVProducer::OnHelperFrame;
  // What earlier work freed (the pictures of encoders and decoders) goes back to the system before
  // a production that holds two encoders' pictures at once.
  malloc_trim(0);
  // A file an earlier merge left beside its output is not this production's.
  RemoveMergedFile();
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    failure_.Empty();
    failed_ = false;
  }
  mergeStopped_ = false;
  abandonRecording_ = false;
  recordingPlaced_ = false;
  // A stop belongs to the run it was asked of: the merges of this production start unstopped.
  ffmpegTool.m_stop = 0;
  mergeSoundLead_ = 0;
  mergeFormat_.clear();
  intermediatePath_.Empty();
  picturesToWriter_ = true;
  outputPath = s->outputPath;
  outputSettings = s;
  // The merge runs after the start returns: it keeps the encoder name, not the caller's settings.
  {
    const char* audio = EncoderOfItem(s->audioEncoder);
    mergeAudioEncoder_ = audio ? audio : "";
  }
  mergeAudioBitrate_ = s->audioBitrate > 0 && s->audioBitrate < INT32_MAX / 1000 ? s->audioBitrate * 1000 : 0;
  // The helper makes whatever the output path names.
  ownFormat = !toHelper && EndsWithOwnExtension(outputPath) ? 1 : 0;
  player.toolFolder = toolFolder;
  player.firstText = mixFolder;
  player.tempFolder = tempFolder;
  player.interactive = 0;
  player.projectManager = projectManager;
  player.frameCallback = frames;
  player.audioCallback = &CAVProducer::OnAudioSamples;
  player.callbackUser = this;
  if (!projectManager || !projectManager->GetCurrentProject()) return 0;
  // An output that cannot be put in place fails now, before anything is played or encoded.
  if (!toHelper && !CheckOutputReplaceable()) return 0;
  audioBytes_ = 0;
  // The play starts first, its clock and its sound held back until the output is ready: its
  // readers open and its first pictures and sound are decoded while the output is prepared.
  player.engine.producerReady = 0;
  frameRect = s->width < 1 ? CRect(0, 0, 448, 336) : CRect(0, 0, s->width, s->height);
  ReleaseDrawingObjects();
  // Without its drawing objects the play would compose nothing: the production does not start.
  displayDC = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  frameBitmap = displayDC ? CreateCompatibleBitmap(displayDC, frameRect.Width(), frameRect.Height()) : nullptr;
  memoryDC = frameBitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!memoryDC || !SelectObject(memoryDC, frameBitmap)) {
    Fail("The pictures of the output could not be prepared.");
    ReleaseDrawingObjects();
    return 0;
  }
  // A project with nothing to play (an empty timeline) never reaches the frame callback: the
  // production finishes at once, as it would at the end of a play.
  const bool playing = player.Play(memoryDC, &frameRect, s) && player.EngineStarted();
  if (!(toHelper ? PrepareHelperOutput(s) : PrepareOutput(s))) {
    // A production that could not write its output does not start (the output page shows why).
    if (playing) player.Stop();
    ReleaseDrawingObjects();
    return 0;
  }
  producing_ = true;
  g_progressPercent = 0;
  player.engine.producerReady = 1;
  if (!playing) {
    FinishProduction();
    CallPreview(projectManager->position, nullptr);
  }
  return 1;
}

int CAVProducer::PrepareOutput(const OutputSettings* s) {
  // Each step of the set-up is checked.
  if (ownFormat) {
    if (!OpenOwnFormatEncoder(s)) return 0;
    // The project's sound goes into the recording as its audio stream.
    encoder.mp3Folder = tempFolder;
    if (encoder.StartAudio(s->sampleRate, s->channels, 0, 128) != 0) {
      Fail("The sound of the recording could not be started.");
      encoder.Abandon();
      return 0;
    }
    return 1;
  }
  if (!PrepareEncoderFromSample(s)) return 0;
  encoder.tempFolder = tempFolder;
  encoder.mp3Folder = tempFolder;
  if (encoder.StartAudio(s->sampleRate, s->channels, 0, SoundFileKbps(s->audioBitrate)) != 0) {
    Fail("The sound of the output could not be started.");
    StopPictureWriter(false);
    writer.FinishTranscode();
    DeleteFileA(intermediatePath_);
    // Nor is the sample that shaped the writer left behind (the create page has nothing to clean
    // up after a run that never started).
    DeleteFileA(sampleFile);
    return 0;
  }
  mergeSoundLead_ = encoder.GetMp3LeadSamples();
  return 1;
}

void CAVProducer::SetPreviewCallback(void (*callback)(int64_t, void*, Gdiplus::Bitmap*), void* user) {
  std::lock_guard<std::mutex> hold(previewLock_);
  previewCallback = callback;
  previewUser = user;
}

void CAVProducer::CallPreview(int64_t position, Gdiplus::Bitmap* frame) {
  std::lock_guard<std::mutex> hold(previewLock_);
  if (previewCallback) previewCallback(position, previewUser, frame);
}

int CAVProducer::OpenOwnFormatEncoder(const OutputSettings* s) {
  RecordSettings r;
  r.outputPath = s->outputPath;
  r.appendToFile = 0;
  r.outputMode = 0;
  r.frameRate = s->frameRate;
  r.width = s->width;
  r.height = s->height;
  r.captureRect = CRect(0, 0, s->width, s->height);
  r.sampleRate = s->sampleRate;
  r.channels = s->channels;
  encoder.tempFolder = tempFolder;
  if (encoder.Open(&r) != 0) {
    Fail("The recording could not be created.");
    return 0;
  }
  return 1;
}

int CAVProducer::PrepareEncoderFromSample(const OutputSettings* s) {
  CString ext = CFileManager::GetFileExtension(outputPath);
  char size[32], rate[32], channels[16], sampleRate[16];
  std::snprintf(size, sizeof size, "%dx%d", s->width, s->height);
  std::snprintf(rate, sizeof rate, "%.2f", s->frameRate);
  std::snprintf(channels, sizeof channels, "%d", s->channels);
  std::snprintf(sampleRate, sizeof sampleRate, "%d", s->sampleRate);
  const CString sample = toolFolder + "/sample.mp4";
  if (!CFileManager::FileExists(sample)) {
    Fail("The production sample is missing from the program folder.");
    return 0;
  }
  // Named by the tick count, as the temporary outputs of the create page are: counted on while the
  // name is the output's own, which the sample must not overwrite, or another file's. The file is
  // made here, for the tool to write over: a work folder that takes no file says so, rather than
  // leaving the tool to fail as if the settings were wrong.
  for (unsigned tick = static_cast<unsigned>(GetTickCount());; ++tick) {
    sampleFile.Format("%s/%u%s", tempFolder.GetString(), tick, ext.GetString());
    if (sampleFile == outputPath) continue;
    const int made = ::open(sampleFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made >= 0) {
      ::close(made);
      break;
    }
    if (errno == EEXIST) continue;
    sampleFile.Empty();
    FailInWorkFolder("No work file could be made in the work folder %s.");
    return 0;
  }
  // The sample has the streams of the output: the encoders that the chosen profile names (the
  // format's defaults may be encoders the libraries lack), its size, rate and sound.
  // A size, rate or sound layout the settings leave at 0 (the disc and upload pages choose none)
  // stays the sample's own.
  std::vector<std::string> words{"-y",           "-i", std::string(sample), "-qscale", "0", "-ss",
                                 "00:00:00.000", "-t", "00:00:01.000"};
  if (s->width > 0 && s->height > 0) words.insert(words.end(), {"-s", size});
  if (s->frameRate > 0) words.insert(words.end(), {"-r", rate});
  if (s->channels > 0) words.insert(words.end(), {"-ac", channels});
  if (s->sampleRate > 0) words.insert(words.end(), {"-ar", sampleRate});
  if (const char* video = EncoderOfItem(s->videoEncoder)) words.insert(words.end(), {"-vcodec", video});
  if (const char* audio = EncoderOfItem(s->audioEncoder)) words.insert(words.end(), {"-acodec", audio});
  words.push_back(std::string(sampleFile));
  {
    CFFMpeg sampleTool;
    if (RunTool(&sampleTool, words) != 0 || CFileManager::GetFileLength(sampleFile) <= 0) {
      DeleteFileA(sampleFile);
      Fail("The output format could not be prepared with these settings.");
      return 0;
    }
  }
  std::snprintf(writer.m_sampleInputPath, sizeof writer.m_sampleInputPath, "%s", sampleFile.GetString());
  writer.Init("");
  EncoderParams params{};
  std::memcpy(&params.v[66], &s->frameRate, sizeof(float));
  params.v[67] = s->width;
  params.v[68] = s->height;
  params.v[69] = s->videoBitrate * 1000;
  params.v[136] = s->sampleRate;
  params.v[137] = static_cast<uint8_t>(s->channels);
  params.v[138] = s->audioBitrate * 1000;
  // The writer's pictures go to a file of the temporary folder: the chosen name receives only the
  // finished output.
  intermediatePath_ = NewFileIn(tempFolder, ext);
  if (writer.OpenTranscode(&params, intermediatePath_) < 0) {
    DeleteFileA(intermediatePath_);
    // Nor is the sample left behind, as after a sound that cannot start.
    DeleteFileA(sampleFile);
    Fail("The output could not be opened.");
    return 0;
  }
  // The merge writes into a file whose name does not end in the output's extension: it is told
  // the container the writer chose for that extension.
  mergeFormat_ = CFFMpeg::OutputFormatOf(intermediatePath_);
  picturesToWriter_ = writer.HasPictureStream(0);
  // The picture writer's conversion of each picture (a 1080p picture takes about as long on one
  // thread as its composition) is shared among a few threads, the rest of the processors being the
  // encoder's.
  int threads = convertThreads;
  if (threads <= 0) threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
  writer.SetConvertThreads(threads);
  if (picturesToWriter_) StartPictureWriter();
  return 1;
}

int CAVProducer::OnFrame(int64_t t, CProjPlayer*, void* user, Gdiplus::Bitmap* frame) {
  auto* self = static_cast<CAVProducer*>(user);
  return self ? self->FrameArrived(t, frame, false) : 1;
}

bool CAVProducer::CopyFramePicture(Gdiplus::Bitmap* frame, PendingPicture* picture) {
  Gdiplus::BitmapData data{};
  const Gdiplus::PixelFormat format = frame->GetPixelFormat() == Gdiplus::PixelFormat8bppIndexed
                                          ? Gdiplus::PixelFormat8bppIndexed
                                          : Gdiplus::PixelFormat32bppRGB;
  // The picture is copied into a buffer of the size the copy takes (rows of whole 32-bit words).
  const size_t rowBytes = (static_cast<size_t>(Gdiplus::GetPixelFormatSize(format)) * frame->GetWidth() + 31) / 32 * 4;
  const size_t bytes = rowBytes * frame->GetHeight();
  if (bytes == 0) return false;
  picture->pixels = TakePictureBuffer(bytes);
  data.Scan0 = picture->pixels.get();
  if (!picture->pixels || !CGdiplusDrawing::CopyBitmapPixels(frame, format, &data)) {
    picture->pixels.reset();
    return false;
  }
  picture->bytes = bytes;
  picture->width = static_cast<int>(data.Width);
  picture->height = static_cast<int>(data.Height);
  picture->stride = data.Stride;
  return true;
}

int CAVProducer::FrameArrived(int64_t t, Gdiplus::Bitmap* frame, bool toHelper) {
  if (!projectManager) return 1;
  int64_t d = projectManager->GetDuration();
  if (t >= d && !frame) {
    FinishProduction();
    CallPreview(t, nullptr);
    return 1;
  }
  if (frame && frameGate) frameGate(t);
  // After a failure nothing more is encoded.
  if (ownFormat) {
    if (frame && !g_stopPlayback && !failed_ && encoder.AddFrameBitmap(frame) != 0)
      Fail("A picture could not be written to the recording.");
  } else if (frame && !g_stopPlayback && !failed_) {
    CallPreview(t, frame);
    PendingPicture picture;
    if (picturesToWriter_ && CopyFramePicture(frame, &picture)) {
      if (toHelper)
        SendHelperPicture(&picture, t);
      else
        QueuePicture(std::move(picture));
    } else if (picturesToWriter_) {
      // An output with a picture missing is not the project: the production fails.
      Fail("A picture of the output could not be copied.");
    }
  }
  if (g_stopPlayback) g_progressPercent = 100;
  d = projectManager->GetDuration();
  if (t >= d)
    FinishProduction();
  else
    g_progressPercent = static_cast<int>(t * 100 / d);
  return 1;
}

int CAVProducer::OnAudioSamples(int64_t, CProjPlayer*, void* user, int bytes, const uint8_t* pcm, int, int) {
  auto* self = static_cast<CAVProducer*>(user);
  if (!self || !pcm || bytes <= 0 || g_stopPlayback || self->failed_) return 1;
  // The helper takes the sound with the frames.
  if (self->player.frameCallback == &CAVProducer::OnHelperFrame) {
    if (self->KeepHelperSound(pcm, bytes))
      self->audioBytes_ += bytes;
    else
      self->Fail("The sound could not be kept for the helper.");
    return 1;
  }
  if (self->encoder.AddAudioSamples(pcm, bytes) == 0) {
    self->audioBytes_ += bytes;
  } else {
    self->Fail("The sound could not be encoded.");
  }
  return 1;
}

void CAVProducer::FinishProduction() {
  bool placed = false;
  {
    std::lock_guard<std::mutex> lock(finishLock_);
    if (!producing_) return;
    placed = FinishOutput();
    producing_ = false;
    g_progressPercent = 100;
    player.playing = 0;
  }
  if (placed && recordingPlaced) recordingPlaced();
}

bool CAVProducer::FinishOutput() {
  if (ownFormat) {
    // A stopped or failed recording is dropped where it was written: a file the user had under the
    // chosen name stays as it was.
    if (abandonRecording_ || failed_)
      encoder.Abandon();
    else if (encoder.Close() == 0)
      Fail("The recording could not be completed.");
    else
      recordingPlaced_ = true;
    return recordingPlaced_;
  } else if (player.frameCallback == &CAVProducer::OnHelperFrame) {
    // A production given up has told the helper so already and closed the channel.
    if (!FinishHelper()) Fail("The helper did not complete the output.");
  } else {
    // Every picture composed before the end is written; a stopped production drops what waits.
    StopPictureWriter(!g_stopPlayback);
    const bool written = writer.FinishTranscode() != 0;
    if (!written) Fail("The output could not be completed.");
    // The one-second sample that set the writer up is no longer needed.
    if (!sampleFile.IsEmpty() && CFileManager::FileExists(sampleFile)) DeleteFileA(sampleFile);
    if (encoder.StopAudio() == 0) Fail("The sound of the output could not be completed.");
  }
  return false;
}

void CAVProducer::ReleaseDrawingObjects() {
  if (memoryDC) DeleteDC(memoryDC);
  memoryDC = nullptr;
  if (frameBitmap) DeleteObject(frameBitmap);
  frameBitmap = nullptr;
  if (displayDC) DeleteDC(displayDC);
  displayDC = nullptr;
}

bool CAVProducer::CheckOutputReplaceable() {
  const CString why = WhyNotReplaceable(outputPath);
  if (!why.IsEmpty()) {
    Fail(why);
    return false;
  }
  // The output is put in place from a file beside it: a folder that takes no new file fails now,
  // not after the whole play. The file made to find out is this producer's own, and goes again.
  const CString beside = CFileManager::CreateWorkFileBeside(outputPath);
  if (beside.IsEmpty()) {
    const int error = errno;
    const CString folder = CFileManager::GetFolderFromPath(outputPath);
    // A folder that is there but names no new file (as /proc) cannot be written.
    const bool missing = (error == ENOENT || error == ENOTDIR) && GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES;
    CString reason;
    if (missing)
      reason.Format("The folder of the output, %s, is missing.", folder.GetString());
    else if (error == EACCES || error == EPERM || error == EROFS || error == ENOENT)
      reason.Format("The folder of the output, %s, cannot be written.", folder.GetString());
    else
      reason = "The output could not be opened.";
    Fail(reason);
    return false;
  }
  unlink(beside.GetString());
  return true;
}

void CAVProducer::RemoveMergedFile() {
  CString merged;
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    merged = mergedPath_;
    mergedPath_.Empty();
  }
  if (!merged.IsEmpty()) unlink(merged.GetString());
}

std::vector<std::string> CAVProducer::MergeWords(const CString& mp3, const CString& merged) const {
  // An output of a sound format holds no pictures to merge with: it becomes the sound itself. The
  // pictures are copied as the writer encoded them (the intermediate has the output's container,
  // so it takes them as they are); the sound is encoded with the encoder the profile names (the
  // format's default may be one the libraries lack), at the chosen bitrate (an encoder whose rate
  // is fixed by its format, as PCM's is, keeps its own). The merged file is the producer's own,
  // made empty beside the output before the merge: the merge writes over it, in the container the
  // writer chose for the output's extension (its own name ends otherwise).
  std::vector<std::string> words{"-y", "-i", std::string(mp3)};
  if (picturesToWriter_) words.insert(words.end(), {"-i", std::string(intermediatePath_)});
  words.insert(words.end(), {"-qscale", "0"});
  if (picturesToWriter_) words.insert(words.end(), {"-vcodec", "copy"});
  if (!mergeAudioEncoder_.empty()) words.insert(words.end(), {"-acodec", mergeAudioEncoder_});
  if (mergeAudioBitrate_ > 0) words.insert(words.end(), {"-b:a", std::to_string(mergeAudioBitrate_)});
  // The sound file begins with the silence its encoding and decoding put before the sound: it is
  // cut off to the sample, so the sound lies where the pictures have it.
  if (mergeSoundLead_ > 0)
    words.insert(words.end(),
                 {"-af", "atrim=start_sample=" + std::to_string(mergeSoundLead_) + ",asetpts=PTS-STARTPTS"});
  if (!mergeFormat_.empty()) words.insert(words.end(), {"-f", mergeFormat_});
  words.push_back(std::string(merged));
  return words;
}

int CAVProducer::MuxAudioIntoOutput() {
  const int result = MergeIntoOutput();
  // Whatever came of it, neither the intermediate nor a file beside the output is left behind.
  if (!intermediatePath_.IsEmpty() && CFileManager::FileExists(intermediatePath_)) DeleteFileA(intermediatePath_);
  RemoveMergedFile();
  return result;
}

int CAVProducer::MergeIntoOutput() {
  // The helper made the whole output: there is nothing to merge.
  if (player.frameCallback == &CAVProducer::OnHelperFrame) return failed_ ? -1 : 0;
  // A failed production keeps its sound file under its own name.
  if (failed_) return -1;
  // The pictures' work file is missing when its work folder lost it, which is no empty output.
  if (!ownFormat && !intermediatePath_.IsEmpty() && !CFileManager::FileExists(intermediatePath_)) {
    FailInWorkFolder("The pictures of the output are gone from the work folder %s.");
    return -1;
  }
  if (CFileManager::GetFileLength(ownFormat ? outputPath : intermediatePath_) <= 0) {
    Fail("Nothing was written to the output.");
    return -1;
  }
  // A recording holds its sound already.
  if (ownFormat) return 0;
  const CString audio = encoder.GetMp3Path();
  // Without sound the output is the writer's file as it is, with its picture alone.
  const char* notPlaced = "The output could not be put in place.";
  if (audio.IsEmpty() || !CFileManager::FileExists(audio)) return PutFileInPlace(intermediatePath_, notPlaced);
  if (CFileManager::GetFileLength(audio) < 10) return PutFileInPlace(intermediatePath_, notPlaced);
  // The encoder writes a frame of its own even when it took no sound; such a file holds nothing to
  // merge (the tool cannot even read it).
  if (audioBytes_ == 0) {
    DeleteFileA(audio);
    return PutFileInPlace(intermediatePath_, notPlaced);
  }
  const CString mp3 = audio + ".mp3";
  if (!MoveFileA(audio, mp3)) {
    Fail("The sound of the output could not be prepared.");
    return -1;
  }
  return MergeFromFiles(mp3);
}

int CAVProducer::MergeFromFiles(const CString& mp3) {
  const CString merged = CFileManager::CreateWorkFileBeside(outputPath);
  if (merged.IsEmpty()) {
    Fail("The output could not be opened.");
    return -1;
  }
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    mergedPath_ = merged;
  }
  if (mergeStarting) mergeStarting(mergeStopped_);
  if (mergeStopped_) {
    Fail("The output was stopped.");
    return -1;
  }
  int result = RunTool(&ffmpegTool, MergeWords(mp3, merged));
  if (mergeStopped_) {
    Fail("The output was stopped.");
    return result != 0 ? result : -1;
  }
  if (result != 0 || CFileManager::GetFileLength(merged) <= 0) {
    Fail("The sound could not be merged into the output.");
    return result != 0 ? result : -1;
  }
  return PutMergedInPlace(mp3, merged);
}

int CAVProducer::PutMergedInPlace(const CString& mp3, const CString& merged) {
  DeleteFileA(mp3);
  // The merged file replaces the output whole, once it is on the disk.
  if (!PutInPlaceOfOutput(merged, "The merged output could not be put in place.")) return -1;
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    mergedPath_.Empty();
  }
  if (CFileManager::FileExists(intermediatePath_)) DeleteFileA(intermediatePath_);
  return 0;
}

int CAVProducer::PutFileInPlace(const CString& finished, const CString& failure) {
  const CString beside = CFileManager::CreateWorkFileBeside(outputPath);
  if (beside.IsEmpty()) {
    Fail(failure);
    return -1;
  }
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    mergedPath_ = beside;
  }
  if (!MoveFileExA(finished, beside, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    Fail(failure);
    return -1;
  }
  if (!PutInPlaceOfOutput(beside, failure)) return -1;
  std::lock_guard<std::mutex> hold(failureLock_);
  mergedPath_.Empty();
  return 0;
}

bool CAVProducer::PutInPlaceOfOutput(const CString& beside, const CString& failure) {
  // The user may have marked the output read-only while the export ran.
  const CString why = WhyNotReplaceable(outputPath);
  if (!why.IsEmpty()) {
    Fail(why);
    return false;
  }
  if (!CFileManager::PutFileInPlace(beside, outputPath)) {
    Fail(failure);
    return false;
  }
  return true;
}

void CAVProducer::StopMerge() {
  mergeStopped_ = true;
  ffmpegTool.m_stop = 1;
}

int CAVProducer::Cleanup() {
  // The play ends first: nothing composes into the drawing objects or writes the output after this.
  abandonRecording_ = true;
  player.Stop();
  // A helper that makes the output is told to give it up.
  EndHelper(helperchannel::kCancel);
  FinishProduction();
  // The chosen name holds nothing of an unfinished export (a file the user had under it stays): an
  // unfinished recording was never put in place, and one put in place is the finished output.
  if (!intermediatePath_.IsEmpty() && CFileManager::FileExists(intermediatePath_)) DeleteFileA(intermediatePath_);
  // So does the production's sound file, under its own name or under the name the merge gave it.
  const CString sound = encoder.GetMp3Path();
  if (!ownFormat && !sound.IsEmpty()) {
    unlink(sound.GetString());
    unlink((sound + ".mp3").GetString());
  }
  RemoveMergedFile();
  ReleaseDrawingObjects();
  return 1;
}
