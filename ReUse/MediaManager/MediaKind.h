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
// image (a single frame of JPEG, PNG or APNG, WebP, TIFF, BMP or GIF) and that has no sound is a
// picture; any other picture stream makes a video. An own recording (by its extension) is a video.
// kFileHoldsNothing when the file does not open (a missing file, the libraries not bound), is no
// regular file (a pipe or a device, which could keep a read waiting), or holds neither a picture
// nor a sound that can be decoded; a video whose pictures cannot be decoded holds nothing, whatever
// sound it has.
// The probe is bounded: it reads at most a fixed share of the file (the head, the first packets
// and a recording's index, tens of megabytes at most) and stops there.
// `look` (when given) receives what could be looked at (FileLook).
int GetFileMediaKind(CString path, int* look = nullptr);

// What GetFileMediaKind could look at of a file.
enum FileLook : int {
  kFileNotLooked = 0,   // missing, an own recording, or the libraries are not bound: nothing was told
  kFileOpened = 1,      // the libraries opened it: its kind is what it holds
  kFileNotOpened = 2,   // a file the libraries cannot open (no media they know, or damaged)
  kFileNotRegular = 3,  // a pipe, a device or a folder: not opened, since a read there can wait for ever
};

// True when the path (spelled as on disk where its spelling differs only in case) names a regular
// file: one whose bytes can be read to their end, not a pipe or a device nor a folder.
bool IsRegularFile(CString path);

// The name patterns of the video, sound and picture files the libraries read, as the open dialogs
// offer them ("*.avi;*.mp4;...", each list without a trailing separator).
extern const char kVideoFilePatterns[];
extern const char kSoundFilePatterns[];
extern const char kPictureFilePatterns[];

// The picture of a still image file as a new bitmap that the caller deletes, turned as its file
// says (a photo's orientation entry): read by the picture codecs, else decoded by the media
// libraries (WebP and the other formats the codecs lack); null when neither reads it. At its full
// size, or, with a `maxWidth` x `maxHeight` bound (both above 0), fitted within it at its own
// proportions (a picture that fits is kept at its size), read at a reduced scale where the codec
// can (a JPEG) and turned and reduced in one copy: a list of files keeps no more than it shows.
Gdiplus::Bitmap* LoadPictureFile(CString path, int maxWidth = 0, int maxHeight = 0);
