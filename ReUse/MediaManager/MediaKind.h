// What a media file holds, told from its streams rather than from its name, and the picture of a
// still image file in whatever format the libraries read it.
#pragma once

#include "platform/base/base.h"

namespace Gdiplus {
class Bitmap;
}  // namespace Gdiplus

// The kinds a file is taken in as: the values of a clip record's media kind, and none.
enum FileMediaKind : int { kFileHoldsNothing = -1, kFileHoldsVideo = 0, kFileHoldsSound = 1, kFileHoldsPicture = 2 };

// The kind of media the file holds, from its streams: a file without a picture stream is sound (a
// cover picture attached to the sound is no picture stream); a file whose one picture is a still
// image (a single frame of JPEG, PNG, WebP, TIFF, BMP or GIF) and that has no sound is a picture;
// any other picture stream makes a video. An own recording (by its extension) is a video.
// kFileHoldsNothing when the file does not open (a missing file, the libraries not bound) or holds
// neither a picture nor a sound that can be decoded.
int GetFileMediaKind(CString path);

// The name patterns of the video, sound and picture files the libraries read, as the open dialogs
// offer them ("*.avi;*.mp4;...", each list without a trailing separator).
extern const char kVideoFilePatterns[];
extern const char kSoundFilePatterns[];
extern const char kPictureFilePatterns[];

// The picture of a still image file as a new bitmap that the caller deletes: read by the picture
// codecs, else decoded by the media libraries (WebP and the other formats the codecs lack); null
// when neither reads it.
Gdiplus::Bitmap* LoadPictureFile(CString path);
