// The production driver: the project played in production mode into the recording encoder or the
// FFmpeg writer, its sound encoded to MP3 and merged into the output afterwards.
#include "ReUse/HulTimeline/AVProducer.h"

#include <cstring>
#include <string>
#include <vector>

#include "ReUse/Audio/MadPlay/Mp3MadPlayer.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/Guid.h"

namespace {
// Runs the in-process tool with the words (no program name); its result.
int RunTool(CFFMpeg* tool, const std::vector<std::string>& words) {
  std::vector<std::vector<char>> storage;
  std::vector<char*> argv;
  for (const std::string& w : words) {
    storage.emplace_back(w.begin(), w.end());
    storage.back().push_back('\0');
  }
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  tool->m_opt.ResetOptions(tool->m_globals);
  return tool->main(static_cast<int>(words.size()), argv.data());
}

// A new file name in the folder: a GUID text without dashes and the extension.
CString NewFileIn(const CString& folder, const char* extension) {
  CString guid(CGuid::NewGuidText());
  guid.Remove('-');
  return folder + "/" + guid + extension;
}

// Whole seconds nearest to a time in milliseconds (the external tool cuts at whole seconds).
int64_t NearestSecond(int64_t ms) { return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000); }

bool EndsWithOwnExtension(const CString& path) {
  if (path.GetLength() <= 4) return false;
  CString tail = path.Right(4);
  tail.MakeLower();
  return tail == ".dqz" || tail == ".dqv";
}
}  // namespace

CAVProducer::CAVProducer() = default;

CAVProducer::~CAVProducer() {
  JoinAudioMix();
  if (producing_) {
    player.Stop();
    FinishProduction();
  }
  ReleaseDrawingObjects();
}

int CAVProducer::StartProduction(const OutputSettings* s) {
  if (!s) return 0;
  outputPath = s->outputPath;
  outputSettings = s;
  ownFormat = EndsWithOwnExtension(outputPath) ? 1 : 0;
  player.toolFolder = toolFolder;
  player.firstText = mixFolder;
  player.tempFolder = tempFolder;
  player.interactive = 0;
  player.projectManager = projectManager;
  player.frameCallback = &CAVProducer::OnFrame;
  player.audioCallback = &CAVProducer::OnAudioSamples;
  player.callbackUser = this;
  if (!projectManager || !projectManager->GetCurrentProject()) return 0;
  audioBytes_ = 0;
  if (ownFormat) {
    OpenOwnFormatEncoder(s);
    // The project's sound goes into the recording as its audio stream.
    encoder.mp3Folder = tempFolder;
    encoder.StartAudio(s->sampleRate, s->channels, 0, 128);
  } else {
    PrepareEncoderFromSample(s);
    encoder.tempFolder = tempFolder;
    encoder.mp3Folder = tempFolder;
    encoder.StartAudio(s->sampleRate, s->channels, 0, 128);
  }
  player.engine.producerReady = 1;
  frameRect = s->width < 1 ? CRect(0, 0, 448, 336) : CRect(0, 0, s->width, s->height);
  ReleaseDrawingObjects();
  displayDC = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  frameBitmap = CreateCompatibleBitmap(displayDC, frameRect.Width(), frameRect.Height());
  memoryDC = CreateCompatibleDC(nullptr);
  SelectObject(memoryDC, frameBitmap);
  producing_ = true;
  g_progressPercent = 0;
  // A project with nothing to play (an empty timeline) never reaches the frame callback: the
  // production finishes at once, as it would at the end of a play.
  if (!player.Play(memoryDC, &frameRect, s) || !player.EngineStarted()) {
    FinishProduction();
    if (previewCallback) previewCallback(projectManager->position, previewUser, nullptr);
  }
  return 1;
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
  encoder.Open(&r);
  return 1;
}

int CAVProducer::PrepareEncoderFromSample(const OutputSettings* s) {
  CString ext = CFileManager::GetFileExtension(outputPath);
  sampleFile.Format("%s/%u%s", tempFolder.GetString(), static_cast<unsigned>(GetTickCount()), ext.GetString());
  char size[32], rate[32], channels[16], sampleRate[16];
  std::snprintf(size, sizeof size, "%dx%d", s->width, s->height);
  std::snprintf(rate, sizeof rate, "%.2f", s->frameRate);
  std::snprintf(channels, sizeof channels, "%d", s->channels);
  std::snprintf(sampleRate, sizeof sampleRate, "%d", s->sampleRate);
  {
    CFFMpeg sampleTool;
    RunTool(&sampleTool, {"-y", "-i", std::string(toolFolder) + "/sample.mp4", "-qscale", "0", "-ss", "00:00:00.000",
                          "-t", "00:00:01.000", "-s", size, "-r", rate, "-ac", channels, "-ar", sampleRate,
                          std::string(sampleFile)});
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
  writer.OpenTranscode(&params, outputPath);
  return 1;
}

int CAVProducer::OnFrame(int64_t t, CProjPlayer*, void* user, Gdiplus::Bitmap* frame) {
  auto* self = static_cast<CAVProducer*>(user);
  if (!self || !self->projectManager) return 1;
  int64_t d = self->projectManager->GetDuration();
  if (t >= d && !frame) {
    self->FinishProduction();
    if (self->previewCallback) self->previewCallback(t, self->previewUser, nullptr);
    return 1;
  }
  if (self->ownFormat) {
    if (frame && !g_stopPlayback) self->encoder.AddFrameBitmap(frame);
  } else if (frame && !g_stopPlayback) {
    if (self->previewCallback) self->previewCallback(t, self->previewUser, frame);
    Gdiplus::BitmapData data{};
    const Gdiplus::PixelFormat format =
        frame->GetPixelFormat() == Gdiplus::PixelFormat8bppIndexed ? Gdiplus::PixelFormat8bppIndexed : Gdiplus::PixelFormat32bppRGB;
    if (CGdiplusDrawing::CopyBitmapPixels(frame, format, &data)) {
      self->writer.AddFrame(static_cast<uint8_t*>(data.Scan0), static_cast<int>(data.Width),
                            static_cast<int>(data.Height), data.Stride, 0, 0);
      delete[] static_cast<BYTE*>(data.Scan0);
    }
  }
  if (g_stopPlayback) g_progressPercent = 100;
  d = self->projectManager->GetDuration();
  if (t >= d)
    self->FinishProduction();
  else
    g_progressPercent = static_cast<int>(t * 100 / d);
  return 1;
}

int CAVProducer::OnAudioSamples(int64_t, CProjPlayer*, void* user, int bytes, const uint8_t* pcm, int, int) {
  auto* self = static_cast<CAVProducer*>(user);
  if (self && pcm && bytes > 0 && !g_stopPlayback && self->encoder.AddAudioSamples(pcm, bytes) == 0)
    self->audioBytes_ += bytes;
  return 1;
}

void CAVProducer::FinishProduction() {
  std::lock_guard<std::mutex> lock(finishLock_);
  if (!producing_) return;
  if (ownFormat) {
    encoder.Close();
  } else {
    writer.FinishTranscode();
    encoder.StopAudio();
  }
  producing_ = false;
  g_progressPercent = 100;
  player.playing = 0;
}

void CAVProducer::ReleaseDrawingObjects() {
  if (memoryDC) DeleteDC(memoryDC);
  memoryDC = nullptr;
  if (frameBitmap) DeleteObject(frameBitmap);
  frameBitmap = nullptr;
  if (displayDC) DeleteDC(displayDC);
  displayDC = nullptr;
}

int CAVProducer::MuxAudioIntoOutput() {
  const CString audio = encoder.GetMp3Path();
  if (audio.IsEmpty() || !CFileManager::FileExists(audio)) return 0;
  if (CFileManager::GetFileLength(audio) < 10) return 0;
  // The encoder writes a frame of its own even when it took no sound; such a file holds nothing to
  // merge (the tool cannot even read it), so the output stays as it is, with its picture alone.
  if (audioBytes_ == 0) {
    DeleteFileA(audio);
    return 0;
  }
  const CString mp3 = audio + ".mp3";
  if (!MoveFileA(audio, mp3)) return 0;
  const CString merged = CFileManager::GetFolderFromPath(outputPath) + "/" +
                         CFileManager::GetFileTitleFromPath(CFileManager::GetFileNameFromPath(outputPath)) + "_temp" +
                         CFileManager::GetFileExtension(outputPath);
  if (CFileManager::FileExists(merged)) DeleteFileA(merged);
  const int result =
      RunTool(&ffmpegTool, {"-i", std::string(mp3), "-i", std::string(outputPath), "-qscale", "0", std::string(merged)});
  if (result == 0) {
    DeleteFileA(mp3);
    DeleteFileA(outputPath);
    MoveFileA(merged, outputPath);
  }
  return result;
}

int CAVProducer::Cleanup() {
  // The play ends first: nothing composes into the drawing objects or writes the output after this.
  player.Stop();
  FinishProduction();
  if (!outputPath.IsEmpty() && CFileManager::FileExists(outputPath)) DeleteFileA(outputPath);
  ReleaseDrawingObjects();
  return 1;
}

// ---- Audio export ----

int CAVProducer::StartAudioMix(int mix, const CString& path, const CString& folder) {
  JoinAudioMix();
  mixToOutput = mix;
  outputPath = path;
  mixFolder = folder;
  g_playProgress = 0;
  audioMixThread_ = std::thread([this] { AudioMixThreadProc(this); });
  return 1;
}

UINT CAVProducer::AudioMixThreadProc(LPVOID producer) {
  static_cast<CAVProducer*>(producer)->MixAudioTracks();
  return 1;
}

void CAVProducer::JoinAudioMix() {
  if (audioMixThread_.joinable()) audioMixThread_.join();
}

int CAVProducer::MixAudioTracks() {
  const ProjectRecord* project = projectManager ? projectManager->GetCurrentProject() : nullptr;
  if (!project) {
    g_playProgress = 100;
    return 1;
  }
  const CString work = tempFolder + "/AVDC";
  if (!CFileManager::FileExists(work)) CreateDirectoryA(work, nullptr);
  const CString cut = NewFileIn(work, ".mp3");
  CStringArray trackFiles;
  for (const TrackRecord& track : project->tracks) {
    if (track.kind != kTrackAudio) continue;
    const CString trackFile = NewFileIn(work, ".mp3");
    g_playProgress = 1;
    for (const ClipRecord& clip : track.clips) {
      if (CFileManager::FileExists(cut)) DeleteFileA(cut);
      // The cut is the part of the source the clip plays, [inPoint, inPoint + sourceLength), at the
      // whole seconds nearest to its ends. A span that rounds to nothing adds nothing: a length of
      // 0 would ask the tool for the whole rest of the source.
      const int64_t first = NearestSecond(clip.inPoint);
      const int64_t length = NearestSecond(clip.inPoint + clip.sourceLength) - first;
      if (length <= 0) continue;
      CutMediaByTool(toolFolder, tempFolder, clip.sourcePath, first, length, cut);
      if (CFileManager::GetFileLength(cut) > 0) CMp3MadPlayer::AppendMp3File(cut, trackFile);
      if (CFileManager::FileExists(cut)) DeleteFileA(cut);
    }
    if (CFileManager::GetFileLength(trackFile) > 0)
      trackFiles.Add(trackFile);
    else if (CFileManager::FileExists(trackFile))
      DeleteFileA(trackFile);
  }
  // The result is written in the work folder and then put in place, so an existing file of the
  // chosen name is replaced only by a finished one.
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
  if (trackFiles.GetSize() > 1) {
    const CString mixed = NewFileIn(work, ".mp3");
    MixAudioByTool(toolFolder, tempFolder, &trackFiles, mixed);
    if (CFileManager::GetFileLength(mixed) > 0) MoveFileExA(mixed, outputPath, kReplace);
    if (CFileManager::FileExists(mixed)) DeleteFileA(mixed);
    for (int i = 0; i < static_cast<int>(trackFiles.GetSize()); ++i) DeleteFileA(trackFiles[i]);
  } else if (trackFiles.GetSize() == 1) {
    if (mixToOutput == 0)
      MoveFileExA(trackFiles[0], outputPath, kReplace);
    else
      outputPath = trackFiles[0];
  }
  g_playProgress = 100;
  return 1;
}
