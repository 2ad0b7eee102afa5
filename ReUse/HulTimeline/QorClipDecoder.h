// The clip decoder of an own recording: the recording decoder behind the project model's clip
// decoder. It gives the model the recording's frames, with their overlays, as GDI+ bitmaps, and
// gives the play list what it plays a recording clip from, shared with the decoder: the stream
// information, the frame offset table and data offset, the settings records with the window
// picture and the overlay graphic, and the cursor track.
#pragma once

#include <memory>

#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/PlayTrack.h"
#include "ReUse/QorMan/QorDecoder.h"

class QorClipDecoder : public ClipDecoder {
 public:
  // Prepares and opens the recording with the temporary folder (an enciphered head is read with
  // the recording container's header key). The object is made even when the file cannot be read:
  // it then yields no frames and no play data.
  QorClipDecoder(const CString& path, const CString& tempFolder);

  bool IsRecording() const override { return true; }
  // Moves to the frame at that time of the recording; 0, or -1 when it lies past the last frame.
  int Seek(int64_t ms) override;
  // The frame at the position of the last Seek, as a new 24-bit bitmap that the caller owns; null
  // past the last frame. The position does not move on.
  Gdiplus::Bitmap* GetFrame(int streamIndex) override;
  // Closes the recording and frees its frame table (Seek and GetFrame then find no frame); the play
  // data stays with those who took it.
  void Close() override;
  // Null when the recording could not be opened.
  std::shared_ptr<const RecordingPlayData> GetRecordingPlayData() const override { return playData_; }

  const CQorDecoder& Decoder() const { return decoder_; }

 private:
  CQorDecoder decoder_;
  std::shared_ptr<const RecordingPlayData> playData_;
};
