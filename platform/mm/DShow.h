// The DirectShow subset: a filter graph that plays the audio of a media file. AddSourceFilter
// makes a file source with one pin "Output"; Render connects that pin to an audio renderer (a
// disconnected renderer already in the graph is used again, otherwise a new one is added); the
// renderer decodes the file (CAudioFileDecoder) and plays it through waveOut. IMediaControl runs,
// pauses and stops every connected renderer; IMediaSeeking moves them. The graph stays running
// after the end of a file until it is stopped.
//
// Interfaces carry only the methods this system calls. Times are REFERENCE_TIME, 100 ns units.
// All objects are safe to call from several threads.
#pragma once

#include "platform/mm/ObjBase.h"

typedef LONGLONG REFERENCE_TIME;
typedef LONG OAFilterState;

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

enum AM_SEEKING_SEEKING_FLAGS {
  AM_SEEKING_NoPositioning = 0,
  AM_SEEKING_AbsolutePositioning = 0x1,
  AM_SEEKING_RelativePositioning = 0x2,
  AM_SEEKING_IncrementalPositioning = 0x3,
  AM_SEEKING_PositioningBitsMask = 0x3,
};

#define VFW_S_STATE_INTERMEDIATE ((HRESULT)0x00040237L)
#define VFW_S_STREAM_OFF ((HRESULT)0x00040267L)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209L)
#define VFW_E_ALREADY_CONNECTED ((HRESULT)0x80040204L)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216L)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240L)
#define VFW_E_NOT_IN_GRAPH ((HRESULT)0x8004025FL)

struct IBaseFilter;

struct IPin : IUnknown {};

struct IEnumFilters : IUnknown {
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

struct IBaseFilter : IUnknown {
  // The pin of that id ("Output" for a file source); VFW_E_NOT_FOUND when there is none.
  virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
};

struct IFilterGraph : IUnknown {
  // A null name makes one up. The graph holds a reference to each filter it contains.
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  // Disconnects the filter's pins and drops the graph's reference.
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
};

struct IGraphBuilder : IFilterGraph {
  // Connects an output pin of a filter in the graph to an audio renderer.
  virtual HRESULT Render(IPin* output) = 0;
  // Adds a file source for a media file with an audio stream: VFW_E_NOT_FOUND for a missing
  // file, VFW_E_UNKNOWN_FILE_TYPE for one that holds no decodable audio.
  virtual HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaSeeking : IUnknown {
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
};

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IFilterGraph;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaSeeking;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const IID IID_IEnumFilters;
