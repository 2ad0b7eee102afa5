// CDXAudioPlayer: plays a media file (here a WAV file) through a DirectShow filter graph: the
// graph builder renders the file's output pin to the default audio renderer, and the media
// control starts, pauses and stops it.
#pragma once

#include "platform/base/CString.h"
#include "platform/mm/DShow.h"

class CDXAudioPlayer {
 public:
  CDXAudioPlayer() = default;
  ~CDXAudioPlayer();
  CDXAudioPlayer(const CDXAudioPlayer&) = delete;
  CDXAudioPlayer& operator=(const CDXAudioPlayer&) = delete;

  HRESULT CreateGraph();
  // Plays the file from its start in place of the file played before; E_FAIL when it is missing.
  HRESULT PlayFile(CString path);
  int Pause();
  int Run();
  int Stop();
  int GetState();
  // Clears the playing flag and answers 1 when the graph reports the stream-off status (1 also
  // without a graph), else 0.
  int IsStreamOff();
  void ReleaseGraph();

  int IsPlaying() const { return m_playing; }
  IGraphBuilder* GetGraph() const { return m_graph; }

 private:
  int m_playing = 0;
  CString m_path;
  int m_reserved1 = 0;
  int m_reserved2 = 0;
  IGraphBuilder* m_graph = nullptr;
  IMediaControl* m_control = nullptr;
  IMediaSeeking* m_seeking = nullptr;
  IBaseFilter* m_source = nullptr;
  IBaseFilter* m_newSource = nullptr;
  bool m_comInitialized = false;
};

// The audio recorder placeholder of the capture dialog: no behaviour of its own.
class CDXAudioRecorder {
 public:
  CDXAudioRecorder() = default;
  ~CDXAudioRecorder() = default;

 private:
  CString m_name;
};
