// One entry of the output-format catalogue: a file format or a device with the defaults and the
// item lists of the eight encoder lists of a profile page. The first twelve members are single
// values, the last eight lists of items separated by ",".
#pragma once

#include "platform/base/base.h"

struct FormatProfile {
  CString name;  // display name in the grid and the page label
  CString description;
  CString format;        // extension of the output with its dot
  CString sampleRate;    // default sample-rate item
  CString width;         // default width in pixels
  CString height;        // default height in pixels
  CString audioEncoder;  // default audio encoder item
  CString videoEncoder;  // default video encoder item
  CString channels;      // default channel item (its beginning)
  CString frameRate;     // default frame rate in thousandths of a frame per second
  CString audioBitrate;  // default audio bit rate in bit/s
  CString videoBitrate;  // default video bit rate in bit/s
  CString videoEncoderList;
  CString frameRateList;     // "25 fps,29.97 fps"
  CString resolutionList;    // "640*480,320*240"
  CString videoBitrateList;  // "1500 kbps,800 kbps"
  CString audioEncoderList;
  CString sampleRateList;
  CString channelList;  // the count first, a blank may follow: "2 (Stereo)"
  CString audioBitrateList;
};
