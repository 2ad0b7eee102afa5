// The audio capture devices that the voice recorder offers, and how it records from them. A
// device is shown by its friendly name; the recording engine opens it through an input format of
// the FFmpeg device library and an input name (the pair stands where a DirectShow device moniker
// would). Each device has one or more inputs, of which one is enabled at a time.
//
// The default lists the capture sources of the sound servers the FFmpeg device library knows
// ("pulse", then "alsa") once the FFmpeg libraries are bound, and switches no input (the sound
// server chooses the input of a source). Tests and other front ends replace the functions.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/base.h"

struct AudioCaptureDevice {
  CString friendlyName;
  CString inputFormat;  // the engine's "-f" value
  CString inputName;    // the engine's "-i" value
  CStringArray inputs;  // the names of the device's inputs
};

struct AudioCaptureSystem {
  std::function<std::vector<AudioCaptureDevice>()> listDevices;
  // Enables or disables input `index` of the device.
  std::function<void(const AudioCaptureDevice& device, int index, BOOL enable)> enableInput;
};

AudioCaptureSystem& AudioCapture();
// Puts the default functions back.
void ResetAudioCapture();
