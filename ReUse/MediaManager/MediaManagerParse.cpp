// The parsers of the FFmpeg program's report: the input's duration and start, and one record per
// audio or video stream line. They read the descriptions that the FFmpeg libraries print, with
// language tags or stream ids behind the stream number and commas inside parentheses (colour
// ranges, channel layouts).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ReUse/DateTimeManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/MediaManager/MediaManager.h"

namespace {

// The report's input part: from behind the input's "Duration: " line to the output's description.
struct Report {
  CString text;
  int search = 0;  // behind ", bitrate: "
  int end = 0;
};

bool ReadReport(const CString& path, MediaClipInfo* clip, Report* report) {
  report->text = CFileManager::ReadTextFile(path);
  const CString& text = report->text;
  int duration = text.Find("Duration: ");
  if (duration < 0) return false;
  duration += 10;
  int start = text.Find(", start: ", duration);
  int bitrate = text.Find(", bitrate: ", duration);
  int lineEnd = text.Find('\n', duration);
  if (lineEnd < 0) lineEnd = text.GetLength();
  if (start > lineEnd) start = -1;
  if (bitrate > lineEnd) bitrate = -1;
  int durationEnd = start >= 0 ? start : bitrate >= 0 ? bitrate : lineEnd;
  CString durationText = text.Mid(duration, durationEnd - duration);
  CString startText;
  if (start >= 0) {
    start += 9;
    startText = text.Mid(start, (bitrate >= 0 ? bitrate : lineEnd) - start);
  }
  report->search = bitrate >= 0 ? bitrate : lineEnd;
  report->end = text.GetLength();
  for (const char* marker : {"Output #0", "Stream mapping:"}) {
    int at = text.Find(marker, report->search);
    if (at >= 0 && at < report->end) report->end = at;
  }
  if (clip) {
    clip->start = CDateTimeManager::ParseTimeTextMs(startText);
    clip->sourceLength = CDateTimeManager::ParseTimeTextMs(durationText);
    clip->timelineLength = clip->sourceLength;
  }
  return true;
}

// The position of input stream `index`'s line ("Stream #0:index" with its optional "[id]" and
// "(language)"), or -1. *kind receives what follows: "Audio", "Video", ...; *body the position
// behind ": kind: ".
int FindStream(const Report& r, int from, int index, CString* kind, int* body) {
  CString marker;
  marker.Format("Stream #0:%d", index);
  const CString& t = r.text;
  for (int at = t.Find(marker, from); at >= 0 && at < r.end; at = t.Find(marker, at + 1)) {
    int p = at + marker.GetLength();
    if (p < t.GetLength() && std::isdigit(static_cast<unsigned char>(t[p]))) continue;  // "#0:10" for "#0:1"
    while (p < t.GetLength() && (t[p] == '[' || t[p] == '(')) {
      int close = t.Find(t[p] == '[' ? ']' : ')', p);
      if (close < 0) return -1;
      p = close + 1;
    }
    if (t.Mid(p, 2) != ": ") continue;
    p += 2;
    int colon = t.Find(": ", p);
    int lineEnd = t.Find('\n', p);
    if (colon < 0 || (lineEnd >= 0 && colon > lineEnd)) continue;
    *kind = t.Mid(p, colon - p);
    *body = colon + 2;
    return at;
  }
  return -1;
}

// The line from `body` to its line feed, cut into pieces at the commas outside brackets; the
// search position moves behind the line.
std::vector<CString> ReadLine(const Report& r, int body, int* search) {
  int lineEnd = r.text.Find('\n', body);
  if (lineEnd < 0) lineEnd = r.text.GetLength();
  *search = lineEnd;
  std::vector<CString> pieces;
  CString piece;
  int depth = 0;
  for (int i = body; i < lineEnd; ++i) {
    char c = r.text[i];
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      pieces.push_back(piece);
      piece.Empty();
    } else if (c != '\r') {
      piece += c;
    }
  }
  pieces.push_back(piece);
  for (CString& p : pieces) p.Trim();
  return pieces;
}

int LeadingInt(const CString& text) { return std::atoi(text); }

AudioStreamInfo ReadAudio(const std::vector<CString>& pieces, bool withMpa) {
  AudioStreamInfo a{};
  int32_t codecKind = 0;  // +16: 0 wav, 1 mp3, 2 aac, 3 mpa
  CString codec = pieces[0];
  int blank = codec.Find(' ');
  if (blank >= 0) codec = codec.Left(blank);
  codec.MakeLower();
  if (codec == "wav") codecKind = 0;
  if (codec == "mp3") codecKind = 1;
  if (codec == "aac") codecKind = 2;
  if (withMpa && codec == "mpa") codecKind = 3;
  std::memcpy(a.bytes16, &codecKind, sizeof(codecKind));
  // The rate piece ends in "Hz"; the channel and sample-format pieces follow it.
  size_t rate = 1;
  for (size_t i = 1; i < pieces.size(); ++i) {
    CString lower = pieces[i];
    lower.MakeLower();
    if (lower.Right(3) == " hz") {
      rate = i;
      break;
    }
  }
  if (rate < pieces.size()) {
    CString text = pieces[rate];
    text.MakeLower();
    text.Replace(" hz", "");
    text.Trim();
    a.sampleRate = LeadingInt(text);
  }
  if (rate + 1 < pieces.size()) {
    CString text = pieces[rate + 1];
    text.MakeLower();
    a.channels = text.Find("stereo") >= 0 ? 2 : 1;
  } else {
    a.channels = 1;
  }
  if (rate + 2 < pieces.size()) {
    CString text = pieces[rate + 2];
    text.MakeLower();
    text.Remove('s');
    a.bitsPerSample = LeadingInt(text);
  }
  return a;
}

VideoStreamInfo ReadVideo(const std::vector<CString>& pieces) {
  VideoStreamInfo v{};
  // The size is the first piece that starts "<width>x<height>"; an aspect note behind it is dropped.
  for (size_t i = 1; i < pieces.size(); ++i) {
    CString size = pieces[i];
    int blank = size.Find(' ');
    if (blank >= 0) size = size.Left(blank);
    int x = size.Find('x');
    if (x <= 0 || !std::isdigit(static_cast<unsigned char>(size[0]))) continue;
    CString w = size.Left(x), h = size.Mid(x + 1);
    w.Trim();
    h.Trim();
    if (h.IsEmpty() || !std::isdigit(static_cast<unsigned char>(h[0]))) continue;
    v.width = LeadingInt(w);
    v.height = LeadingInt(h);
    break;
  }
  // The frame rate is the "tbr" piece, else the "fps" piece.
  for (const char* unit : {" tbr", " fps"}) {
    for (size_t i = 1; i < pieces.size(); ++i) {
      CString text = pieces[i];
      text.MakeLower();
      if (text.Right(int(std::strlen(unit))) != unit) continue;
      text.Replace(unit + 1, "");
      text.Trim();
      if (text.Right(1) == "k") text = text.Left(text.GetLength() - 1) + "000";
      v.frameRate = float(std::atof(text));
      return v;
    }
  }
  return v;
}

}  // namespace

void ParseAudioInfoText(CString reportPath, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio) {
  Report r;
  if (!ReadReport(reportPath, clip, &r)) return;
  for (int i = 0;; ++i) {
    CString kind;
    int body = 0;
    if (FindStream(r, r.search, i, &kind, &body) < 0) break;
    if (kind != "Audio") break;
    AudioStreamInfo a = ReadAudio(ReadLine(r, body, &r.search), true);
    if (audio) audio->Add(a);
  }
}

void ParseMediaInfoText(CString reportPath, MediaClipInfo* clip, CArray<AudioStreamInfo>* audio,
                        CArray<VideoStreamInfo>* video) {
  Report r;
  if (!ReadReport(reportPath, clip, &r)) return;
  // Each pass looks at stream i for a video stream and at the stream behind it for an audio stream.
  for (int i = 0;;) {
    bool found = false;
    CString kind;
    int body = 0;
    int at = FindStream(r, r.search, i, &kind, &body);
    if (at >= 0) {
      if (kind == "Video") {
        VideoStreamInfo v = ReadVideo(ReadLine(r, body, &r.search));
        v.streamIndex = i;
        if (video) video->Add(v);
        found = true;
      }
      ++i;
    }
    at = FindStream(r, r.search, i, &kind, &body);
    if (at >= 0 && kind == "Audio") {
      AudioStreamInfo a = ReadAudio(ReadLine(r, body, &r.search), false);
      a.streamIndex = i;
      if (audio) audio->Add(a);
      found = true;
    }
    ++i;
    if (!found) break;
  }
}
