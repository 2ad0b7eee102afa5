// The production driver's other roads: own recordings trimmed and joined without encoding again,
// pictures of a device context kept as bitmaps and .bmp files, and a plain AVI of the project.
#include <algorithm>
#include <vector>

#include "ReUse/AVI/AVIFileManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

namespace {
bool IsOwnRecording(const char* path) {
  CString tail(path);
  if (tail.GetLength() <= 4) return false;
  tail = tail.Right(4);
  tail.MakeLower();
  return tail == ".dqz";
}

constexpr int kAviWidth = 1280, kAviHeight = 720;
}  // namespace

int CAVProducer::TrimOwnRecordings(const CString& output) {
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    failure_.Empty();
    failed_ = false;
  }
  const ProjectRecord* project = projectManager ? projectManager->GetCurrentProject() : nullptr;
  const TrackRecord* track = nullptr;
  if (project)
    for (const TrackRecord& t : project->tracks)
      if (t.kind == kTrackVideo) {
        track = &t;
        break;
      }
  if (!track || track->clips.empty()) {
    Fail("There is no video to write.");
    return 0;
  }
  std::vector<const ClipRecord*> clips;
  for (const ClipRecord& clip : track->clips) {
    if (!IsOwnRecording(clip.sourcePath)) {
      Fail("Only recordings can be joined without encoding again.");
      return 0;
    }
    clips.push_back(&clip);
  }
  std::stable_sort(clips.begin(), clips.end(),
                   [](const ClipRecord* a, const ClipRecord* b) { return a->start < b->start; });
  // The parts are joined in a file of the temporary folder: the trim appends to a file that is not
  // empty, and the chosen name receives only the finished recording.
  const CString work = NewFileIn(tempFolder, ".dqz");
  g_progressPercent = 10;
  const int count = static_cast<int>(clips.size());
  for (int j = 0; j < count; ++j) {
    // The part of the source the clip plays: from its in-point, as long as its source length.
    const ClipRecord& clip = *clips[static_cast<size_t>(j)];
    const int64_t first = std::max<int64_t>(clip.inPoint, 0);
    if (clip.sourceLength > 0 && TrimRecording(work, clip.sourcePath, first, first + clip.sourceLength) != 1) {
      if (CFileManager::FileExists(work)) DeleteFileA(work);
      Fail("A recording could not be written into the output.");
      return 0;
    }
    g_progressPercent = std::min(100, 10 + (j + 1) * 90 / count);
  }
  if (CFileManager::GetFileLength(work) <= 0 ||
      !MoveFileExA(work, output, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    if (CFileManager::FileExists(work)) DeleteFileA(work);
    Fail("The output could not be put in place.");
    return 0;
  }
  g_progressPercent = 100;
  return 1;
}

HBITMAP CAVProducer::CopyDCRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return nullptr;
  CRect area(*rect);
  if (area.IsRectEmpty()) return nullptr;
  return CGdiDrawing::CopyDCToBitmap(&dc, &area, FALSE);
}

int CAVProducer::SaveBitmapFile(HBITMAP bitmap, const CString& path) {
  return CGdiDrawing::SaveBitmapToBmpFile(bitmap, path);
}

int CAVProducer::StartAviProduction(const OutputSettings* s) {
  if (!s || aviStarted_) return 0;
  {
    std::lock_guard<std::mutex> hold(failureLock_);
    failure_.Empty();
    failed_ = false;
  }
  player.toolFolder = toolFolder;
  player.firstText = mixFolder;
  player.tempFolder = tempFolder;
  player.interactive = 0;
  player.projectManager = projectManager;
  player.frameCallback = &CAVProducer::OnAviFrame;
  player.audioCallback = nullptr;
  player.callbackUser = this;
  if (!projectManager || !projectManager->GetCurrentProject()) {
    Fail("There is no project to play.");
    return 0;
  }
  aviPath = NewFileIn(tempFolder, ".avi");
  const int period = s->frameRate > 0 ? static_cast<int>(1000 / s->frameRate) : 40;
  ReleaseDrawingObjects();
  frameRect = CRect(0, 0, kAviWidth, kAviHeight);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kAviWidth;
  info.bmiHeader.biHeight = kAviHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  frameBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  memoryDC = frameBitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!memoryDC || !SelectObject(memoryDC, frameBitmap)) {
    ReleaseDrawingObjects();
    Fail("The pictures of the AVI file could not be prepared.");
    return 0;
  }
  RECT all{0, 0, kAviWidth, kAviHeight};
  FillRect(memoryDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Ellipse(memoryDC, 100, 100, 300, 300);
  AviWriter* writer = OpenAviWriter(aviPath, period, nullptr);
  AVICOMPRESSOPTIONS options{};
  GetDefaultAviCompressOptions("msvc", &options);
  if (!writer || SetAviWriterCompression(writer, frameBitmap, &options, false, nullptr) != AVIERR_OK) {
    if (writer) CloseAviWriter(writer);
    if (CFileManager::FileExists(aviPath)) DeleteFileA(aviPath);
    ReleaseDrawingObjects();
    Fail("The AVI file could not be created.");
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(aviLock_);
    aviWriter_ = writer;
    aviWritten_ = false;
  }
  aviStarted_ = true;
  player.engine.producerReady = 1;
  if (!player.Play(memoryDC, &frameRect, s) || !player.EngineStarted()) {
    // Nothing plays: no file of the project is made.
    player.Stop();
    CloseAvi();
    if (CFileManager::FileExists(aviPath)) DeleteFileA(aviPath);
    ReleaseDrawingObjects();
    Fail("There is nothing to play.");
    return 0;
  }
  return 1;
}

int CAVProducer::OnAviFrame(int64_t t, CProjPlayer*, void* user, Gdiplus::Bitmap* frame) {
  auto* self = static_cast<CAVProducer*>(user);
  if (!self || !self->projectManager) return 1;
  if (!frame) {
    // The play has ended (at its end, at the limit, after a refused frame, or stopped): the file is
    // closed, and the progress, which the play's clock moved until now, is whole.
    if (self->aviStarted_ && !self->CloseAvi()) self->Fail("The AVI file could not be completed.");
    g_playProgress = 100;
    return 1;
  }
  const int64_t d = self->projectManager->GetDuration();
  bool full = false, refused = false;
  {
    std::lock_guard<std::mutex> hold(self->aviLock_);
    if (self->aviWriter_ && self->memoryDC) {
      {
        Gdiplus::Graphics g(self->memoryDC);
        g.DrawImage(frame, 0, 0, kAviWidth, kAviHeight);
      }
      refused = AddAviWriterFrame(self->aviWriter_, self->frameBitmap) != AVIERR_OK;
      // The limit counts what the writer put into the file: the compressed frames.
      full = !refused && self->aviWriter_->bytesWritten > self->aviLimitBytes;
    }
  }
  if (refused) {
    // A file with a frame missing is not the project: the play stops and the file goes.
    self->Fail("A picture could not be written to the AVI file.");
    g_stopPlayback = 1;
    self->CloseAvi();
    if (CFileManager::FileExists(self->aviPath)) DeleteFileA(self->aviPath);
    g_playProgress = 100;
  } else if (full) {
    g_stopPlayback = 1;
    if (!self->CloseAvi()) self->Fail("The AVI file could not be completed.");
    g_playProgress = 100;
  } else if (t >= d && self->aviStarted_) {
    if (!self->CloseAvi()) self->Fail("The AVI file could not be completed.");
  }
  return 1;
}

int CAVProducer::CloseAvi() {
  std::lock_guard<std::mutex> hold(aviLock_);
  if (aviWriter_) {
    aviWritten_ = CloseAviWriter(aviWriter_) == AVIERR_OK;
    aviWriter_ = nullptr;
    aviStarted_ = false;
  }
  return aviWritten_ ? 1 : 0;
}
