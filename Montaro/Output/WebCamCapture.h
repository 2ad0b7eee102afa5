// CWebCamCapture: a preview of a video capture device. It lists the system's cameras, opens one,
// collects the frame sizes it offers, asks it for a size, depth and frame rate, and shows its
// video in a given child window (the system's devices draw their YUYV frames there on a timer of
// the window's thread). The devices themselves are reached through IWebCamDevices: the
// system's video4linux cameras (/dev/video0, /dev/video1, ... in number order, so that device
// number N is the recorder's /dev/videoN), or a stand-in that a test installs.
//
// Only one preview exists in the process at a time; the frame sizes of the last StartPreview are
// kept in g_webcamWidths and g_webcamHeights, in ascending order of width.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Collections.h"
#include "platform/base/WinTypes.h"

// One video capture device as the enumeration names it; the description may be empty.
struct WebCamDevice {
  std::string friendlyName;
  std::string description;
  std::string devicePath;
};

// The system's video capture devices. All calls come from the thread that runs the preview.
class IWebCamDevices {
 public:
  virtual ~IWebCamDevices() = default;
  // False when the devices cannot be enumerated at all.
  virtual bool List(std::vector<WebCamDevice>* devices) = 0;
  // Opens device number `device` (in List's order) for a preview; false when it is not there.
  virtual bool Open(int device) = 0;
  // The frame sizes (width, height) of the open device, in its own order.
  virtual std::vector<std::pair<int, int>> FrameSizes() = 0;
  // Asks the open device for frames of this size and depth at one frame per `frameDuration`
  // (100 ns units); S_OK or an error code.
  virtual HRESULT SetFormat(int width, int height, int bitsPerPixel, int64_t frameDuration) = 0;
  // Shows the open device's video in the window, filling its client area; S_OK or an error.
  virtual HRESULT Run(HWND window) = 0;
  // Stops the video; the device stays open.
  virtual void Stop() = 0;
  // Stops the video and releases the device.
  virtual void Close() = 0;
};

// The devices the previews use; installing null restores the system's. Returns the previous one.
IWebCamDevices* SetWebCamDevices(IWebCamDevices* devices);
IWebCamDevices& WebCamDevices();

// Converts a YUYV frame (rows of `stride` bytes) to xRGB pixels, rows top-down.
void WebCamYuyvToXrgb(const uint8_t* src, int width, int height, int stride, uint32_t* dst);

// The frame sizes found by the last StartPreview, sorted by width (equal length).
extern CArray<int, int> g_webcamWidths;
extern CArray<int, int> g_webcamHeights;

// How many devices EnumDevices lists at most, and the longest text of one (with its terminator).
constexpr int kWebCamMaxDevices = 100;
constexpr int kWebCamTextSize = 1040;

class CWebCamCapture {
 public:
  CWebCamCapture();
  virtual ~CWebCamCapture();
  CWebCamCapture(const CWebCamCapture&) = delete;
  CWebCamCapture& operator=(const CWebCamCapture&) = delete;

  HWND m_hPreviewWnd = nullptr;  // the window that shows the video
  BOOL m_bRunning = 0;           // 1 while the preview runs
  int m_nWidth = 640;            // frame size asked of the device
  int m_nHeight = 480;
  int m_nColorMode = 2;  // 0 = 16 bits per pixel (RGB565), 1 = 24 (RGB24), 2 = 32 (ARGB32)

  // Fills names[0 .. kWebCamMaxDevices - 1] with one new text per device: its name, a tab, its
  // description and a tab when it has one, a tab, its path. The caller frees each text with
  // delete[]. Returns the count, or -1 when the devices cannot be enumerated.
  int EnumDevices(char** names);
  // Builds and runs the preview of device number `device` at `fps` frames per second in `window`.
  // 0 on success, 1 when the device is not there, otherwise the failing error code.
  int StartPreview(int device, int fps, HWND window);
  // Runs the preview of the open device; 1.
  int Run();
  // Stops the preview and releases the device; 1.
  int StopPreview();
  // When width > 0 stores the size and colour mode asked of the device by the next StartPreview
  // (a colour mode outside 0-2 keeps the current one); 1.
  int SetFormatParams(int width, int height, int colorMode);
  // Adds each camera's name to a combo box; the count, or -1 when there is no list.
  int ListDeviceNames(HWND combo);
  // Stops and runs the open device's video again.
  int Stop();
  int Resume();

 private:
  bool m_bOpen = false;  // a device is open
};
