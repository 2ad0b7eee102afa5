#include "Montaro/Output/WebCamCapture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/user/WinUser.h"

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

std::string Text(const __u8* s, size_t n) { return std::string(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), n)); }

// The system's video4linux cameras. Device number N is /dev/videoN; the list runs from
// /dev/video0 up to the first number that is missing.
class V4l2Devices : public IWebCamDevices {
 public:
  ~V4l2Devices() override { Close(); }

  bool List(std::vector<WebCamDevice>* devices) override {
    devices->clear();
    for (int n = 0; n < kWebCamMaxDevices; ++n) {
      const std::string path = DevicePath(n);
      if (::access(path.c_str(), F_OK) != 0) break;
      WebCamDevice d;
      d.devicePath = path;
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
    Close();
    if (device < 0 || device >= kWebCamMaxDevices) return false;
    const int fd = ::open(DevicePath(device).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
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
          break;
        }
      }
    }
    return sizes;
  }

  HRESULT SetFormat(int width, int height, int, int64_t frameDuration) override {
    if (m_fd < 0) return E_FAIL;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_G_FMT, &f) != 0) return E_FAIL;
    f.fmt.pix.width = static_cast<__u32>(width);
    f.fmt.pix.height = static_cast<__u32>(height);
    if (Xioctl(m_fd, VIDIOC_S_FMT, &f) != 0) return E_FAIL;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe.numerator = static_cast<__u32>(frameDuration);
    parm.parm.capture.timeperframe.denominator = 10000000;
    Xioctl(m_fd, VIDIOC_S_PARM, &parm);  // a device without frame-rate control keeps its own
    return S_OK;
  }

  HRESULT Run(HWND) override { return m_fd >= 0 ? S_OK : E_FAIL; }
  void Stop() override {}
  void Close() override {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

IWebCamDevices*& Installed() {
  static IWebCamDevices* devices = nullptr;
  return devices;
}

// Puts a size into the arrays so that they stay in ascending order of width; a pair whose
// width and height both occur already (even in different entries) is left out.
void AddFrameSize(int width, int height) {
  bool widthKnown = false, heightKnown = false;
  for (INT_PTR i = 0; i < g_webcamWidths.GetSize(); ++i) {
    if (g_webcamWidths[i] == width) widthKnown = true;
    if (g_webcamHeights[i] == height) heightKnown = true;
  }
  if (widthKnown && heightKnown) return;
  INT_PTR at = 0;
  while (at < g_webcamWidths.GetSize() && g_webcamWidths[at] <= width) ++at;
  g_webcamWidths.InsertAt(at, width);
  g_webcamHeights.InsertAt(at, height);
}

}  // namespace

IWebCamDevices* SetWebCamDevices(IWebCamDevices* devices) {
  IWebCamDevices* previous = Installed();
  Installed() = devices;
  return previous;
}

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
    std::string text = d.friendlyName + "\t";
    if (!d.description.empty()) text += d.description + "\t";
    text += "\t" + d.devicePath;
    if (text.size() > static_cast<size_t>(kWebCamTextSize - 1)) text.resize(kWebCamTextSize - 1);
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    names[count++] = copy;
  }
  return count;
}

int CWebCamCapture::StartPreview(int device, int fps, HWND window) {
  g_webcamWidths.RemoveAll();
  g_webcamHeights.RemoveAll();
  m_hPreviewWnd = window;
  StopPreview();
  IWebCamDevices& devices = WebCamDevices();
  if (!devices.Open(device)) return 1;
  m_bOpen = true;
  for (const auto& [w, h] : devices.FrameSizes()) AddFrameSize(w, h);
  if (fps <= 0) return E_INVALIDARG;  // no frame duration without a frame rate
  const int bits = m_nColorMode * 8 + 16;
  HRESULT hr = devices.SetFormat(m_nWidth, m_nHeight, bits, 10000000 / fps);
  if (FAILED(hr)) return static_cast<int>(hr);
  hr = devices.Run(m_hPreviewWnd);
  if (FAILED(hr)) return static_cast<int>(hr);
  m_bRunning = 1;
  return 0;
}

int CWebCamCapture::Run() {
  if (m_bOpen && SUCCEEDED(WebCamDevices().Run(m_hPreviewWnd))) m_bRunning = 1;
  return 1;
}

int CWebCamCapture::StopPreview() {
  if (m_bOpen) WebCamDevices().Close();
  m_bOpen = false;
  m_bRunning = 0;
  return 1;
}

int CWebCamCapture::SetFormatParams(int width, int height, int colorMode) {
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
  return static_cast<int>(devices.size());
}

int CWebCamCapture::Stop() {
  if (m_bOpen) WebCamDevices().Stop();
  m_bRunning = 0;
  return 1;
}

int CWebCamCapture::Resume() { return Run(); }
