/*
 * Plays a packaged recording in a window. StartPlay, on the calling thread, ends any earlier
 * worker, resets the state and reads the head, settings, images and quiz items. It then starts a
 * worker, which writes the sound to WAV work files and decodes frame after frame. The worker hands
 * each decoded picture over under m_frameLock and sends the window a message to paint it, so
 * drawing stays on the window's own thread. Stop, Pause and Resume set flags that the worker looks
 * at once per pass. The worker must have ended before the images it shares are freed or read anew.
 */
#include "Montaro/Play/PlayerWinDlg.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "ReUse/WorkFolder.h"
#include "platform/mfc/CWinApp.h"

// Both flags are global, so all windows of this class share them. Stop starts at 1 because nothing
// plays yet, which also lets OnPaint draw.
std::atomic<int> g_packagePlayerStop{1};
std::atomic<int> g_packagePlayerPause{0};

namespace {

// Shows quiz item lParam of the player's list on its page (sent by the worker, run by the window's
// own thread so that the page and its controls stay with the window).
constexpr UINT UM_PLAYER_SHOW_SURVEY = WM_USER + 201;

void DeleteIfPresent(const CString& path) {
  if (CFileManager::FileExists(path)) ::DeleteFile(path);
}

// Writes bytes as a new file in place of an old one; false when it cannot be written.
bool WriteWorkFile(const CString& path, const BYTE* bytes, size_t size) {
  // The old file goes first, so empty input leaves no file behind and a shorter one keeps no tail
  // of the old bytes.
  DeleteIfPresent(path);
  if (size == 0) return false;
  DWORD written = 0;
  return CFileManager::WriteFileAt(path, bytes, 0, static_cast<int>(size), &written) >= 0 && written == size;
}

// The image loader takes a path, so the bytes pass through a work file. The caller owns the image;
// null means there were no bytes or the write failed.
Gdiplus::Image* LoadWorkImage(const CString& path, const QorImage& bytes) {
  if (!WriteWorkFile(path, bytes.data(), bytes.size())) return nullptr;
  return CGdiplusDrawing::LoadImageFile(path);
}

void DeleteBitmaps(std::vector<HBITMAP>* bitmaps) {
  for (HBITMAP b : *bitmaps)
    if (b) ::DeleteObject(b);
  bitmaps->clear();
}

// Keeps the order of the images, so an index into the result is the index of the image. The caller
// must release the handles, as DeleteBitmaps does.
std::vector<HBITMAP> ToBitmaps(const CArray<QorImage>& images) {
  std::vector<HBITMAP> out;
  for (INT_PTR i = 0; i < images.GetSize(); ++i) out.push_back(QorImageToBitmap(images[i].data(), images[i].size()));
  return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlayerWinDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(UM_PLAYER_PAINT_FRAME, OnPaintFrame)
ON_MESSAGE(UM_PLAYER_SHOW_SURVEY, OnShowSurvey)
END_MESSAGE_MAP()

CPlayerWinDlg::CPlayerWinDlg(CWnd* pParent) : CDialog(IDD_PLAYERWIN, pParent), m_surveyPage(this) {
  m_strKey = GetRecordingHeaderKey();
  SetWorkFolder(m_strWorkFolder);
}

CPlayerWinDlg::~CPlayerWinDlg() {
  // The worker uses the members and sends messages to this window, so it has to end before the
  // images and the window go.
  WaitForWorker();
  FreeImages();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Derives the paths of the work files from the folder. StartPlay calls it again once it has
// settled on a folder, before anything is written.
void CPlayerWinDlg::SetWorkFolder(const CString& folder) {
  m_strWorkFolder = folder;
  m_strQuizFile = folder + "/play.dat";
  m_strBackImageFile = folder + "/plbkim.dat";
  m_strOverlayImageFile = folder + "/udim.dat";
  m_strVoiceFile = folder + "/plyy.dat";
  m_strMusicFile = folder + "/plbj.dat";
  m_strCursorFile = folder + "/plcurst.dat";
}

// Takes the frame lock because PaintFrame draws with these images. Pointers are nulled and lists
// emptied, so a second call finds nothing to free.
void CPlayerWinDlg::FreeImages() {
  std::lock_guard<std::mutex> lock(m_frameLock);
  delete m_pFrameImage;
  m_pFrameImage = nullptr;
  delete m_pOverlayImage;
  m_pOverlayImage = nullptr;
  delete m_pBackImage;
  m_pBackImage = nullptr;
  DeleteBitmaps(&m_arrCursorImages);
  DeleteBitmaps(&m_arrCursorImages2);
  DeleteBitmaps(&m_arrCursorRecordImages);
}

BOOL CPlayerWinDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDR_APP_ICON);
  if (m_hIcon) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  m_dxVoice.CreateGraph();
  m_dxMusic.CreateGraph();
  m_nFrame = 0;
  m_nFilePos = 0;
  m_surveyPage.Create(IDD_PLAYSURVEY, this);
  return TRUE;
}

void CPlayerWinDlg::OnCancel() {
  m_dxVoice.ReleaseGraph();
  m_dxMusic.ReleaseGraph();
  CDialog::OnCancel();
}

// Sets the flag and returns without waiting; the worker leaves its loop at the next check. The
// worker itself calls this after the last frame.
void CPlayerWinDlg::Stop() {
  g_packagePlayerStop = 1;
  m_bResumeAudio = 0;
  m_nFilePos = 0;
}

void CPlayerWinDlg::Pause() {
  g_packagePlayerPause = 1;
  // Drops a resume the worker has not taken yet, so the sound does not start again behind the
  // pause.
  m_bResumeAudio = 0;
}

void CPlayerWinDlg::Resume() {
  // Set before the pause flag falls, so the worker finds the request on its first pass after the
  // pause.
  m_bResumeAudio = 1;
  g_packagePlayerPause = 0;
}

// Stops the worker and returns when it has ended. Called on the worker itself it does nothing,
// since a thread cannot join itself.
void CPlayerWinDlg::WaitForWorker() {
  if (!m_worker.joinable()) return;
  if (std::this_thread::get_id() == m_worker.get_id()) return;
  g_packagePlayerStop = 1;
  // The worker may be waiting for this thread to paint its frame: the messages sent to this
  // thread keep running until it has ended.
  while (!m_workerDone) {
    // PeekMessage runs messages sent from other threads, and PM_NOREMOVE leaves the posted ones
    // queued. A plain join would deadlock with a worker waiting inside SendMessage.
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_worker.join();
}

void CPlayerWinDlg::StartPlay() {
  // The old worker may still be using the work files, the frame table and the images that are
  // replaced below.
  WaitForWorker();
  m_audio.Close();
  struct {
    CDXAudioPlayer* player;
    CString file;
  } sounds[] = {{&m_dxVoice, m_strVoiceFile}, {&m_dxMusic, m_strMusicFile}};
  // Each sound is stopped and its graph rebuilt before the file it played from is deleted.
  for (auto& s : sounds) {
    s.player->Stop();
    s.player->ReleaseGraph();
    s.player->CreateGraph();
    if (CFileManager::GetFileLength(s.file) != 0) ::DeleteFile(s.file);
  }
  // The work files always lie in a folder: the owner's, else the running program's work folder.
  CString work = m_strWorkFolder;
  if (work.IsEmpty()) {
    work = CWorkFolder::Current();
    if (!CFileManager::FileExists(work)) work = CString(std::filesystem::temp_directory_path().string().c_str());
  }
  SetWorkFolder(work);
  if (m_hWnd) Invalidate();
  g_packagePlayerStop = 0;
  m_bResumeAudio = 0;
  g_packagePlayerPause = 0;
  m_nFilePos = 0;
  m_nFrame = 0;
  m_nLastKeyFrame = -1;
  m_nCursorRecord = -1;
  m_nCentreImage = -1;
  std::fill(std::begin(m_cursorSample), std::end(m_cursorSample), 0);
  // Without a readable head no worker starts, and the stop flag cleared above is set again.
  if (!ReadHeader()) {
    g_packagePlayerStop = 1;
    return;
  }
  // Cleared before the thread starts. Done afterwards, it could overwrite the true of a worker
  // that ended at once, and WaitForWorker would then loop for ever.
  m_workerDone = false;
  m_worker = std::thread([this] {
    PlayThread();
    m_workerDone = true;
  });
}

// Empties what the last recording left and fills it from m_strFile. StartPlay calls it while no
// worker runs, so the tables are filled without a lock.
BOOL CPlayerWinDlg::ReadHeader() {
  FreeImages();
  bool enciphered = false;
  m_header = QorZeroRecord<RecordingHeader>();
  m_videoInfo = QorZeroRecord<VideoStreamInfo>();
  m_audioInfo = QorZeroRecord<AudioStreamInfo>();
  m_audioInfo2 = QorZeroRecord<AudioStreamInfo>();
  m_pFrameTable.clear();
  m_arrCursorRecords.RemoveAll();
  m_arrSurveys.RemoveAll();
  m_nSurveyCursor = 0;
  // The flag and the 2048-byte head behind it, deciphered with the key when the flag says so.
  if (!ReadRecordingHead(m_strFile, 0, m_strKey, &m_header, &m_videoInfo, &m_audioInfo, &enciphered)) return FALSE;
  // The frame data begins behind the 4-byte flag and the three head records; the frame table and
  // the decoder both count from here.
  m_nFilePos = 4 + static_cast<int>(sizeof(RecordingHeader) + sizeof(VideoStreamInfo) + sizeof(AudioStreamInfo));
  m_nDataStart = m_nFilePos;
  ReadSettingsSections();
  m_pFrameTable = ReadFrameTable(m_strFile, m_videoInfo, m_nDataStart);
  CArray<QorImage> imagesA, imagesB;
  LoadCursorTrack(m_strFile, m_strCursorFile, &imagesA, &imagesB, &m_arrCursorRecords);
  m_arrCursorImages = ToBitmaps(imagesA);
  m_arrCursorImages2 = ToBitmaps(imagesB);
  for (INT_PTR i = 0; i < m_arrCursorRecords.GetSize(); ++i) {
    const QorImage& own = m_arrCursorRecords[i].image;
    // A record without an image of its own gets a null entry, so record i and bitmap i stay
    // paired, as PaintFrame expects.
    m_arrCursorRecordImages.push_back(own.empty() ? nullptr : QorImageToBitmap(own.data(), own.size()));
  }
  return TRUE;
}

// The sections lie one behind the other. The offset is handed from reader to reader, so their
// order must not change and none may be left out.
void CPlayerWinDlg::ReadSettingsSections() {
  int offset = GetRecordingTailOffset(m_strFile, m_strKey);
  QorImage picture;
  ReadWindowSettings(m_strFile, m_strBackImageFile, &offset, &m_windowSettings, &picture);
  if (m_windowSettings.pictureSize > 0) m_pBackImage = LoadWorkImage(m_strBackImageFile, picture);
  if (m_hWnd) {
    // One byte longer than the field and zeroed, so a title that fills the field still ends in a
    // null. An empty title gives way to the file name.
    char title[sizeof(m_windowSettings.title) + 1] = {};
    std::memcpy(title, m_windowSettings.title, sizeof(m_windowSettings.title));
    SetWindowText(title[0] ? CString(title) : CFileManager::GetFileNameFromPath(m_strFile));
    // Mode 2 asks for full screen; a window already there is left alone, as the toggle would take
    // it back.
    if (m_windowSettings.windowMode == 2 && !m_bFullScreen) ToggleFullScreen();
  }
  QorImage graphic;
  ReadTextOverlay(m_strFile, m_strOverlayImageFile, &offset, &m_textOverlay, &graphic);
  // Accepts a graphic of 1 byte up to 50 MiB (50 * 1024 * 1024 = 52428800). Outside that range the
  // overlay image stays null.
  if (m_textOverlay.graphicSize > 0 && m_textOverlay.graphicSize <= 52428800)
    m_pOverlayImage = LoadWorkImage(m_strOverlayImageFile, graphic);
  // Its contents are not kept; the call is there to move the offset on to the quiz section.
  ReadSettingsBlock84(m_strFile, &offset, nullptr);
  ReadQuizSection(offset);
}

// Copies everything from the offset to the end of the recording into a work file, because the quiz
// loader reads from a path. With a 10000-byte file and offset 9000 that is 1000 bytes. An offset
// at or past the end, or a short read, leaves the list empty.
void CPlayerWinDlg::ReadQuizSection(int offset) {
  m_nSurveyCursor = 0;
  m_arrSurveys.RemoveAll();
  const DWORD length = CFileManager::GetFileLength(m_strFile);
  if (offset <= 0 || static_cast<DWORD>(offset) >= length) return;
  std::vector<BYTE> bytes(length - static_cast<DWORD>(offset));
  DWORD read = 0;
  if (!CFileManager::ReadFileAt(m_strFile, bytes.data(), offset, static_cast<int>(bytes.size()), &read) ||
      read != bytes.size())
    return;
  if (!WriteWorkFile(m_strQuizFile, bytes.data(), bytes.size())) return;
  CArray<SurveyItem> items;
  LoadSurveyData(m_strQuizFile, &items, 0);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    SurveyRecord record;
    BYTE stored[168];
    std::memcpy(stored, items[i].record, sizeof(stored));
    DecodeSurveyRecord(stored, &record);
    record.content = items[i].content;
    m_arrSurveys.Add(record);
  }
}

// Decodes up to two sound tracks, the first to the voice file and the second to the music file.
// Runs on the worker, before the first frame.
void CPlayerWinDlg::WriteSoundFiles() {
  CQorFileDataManager sound;
  if (!sound.Open(m_strFile)) return;
  sound.tempFolder = m_strWorkFolder;
  const CString files[2] = {m_strVoiceFile, m_strMusicFile};
  for (int track = 0; track < 2 && track < sound.audioInfos.GetSize(); ++track) {
    const AudioStreamInfo& info = sound.audioInfos[track];
    if (track == 1) m_audioInfo2 = info;
    // Deleted before the track is judged, so a track without sound leaves no file and PlayThread
    // does not play an old one.
    DeleteIfPresent(files[track]);
    if (info.dataSize <= 0 || info.channels <= 0) continue;
    // The recording keeps its sound compressed: it is decoded to PCM for the WAV work file.
    BYTE* pcm = nullptr;
    int bytes = 0;
    int64_t duration = 0;
    // Asks for one second more than the stored duration: 12.5 s gives 13500 ms.
    const int64_t lengthMs = static_cast<int64_t>(info.durationSeconds * 1000.0f) + 1000;
    // Sound streams are numbered behind the video streams: with one video stream, track 0 is
    // stream 1 and track 1 is stream 2.
    sound.ReadAudioPcm(sound.header.videoStreamCount + track, 0, 0, lengthMs, &pcm, &bytes, &duration);
    if (pcm && bytes > 0) {
      PcmBuffer format{};
      format.channels = info.channels;
      format.bitsPerSample = 16;
      format.sampleRate = info.sampleRate;
      // A sample takes 2 bytes per channel, so 176400 bytes of stereo make 44100 sample frames.
      format.frameCount = static_cast<uint32_t>(bytes / (2 * info.channels));
      format.dataBytes = static_cast<uint32_t>(bytes);
      if (track == 0) m_pcmFormat = format;
      m_audio.WriteWavHeader(files[track], &format);
      DWORD written = 0;
      CFileManager::WriteFileAt(files[track], pcm, -1, bytes, &written);
    }
    delete[] pcm;
  }
  sound.Close();
}

// The worker's body. A pass handles a pause first, then a due quiz item, then decodes, publishes
// and paints one frame and sleeps for the frame interval.
void CPlayerWinDlg::PlayThread() {
  WriteSoundFiles();
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  // The frame lies at the client area's top left in its recorded size, without scaling.
  m_rcFrame = CRect(client.left, client.top, client.left + m_videoInfo.width, client.top + m_videoInfo.height);
  // A missing rate counts as 15 frames a second, giving an interval of 66 ms. The interval never
  // falls below 1 ms, even for rates above 1000.
  const float rate = m_videoInfo.frameRate > 0.0001f ? m_videoInfo.frameRate : 15.0f;
  const int interval = std::max(1, static_cast<int>(1000.0f / rate));
  const bool cursorTrack = m_videoInfo.cursorFlag != 0;
  m_nCursorRecord = cursorTrack && !m_videoInfo.blockCursorFlag && m_arrCursorRecords.GetSize() > 0 ? 0 : -1;
  // The smaller of the two counts keeps the frame index inside the table if the table came out
  // shorter than the head says.
  const int frameCount = std::min<int>(m_videoInfo.frameCount, static_cast<int>(m_pFrameTable.size()));
  HANDLE file = nullptr;
  QorKeyFrameCache keyFrames;
  int64_t t = 0;
  bool soundStarted = false;
  bool quizOpen = false;
  int quizCommits = 0;
  while (!g_packagePlayerStop && frameCount > 0) {
    if (g_packagePlayerPause) {
      m_dxVoice.Pause();
      m_dxMusic.Pause();
      // A quiz item ends its pause when the viewer commits the page.
      if (quizOpen && m_surveyPage.m_nCommits != quizCommits) {
        quizOpen = false;
        // Moves past the answered item; otherwise the next pass would find it due and open it
        // again.
        ++m_nSurveyCursor;
        Resume();
      } else {
        ::Sleep(quizOpen ? 20 : 200);
      }
      continue;
    }
    // Quiz items whose time has passed without a frame in their interval are skipped.
    while (m_nSurveyCursor < m_arrSurveys.GetSize() && m_arrSurveys[m_nSurveyCursor].start < t) ++m_nSurveyCursor;
    // An item is due when its start falls within the coming interval: at t = 660 with 66 ms, a
    // start of 700 is shown now, as 700 < 726.
    if (m_nSurveyCursor < m_arrSurveys.GetSize() && m_arrSurveys[m_nSurveyCursor].start < t + interval) {
      // Counted before the page is shown, so even a commit made at once differs from this number
      // and ends the pause.
      quizCommits = m_surveyPage.m_nCommits;
      quizOpen = true;
      g_packagePlayerPause = 1;
      if (m_hWnd) ::SendMessage(m_hWnd, UM_PLAYER_SHOW_SURVEY, 0, m_nSurveyCursor);
      continue;
    }
    if (m_bResumeAudio) {
      m_dxVoice.Run();
      m_dxMusic.Run();
      m_bResumeAudio = 0;
    }
    if (cursorTrack) {
      const int64_t time = static_cast<int64_t>(m_nFrame) * 1000 / rate;
      // Runs through the whole list: the last record whose start has passed wins. Frame 30 at 15
      // frames a second stands for 2000 ms.
      for (INT_PTR i = 0; i < m_arrCursorRecords.GetSize(); ++i)
        if (m_arrCursorRecords[i].record.start <= time) m_nCursorRecord = static_cast<int>(i);
    }
    int first = m_nFrame;
    int count = 1;
    FrameOutputRecord out;
    // The file handle and the key-frame cache are carried from call to call. No frame back, or a
    // null handle, ends the play.
    file = DecodeRecordingFrames(m_strFile, file, &m_videoInfo, nullptr, m_strWorkFolder, 0, 0, m_pFrameTable.data(),
                                 m_nDataStart, &first, &count, &keyFrames, &out);
    if (count <= 0 || !file) {
      g_packagePlayerStop = 1;
      break;
    }
    m_nLastKeyFrame = keyFrames.keyIndex;
    if (out.picture) {
      // Converted before the lock is taken, so painting waits just for the swap.
      Gdiplus::Bitmap* picture = QorPictureToGdiplusBitmap(*out.picture);
      std::lock_guard<std::mutex> lock(m_frameLock);
      delete m_pFrameImage;
      m_pFrameImage = picture;
      std::copy(std::begin(out.tail16), std::end(out.tail16), std::begin(m_cursorSample));
      // Read as a signed byte, so 255 becomes -1, the value also used when the recording has no
      // such images.
      m_nCentreImage = m_videoInfo.cursorImageFlag ? static_cast<signed char>(out.tail1) : -1;
    }
    // The sound starts once the first frame is decoded, so the time that decoding takes does not
    // put it ahead of the picture.
    if (!soundStarted) {
      soundStarted = true;
      if (CFileManager::GetFileLength(m_strVoiceFile) > 0) m_dxVoice.PlayFile(m_strVoiceFile);
      if (CFileManager::GetFileLength(m_strMusicFile) > 0) m_dxMusic.PlayFile(m_strMusicFile);
    }
    // SendMessage returns after the window has painted, so the next frame is not decoded before
    // this one is drawn. The parent gets the same message.
    if (m_hWnd) {
      ::SendMessage(m_hWnd, UM_PLAYER_PAINT_FRAME, 0, 0);
      if (HWND parent = ::GetParent(m_hWnd)) ::SendMessage(parent, UM_PLAYER_PAINT_FRAME, 0, 0);
    }
    ::Sleep(static_cast<DWORD>(interval));
    // The time that quiz starts are compared with. It stands still during a pause, because that
    // branch skips this step.
    t += interval;
    m_nFrame = m_nFrame + 1;
    if (m_nFrame >= frameCount) {
      // Stays on the last valid index rather than one past the end.
      m_nFrame = frameCount - 1;
      Stop();
      break;
    }
  }
  if (file) ::CloseHandle(file);
  m_dxVoice.Stop();
  m_dxMusic.Stop();
  // However the loop ended (the last frame, a read failure, a recording without frames), the play
  // has stopped.
  g_packagePlayerStop = 1;
}

LRESULT CPlayerWinDlg::OnShowSurvey(WPARAM, LPARAM lParam) {
  const INT_PTR index = static_cast<INT_PTR>(lParam);
  if (index < 0 || index >= m_arrSurveys.GetSize() || !m_surveyPage.m_hWnd) return 0;
  // The quiz page is laid over the frame's rectangle, converted to screen coordinates.
  CRect place = m_rcFrame;
  ClientToScreen(&place);
  m_surveyPage.ShowWindow(SW_SHOW);
  m_surveyPage.MoveWindow(&place, TRUE);
  m_surveyPage.ShowSurvey(&m_arrSurveys[index]);
  return 0;
}

// Draws at once instead of invalidating, so the frame is on the window when the worker's
// SendMessage returns.
LRESULT CPlayerWinDlg::OnPaintFrame(WPARAM, LPARAM) {
  CDC* dc = GetDC();
  PaintFrame(dc);
  ReleaseDC(dc);
  return 0;
}

void CPlayerWinDlg::PaintFrame(CDC* pDC) {
  if (!pDC) return;
  // Keeps the worker from deleting the picture while it is drawn. The overlays come after the
  // frame because they lie on top of it.
  std::lock_guard<std::mutex> lock(m_frameLock);
  if (m_pFrameImage)
    CGdiplusDrawing::DrawImageOnDC(pDC->GetSafeHdc(), m_pFrameImage, m_rcFrame.left, m_rcFrame.top, m_rcFrame.Width(),
                                   m_rcFrame.Height());
  // These lists borrow the handles; the members go on owning the bitmaps.
  CArray<HBITMAP> imagesA, imagesB;
  for (HBITMAP b : m_arrCursorImages) imagesA.Add(b);
  for (HBITMAP b : m_arrCursorImages2) imagesB.Add(b);
  const bool cursor = m_videoInfo.cursorFlag != 0;
  const RecordingCursorRecord* record = cursor && m_nCursorRecord >= 0 && m_nCursorRecord < m_arrCursorRecords.GetSize()
                                            ? &m_arrCursorRecords[m_nCursorRecord].record
                                            : nullptr;
  HBITMAP own = record ? m_arrCursorRecordImages[static_cast<size_t>(m_nCursorRecord)] : nullptr;
  const RECT frame = m_rcFrame;
  DrawRecordingOverlays(pDC, &frame, &m_textOverlay, m_pOverlayImage, &m_videoInfo, cursor ? &imagesA : nullptr, record,
                        own, m_cursorSample, m_videoInfo.cursorImageFlag ? &imagesB : nullptr,
                        static_cast<signed char>(m_nCentreImage));
}

void CPlayerWinDlg::OnPaint() {
  CPaintDC dc(this);
  // During a play the next frame repaints the window soon. Stopped or paused, no frame comes, so
  // the last one is drawn here. The CPaintDC validates the window either way.
  if (g_packagePlayerStop || g_packagePlayerPause) PaintFrame(&dc);
}

HCURSOR CPlayerWinDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CPlayerWinDlg::OnLButtonDblClk(UINT nFlags, CPoint point) {
  ToggleFullScreen();
  CDialog::OnLButtonDblClk(nFlags, point);
}

void CPlayerWinDlg::ToggleFullScreen() {
  if (!m_hWnd) return;
  if (!m_bFullScreen) {
    // GetWindowPlacement needs the length filled in beforehand.
    m_wpWindowed.length = sizeof(m_wpWindowed);
    GetWindowPlacement(&m_wpWindowed);
    m_pWindowedParent = GetParent();
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // The client area covers the screen: the frame lies outside it.
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    // Grows the screen's rectangle by the window's borders. With 8-pixel borders and a 31-pixel
    // top on a 1920 x 1080 screen, it runs from (-8, -31) to (1928, 1088).
    CRect full(window.left - client.left, window.top - client.top, cx + (window.right - client.right),
               cy + (window.bottom - client.bottom));
    // Detached from its parent first, so that the rectangle counts in screen coordinates.
    SetParent(nullptr);
    MoveWindow(&full, TRUE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_bFullScreen = 1;
  } else {
    // The parent comes back before the placement, which was saved while the window belonged to it.
    SetParent(m_pWindowedParent);
    SetWindowPlacement(&m_wpWindowed);
    m_bFullScreen = 0;
  }
}
