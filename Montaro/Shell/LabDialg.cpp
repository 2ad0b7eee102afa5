/*
 * Tries out GDI+ text drawing and WAV handling on fixed files. OnSize works out the drawing area,
 * and OnPaint has DrawTextTest fill it. The play and header tests share m_audio and m_pcm, so each
 * closes the device and frees the old record before it loads another. The mix test works on local
 * records and managers instead, and frees them itself.
 */
#include "Montaro/Shell/LabDialg.h"

#include <algorithm>
#include <string>

#include "ReUse/FileManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(CLabDialg, CDialog)
ON_BN_CLICKED(IDC_LAB_TEXT_TEST, OnTextTest)
ON_WM_PAINT()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_LAB_MIX_AUDIO, OnMixAudio)
ON_BN_CLICKED(IDC_LAB_PLAY_AUDIO_DATA, OnPlayAudioData)
ON_BN_CLICKED(IDC_LAB_PLAY_AUDIO2, OnPlayAudio2)
ON_BN_CLICKED(IDC_LAB_SET_AUDIO_HEADER, OnSetAudioHeader)
END_MESSAGE_MAP()

namespace {

// Frees a record's sample planes and its channel table.
void FreeRecord(PcmBuffer* record) {
  // The planes go first, because the table holds the pointers to them.
  CAudioManager::FreePcmBuffer(record, FALSE);
  delete[] record->channelData;
  // With the pointer null, freeing the same record again deletes nothing; m_pcm is freed by every
  // new load and again by the destructor.
  record->channelData = nullptr;
}

}  // namespace

CLabDialg::CLabDialg(CWnd* pParent) : CDialog(IDD_LAB, pParent) {}

CLabDialg::~CLabDialg() {
  // Closed before the record is freed, because queued samples stay in the device's use until then.
  m_audio.Close();
  FreeRecord(&m_pcm);
}

void CLabDialg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CLabDialg::OnTextTest() { InvalidateRect(&m_rcDraw, TRUE); }

void CLabDialg::OnPaint() {
  CPaintDC dc(this);
  DrawTextTest(&dc);
}

void CLabDialg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  GetClientRect(&m_rcDraw);
  // Leaves a margin of 20 pixels and 80 at the top: a client area of 400 x 300 gives (20, 80) to
  // (380, 280), which is 360 x 200. A very small window gives a width or height of zero or less,
  // which DrawTextTest turns away.
  m_rcDraw.left += 20;
  m_rcDraw.top += 80;
  m_rcDraw.right -= 20;
  m_rcDraw.bottom -= 20;
}

void CLabDialg::DrawTextTest(CDC* pDC) {
  const int W = m_rcDraw.Width(), H = m_rcDraw.Height();
  if (W <= 0 || H <= 0) return;
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
  g.FillRectangle(&black, m_rcDraw.left, m_rcDraw.top, W, H);

  // The halo is drawn at a fifth of the size and stretched back, which blurs it. An area of 360 x
  // 200 gives a bitmap of 72 x 40; the lower limit of 1 keeps the bitmap from having no size.
  const int bw = std::max(W / 5, 1), bh = std::max(H / 5, 1);
  Gdiplus::Bitmap halo(bw, bh, &g);
  Gdiplus::FontFamily family(L"Haettenschweiler");
  Gdiplus::GraphicsPath path;
  const wchar_t text[] = L"This is a test.";
  path.AddString(text, -1, &family, Gdiplus::FontStyleRegular, 100,
                 Gdiplus::PointF(static_cast<Gdiplus::REAL>(m_rcDraw.left), static_cast<Gdiplus::REAL>(m_rcDraw.top)),
                 nullptr);
  {
    // The block ends this Graphics before its bitmap is drawn onto the window.
    Gdiplus::Graphics small(&halo);
    small.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Matrix shrink(0.2f, 0, 0, 0.2f, -0.2f, -0.2f);
    small.SetTransform(&shrink);
    Gdiplus::Pen blue(Gdiplus::Color(255, 0, 0, 255), 10);
    small.DrawPath(&blue, &path);
    Gdiplus::SolidBrush yellow(Gdiplus::Color(255, 255, 255, 0));
    small.FillPath(&yellow, &path);
  }
  g.TranslateTransform(50, 50);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.DrawImage(&halo, Gdiplus::Rect(0, 0, W, H), 0, 0, bw, bh, Gdiplus::UnitPixel);
  // The shadow lies 3 pixels right and down; the shift is then taken back so that the red text
  // lands over the halo.
  g.TranslateTransform(3, 3);
  Gdiplus::SolidBrush grey(Gdiplus::Color(255, 128, 128, 128));
  g.FillPath(&grey, &path);
  g.TranslateTransform(-3, -3);
  Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
  g.FillPath(&red, &path);
}

void CLabDialg::OnMixAudio() {
  const char* firstPath = "c:/media/1_14s.wav";
  const char* secondPath = "c:/media/soundTest03_14.wav";
  m_wavFirst.LoadFile(firstPath);
  m_wavSecond.LoadFile(secondPath);
  auto* firstManager = new CAudioManager;
  auto* secondManager = new CAudioManager;
  PcmBuffer first{}, second{};
  firstManager->LoadWavFileInterleaved(firstPath, &first);
  secondManager->LoadWavFileInterleaved(secondPath, &second);

  const BYTE* buffers[2] = {m_wavFirst.GetData(), m_wavSecond.GetData()};
  const int lengths[2] = {static_cast<int>(m_wavFirst.GetDataSize()), static_cast<int>(m_wavSecond.GetDataSize())};
  int mixedLength = 0;
  BYTE* mixed = nullptr;
  CAudioManager::MixPcmBuffers(2, buffers, lengths, nullptr, 16, &mixedLength, &mixed);

  // Only the samples go: the format fields are still read below, to split the mix and write its
  // file.
  FreeRecord(&first);
  // Room for every channel of the file, at least the two of the mix.
  first.channelData = new BYTE*[std::max(first.channels, 2)]();
  // The split reads as many samples as the first file held: keep it within the mixed buffer.
  const uint32_t frameBytes = static_cast<uint32_t>(std::max(first.channels, 1) * std::max(first.bitsPerSample / 8, 1));
  // A mix of 400000 bytes in 16-bit stereo has 4 bytes a frame, so at most 100000 frames are
  // split.
  first.frameCount = std::min<uint32_t>(first.frameCount, static_cast<uint32_t>(mixedLength) / frameBytes);
  firstManager->SplitChannels(&first, reinterpret_cast<const char*>(mixed));

  HANDLE file = nullptr;
  firstManager->AppendWavData(&file, "c:/media/mixTest.wav", &first);
  if (file) ::CloseHandle(file);
  AfxMessageBox("Ok");

  FreeRecord(&first);
  FreeRecord(&second);
  delete[] mixed;
  delete firstManager;
  delete secondManager;
}

void CLabDialg::PlayWavData(const char* path) {
  // A record played before is the queue's until the device closes; its table is ours.
  m_audio.Close();
  FreeRecord(&m_pcm);
  m_pcm = PcmBuffer{};
  m_audio.LoadWavFile(path, &m_pcm);
  m_audio.Open(&m_pcm);
  m_audio.QueuePcmBuffer(&m_pcm);
}

void CLabDialg::OnPlayAudioData() { PlayWavData("c:/test00.wav"); }

void CLabDialg::OnPlayAudio2() { PlayWavData("c:/media/pcmTest_00.wav"); }

void CLabDialg::OnSetAudioHeader() {
  const char* wavPath = "c:/media/playaudioTest.wav";
  const char* rawPath = "c:/media/AudioResample_Exam_01.dat";
  m_audio.Close();
  FreeRecord(&m_pcm);
  m_pcm = PcmBuffer{};
  // The old file only supplies the format; it is then deleted and written anew under the same
  // name.
  m_audio.LoadWavFile(wavPath, &m_pcm);
  ::DeleteFile(wavPath);
  m_pcm.dataBytes = CFileManager::GetFileLength(rawPath);
  // The header's data size follows the frame count: count the raw data's frames too, so the
  // header describes the samples that follow it.
  const int frameBytes = m_pcm.channels * (m_pcm.bitsPerSample / 8);
  // In 16-bit stereo a frame takes 4 bytes, so 1000 raw bytes count as 250 frames. Without a
  // usable format the division is skipped.
  if (frameBytes > 0) m_pcm.frameCount = m_pcm.dataBytes / static_cast<uint32_t>(frameBytes);
  m_audio.WriteWavHeader(wavPath, &m_pcm);
  BYTE* raw = nullptr;
  DWORD read = 0;
  CFileManager::ReadFileToBuffer(rawPath, &raw, 0, &read);
  if (raw && read > 0) {
    DWORD written = 0;
    CFileManager::WriteFileAt(wavPath, raw, -1, read, &written);
  }
  delete[] raw;
  AfxMessageBox("OK.");
}

void CLabDialg::OnCancel() {
  m_audio.Close();
  CDialog::OnCancel();
}
