// CLabDialg: a developer's dialog (File menu, "Lab") for trying GDI+ text drawing (a text with a
// soft halo and a shadow) and the audio engine: mixing two WAV files, playing loaded sample data
// and putting a WAV header in front of raw sample data. The audio tests work on fixed files on
// drive C ("c:/..."), which the developer puts in place.
#pragma once

#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/PcmBuffer.h"
#include "ReUse/Audio/WavPlayer.h"
#include "platform/mfc/CDialog.h"

#define IDD_LAB 281
#define IDC_LAB_MIX_AUDIO 1027
#define IDC_LAB_TEXT_TEST 1028
#define IDC_LAB_PLAY_AUDIO_DATA 1029
#define IDC_LAB_SET_AUDIO_HEADER 1038
#define IDC_LAB_PLAY_AUDIO2 1041

class CLabDialg : public CDialog {
 public:
  explicit CLabDialg(CWnd* pParent = nullptr);
  ~CLabDialg() override;

  CRect m_rcDraw{0, 0, 0, 0};
  CWavPlayer m_wavFirst;
  CWavPlayer m_wavSecond;
  CAudioManager m_audio;
  PcmBuffer m_pcm{};

  // Draws the text test into m_rcDraw.
  void DrawTextTest(CDC* pDC);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
  void PlayWavData(const char* path);

  afx_msg void OnTextTest();
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMixAudio();
  afx_msg void OnPlayAudioData();
  afx_msg void OnPlayAudio2();
  afx_msg void OnSetAudioHeader();
  DECLARE_MESSAGE_MAP()
};
