/*
 * Plays one audio file at a time through a DirectShow filter graph that is kept between files.
 * CreateGraph must succeed first; PlayFile then swaps the source filter, has the graph rendered
 * again and starts it, while Pause, Run and Stop only pass orders to the media control.
 * ReleaseGraph ends the cycle and gives back the interfaces and COM.
 */
#include "ReUse/Audio/DXAudioPlayer.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

CDXAudioPlayer::~CDXAudioPlayer() {
  // A graph left by its owner is released here, on the owner's thread.
  if (m_graph) ReleaseGraph();
}

HRESULT CDXAudioPlayer::CreateGraph() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  m_comInitialized = true;
  // The interfaces obtained before a failing step stay in their members, where ReleaseGraph finds
  // them.
  hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                        reinterpret_cast<void**>(&m_graph));
  if (FAILED(hr)) return hr;
  hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
  if (FAILED(hr)) return hr;
  return m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking));
}

HRESULT CDXAudioPlayer::PlayFile(CString path) {
  char file[MAX_PATH];
  std::snprintf(file, sizeof(file), "%s", path.GetString());
  struct stat st {};
  // Both checks come before the graph is touched, so a missing file leaves the current playback
  // running.
  if (stat(file, &st) != 0) return E_FAIL;
  if (!m_graph || !m_control || !m_seeking) return E_FAIL;
  m_path = file;
  const std::wstring wide = CString(file).ToWide();

  HRESULT hr = m_graph->AddSourceFilter(wide.c_str(), wide.c_str(), &m_newSource);
  IPin* pin = nullptr;
  if (SUCCEEDED(hr)) hr = m_newSource->FindPin(L"Output", &pin);
  // Pins can't be disconnected while their filters are active, so the graph stops before filters
  // are taken out.
  if (SUCCEEDED(hr)) hr = m_control->Stop();
  if (SUCCEEDED(hr)) {
    // The old source leaves the graph; every other filter stays in it, disconnected.
    IEnumFilters* list = nullptr;
    hr = m_graph->EnumFilters(&list);
    std::vector<IBaseFilter*> filters;
    if (SUCCEEDED(hr)) {
      // Removing or adding filters invalidates an enumerator, so the filters are first counted and
      // collected; each reference from Next keeps its filter alive until the Release below.
      ULONG count = 0;
      while (list->Skip(1) == S_OK) ++count;
      list->Reset();
      for (ULONG i = 0; i < count; ++i) {
        IBaseFilter* f = nullptr;
        ULONG fetched = 0;
        if (list->Next(1, &f, &fetched) == S_OK && fetched == 1) filters.push_back(f);
      }
      list->Release();
    }
    for (IBaseFilter* f : filters) {
      m_graph->RemoveFilter(f);
      if (f != m_source) m_graph->AddFilter(f, nullptr);
      f->Release();
    }
  }
  if (SUCCEEDED(hr)) {
    if (m_source) m_source->Release();
    m_source = nullptr;
    hr = m_graph->Render(pin);
    // Ownership moves even when Render failed, so the next PlayFile still knows which source to
    // take out.
    m_source = m_newSource;
    m_newSource = nullptr;
  }
  if (pin) pin->Release();
  if (m_newSource) {
    m_newSource->Release();
    m_newSource = nullptr;
  }
  if (SUCCEEDED(hr)) {
    LONGLONG start = 0;
    hr = m_seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  if (SUCCEEDED(hr)) hr = m_control->Run();
  m_playing = 1;
  return hr;
}

int CDXAudioPlayer::Pause() {
  if (m_control) m_control->Pause();
  return 1;
}

int CDXAudioPlayer::Run() {
  if (m_control) m_control->Run();
  return 1;
}

int CDXAudioPlayer::Stop() {
  if (m_control) {
    m_control->Stop();
    m_playing = 0;
  }
  return 1;
}

int CDXAudioPlayer::GetState() {
  if (m_control) {
    OAFilterState state = 0;
    m_control->GetState(200, &state);
  }
  return 0;
}

int CDXAudioPlayer::IsStreamOff() {
  if (!m_control) return 1;
  OAFilterState state = 0;
  const HRESULT hr = m_control->GetState(200, &state);
  if (hr == VFW_S_STREAM_OFF || state == VFW_S_STREAM_OFF) {
    m_playing = 0;
    return 1;
  }
  return 0;
}

void CDXAudioPlayer::ReleaseGraph() {
  // Stops streaming before the references go; CoUninitialize comes last because no COM interface
  // may be used after it.
  if (m_control) m_control->Stop();
  auto release = [](auto*& p) {
    if (p) p->Release();
    p = nullptr;
  };
  release(m_newSource);
  release(m_source);
  release(m_seeking);
  release(m_control);
  release(m_graph);
  if (m_comInitialized) CoUninitialize();
  m_comInitialized = false;
}
