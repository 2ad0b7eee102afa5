// A small recording file made byte by byte, as the recording container lays it out.
#pragma once

#include <cstring>
#include <vector>

#include "FakeModelServices.h"

namespace fakes {

// A small recording file: the head, three frames, the frame table, cursor sections A and B, no
// audio, and the settings records with a picture and a graphic.
struct RecordingOptions {
  int32_t flag = -1;
  int32_t frameCount = 3;      // as stored; the table holds three entries
  int32_t picturePayload = 5;  // bytes behind the window settings
  int32_t pictureSize = 5;     // as stored in the window settings
  int32_t cursorRecords = 2;   // as stored
  bool cursors = true;
  bool cursorImages = true;
};

inline std::vector<uint8_t> MakeRecording(const RecordingOptions& options) {
  std::vector<uint8_t> data;  // from the data start on
  for (int i = 0; i < 3; ++i) {
    const uint8_t frame[13] = {0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    data.insert(data.end(), frame, frame + sizeof frame);
  }
  const int32_t tableOffset = static_cast<int32_t>(data.size());
  for (int i = 0; i < 3; ++i) Append32(data, static_cast<uint32_t>(13 * i));
  auto imageList = [&](std::initializer_list<const char*> images) {
    Append32(data, static_cast<uint32_t>(images.size()));
    for (const char* image : images) {
      Append32(data, static_cast<uint32_t>(std::strlen(image)));
      data.insert(data.end(), image, image + std::strlen(image));
    }
  };
  if (options.cursors) {
    imageList({"PNG42"});
    Append32(data, static_cast<uint32_t>(options.cursorRecords));
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> record(CursorRecordLayout::kSize, 0);
      Put64(record, 0, 1000u * static_cast<uint64_t>(i));
      if (i == 0) Put32(record, 12, 1);  // this record carries an image
      data.insert(data.end(), record.begin(), record.end());
    }
    imageList({"PNG7"});
  }
  if (options.cursorImages) imageList({"PNG9", "not an image"});

  std::vector<uint8_t> file(4 + 1824 + 100 + 68, 0);
  Put32(file, 0, static_cast<uint32_t>(options.flag));
  Put32(file, 4 + 744, 1);  // one video stream
  Put32(file, 4 + 752, 1);  // one audio stream
  const size_t video = 4 + 1824;
  Put32(file, video + 4, 320);
  Put32(file, video + 8, 240);
  PutF(file, video + 20, 10.0f);
  Put32(file, video + 40, static_cast<uint32_t>(data.size()));
  Put32(file, video + 44, static_cast<uint32_t>(tableOffset));
  Put32(file, video + 56, static_cast<uint32_t>(options.frameCount));
  Put32(file, video + 60, options.cursors ? 1 : 0);
  Put32(file, video + 68, options.cursorImages ? 1 : 0);
  Put32(file, video + 100, 44100);  // audio stream 0, without data
  file.insert(file.end(), data.begin(), data.end());

  std::vector<uint8_t> window(136, 0);
  PutStr(window, 0, "Recording");
  Put32(window, 132, static_cast<uint32_t>(options.pictureSize));
  file.insert(file.end(), window.begin(), window.end());
  file.insert(file.end(), static_cast<size_t>(options.picturePayload), 'P');
  std::vector<uint8_t> overlay(1144, 0);
  Put32(overlay, 1140, 3);
  file.insert(file.end(), overlay.begin(), overlay.end());
  file.insert(file.end(), {'G', 'G', 'G'});
  std::vector<uint8_t> block(84, 0);
  block[76] = 0x5A;
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

}  // namespace fakes
