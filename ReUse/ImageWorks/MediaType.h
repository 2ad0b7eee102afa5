// File-extension helpers that live with the slide record list: matching an extension against a
// list of wildcard patterns, the media type of a path, the file name of a path and a guarded
// string-to-integer conversion.
#pragma once

// Media type codes of GetMediaTypeByExtension.
enum : int {
  MEDIA_TYPE_UNKNOWN = 0,
  MEDIA_TYPE_AUDIO = 1,
  MEDIA_TYPE_RMI = 2,
  MEDIA_TYPE_IMAGE = 3,
  MEDIA_TYPE_TEXT = 4,
  MEDIA_TYPE_VIDEO = 5,
  MEDIA_TYPE_REAL = 6,  // rm, ram, rmvb, dat and vob
  MEDIA_TYPE_FLASH = 7,
  MEDIA_TYPE_DOCUMENT = 8,
  MEDIA_TYPE_RTF = 9,
};

// 1 when the extension (without its dot) equals an entry of the ";"-separated list ignoring case;
// of each entry only the text after its last "." counts, in at most 255 characters.
int MatchExtensionList(const char* extension, const char* list);
// The media type code of the path's extension; 0 for a null path or one without an extension.
int GetMediaTypeByExtension(const char* path);
// A new copy (delete[]) of the text after the path's last "\" or "/" (a separator in the first
// position does not count): 1; otherwise *name = null and 0. A null path gives 0 and leaves *name.
int ExtractFileName(const char* path, char** name);
// 0 for null, else the C run-time decimal conversion of the text (values beyond 32 bits clamp).
int ParseIntOrZero(const char* text);
