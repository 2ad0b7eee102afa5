// RecordSettings: the recording and encoding parameters the production driver hands to the
// recording encoder. Only the fields the recording code reads are named; the integers start at 0.
#pragma once

#include "platform/base/base.h"

struct RecordSettings {
  CString outputPath;
  CString headerText;    // copied into the recording's header
  int appendToFile = 0;  // 0: a new file; otherwise the size of a recording to continue
  int outputMode = 0;    // 0 and 1 write frames; 2 converts nothing
  float frameRate = 0;
  int width = 0;
  int height = 0;
  int videoWordB = 0;
  int videoWordA = 0;
  int recordAudio = 0;  // camera: a sound input is recorded too
  int sampleRate = 0;   // Hz
  int audioWordA = 0;
  int channels = 0;
  int audioWordB = 0;
  CString text3;
  CString audioDevice;
  int captureKind = 0;   // 3 converts nothing
  CRect captureRect;     // the area the overlay positions are measured in
  int videoDevice = 0;   // camera: index of the video capture device
  int captureWidth = 0;  // camera: frame size asked of the device
  int captureHeight = 0;
  int cameraQuality = 0;  // camera: 0 = 25 frames per second, 1 = 15, others 5
  int timestampFlag = 0;
  int cursorOption = 0;       // store cursor blocks and cursor section A
  int cursorImageOption = 0;  // store cursor-image indices and cursor section B
  BYTE block1[20] = {};
  BYTE block2[20] = {};
  BYTE block3[20] = {};

  RecordSettings() = default;
  RecordSettings(const RecordSettings&) = default;
  // Copies every field: the texts, the integers, the capture rectangle and the three blocks.
  RecordSettings& operator=(const RecordSettings&) = default;
};
