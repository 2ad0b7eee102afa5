/*
 * Supplies the replaceable device list and input switch that the recorder uses. One shared system
 * is built on the first call to AudioCapture; its default asks the FFmpeg device library for
 * sources and tries the second format only when the first gave none.
 */
#include "Montaro/PanelDialogs/AudioCaptureDevices.h"

#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace {

// The capture sources of one input format of the device library; none when the format is not
// there or its sound server does not answer.
void ListSources(const char* format, std::vector<AudioCaptureDevice>* out) {
  const AVInputFormat* input = FFCALL(av_find_input_format)(format);
  if (!input) return;
  AVDeviceInfoList* list = nullptr;
  if (FFCALL(avdevice_list_input_sources)(input, nullptr, nullptr, &list) < 0 || !list) {
    // A failed call can still leave a list behind, so it is freed here too.
    if (list) FFCALL(avdevice_free_list_devices)(&list);
    return;
  }
  for (int i = 0; i < list->nb_devices; ++i) {
    const AVDeviceInfo* info = list->devices[i];
    if (!info || !info->device_name) continue;
    AudioCaptureDevice device;
    // A null or empty description falls back to the device name.
    device.friendlyName =
        info->device_description && *info->device_description ? info->device_description : info->device_name;
    device.inputFormat = format;
    device.inputName = info->device_name;
    device.inputs.Add(device.friendlyName);
    out->push_back(device);
  }
  FFCALL(avdevice_free_list_devices)(&list);
}

AudioCaptureSystem DefaultSystem() {
  AudioCaptureSystem system;
  system.listDevices = [] {
    std::vector<AudioCaptureDevice> devices;
    // Unbound libraries give an empty list, not an error.
    if (!FFmpegBound()) return devices;
    FFCALL(avdevice_register_all)();
    for (const char* format : {"pulse", "alsa"}) {
      ListSources(format, &devices);
      if (!devices.empty()) break;
    }
    return devices;
  };
  system.enableInput = [](const AudioCaptureDevice&, int, BOOL) {};
  return system;
}

}  // namespace

AudioCaptureSystem& AudioCapture() {
  static AudioCaptureSystem system = DefaultSystem();
  return system;
}

// Assigns into the same object, so references already taken from AudioCapture stay valid.
void ResetAudioCapture() { AudioCapture() = DefaultSystem(); }
