/*
 * Lists V4L2 cameras, opens one and draws its live picture in a window. CWebCamCapture keeps the
 * requested size, the colour mode and the open state, and works through the IWebCamDevices
 * interface, whose system implementation can be replaced. StartPreview calls Open, FrameSizes,
 * SetFormat and Run in that order and fills the global size arrays on the way. From then on a
 * window timer, not a thread, fetches frames from mapped buffers, converts them and stretches them
 * over the window.
 */
#include "Montaro/Output/WebCamCapture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/gdi/WinGdi.h"
#include "platform/user/WinUser.h"

// Entry i of both arrays together is one frame size, so every insertion or removal is made in
// both.
CArray<int, int> g_webcamWidths;
CArray<int, int> g_webcamHeights;

namespace {

// ioctl that retries when a signal interrupts it.
int Xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

std::string DevicePath(int n) { return "/dev/video" + std::to_string(n); }

// V4L2 texts are fixed-size arrays; strnlen stops at the zero or at the end of the array,
// whichever comes first.
std::string Text(const __u8* s, size_t n) {
  return std::string(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), n));
}

// The system's video4linux cameras. Device number N is /dev/videoN; the list runs from
// /dev/video0 up to the first number that is missing.
class V4l2Devices : public IWebCamDevices {
 public:
  ~V4l2Devices() override { Close(); }

  bool List(std::vector<WebCamDevice>* devices) override {
    devices->clear();
    for (int n = 0; n < kWebCamMaxDevices; ++n) {
      const std::string path = DevicePath(n);
      // Stopping at the first gap keeps the list position equal to the device number: with only
      // video0 and video2 present, just video0 is listed.
      if (::access(path.c_str(), F_OK) != 0) break;
      WebCamDevice d;
      d.devicePath = path;
      // The path serves as the name until the driver answers, so a camera that cannot be opened or
      // queried still appears.
      d.friendlyName = path;
      const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        v4l2_capability cap{};
        if (Xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
          d.friendlyName = Text(cap.card, sizeof cap.card);
          d.description = Text(cap.bus_info, sizeof cap.bus_info);
        }
        ::close(fd);
      }
      devices->push_back(std::move(d));
    }
    return true;
  }

  bool Open(int device) override {
    // The camera open so far is closed even when the new number is then refused.
    Close();
    if (device < 0 || device >= kWebCamMaxDevices) return false;
    // O_NONBLOCK makes a dequeue return at once when no frame is ready; DrawNewestFrame relies on
    // it to end its loop without stalling the window's thread.
    const int fd = ::open(DevicePath(device).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    // device_caps describes this node alone, while capabilities covers the whole physical device,
    // so a node without video capture is refused even if a sibling node has it. A failed query
    // gives 0 and is refused too.
    const __u32 caps = Xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0
                           ? ((cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities)
                           : 0;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) {
      ::close(fd);
      return false;
    }
    m_fd = fd;
    return true;
  }

  std::vector<std::pair<int, int>> FrameSizes() override {
    std::vector<std::pair<int, int>> sizes;
    if (m_fd < 0) return sizes;
    v4l2_fmtdesc fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The loops end when the driver reports no further entry; 64 and 256 bound them if it does
    // not. The same size may turn up under several formats, and AddFrameSize drops the repeats.
    for (fmt.index = 0; fmt.index < 64 && Xioctl(m_fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
      v4l2_frmsizeenum fs{};
      fs.pixel_format = fmt.pixelformat;
      for (fs.index = 0; fs.index < 256 && Xioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
        if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
          sizes.emplace_back(static_cast<int>(fs.discrete.width), static_cast<int>(fs.discrete.height));
        } else {
          // A range gives its smallest and largest size.
          sizes.emplace_back(static_cast<int>(fs.stepwise.min_width), static_cast<int>(fs.stepwise.min_height));
          sizes.emplace_back(static_cast<int>(fs.stepwise.max_width), static_cast<int>(fs.stepwise.max_height));
          // A range is described completely by its first entry, so there is nothing more to ask
          // for this format.
          break;
        }
      }
    }
    return sizes;
  }

  // The unnamed parameter is the bit depth, which plays no part here because YUYV is requested
  // whatever it says.
  HRESULT SetFormat(int width, int height, int, int64_t frameDuration) override {
    if (m_fd < 0) return E_FAIL;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Starts from the current format, so that fields not set below keep the driver's values.
    if (Xioctl(m_fd, VIDIOC_G_FMT, &f) != 0) return E_FAIL;
    f.fmt.pix.width = static_cast<__u32>(width);
    f.fmt.pix.height = static_cast<__u32>(height);
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;  // the format the preview draws
    f.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may change the size to one it supports and still succeed; Run therefore reads the
    // format back.
    if (Xioctl(m_fd, VIDIOC_S_FMT, &f) != 0) return E_FAIL;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The duration counts units of 100 ns: 25 frames per second give 400000, and 400000 / 10000000
    // is 1/25 second.
    parm.parm.capture.timeperframe.numerator = static_cast<__u32>(frameDuration);
    parm.parm.capture.timeperframe.denominator = 10000000;
    Xioctl(m_fd, VIDIOC_S_PARM, &parm);  // a device without frame-rate control keeps its own
    return S_OK;
  }

  // Streams the device's frames through memory-mapped buffers; a timer of the window's thread
  // takes the newest frame and draws it over the window's client area. Only YUYV frames are
  // drawn; a device that gives another format runs with an empty window.
  HRESULT Run(HWND window) override {
    if (m_fd < 0) return E_FAIL;
    if (m_streaming && m_window == window) return S_OK;  // already showing there
    Stop();
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_G_FMT, &f) != 0) return E_FAIL;
    // These are the values in force, not those requested. The stride may exceed width * 2 when the
    // driver pads its rows.
    m_width = static_cast<int>(f.fmt.pix.width);
    m_height = static_cast<int>(f.fmt.pix.height);
    m_stride = static_cast<int>(f.fmt.pix.bytesperline);
    m_yuyv = f.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV;
    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(m_fd, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) return E_FAIL;
    // The driver may grant a number of buffers other than 4, so the loop uses the count it
    // returned.
    for (__u32 i = 0; i < req.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (Xioctl(m_fd, VIDIOC_QUERYBUF, &b) != 0) return Fail();
      void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
      if (p == MAP_FAILED) return Fail();
      // Recorded before it is queued, so that Fail also unmaps it if queueing goes wrong. The
      // position in m_buffers equals the driver's buffer index.
      m_buffers.push_back({p, b.length});
      if (Xioctl(m_fd, VIDIOC_QBUF, &b) != 0) return Fail();
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_STREAMON, &type) != 0) return Fail();
    m_streaming = true;
    m_window = window;
    s_drawing = this;
    // 40 ms gives at most 25 drawings per second. With a null window the device streams and
    // nothing is drawn.
    if (m_window) ::SetTimer(m_window, kFrameTimer, 40, &V4l2Devices::OnFrameTimer);
    return S_OK;
  }

  // Takes down whatever Run has set up, even if it got only part of the way; a second call finds
  // nothing left to do.
  void Stop() override {
    // The window may already be destroyed, for instance when its dialog has closed before the
    // capture object goes.
    if (m_window && ::IsWindow(m_window)) ::KillTimer(m_window, kFrameTimer);
    m_window = nullptr;
    if (s_drawing == this) s_drawing = nullptr;
    if (m_streaming) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Xioctl(m_fd, VIDIOC_STREAMOFF, &type);
      m_streaming = false;
    }
    // Unmapped before the request below, because a driver may refuse to free buffers that are
    // still mapped.
    for (const Mapped& m : m_buffers) ::munmap(m.data, m.length);
    if (!m_buffers.empty() && m_fd >= 0) {
      v4l2_requestbuffers req{};
      req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      req.memory = V4L2_MEMORY_MMAP;
      Xioctl(m_fd, VIDIOC_REQBUFS, &req);  // count 0 frees them
    }
    m_buffers.clear();
  }

  void Close() override {
    // Comes before the descriptor is closed, since stopping the stream and freeing the buffers
    // need it.
    Stop();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  static constexpr UINT_PTR kFrameTimer = 0x5743;  // "WC"
  struct Mapped {
    void* data;
    size_t length;
  };

  HRESULT Fail() {
    Stop();
    return E_FAIL;
  }

  // A timer callback gets no object pointer, so the streaming device is found through s_drawing.
  // After Stop that is null and a late tick does nothing.
  static void CALLBACK OnFrameTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (s_drawing) s_drawing->DrawNewestFrame();
  }

  // Takes every frame that is ready, draws the last one and gives the buffers back.
  void DrawNewestFrame() {
    if (!m_streaming || !m_window || !::IsWindow(m_window)) return;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    bool got = false;
    v4l2_buffer newest{};
    // With frames 1, 2 and 3 waiting, 1 and 2 go straight back to the driver and 3 stays in
    // newest, so the picture does not lag behind the camera.
    while (Xioctl(m_fd, VIDIOC_DQBUF, &b) == 0) {
      if (got) Xioctl(m_fd, VIDIOC_QBUF, &newest);
      newest = b;
      got = true;
    }
    if (!got) return;
    // YUYV takes 2 bytes per pixel: 640 x 480 needs a stride of at least 1280 and 1280 * 480 =
    // 614400 bytes delivered, which must also fit the mapping. A frame that falls short is not
    // drawn, but its buffer still goes back below.
    if (m_yuyv && newest.index < m_buffers.size() && m_width > 0 && m_height > 0 && m_stride >= m_width * 2 &&
        static_cast<size_t>(m_stride) * static_cast<size_t>(m_height) <= newest.bytesused &&
        newest.bytesused <= m_buffers[newest.index].length) {
      m_pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
      WebCamYuyvToXrgb(static_cast<const uint8_t*>(m_buffers[newest.index].data), m_width, m_height, m_stride,
                       m_pixels.data());
      RECT client{};
      ::GetClientRect(m_window, &client);
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
      bmi.bmiHeader.biWidth = m_width;
      bmi.bmiHeader.biHeight = -m_height;  // rows top-down
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 32;
      bmi.bmiHeader.biCompression = BI_RGB;
      HDC dc = ::GetDC(m_window);
      if (dc) {
        ::StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, m_width, m_height, m_pixels.data(), &bmi,
                        DIB_RGB_COLORS, SRCCOPY);
        ::ReleaseDC(m_window, dc);
      }
    }
    // Returned only after the conversion has read it. Buffers kept back would leave the driver
    // with none to fill, and the stream would stall.
    Xioctl(m_fd, VIDIOC_QBUF, &newest);
  }

  static inline V4l2Devices* s_drawing = nullptr;  // the device whose frames the timer draws
  int m_fd = -1;
  HWND m_window = nullptr;
  bool m_streaming = false;
  bool m_yuyv = false;
  int m_width = 0, m_height = 0, m_stride = 0;
  std::vector<Mapped> m_buffers;
  std::vector<uint32_t> m_pixels;
};

IWebCamDevices*& Installed() {
  static IWebCamDevices* devices = nullptr;
  return devices;
}

// Puts a size into the arrays so that they stay in ascending order of width; a pair whose
// width and height both occur already (even in different entries) is left out.
void AddFrameSize(int width, int height) {
  // With 640 x 480 and 1280 x 720 stored, 640 x 720 counts as known, because each half is found in
  // some entry.
  bool widthKnown = false, heightKnown = false;
  for (INT_PTR i = 0; i < g_webcamWidths.GetSize(); ++i) {
    if (g_webcamWidths[i] == width) widthKnown = true;
    if (g_webcamHeights[i] == height) heightKnown = true;
  }
  if (widthKnown && heightKnown) return;
  // The search passes equal widths too, so sizes of the same width keep the order in which they
  // arrived.
  INT_PTR at = 0;
  while (at < g_webcamWidths.GetSize() && g_webcamWidths[at] <= width) ++at;
  g_webcamWidths.InsertAt(at, width);
  g_webcamHeights.InsertAt(at, height);
}

}  // namespace

void WebCamYuyvToXrgb(const uint8_t* src, int width, int height, int stride, uint32_t* dst) {
  // Limits each channel to 0..255, so that an overshoot cannot spill into its neighbour when the
  // three are packed: Y = 255 with neutral colour gives 278 and becomes 255.
  auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint32_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      // Each 4 bytes Y0 U Y1 V hold two pixels that share U and V (BT.601, studio range).
      const uint8_t* pair = row + (x / 2) * 4;
      // Odd pixels take Y1, even ones Y0: x = 5 reads the group at byte 8 and its third byte.
      const int c = (x % 2 ? pair[2] : pair[0]) - 16, d = pair[1] - 128, e = pair[3] - 128;
      // Fixed point with 8 fraction bits, where 128 rounds. White, Y = 235 and U = V = 128, has c
      // = 219 and d = e = 0: (298 * 219 + 128) >> 8 = 255.
      const int r = (298 * c + 409 * e + 128) >> 8;
      const int g = (298 * c - 100 * d - 208 * e + 128) >> 8;
      const int b = (298 * c + 516 * d + 128) >> 8;
      out[x] = (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    }
  }
}

// Returns the previous implementation so that the caller can put it back; null restores the
// system's. Nothing is deleted here, so an installed object must stay alive while it is in use.
IWebCamDevices* SetWebCamDevices(IWebCamDevices* devices) {
  IWebCamDevices* previous = Installed();
  Installed() = devices;
  return previous;
}

// The system object is shared by all CWebCamCapture objects that use it, and it holds one open
// camera at a time.
IWebCamDevices& WebCamDevices() {
  static V4l2Devices system;
  return Installed() ? *Installed() : system;
}

CWebCamCapture::CWebCamCapture() = default;

CWebCamCapture::~CWebCamCapture() { StopPreview(); }

int CWebCamCapture::EnumDevices(char** names) {
  std::vector<WebCamDevice> devices;
  if (!names || !WebCamDevices().List(&devices)) return -1;
  int count = 0;
  for (const WebCamDevice& d : devices) {
    if (count >= kWebCamMaxDevices) break;  // the caller's array holds no more
    // Gives name, tab, description, two tabs, path; without a description it is name, two tabs,
    // path.
    std::string text = d.friendlyName + "\t";
    if (!d.description.empty()) text += d.description + "\t";
    text += "\t" + d.devicePath;
    // Cut so that the text and its closing zero fit into kWebCamTextSize bytes.
    if (text.size() > static_cast<size_t>(kWebCamTextSize - 1)) text.resize(kWebCamTextSize - 1);
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    names[count++] = copy;
  }
  return count;
}

// Returns 0 on success, 1 when the camera cannot be opened, else an error HRESULT. An error after
// Open leaves m_bOpen set, so StopPreview still closes the camera.
int CWebCamCapture::StartPreview(int device, int fps, HWND window) {
  // Emptied before anything can fail, so a camera that does not open leaves no sizes of the one
  // before.
  g_webcamWidths.RemoveAll();
  g_webcamHeights.RemoveAll();
  m_hPreviewWnd = window;
  StopPreview();
  IWebCamDevices& devices = WebCamDevices();
  if (!devices.Open(device)) return 1;
  m_bOpen = true;
  for (const auto& [w, h] : devices.FrameSizes()) AddFrameSize(w, h);
  if (fps <= 0) return E_INVALIDARG;  // no frame duration without a frame rate
  // Colour modes 0, 1 and 2 give 16, 24 and 32 bits.
  const int bits = m_nColorMode * 8 + 16;
  HRESULT hr = devices.SetFormat(m_nWidth, m_nHeight, bits, 10000000 / fps);
  if (FAILED(hr)) return static_cast<int>(hr);
  hr = devices.Run(m_hPreviewWnd);
  if (FAILED(hr)) return static_cast<int>(hr);
  m_bRunning = 1;
  return 0;
}

// The result is 1 in either case; a successful start shows in m_bRunning.
int CWebCamCapture::Run() {
  if (m_bOpen && SUCCEEDED(WebCamDevices().Run(m_hPreviewWnd))) m_bRunning = 1;
  return 1;
}

int CWebCamCapture::StopPreview() {
  // Tests m_bOpen because the device object is shared: a capture that opened nothing must not
  // close another's camera.
  if (m_bOpen) WebCamDevices().Close();
  m_bOpen = false;
  m_bRunning = 0;
  return 1;
}

int CWebCamCapture::SetFormatParams(int width, int height, int colorMode) {
  // A width of 0 or less changes nothing at all; a colour mode outside 0 to 2 is ignored while the
  // size is still taken.
  if (width > 0) {
    m_nWidth = width;
    m_nHeight = height;
    if (colorMode >= 0 && colorMode <= 2) m_nColorMode = colorMode;
  }
  return 1;
}

int CWebCamCapture::ListDeviceNames(HWND combo) {
  std::vector<WebCamDevice> devices;
  if (!combo || !WebCamDevices().List(&devices)) return -1;
  for (const WebCamDevice& d : devices)
    ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.friendlyName.c_str()));
  // Counts the cameras found, without regard to whether the combo box accepted each name.
  return static_cast<int>(devices.size());
}

// Ends the stream but keeps the camera open, so that Resume can start it again without a new Open;
// StopPreview closes it.
int CWebCamCapture::Stop() {
  if (m_bOpen) WebCamDevices().Stop();
  m_bRunning = 0;
  return 1;
}

int CWebCamCapture::Resume() { return Run(); }
