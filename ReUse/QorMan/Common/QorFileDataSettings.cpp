// The settings section of a recording (window settings with a picture, text overlay with a
// graphic, time-stamp settings) and the two INI sections the writer takes its values from.
#include <cstring>

#include "ReUse/FileDataManager.h"
#include "ReUse/QorMan/Common/QorLayout.h"
#include "ReUse/StringManager.h"

namespace {

// That is 50 * 1024 * 1024 bytes. ReadTextOverlay passes it as the limit, and a graphic of exactly
// this size is still read.
constexpr int64_t kMaxOverlayGraphic = 52428800;  // larger graphics are dropped

// Clearing the whole field first removes old bytes and supplies the terminating 0, since strncpy
// stops at size - 1. With a size of 4, "abcdef" becomes "abc" and a 0. The size must be at least
// 1, or size - 1 wraps around.
void CopyText(char* dest, size_t size, const CString& text) {
  std::memset(dest, 0, size);
  std::strncpy(dest, text.GetString(), size - 1);
}

// Expresses a pixel value as thousandths of the capture extent, dropping the fraction: 320 of 1920
// gives 166. The product is formed in 64 bits so that a large value cannot overflow, and an extent
// of 0 or less gives 0 instead of a division by zero.
int32_t Thousandths(int32_t value, int32_t extent) {
  return extent > 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * 1000 / extent) : 0;
}

// pictureSize must be the number of bytes that will follow the record in the recording, because
// the reading and updating code uses the stored value to step over the picture.
RecordingWindowSettings MakeWindowRecord(const PlaySettings& play, int32_t pictureSize) {
  RecordingWindowSettings r = QorZeroRecord<RecordingWindowSettings>();
  // At most 100 characters, then the terminating 0.
  std::memcpy(r.title, play.title, strnlen(play.title, 100));
  r.windowMode = static_cast<BYTE>(play.windowMode);
  r.borderless = static_cast<BYTE>(play.borderless);
  r.backgroundColour = play.backgroundColour;
  r.controlCount = play.controlCount;
  std::memcpy(r.controls, play.controls, sizeof(r.controls));
  if (pictureSize > 0) r.pictureSize = pictureSize;
  return r;
}

// The size of a picture or graphic file as stored (0 when missing, empty or 2 GB or larger).
int32_t StoredFileSize(const char* path) {
  if (!path || !*path) return 0;
  const int64_t n = QorPathSize(path);
  return n > 0 && n < INT_MAX ? static_cast<int32_t>(n) : 0;
}

// Appends the record and then the whole file of size bytes; false when a write fails.
template <class T>
bool AppendRecordAndFile(HANDLE out, const T& record, const char* filePath, int32_t size) {
  if (!QorWriteRecordAt(out, -1, record)) return false;
  // A size of 0 means the record stands alone, so filePath is not opened and may be empty.
  if (size <= 0) return true;
  QorFile in = QorOpenRead(filePath);
  if (!in) return false;
  const int64_t copied = QorCopyRange(out, -1, in, 0, size);
  // The record already holds the size, so a file that has become shorter since it was measured
  // must count as a failure.
  return copied == size;
}

// Reads a record at *offset followed by `size` bytes of the record's file; see ReadWindowSettings.
template <class T, class SizeOf>
void ReadRecordWithFile(const CString& path, int* offset, T* out, QorImage* image, int64_t maxFile, SizeOf sizeOf) {
  *out = QorZeroRecord<T>();
  // The zeroing comes before this test, so the caller gets a blank record even without an offset
  // or a readable file.
  if (!offset) return;
  QorFile f = QorOpenRead(path);
  if (!f) return;
  *offset = QorToInt(*offset + QorReadRecordAt(f, *offset, out));
  const int64_t size = sizeOf(*out);
  // The size comes from the recording itself, so it is checked before memory is allocated for it.
  // At offset 1000, a size of 500 in a file of 1400 bytes is refused, and the caller's image stays
  // as it was.
  if (size > 0 && size <= maxFile && *offset + size <= QorFileSize(f)) {
    QorImage data(static_cast<size_t>(size));
    const int64_t got = QorReadAt(f, *offset, data.data(), size);
    *offset = QorToInt(*offset + got);
    data.resize(static_cast<size_t>(got));
    // Without an image the bytes are still read, so that the offset moves past them in the same
    // way.
    if (image) *image = std::move(data);
  }
}

}  // namespace

void LoadPlaySettings(CString iniPath, PlaySettings* out) {
  if (!out) return;
  const char* s = "QREPlaySettings";
  // The three flags are tested in turn and the last one set wins: with the first and third both
  // non-zero, windowMode ends as 2. With none set it keeps the caller's value.
  if (CFileDataManager::ReadIniInt(iniPath, s, "zuidahua")) out->windowMode = 0;
  if (CFileDataManager::ReadIniInt(iniPath, s, "putong")) out->windowMode = 1;
  if (CFileDataManager::ReadIniInt(iniPath, s, "quanping")) out->windowMode = 2;
  out->borderless = CFileDataManager::ReadIniInt(iniPath, s, "quchuchuangkoubiankuang");
  CopyText(out->title, sizeof(out->title), CFileDataManager::ReadIniString(iniPath, s, "chuangkoubiaoti"));
  out->backgroundColour = CFileDataManager::ReadIniInt(iniPath, s, "beijingse");
  const CString picture = CFileDataManager::ReadIniString(iniPath, s, "tupianwenjian");
  // An empty entry leaves the caller's path in place, whereas the title above is overwritten in
  // either case.
  if (!picture.IsEmpty()) CopyText(out->picturePath, sizeof(out->picturePath), picture);
  out->controlCount = 9;
  // Keys count from 1 and slots from 0, so bofangkongzhi3 fills controls[2].
  for (int i = 1; i <= 5; ++i) {
    CString key;
    key.Format("bofangkongzhi%d", i);
    out->controls[i - 1] = CFileDataManager::ReadIniInt(iniPath, s, key);
  }
}

void LoadUserInfoSettings(CString iniPath, UserInfoSettings* out) {
  if (!out) return;
  const char* s = "UserInfoEdit";
  out->showText = CFileDataManager::ReadIniInt(iniPath, s, "xianshiwenzi") != 0;
  out->textX = CFileDataManager::ReadIniInt(iniPath, s, "Xzuobiao1");
  out->textY = CFileDataManager::ReadIniInt(iniPath, s, "Yzuobiao1");
  out->textWidth = CFileDataManager::ReadIniInt(iniPath, s, "shuipingjuli");
  out->textHeight = CFileDataManager::ReadIniInt(iniPath, s, "chuizhijuli");
  const CString font = CFileDataManager::ReadIniString(iniPath, s, "ZiTi");
  if (!font.IsEmpty()) {
    LOGFONT lf;
    // The font is held as raw bytes, so it passes through a LOGFONT. Parsing starts from the font
    // already there, and an empty entry leaves that font unchanged.
    QorReadRecord(out->font, &lf);
    CStringManager::StringToLogFont(font, &lf);
    QorWriteRecord(lf, out->font);
  }
  out->textColour = CFileDataManager::ReadIniInt(iniPath, s, "ZiTiyanse");
  CopyText(out->text, sizeof(out->text), CFileDataManager::ReadIniString(iniPath, s, "xianshineirong"));
  out->showGraphic = CFileDataManager::ReadIniInt(iniPath, s, "xianshituxing") != 0;
  out->graphicX = CFileDataManager::ReadIniInt(iniPath, s, "Xzuobiao2");
  out->graphicY = CFileDataManager::ReadIniInt(iniPath, s, "Yzuobiao2");
  out->changeTime = CFileDataManager::ReadIniInt(iniPath, s, "suijibianhuashijian");
  out->transparency = CFileDataManager::ReadIniInt(iniPath, s, "toumingdu");
  out->transparentColour = CFileDataManager::ReadIniInt(iniPath, s, "toumingse");
  const CString graphic = CFileDataManager::ReadIniString(iniPath, s, "tuxingwenjian");
  if (!graphic.IsEmpty()) CopyText(out->graphicPath, sizeof(out->graphicPath), graphic);
}

// Appends the window section and then the text overlay section to the recording. Both INI sections
// are loaded and both attached files measured before the recording is opened for writing. Returns
// 1 only when both sections were written completely.
int WriteRecordingSettings(const CRect* captureArea, CString recordingPath, CString playIniPath,
                           CString userInfoIniPath) {
  // The loaders leave some fields alone when an entry is empty or no flag is set, so both
  // structures have to start zeroed.
  PlaySettings play{};
  LoadPlaySettings(playIniPath, &play);
  const int32_t pictureSize = StoredFileSize(play.picturePath);
  UserInfoSettings user{};
  LoadUserInfoSettings(userInfoIniPath, &user);
  // Without a capture area both extents are 0, and Thousandths then turns the positions and sizes
  // below into 0.
  const int32_t w = captureArea ? captureArea->right - captureArea->left : 0;
  const int32_t h = captureArea ? captureArea->bottom - captureArea->top : 0;

  RecordingTextOverlay text = QorZeroRecord<RecordingTextOverlay>();
  text.showText = user.showText;
  // Positions are stored relative to the capture area: textX 200 in a width of 800 is stored as
  // 250.
  text.textLeft = Thousandths(user.textX, w);
  text.textTop = Thousandths(user.textY, h);
  text.textWidth = Thousandths(user.textWidth, w);
  text.textHeight = Thousandths(user.textHeight, h);
  std::memcpy(text.font, user.font, sizeof(text.font));
  text.textColour = user.textColour;
  text.textBackColour = user.textBackColour;
  std::memcpy(text.text, user.text, sizeof(text.text));
  // The text is copied as raw bytes, so the last byte is forced to 0 to keep it terminated.
  text.text[sizeof(text.text) - 1] = 0;
  text.showGraphic = user.showGraphic;
  text.graphicLeft = Thousandths(user.graphicX, w);
  text.graphicTop = Thousandths(user.graphicY, h);
  text.changeTime = user.changeTime;
  text.transparency = user.transparency;
  text.transparentColour = user.transparentColour;
  const int32_t graphicSize = StoredFileSize(user.graphicPath);
  if (graphicSize > 0) text.graphicSize = graphicSize;

  QorFile out = QorOpenWrite(recordingPath);
  if (!out) return 0;
  // This length is the point to cut back to if an append fails. If it cannot be determined,
  // nothing is written.
  const int64_t before = QorFileSize(out);
  // The window section must come first, because GetRecordingEndOffset and
  // UpdateRecordingTextOverlay step over it to find the text overlay.
  if (before >= 0 && AppendRecordAndFile(out, MakeWindowRecord(play, pictureSize), play.picturePath, pictureSize) &&
      AppendRecordAndFile(out, text, user.graphicPath, graphicSize))
    return 1;
  if (before >= 0) QorSetFileSize(out, before);  // no half section stays behind
  return 0;
}

// Once the record and its picture are read, *offset stands right behind them, where the text
// overlay section begins. The same offset variable can therefore be handed on to ReadTextOverlay.
void ReadWindowSettings(CString recordingPath, CString tempPath, int* offset, RecordingWindowSettings* out,
                        QorImage* image) {
  (void)tempPath;
  RecordingWindowSettings local;
  // A null out is replaced by a local record, since the picture size is needed to advance the
  // offset. INT_MAX sets no extra limit on a 32-bit size, so only the file length restricts the
  // picture.
  ReadRecordWithFile(recordingPath, offset, out ? out : &local, image, INT_MAX,
                     [](const RecordingWindowSettings& r) { return static_cast<int64_t>(r.pictureSize); });
}

void ReadTextOverlay(CString recordingPath, CString tempPath, int* offset, RecordingTextOverlay* out, QorImage* image) {
  (void)tempPath;
  RecordingTextOverlay local;
  ReadRecordWithFile(recordingPath, offset, out ? out : &local, image, kMaxOverlayGraphic,
                     [](const RecordingTextOverlay& r) { return static_cast<int64_t>(r.graphicSize); });
}

void ReadSettingsBlock84(CString recordingPath, int* offset, TimestampOverlaySettings* out) {
  TimestampOverlaySettings local;
  // The record is read even when the caller does not want it, so that the offset still advances.
  TimestampOverlaySettings* target = out ? out : &local;
  *target = QorZeroRecord<TimestampOverlaySettings>();
  if (!offset) return;
  QorFile f = QorOpenRead(recordingPath);
  if (!f) return;
  *offset = QorToInt(*offset + QorReadRecordAt(f, *offset, target));
}

// Walks from the tail offset over the window record and its picture, then the text overlay and its
// graphic, and adds the size of the time-stamp record without reading it.
int GetRecordingEndOffset(CString recordingPath, CString notRead) {
  (void)notRead;
  int64_t p = GetRecordingTailOffset(recordingPath, GetRecordingHeaderKey());
  QorFile f = QorOpenRead(recordingPath);
  RecordingWindowSettings window;
  QorReadRecordAt(f, p, &window);
  // A negative stored size counts as no picture, so the position cannot move backwards.
  p += static_cast<int64_t>(sizeof(window)) + std::max<int32_t>(window.pictureSize, 0);
  RecordingTextOverlay text;
  QorReadRecordAt(f, p, &text);
  p += static_cast<int64_t>(sizeof(text)) + std::max<int32_t>(text.graphicSize, 0);
  return QorToInt(p + static_cast<int64_t>(sizeof(TimestampOverlaySettings)));
}

namespace {

// Replaces the record at `at` (of recordSize bytes plus oldFileSize bytes of its file) by the new
// record and the bytes of filePath, keeping everything before and behind.
template <class T>
int ReplaceSettingsRecord(const CString& path, int64_t at, int64_t oldFileSize, const T& record, const char* filePath,
                          int32_t fileSize) {
  // The new attached file may differ in length from the old one, which shifts what follows, so the
  // recording is rebuilt from the part in front, the new section and the part behind.
  const bool ok = QorRewriteFile(path, [&](HANDLE source, HANDLE dest) {
    const int64_t length = QorFileSize(source);
    if (at > length) return false;
    if (QorCopyRange(dest, 0, source, 0, at) != at) return false;
    if (!AppendRecordAndFile(dest, record, filePath, fileSize)) return false;
    // This is a position in the source, so it uses the old file's size. With at 1000 and an old
    // picture of 300 bytes, copying resumes at 1300 plus the record size.
    const int64_t rest = at + static_cast<int64_t>(sizeof(T)) + oldFileSize;
    // When the replaced section was the last one, nothing lies behind it and the copy is skipped.
    if (rest < length && QorCopyRange(dest, -1, source, rest, length - rest) != length - rest) return false;
    return true;
  });
  return ok ? 1 : 0;
}

}  // namespace

int UpdateRecordingWindowSettings(CString recordingPath, CString key, const PlaySettings* values) {
  if (!values || QorPathSize(recordingPath) == 0) return 0;
  const int64_t p = GetRecordingTailOffset(recordingPath, key);
  QorFile f = QorOpenRead(recordingPath);
  RecordingWindowSettings old;
  // The old record must be read whole, because its pictureSize decides how many old bytes are left
  // out.
  const bool read = QorReadRecordAt(f, p, &old) == static_cast<int64_t>(sizeof(old));
  // The handle is released first, because the rewrite below works on the same path.
  f.reset();
  if (!read) return 0;
  const int32_t size = StoredFileSize(values->picturePath);
  return ReplaceSettingsRecord(recordingPath, p, std::max<int32_t>(old.pictureSize, 0), MakeWindowRecord(*values, size),
                               values->picturePath, size);
}

int UpdateRecordingTextOverlay(CString recordingPath, CString key, const UserInfoSettings* values) {
  if (!values || QorPathSize(recordingPath) == 0) return 0;
  int64_t p = GetRecordingTailOffset(recordingPath, key);
  QorFile f = QorOpenRead(recordingPath);
  RecordingWindowSettings window;
  QorReadRecordAt(f, p, &window);
  // The text overlay has no fixed position: it begins behind the window record and however many
  // picture bytes that record announces.
  p += static_cast<int64_t>(sizeof(window)) + std::max<int32_t>(window.pictureSize, 0);
  RecordingTextOverlay old;
  const bool read = QorReadRecordAt(f, p, &old) == static_cast<int64_t>(sizeof(old));
  f.reset();
  if (!read) return 0;

  RecordingTextOverlay text = QorZeroRecord<RecordingTextOverlay>();
  text.showText = values->showText;
  // Unlike in WriteRecordingSettings, positions and sizes are stored unscaled, as there is no
  // capture area here. Callers must pass them in thousandths already.
  text.textLeft = values->textX;
  text.textTop = values->textY;
  text.textWidth = values->textWidth;
  text.textHeight = values->textHeight;
  std::memcpy(text.font, values->font, sizeof(text.font));
  text.textColour = values->textColour;
  text.textBackColour = values->textBackColour;
  std::memcpy(text.text, values->text, sizeof(text.text));
  text.text[sizeof(text.text) - 1] = 0;
  text.showGraphic = values->showGraphic;
  text.graphicLeft = values->graphicX;
  text.graphicTop = values->graphicY;
  text.changeTime = values->changeTime;
  text.transparency = values->transparency;
  text.transparentColour = values->transparentColour;
  const int32_t size = StoredFileSize(values->graphicPath);
  if (size > 0) text.graphicSize = size;
  // Both sizes are needed: the old one to skip the former graphic in the source, the new one to
  // append the graphic now chosen.
  return ReplaceSettingsRecord(recordingPath, p, std::max<int32_t>(old.graphicSize, 0), text, values->graphicPath,
                               size);
}
