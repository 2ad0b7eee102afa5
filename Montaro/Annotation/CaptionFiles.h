// Caption files of the captions panel: the readers of plain text (one caption per line), SubRip
// ".srt", SAMI ".smi" and the project's own caption list ".cap", the choice of reader by the
// file's extension, and the writers of the export formats (plain text, caption list, SubRip).
//
// Every reader appends new captions at the end of `captions`, in file order, without sorting,
// and returns how many it appended. The panel then gives each new caption a row and rewrites the
// project's caption list file; the file dialogs are the panel's own, with the filters below.
#pragma once

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "platform/base/base.h"

class CQorProjManager;

// Filters of the import and export dialogs: pairs of description and pattern, each ended by a
// zero byte, the list ended by a second zero byte.
extern const char kCaptionImportFilter[];
extern const char kCaptionExportFilter[];

enum CaptionFileKind {
  kCaptionFileNone,  // not read (".sub" and every unknown extension)
  kCaptionFileText,  // ".txt"
  kCaptionFileSrt,   // ".srt"
  kCaptionFileSami,  // ".smi"
  kCaptionFileList,  // ".cap"
};
// The kind by the text from the path's last "." on, every "." removed, compared ignoring case.
CaptionFileKind CaptionFileKindOf(const CString& path);

// Each non-empty line, trimmed: no start time (-1), 4000 ms long.
int ImportTextLines(const CString& path, CArray<CaptionRecord>* captions);
// Each block of a number line, a time line "start --> end" and a text line: the start time, the
// length to the end time (0 when the end lies before the start) and the first text line, trimmed.
// A line that is not followed by a time line starts no block.
int ImportSrt(const CString& path, CArray<CaptionRecord>* captions);
// Each "<SYNC" of the body: the number after "Start=" (ms), length 0, and the text between the
// next "<P Class=enCC>" and "</P>" as it stands. A block that lacks a part ends the reading.
int ImportSami(const CString& path, CArray<CaptionRecord>* captions);
// The records of a caption list file, as stored.
int ImportCaptionList(CQorProjManager* manager, const CString& path, CArray<CaptionRecord>* captions);
// The reader the path's extension names; 0 captions for the kinds that are not read.
int ImportCaptionFile(CQorProjManager* manager, const CString& path, CArray<CaptionRecord>* captions);

// Why an export wrote nothing.
enum CaptionExportFailure {
  kCaptionExportNone,
  kCaptionExportUnknownKind,   // the extension names no format the export writes
  kCaptionExportNoStartTimes,  // ".srt": no caption has a start time
  kCaptionExportNoText,        // ".txt": no caption has a text
  kCaptionExportNotWritten,    // the file could not be written (a folder that is missing or read-only)
};
// Writes the captions in the format the path's extension names: ".txt" one caption text per line,
// ".cap" the caption list file, ".srt" SubRip blocks of the captions that have a start time. Line
// breaks inside a text become blanks in the text formats. The file is replaced in one step, and
// nothing is written when there is nothing to write. 1 when written; 0 with the reason in *failure
// (when given) otherwise.
int ExportCaptionFile(CQorProjManager* manager, const CString& path, const CArray<CaptionRecord>& captions,
                      CaptionExportFailure* failure = nullptr);
