/*
 * Converts between caption files and caption records. On import the extension selects a reader,
 * which parses the file into times and text and appends records to the caller's array. On export
 * WriteCaptionFile builds the whole text in memory before anything touches the disk, so an export
 * with nothing to write leaves an existing file alone. Times are whole milliseconds throughout,
 * and a start of -1 marks a caption not yet placed in time.
 */
#include "Montaro/Annotation/CaptionFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ReUse/DateTimeManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/StringManager.h"

// The literal's own terminator supplies the second zero byte that ends the list, so each line
// needs only the zeros written here.
const char kCaptionImportFilter[] =
    "All Caption Type(*.txt,*.cap,*.srt,*.smi,*.sub)\0*.txt;*.cap;*.srt;*.smi;*.sub\0"
    "Txt(*.txt)\0*.txt\0"
    "Cap(*.cap)\0*.cap\0"
    "Srt(*.srt)\0*.srt\0"
    "Sub(*.sub)\0*.sub\0"
    "Smi(*.smi)\0*.smi\0";
const char kCaptionExportFilter[] =
    "Text File\0*.txt\0"
    "Captions File\0*.cap\0"
    "Srt File\0*.srt\0";

namespace {

constexpr int64_t kTextCaptionDuration = 4000;

CaptionFileKind KindOfExtension(CString ext) {
  ext.Remove('.');
  ext.MakeLower();
  if (ext == "srt") return kCaptionFileSrt;
  if (ext == "smi") return kCaptionFileSami;
  if (ext == "cap") return kCaptionFileList;
  if (ext == "txt") return kCaptionFileText;
  return kCaptionFileNone;
}

// The lines of a text file split at "\n"; a UTF-8 byte-order mark is not part of the first line.
void ReadLines(const CString& path, CStringArray* lines) {
  CFileDataManager::ReadTextFileLines(lines, path, "\n");
  // The mark is three bytes long; left in place, it would become part of the first caption's text.
  if (!lines->IsEmpty() && lines->GetAt(0).Left(3) == "\xEF\xBB\xBF") lines->ElementAt(0).Delete(0, 3);
}

CString Trimmed(const CStringArray& lines, INT_PTR i) {
  // An index outside the file yields an empty text, which lets ImportSrt look one or two lines
  // ahead without checking for the end.
  if (i < 0 || i >= lines.GetSize()) return CString();
  CString line = lines.GetAt(i);
  return line.Trim();
}

// Milliseconds of a time text of seconds or hours:minutes:seconds (decimal comma or point),
// rounded to the nearest millisecond; 0 for a text that gives no finite number.
int64_t TimeTextToMs(CString text) {
  text.Trim();
  text.Replace(",", ".");
  // For example, "00:01:02,500" becomes 62.5 seconds and so 62500.
  const double ms = CDateTimeManager::ParseTimeText(text) * 1000.0;
  constexpr double kLimit = 9.0e15;  // far beyond any caption, well inside int64
  // This test and the limits below come before llround, whose result is unspecified for NaN,
  // infinity or values beyond its range.
  if (!std::isfinite(ms)) return 0;
  return std::llround(std::fmax(-kLimit, std::fmin(kLimit, ms)));
}

void AppendCaption(CArray<CaptionRecord>* captions, int64_t start, int64_t duration, const CString& text) {
  CaptionRecord caption;
  caption.start = start;
  caption.duration = duration;
  caption.text = text;
  captions->Add(caption);
}

// A text as one line: CR and LF become blanks.
CString OneLine(CString text) {
  // Each character is replaced singly, so a CR LF pair leaves two blanks.
  text.Replace('\r', ' ');
  text.Replace('\n', ' ');
  return text;
}

CString SrtTime(int64_t ms) {
  if (ms < 0) ms = 0;
  CString text;
  // 3723004 ms gives 01:02:03,004. The hours are not wrapped, so 100 hours print with three
  // digits.
  text.Format("%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
              static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
              static_cast<long long>(ms % 1000));
  return text;
}

int WriteText(const CString& path, const CString& text) {
  return ReplaceFileContents(path, text.GetString(), static_cast<size_t>(text.GetLength())) ? 1 : 0;
}

}  // namespace

CaptionFileKind CaptionFileKindOf(const CString& path) { return KindOfExtension(CFileManager::GetFileExtension(path)); }

int ImportTextLines(const CString& path, CArray<CaptionRecord>* captions) {
  if (!captions) return 0;
  CStringArray lines;
  ReadLines(path, &lines);
  int added = 0;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CString line = Trimmed(lines, i);
    if (line.IsEmpty()) continue;
    // No time is known for a plain line; ExportCaptionFile later leaves such captions out of a
    // ".srt" file.
    AppendCaption(captions, -1, kTextCaptionDuration, line);
    ++added;
  }
  return added;
}

int ImportSrt(const CString& path, CArray<CaptionRecord>* captions) {
  if (!captions) return 0;
  CStringArray lines;
  ReadLines(path, &lines);
  const INT_PTR count = lines.GetSize();
  int added = 0;
  INT_PTR i = 0;
  while (i < count) {
    // Line i is the block's number, which is not read; line i + 1 must be its time line.
    if (Trimmed(lines, i).IsEmpty()) {
      ++i;
      continue;
    }
    const CString timeLine = Trimmed(lines, i + 1);
    // Moving on by one line finds the next block again after stray lines. A second text line, for
    // example, is taken for a number, has no time line after it and is passed over.
    if (timeLine.IsEmpty() || timeLine.Find("-->") < 0) {
      ++i;
      continue;
    }
    CStringArray times;
    CStringManager::SplitString(timeLine, "-->", &times, 0, CString());
    const int64_t start = TimeTextToMs(times.GetSize() > 0 ? times[0] : CString());
    const int64_t end = TimeTextToMs(times.GetSize() > 1 ? times[1] : CString());
    // An end before the start, such as 5000 to 4000, gives length 0 rather than -1000.
    AppendCaption(captions, start, end > start ? end - start : 0, Trimmed(lines, i + 2));
    ++added;
    // Steps over the number, the time line and the first text line together.
    i += 3;
  }
  return added;
}

int ImportSami(const CString& path, CArray<CaptionRecord>* captions) {
  if (!captions) return 0;
  const CString text = CFileManager::ReadTextFile(path);
  int added = 0;
  const int body = text.Find("<BODY>");
  int p = body + 6;  // without a body: from position 5
  for (;;) {
    const int sync = text.Find("<SYNC", p);
    if (sync < 0) break;
    // The position p only moves forward, past each part found, so every round starts behind the
    // previous caption and the loop must end.
    p = sync + 5;
    const int startKey = text.Find("Start=", p);
    if (startKey < 0) break;
    p = startKey + 6;
    const int close = text.Find('>', p);
    if (close < 0) break;
    // strtoll stops at the first character that is not part of the number, so "1500 End=2000"
    // gives 1500; a text without digits gives 0.
    const int64_t start = std::strtoll(text.Mid(p, close - p), nullptr, 10);
    p = close + 1;
    const int paragraph = text.Find("<P Class=enCC>", p);
    if (paragraph < 0) break;
    // 14 is the length of the paragraph tag, so p now stands on the first character of the text.
    p = paragraph + 14;
    const int end = text.Find("</P>", p);
    if (end < 0) break;
    AppendCaption(captions, start, 0, text.Mid(p, end - p));
    ++added;
    p = end + 4;
  }
  return added;
}

int ImportCaptionList(CQorProjManager* manager, const CString& path, CArray<CaptionRecord>* captions) {
  if (!manager || !captions) return 0;
  // Loading into a separate array keeps the caller's captions out of the loader's reach and makes
  // the returned count that of the new records alone.
  CArray<CaptionRecord> loaded;
  manager->LoadCaptionRecords(path, &loaded);
  captions->Append(loaded);
  return static_cast<int>(loaded.GetSize());
}

int ImportCaptionFile(CQorProjManager* manager, const CString& path, CArray<CaptionRecord>* captions) {
  switch (CaptionFileKindOf(path)) {
    case kCaptionFileSrt: return ImportSrt(path, captions);
    case kCaptionFileSami: return ImportSami(path, captions);
    case kCaptionFileList: return ImportCaptionList(manager, path, captions);
    case kCaptionFileText: return ImportTextLines(path, captions);
    case kCaptionFileNone: break;
  }
  return 0;
}

namespace {

// Sets *why only for the reasons found here. A failed write leaves it alone, so the caller must
// preset the reason for that case.
int WriteCaptionFile(CQorProjManager* manager, const CString& path, const CArray<CaptionRecord>& captions,
                     CaptionExportFailure* why) {
  switch (CaptionFileKindOf(path)) {
    case kCaptionFileText: {
      CString text;
      for (const CaptionRecord& caption : captions) {
        CString line = OneLine(caption.text);
        // Trim changes line itself, so the text added below is the trimmed one.
        if (line.Trim().IsEmpty()) continue;
        text += line + "\r\n";
      }
      // A file of no line at all would look like an export that worked.
      if (text.IsEmpty()) {
        *why = kCaptionExportNoText;
        return 0;
      }
      return WriteText(path, text);
    }
    case kCaptionFileSrt: {
      CString text;
      int number = 0;
      for (const CaptionRecord& caption : captions) {
        if (caption.start < 0) continue;  // a caption without a start time has no place in time
        CString block;
        // The number rises only for captions that are written, so the blocks run 1, 2, 3 without
        // gaps even when some are skipped.
        block.Format("%d\r\n", ++number);
        // A negative duration counts as 0, and the upper limit keeps start + length from
        // overflowing. The start is known to be at least 0 here, so the limit itself cannot
        // overflow either.
        const int64_t length = std::clamp<int64_t>(caption.duration, 0, INT64_MAX - caption.start);
        block += SrtTime(caption.start) + " --> " + SrtTime(caption.start + length) + "\r\n";
        // The second line break makes the blank line that closes a block; a caption with an empty
        // text still gets its block.
        block += OneLine(caption.text).Trim() + "\r\n\r\n";
        text += block;
      }
      if (number == 0) {
        *why = kCaptionExportNoStartTimes;
        return 0;
      }
      return WriteText(path, text);
    }
    case kCaptionFileList: return manager ? manager->SaveCaptionRecords(path, captions) : 0;
    // SAMI files end up here as well, since they can be read but not written.
    default: *why = kCaptionExportUnknownKind; return 0;
  }
}

}  // namespace

int ExportCaptionFile(CQorProjManager* manager, const CString& path, const CArray<CaptionRecord>& captions,
                      CaptionExportFailure* failure) {
  // Preset for a failed write and for a ".cap" export without a manager, neither of which sets a
  // reason of its own.
  CaptionExportFailure why = kCaptionExportNotWritten;
  const int written = WriteCaptionFile(manager, path, captions, &why);
  if (failure) *failure = written ? kCaptionExportNone : why;
  return written;
}
