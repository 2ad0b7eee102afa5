// COM initialisation, CoCreateInstance and the DirectShow filter graph: file source, audio
// renderer over waveOut, enumerator and the graph with its control and seeking interfaces.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "platform/mm/AudioFileDecoder.h"
#include "platform/mm/DShow.h"
#include "platform/mm/MmSystem.h"

// Our own identifiers: nothing outside this process ever sees them.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// These identifiers differ only in their last byte, and QueryInterface tells interfaces apart by
// value, so a new one needs a number of its own.
const CLSID CLSID_FilterGraph = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IFilterGraph = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
const IID IID_IGraphBuilder = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
const IID IID_IMediaControl = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
const IID IID_IMediaSeeking = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};
const IID IID_IBaseFilter = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06}};
const IID IID_IPin = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}};
const IID IID_IEnumFilters = {0x4D6F6E74, 0x6D6D, 0x4701, {0x80, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}};

// Render passes this on from Connect when no wave device opens.
#define VFW_E_NO_AUDIO_HARDWARE ((HRESULT)0x80040256L)

// ---- COM apartments ----
namespace {
// Initialisation is counted per thread, so CoCreateInstance fails on a thread that has not called
// CoInitializeEx itself, whatever other threads did.
thread_local int t_comCount = 0;
thread_local DWORD t_comModel = 0;
}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  const DWORD model = coInit & COINIT_APARTMENTTHREADED;
  if (t_comCount > 0) {
    // A refused change of model leaves the count alone, so the caller owes no CoUninitialize for
    // it. The S_FALSE below does count and must be balanced.
    if (model != t_comModel) return RPC_E_CHANGED_MODE;
    ++t_comCount;
    return S_FALSE;
  }
  t_comModel = model;
  t_comCount = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  // A surplus call is ignored, so the count cannot go below zero and spoil the next
  // initialisation.
  if (t_comCount > 0) --t_comCount;
}

namespace {

class FilterBase;
class FileSource;
class AudioRenderer;

// Reference counting and QueryInterface of an object with one interface.
template <class Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == iid_) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    // Objects start with one reference, which belongs to whoever created them. The result is taken
    // from the local copy because no member may be touched after the delete.
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~ComObject() override = default;

 private:
  // Held by reference, so it must be bound to an identifier that outlives the object, such as the
  // constants above.
  const IID& iid_;
  std::atomic<ULONG> refs_{1};
};

// A pin is embedded in its filter and has no count of its own: AddRef and Release go to the owner.
// Holding a pin therefore keeps the whole filter alive, and the back pointer needs no reference.
class Pin : public IPin {
 public:
  Pin(FilterBase* owner, std::wstring id) : owner_(owner), id_(std::move(id)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  FilterBase* Owner() const { return owner_; }
  const std::wstring& Id() const { return id_; }

 private:
  FilterBase* owner_;
  std::wstring id_;
};

class FilterBase : public ComObject<IBaseFilter> {
 public:
  HRESULT FindPin(LPCWSTR id, IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    if (!id || pin_.Id() != id) return VFW_E_NOT_FOUND;
    *pin = &pin_;
    // This raises the filter's count, so the caller has to release the pin like any other
    // interface.
    pin_.AddRef();
    return S_OK;
  }
  Pin* GetPin() { return &pin_; }
  std::wstring name;

 protected:
  explicit FilterBase(const wchar_t* pinId) : ComObject(IID_IBaseFilter), pin_(this, pinId) {}
  ~FilterBase() override = default;

 private:
  Pin pin_;
};

HRESULT Pin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}
// A pin lives as long as its filter.
ULONG Pin::AddRef() { return owner_->AddRef(); }
ULONG Pin::Release() { return owner_->Release(); }

class FileSource : public FilterBase {
 public:
  explicit FileSource(std::string path) : FilterBase(L"Output"), path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  AudioRenderer* renderer = nullptr;  // the connected renderer; the graph keeps both alive

 private:
  std::string path_;
};

// Plays the file of the connected source through a waveOut device: a feeding thread decodes into
// four buffers of 100 ms and writes each one back as the device returns it.
class AudioRenderer : public FilterBase {
 public:
  AudioRenderer() : FilterBase(L"Audio Input pin (rendered)") {}
  // Disconnect joins the feeding thread first. A thread object destroyed while still joinable
  // would end the process.
  ~AudioRenderer() override { Disconnect(); }

  // The connected source, not owned; null marks a renderer that Render may use again. It pairs
  // with FileSource::renderer, and DisconnectFilter clears both ends together.
  FileSource* source = nullptr;

  HRESULT Connect(FileSource* from) {
    // Opened without a rate or channel count, so the device is asked for the file's own format.
    if (!decoder_.Open(from->Path().c_str())) return VFW_E_CANNOT_RENDER;
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(decoder_.Channels());
    f.nSamplesPerSec = static_cast<DWORD>(decoder_.SampleRate());
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(f.nChannels * 2);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    if (waveOutOpen(&wave_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&AudioRenderer::Done),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      wave_ = nullptr;
      decoder_.Close();
      return VFW_E_NO_AUDIO_HARDWARE;
    }
    format_ = f;
    // A tenth of a second per buffer: at 44100 Hz that is 4410 frames, or 8820 samples for stereo.
    framesPerBuffer_ = std::max(1, decoder_.SampleRate() / 10);
    for (int i = 0; i < kBuffers; ++i) {
      data_[i].assign(static_cast<size_t>(framesPerBuffer_) * f.nChannels, 0);
      headers_[i] = WAVEHDR{};
      headers_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
      // Done reads this index back to know which buffer the device has returned.
      headers_[i].dwUser = static_cast<DWORD_PTR>(i);
      busy_[i] = false;
    }
    baseMs_ = 0;
    needSeek_ = false;
    source = from;
    return S_OK;
  }

  void Disconnect() {
    if (!wave_) return;
    // Playback has to stop before the close, because a wave device refuses to close while buffers
    // are still queued.
    StopPlayback();
    waveOutClose(wave_);
    wave_ = nullptr;
    decoder_.Close();
    source = nullptr;
  }

  void Run() {
    if (!wave_) return;
    waveOutRestart(wave_);
    StartFeeding();
  }

  void Pause() {
    if (!wave_) return;
    waveOutPause(wave_);
    StartFeeding();  // a paused renderer holds its first buffers ready
  }

  void StopPlayback() {
    if (!wave_) return;
    // The position is read before the reset, which sets the device's byte count back to zero. It
    // becomes the new base, so Run after Stop goes on from where playback was. A second stop adds
    // zero bytes and keeps the base.
    baseMs_ = CurrentMs();
    // The feeder is joined before the reset, otherwise it could queue another buffer behind it.
    StopFeeding();
    waveOutReset(wave_);
    {
      std::unique_lock<std::mutex> g(bufLock_);
      // The reset hands back the queued buffers through Done. Headers may be unprepared only once
      // the device has let go of all of them.
      bufFree_.wait(g, [this] { return std::none_of(busy_, busy_ + kBuffers, [](bool b) { return b; }); });
    }
    for (auto& h : headers_) waveOutUnprepareHeader(wave_, &h, sizeof(WAVEHDR));
    waveOutRestart(wave_);
    // The decoder has read ahead of what was heard, so it must be moved back to baseMs_ before
    // feeding starts again.
    needSeek_ = true;
  }

  // Moves to ms, keeping the renderer's state.
  void SetPosition(int64_t ms, FILTER_STATE state) {
    if (!wave_) return;
    // StopPlayback stores the current position in baseMs_, so the new value has to be set after
    // it. In a stopped graph only the base changes, and the decoder moves on the next Run or
    // Pause.
    StopPlayback();
    baseMs_ = std::max<int64_t>(ms, 0);
    if (state == State_Running) Run();
    if (state == State_Paused) Pause();
  }

  int64_t CurrentMs() const {
    if (!wave_) return 0;
    MMTIME t{};
    t.wType = TIME_BYTES;
    waveOutGetPosition(wave_, &t, sizeof(t));
    // The device counts bytes since its last reset. With 44100 Hz stereo (176400 bytes a second),
    // a base of 1000 ms and 88200 bytes played, this gives 1000 + 500 = 1500 ms.
    int64_t ms = baseMs_ + static_cast<int64_t>(t.u.cb) * 1000 / format_.nAvgBytesPerSec;
    if (decoder_.DurationMs() >= 0) ms = std::min(ms, decoder_.DurationMs());
    return ms;
  }

  int64_t DurationMs() const { return wave_ ? decoder_.DurationMs() : -1; }

 private:
  static constexpr int kBuffers = 4;

  static void Done(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    // The device also reports opening and closing here, and those messages carry no header.
    if (msg != WOM_DONE) return;
    auto* self = reinterpret_cast<AudioRenderer*>(instance);
    auto* h = reinterpret_cast<WAVEHDR*>(param1);
    {
      std::lock_guard<std::mutex> g(self->bufLock_);
      self->busy_[h->dwUser] = false;
    }
    self->bufFree_.notify_all();
  }

  void StartFeeding() {
    // A feeder that reached the end of the file has returned but stays joinable until StopFeeding.
    // Run after the end therefore starts nothing until the renderer is stopped or moved.
    if (feeder_.joinable()) return;
    if (needSeek_) {
      // The seek runs before the thread exists, so the decoder is read by one thread at a time.
      decoder_.Seek(baseMs_);
      needSeek_ = false;
    }
    stopFeeding_ = false;
    feeder_ = std::thread([this] { Feed(); });
  }

  void StopFeeding() {
    {
      std::lock_guard<std::mutex> g(bufLock_);
      // Set under the lock, so the feeder cannot check the flag, miss the notification and then
      // sleep for good.
      stopFeeding_ = true;
    }
    bufFree_.notify_all();
    if (feeder_.joinable()) feeder_.join();
  }

  void Feed() {
    for (;;) {
      int slot = -1;
      {
        std::unique_lock<std::mutex> g(bufLock_);
        bufFree_.wait(g,
                      [this] { return stopFeeding_ || std::find(busy_, busy_ + kBuffers, false) != busy_ + kBuffers; });
        if (stopFeeding_) return;
        slot = static_cast<int>(std::find(busy_, busy_ + kBuffers, false) - busy_);
      }
      // Decoding happens outside the lock so that Done is not held up. The slot stays free
      // meanwhile, because only this thread marks slots busy.
      const int frames = decoder_.Read(data_[slot].data(), framesPerBuffer_);
      if (frames <= 0) return;  // the end of the file: the graph stays running
      WAVEHDR& h = headers_[slot];
      // The last buffer of a file may be short: 1000 stereo frames give 4000 bytes, and the rest
      // of the buffer is not played.
      h.dwBufferLength = static_cast<DWORD>(frames) * format_.nBlockAlign;
      h.dwFlags = 0;
      {
        std::lock_guard<std::mutex> g(bufLock_);
        // Marked before the write, because Done may come before waveOutWrite returns. Marking it
        // afterwards could overwrite that release and leave the slot busy for ever.
        busy_[slot] = true;
      }
      waveOutPrepareHeader(wave_, &h, sizeof(WAVEHDR));
      if (waveOutWrite(wave_, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        std::lock_guard<std::mutex> g(bufLock_);
        // No Done will come for a refused buffer, so it is freed here; otherwise StopPlayback
        // would wait for it without end.
        busy_[slot] = false;
        return;
      }
    }
  }

  CAudioFileDecoder decoder_;
  HWAVEOUT wave_ = nullptr;
  WAVEFORMATEX format_{};
  int framesPerBuffer_ = 0;
  std::vector<int16_t> data_[kBuffers];
  WAVEHDR headers_[kBuffers]{};
  // True while the device holds the buffer. This array and stopFeeding_ are what bufLock_ guards.
  bool busy_[kBuffers]{};
  std::mutex bufLock_;
  std::condition_variable bufFree_;
  bool stopFeeding_ = false;
  std::thread feeder_;
  // File position in milliseconds that matches byte zero of the device's count.
  int64_t baseMs_ = 0;
  bool needSeek_ = false;
};

class FilterEnum : public ComObject<IEnumFilters> {
 public:
  // The enumerator works on a copy of the list and holds a reference to each filter, so filters
  // added to or removed from the graph later do not disturb it.
  explicit FilterEnum(std::vector<FilterBase*> filters) : ComObject(IID_IEnumFilters), filters_(std::move(filters)) {
    for (auto* f : filters_) f->AddRef();
  }
  HRESULT Next(ULONG count, IBaseFilter** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && next_ < filters_.size()) {
      out[n] = filters_[next_++];
      out[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    // With three filters, Next(2) gives two and S_OK; a second Next(2) gives the last one and
    // S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = filters_.size() - next_;
    // Stops at the end of the list, so next_ cannot pass the size and the subtraction above cannot
    // wrap.
    next_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  ~FilterEnum() override {
    for (auto* f : filters_) f->Release();
  }
  std::vector<FilterBase*> filters_;
  size_t next_ = 0;
};

class FilterGraph : public IGraphBuilder, public IMediaControl, public IMediaSeeking {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // The graph inherits IUnknown three times. Answering with the IGraphBuilder one for every
    // IUnknown request keeps pointer comparison valid as a test of identity.
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (iid == IID_IMediaControl) {
      *object = static_cast<IMediaControl*>(this);
    } else if (iid == IID_IMediaSeeking) {
      *object = static_cast<IMediaSeeking*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // ---- IFilterGraph ----
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    // Only filters built on FilterBase are accepted; null and foreign implementations fail the
    // cast.
    auto* f = dynamic_cast<FilterBase*>(filter);
    if (!f) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (std::find(filters_.begin(), filters_.end(), f) != filters_.end()) return E_INVALIDARG;
    // Unnamed filters become "Filter 1", "Filter 2" and so on. Names are not checked for
    // duplicates.
    f->name = name ? std::wstring(name) : L"Filter " + std::to_wstring(++unnamed_);
    f->AddRef();
    filters_.push_back(f);
    return S_OK;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    auto* f = dynamic_cast<FilterBase*>(filter);
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto it = std::find(filters_.begin(), filters_.end(), f);
    if (!f || it == filters_.end()) return VFW_E_NOT_IN_GRAPH;
    // Disconnecting comes before the release, which may destroy the filter while its partner still
    // points at it.
    DisconnectFilter(f);
    filters_.erase(it);
    f->Release();
    return S_OK;
  }

  HRESULT EnumFilters(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock_);
    *out = new FilterEnum(filters_);
    return S_OK;
  }

  // ---- IGraphBuilder ----
  HRESULT Render(IPin* pin) override {
    auto* p = dynamic_cast<Pin*>(pin);
    if (!p) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto* src = dynamic_cast<FileSource*>(p->Owner());
    if (!src || std::find(filters_.begin(), filters_.end(), src) == filters_.end()) return VFW_E_NOT_IN_GRAPH;
    if (src->renderer) return VFW_E_ALREADY_CONNECTED;
    AudioRenderer* renderer = nullptr;
    for (auto* f : filters_) {
      auto* r = dynamic_cast<AudioRenderer*>(f);
      if (r && !r->source) {
        renderer = r;
        break;
      }
    }
    bool added = false;
    if (!renderer) {
      renderer = new AudioRenderer();
      AddFilter(renderer, L"Default WaveOut Device");
      renderer->Release();  // the graph holds it
      added = true;
    }
    HRESULT hr = renderer->Connect(src);
    if (FAILED(hr)) {
      // A renderer made for this call is taken out again, which destroys it; one that was already
      // in the graph stays for a later attempt.
      if (added) RemoveFilter(renderer);
      return hr;
    }
    src->renderer = renderer;
    // A renderer joining a running or paused graph takes on that state at once.
    if (state_ == State_Running) renderer->Run();
    if (state_ == State_Paused) renderer->Pause();
    return S_OK;
  }

  HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** out) override {
    if (!file || !out) return E_POINTER;
    *out = nullptr;
    const CString path(file);
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return VFW_E_NOT_FOUND;
    CAudioFileDecoder probe;
    // The file is opened only to learn whether it can be decoded. The renderer opens it again with
    // its own decoder in Connect.
    if (!probe.Open(path)) return VFW_E_UNKNOWN_FILE_TYPE;
    probe.Close();
    auto* src = new FileSource(path.GetString());
    HRESULT hr = AddFilter(src, name);
    if (FAILED(hr)) {
      src->Release();
      return hr;
    }
    *out = src;  // the caller's reference
    return S_OK;
  }

  // ---- IMediaControl ----
  HRESULT Run() override {
    std::lock_guard<std::recursive_mutex> g(lock_);
    state_ = State_Running;
    for (auto* r : Renderers()) r->Run();
    return S_OK;
  }
  HRESULT Pause() override {
    std::lock_guard<std::recursive_mutex> g(lock_);
    state_ = State_Paused;
    for (auto* r : Renderers()) r->Pause();
    return S_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::recursive_mutex> g(lock_);
    state_ = State_Stopped;
    for (auto* r : Renderers()) r->StopPlayback();
    return S_OK;
  }
  // The timeout is not needed: state changes complete under the lock, so there is no intermediate
  // state to wait out.
  HRESULT GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock_);
    *state = state_;
    return S_OK;
  }

  // ---- IMediaSeeking ----
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD stopFlags) override {
    // A stop position is refused before anything has moved.
    if ((stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) return E_NOTIMPL;
    const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (how == AM_SEEKING_NoPositioning) return S_OK;
    if (!current) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock_);
    for (auto* r : Renderers()) {
      // From 100 ns units to milliseconds: 25000000 becomes 2500. A relative move adds each
      // renderer's own position, and SetPosition raises a negative result to zero.
      int64_t ms = *current / 10000;
      if (how == AM_SEEKING_RelativePositioning) ms += r->CurrentMs();
      r->SetPosition(ms, state_);
    }
    return S_OK;
  }
  HRESULT GetCurrentPosition(LONGLONG* current) override {
    if (!current) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto renderers = Renderers();
    *current = renderers.empty() ? 0 : renderers.front()->CurrentMs() * 10000;
    return S_OK;
  }
  HRESULT GetDuration(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto renderers = Renderers();
    if (renderers.empty() || renderers.front()->DurationMs() < 0) return E_FAIL;
    *duration = renderers.front()->DurationMs() * 10000;
    return S_OK;
  }

 private:
  ~FilterGraph() {
    // All links are cut before any filter is released, because cutting one touches the filter at
    // the other end, which must still exist.
    for (auto* f : filters_) DisconnectFilter(f);
    for (auto* f : filters_) f->Release();
  }

  // The connected renderers, without references: the pointers hold only while lock_ is held and
  // the filters stay in the graph.
  std::vector<AudioRenderer*> Renderers() {
    std::vector<AudioRenderer*> out;
    for (auto* f : filters_) {
      auto* r = dynamic_cast<AudioRenderer*>(f);
      if (r && r->source) out.push_back(r);
    }
    return out;
  }

  static void DisconnectFilter(FilterBase* f) {
    if (auto* src = dynamic_cast<FileSource*>(f)) {
      if (src->renderer) src->renderer->Disconnect();
      src->renderer = nullptr;
    } else if (auto* r = dynamic_cast<AudioRenderer*>(f)) {
      if (r->source) r->source->renderer = nullptr;
      r->Disconnect();
    }
  }

  std::atomic<ULONG> refs_{1};
  // Recursive because Render and AddSourceFilter call AddFilter with, or without, the lock already
  // held, and Render also calls RemoveFilter under it.
  std::recursive_mutex lock_;
  std::vector<FilterBase*> filters_;
  FILTER_STATE state_ = State_Stopped;
  int unnamed_ = 0;
};

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  (void)context;
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_comCount <= 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (clsid == CLSID_FilterGraph) {
    auto* graph = new FilterGraph();
    HRESULT hr = graph->QueryInterface(iid, object);
    // Drops the creation reference. If the interface was granted, the caller's reference remains;
    // if not, this destroys the graph.
    graph->Release();
    return hr;
  }
  return REGDB_E_CLASSNOTREG;
}
