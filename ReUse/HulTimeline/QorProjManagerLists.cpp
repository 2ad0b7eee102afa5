// The annotation lists: ordered insertion and their companion files (markers, captions, callouts,
// cursor effects with their pictures, transitions and the time list).
#include <cstring>

#include "ReUse/HulTimeline/ModelFile.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

using modelfile::ByteReader;
using modelfile::ByteWriter;

namespace {

// ---- The record-array files: an int32 count, then the records ----

template <class T>
struct RecordArrayTraits;

template <>
struct RecordArrayTraits<int64_t> {
  static constexpr size_t kSize = 8;
  static void Encode(const int64_t& v, uint8_t* b) { layout::PutI64(b, 0, v); }
  static void Decode(const uint8_t* b, int64_t* v, bool*) { *v = layout::GetI64(b, 0); }
};

template <>
struct RecordArrayTraits<TransitionRecord> {
  static constexpr size_t kSize = TransitionRecordLayout::kSize;
  static void Encode(const TransitionRecord& t, uint8_t* b) { EncodeTransitionRecord(t, b); }
  static void Decode(const uint8_t* b, TransitionRecord* t, bool*) { *t = DecodeTransitionRecord(b); }
};

template <>
struct RecordArrayTraits<CursorRecord> {
  static constexpr size_t kSize = CursorRecordLayout::kSize;
  static void Encode(const CursorRecord& c, uint8_t* b) { EncodeCursorRecord(c, b); }
  static void Decode(const uint8_t* b, CursorRecord* c, bool* hasImage) { *hasImage = DecodeCursorRecord(b, c); }
};

template <>
struct RecordArrayTraits<CalloutRecord> {
  static constexpr size_t kSize = CalloutRecordLayout::kSize;
  static void Encode(const CalloutRecord& c, uint8_t* b) { EncodeCalloutRecord(c, b); }
  static void Decode(const uint8_t* b, CalloutRecord* c, bool*) { DecodeCalloutRecord(b, c); }
};

template <class T>
void BuildRecordArray(const CArray<T>& list, ByteWriter* out) {
  out->PutI32(static_cast<int32_t>(list.GetSize()));
  for (const T& item : list) RecordArrayTraits<T>::Encode(item, out->Grow(RecordArrayTraits<T>::kSize));
}

template <class T>
int SaveRecordArray(const CString& path, const CArray<T>& list) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  BuildRecordArray(list, &out);
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

// Appends the records of the file to the list, at most as many as the file holds whole. `flags`
// receives, per appended record, the flag its reader reports (a cursor effect's picture mark).
// Returns false when the file is missing or holds no count; `in` is left behind the records read.
template <class T>
bool ParseRecordArray(ByteReader* in, CArray<T>* list, std::vector<bool>* flags, int32_t* storedCount) {
  int32_t count = 0;
  if (!in->ReadI32(&count)) return false;
  if (storedCount) *storedCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* b = in->Take(RecordArrayTraits<T>::kSize);
    if (!b) break;
    T item;
    bool flag = false;
    RecordArrayTraits<T>::Decode(b, &item, &flag);
    list->Add(item);
    if (flags) flags->push_back(flag);
  }
  return true;
}

template <class T>
int LoadRecordArray(const CString& path, CArray<T>* list) {
  std::vector<uint8_t> bytes;
  if (!list || !modelfile::ReadWholeFile(path, &bytes) || bytes.empty()) return 0;
  ByteReader in(bytes);
  return ParseRecordArray(&in, list, nullptr, nullptr) ? 1 : 0;
}

// Inserts the item in start order (an item with the start of others goes right after the first of
// them) and returns its index.
template <class T>
int InsertInOrder(CArray<T>* list, const T& item, int64_t time) {
  int index = CQorProjManager::FindInsertIndexByTime(*list, time);
  if (index < 0) return static_cast<int>(list->Add(item));
  list->InsertAt(index, item);
  return index;
}

// ---- The texts of the callouts ----
// A callout's name, text, picture path and shape path are not part of its stored record; they follow
// the records of the callout file as a tagged section, which readers of the bare record array do not
// look at: the tag, then per record four texts, each an int32 length and its characters.

constexpr char kCalloutTextsTag[4] = {'C', 'T', 'X', '1'};

void PutText(ByteWriter* out, const CString& text) {
  out->PutI32(text.GetLength());
  out->PutBytes(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool ReadText(ByteReader* in, CString* text) {
  int32_t length = 0;
  if (!in->ReadI32(&length) || length < 0) return false;
  const uint8_t* b = in->Take(static_cast<size_t>(length));
  if (!b) return false;
  text->Empty();
  text->Append(reinterpret_cast<const char*>(b), length);
  return true;
}

}  // namespace

// ---- Insertion ----

int CQorProjManager::InsertMarkerRecord(const CString&, CArray<MarkerRecord>* list, int64_t time, MarkerRecord marker) {
  if (!list) return -1;
  marker.start = time;
  return InsertInOrder(list, marker, time);
}

int CQorProjManager::InsertCaptionRecord(const CString& listPath, CArray<CaptionRecord>* list, int64_t time,
                                         const CaptionRecord* caption, const CString&) {
  if (!list || !caption) return -1;
  if (list->IsEmpty()) LoadCaptionRecords(listPath, list);
  CaptionRecord copy = *caption;
  copy.start = time;
  return InsertInOrder(list, copy, time);
}

int CQorProjManager::InsertCursorRecord(const CString&, const CString&, CArray<CursorRecord>* list, int64_t time,
                                        const CursorRecord* cursor) {
  if (!list || !cursor) return -1;
  CursorRecord copy = *cursor;
  copy.start = time;
  return InsertInOrder(list, copy, time);
}

int CQorProjManager::InsertCalloutRecord(const CString& listPath, CArray<CalloutRecord>* list, int64_t time,
                                         const CalloutRecord* callout) {
  if (!list || !callout) return -1;
  CalloutRecord copy = *callout;
  copy.start = time;
  copy.position = StoredRectF{10, 10, 10, 10};
  return InsertCalloutSorted(copy, time, listPath, list, 4);
}

int CQorProjManager::InsertCalloutSorted(CalloutRecord callout, int64_t time, const CString& listPath,
                                         CArray<CalloutRecord>* list, int) {
  if (!list) return -1;
  // An item added to an empty list joins those already stored.
  if (list->IsEmpty()) LoadCalloutRecords(listPath, list);
  int index;
  if (time < 0) {
    index = static_cast<int>(list->Add(callout));
  } else {
    index = InsertInOrder(list, callout, time);
  }
  SaveCalloutRecords(listPath, *list);
  return index;
}

// ---- Markers: per marker its record, its name and its memo, to the end of the file ----

int CQorProjManager::SaveMarkerRecords(const CString& path, const CArray<MarkerRecord>& list) {
  if (list.IsEmpty()) return modelfile::RemoveFileIfPresent(path) ? 1 : 0;
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  for (const MarkerRecord& marker : list) {
    EncodeMarkerRecord(marker, out.Grow(MarkerRecordLayout::kSize));
    out.PutBytes(marker.name.GetString(), static_cast<size_t>(marker.name.GetLength()));
    out.PutBytes(marker.memo.GetString(), static_cast<size_t>(marker.memo.GetLength()));
  }
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

int CQorProjManager::LoadMarkerRecords(const CString& path, CArray<MarkerRecord>* list) {
  std::vector<uint8_t> bytes;
  if (!list || !modelfile::ReadWholeFile(path, &bytes)) return 1;
  ByteReader in(bytes);
  for (;;) {
    const uint8_t* b = in.Take(MarkerRecordLayout::kSize);
    if (!b) break;
    MarkerRecord marker;
    int32_t nameLength = 0, memoLength = 0;
    DecodeMarkerRecord(b, &marker, &nameLength, &memoLength);
    // A name or memo that reaches past the end of the file ends the load without this marker.
    if (nameLength > 0) {
      const uint8_t* name = in.Take(static_cast<size_t>(nameLength));
      if (!name) break;
      marker.name.Append(reinterpret_cast<const char*>(name), nameLength);
    }
    if (memoLength > 0) {
      const uint8_t* memo = in.Take(static_cast<size_t>(memoLength));
      if (!memo) break;
      marker.memo.Append(reinterpret_cast<const char*>(memo), memoLength);
    }
    list->Add(marker);
  }
  return 1;
}

// ---- Captions: a count, then per caption its record, its text length and its text ----

int CQorProjManager::SaveCaptionRecords(const CString& path, const CArray<CaptionRecord>& list, const CString&) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  out.PutI32(static_cast<int32_t>(list.GetSize()));
  for (const CaptionRecord& caption : list) {
    EncodeCaptionRecord(caption, out.Grow(CaptionRecordLayout::kSize));
    PutText(&out, caption.text);
  }
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

int CQorProjManager::LoadCaptionRecords(const CString& path, CArray<CaptionRecord>* list, const CString&) {
  std::vector<uint8_t> bytes;
  if (!list || !modelfile::ReadWholeFile(path, &bytes)) return 0;
  ByteReader in(bytes);
  int32_t count = 0;
  if (!in.ReadI32(&count) || count <= 0) return 0;
  int added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* b = in.Take(CaptionRecordLayout::kSize);
    int32_t length = 0;
    if (!b || !in.ReadI32(&length)) break;
    CaptionRecord caption;
    DecodeCaptionRecord(b, &caption);
    if (length > 0) {
      const uint8_t* text = in.Take(static_cast<size_t>(length));
      if (!text) break;
      caption.text.Append(reinterpret_cast<const char*>(text), length);
    }
    list->Add(caption);
    ++added;
  }
  return added > 0 ? 1 : 0;
}

// ---- Callouts: a record array, then the callouts' texts ----

int CQorProjManager::SaveCalloutRecords(const CString& path, const CArray<CalloutRecord>& list) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  BuildRecordArray(list, &out);
  out.PutBytes(kCalloutTextsTag, sizeof kCalloutTextsTag);
  for (const CalloutRecord& callout : list) {
    PutText(&out, callout.name);
    PutText(&out, callout.text);
    PutText(&out, callout.picturePath);
    PutText(&out, callout.shapePath);
  }
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

int CQorProjManager::LoadCalloutRecords(const CString& path, CArray<CalloutRecord>* list) {
  std::vector<uint8_t> bytes;
  if (!list || !modelfile::ReadWholeFile(path, &bytes) || bytes.empty()) return 0;
  ByteReader in(bytes);
  const INT_PTR first = list->GetSize();
  int32_t storedCount = 0;
  if (!ParseRecordArray(&in, list, nullptr, &storedCount)) return 0;
  const INT_PTR last = list->GetSize();
  // The texts, when the file has them and every record was read.
  const uint8_t* tag = (last - first == storedCount) ? in.Take(sizeof kCalloutTextsTag) : nullptr;
  if (tag && std::memcmp(tag, kCalloutTextsTag, sizeof kCalloutTextsTag) == 0) {
    for (INT_PTR i = first; i < last; ++i) {
      CalloutRecord& callout = (*list)[i];
      CString name, text, picture, shape;
      if (!ReadText(&in, &name) || !ReadText(&in, &text) || !ReadText(&in, &picture) || !ReadText(&in, &shape)) break;
      callout.name = name;
      callout.text = text;
      callout.picturePath = picture;
      callout.shapePath = shape;
    }
  }
  // A callout without its shape's path text gets it again from the shape table by its shape id.
  const CStringArray& ids = tableAColumns[1];
  const CStringArray& paths = tableAColumns[2];
  for (INT_PTR i = first; i < last; ++i) {
    CalloutRecord& callout = (*list)[i];
    if (!callout.shapePath.IsEmpty()) continue;
    const CString id = callout.ShapeIdText();
    for (INT_PTR k = 0; k < ids.GetSize() && k < paths.GetSize(); ++k) {
      if (!id.IsEmpty() && ids[k] == id) {
        callout.shapePath = paths[k];
        break;
      }
    }
  }
  return 1;
}

// ---- Cursor effects: a record array, then the pictures as PNG files ----

namespace {

// The picture section: the number of pictures, then per picture its byte size and its PNG bytes.
// A picture that cannot be converted keeps its place with size 0, so the pictures stay matched to
// their records.
void BuildCursorImages(IModelServices* services, const CString& folder, const std::vector<HBITMAP>& images,
                       ByteWriter* out) {
  out->PutI32(static_cast<int32_t>(images.size()));
  for (HBITMAP image : images) {
    std::vector<uint8_t> png;
    if (!services->EncodeCursorImage(image, folder, &png)) png.clear();
    out->PutI32(static_cast<int32_t>(png.size()));
    out->PutBytes(png.data(), png.size());
  }
}

}  // namespace

int CQorProjManager::SaveCursorRecords(const CString& path, const CString& folder, const CArray<CursorRecord>& list) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  BuildRecordArray(list, &out);
  std::vector<HBITMAP> images;
  for (const CursorRecord& cursor : list) {
    if (cursor.cursorImage) images.push_back(cursor.cursorImage.get());
  }
  BuildCursorImages(services_, folder, images, &out);
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

int CQorProjManager::LoadCursorRecords(const CString& path, const CString& tempImagePath, CArray<CursorRecord>* list) {
  std::vector<uint8_t> bytes;
  if (!list || !modelfile::ReadWholeFile(path, &bytes) || bytes.empty()) return 0;
  ByteReader in(bytes);
  const INT_PTR first = list->GetSize();
  std::vector<bool> hasImage;
  int32_t storedCount = 0;
  if (!ParseRecordArray(&in, list, &hasImage, &storedCount)) return 0;
  // The picture section follows the stored records; a file cut inside them has none.
  if (list->GetSize() - first != storedCount) return 1;
  int offset = static_cast<int>(in.Position());
  std::vector<BitmapHandleRef> images;
  LoadCursorImages(path, tempImagePath, &offset, &images);
  // Each record that was stored with a picture takes the next one.
  size_t next = 0;
  for (INT_PTR i = first; i < list->GetSize(); ++i) {
    if (!hasImage[static_cast<size_t>(i - first)]) continue;
    (*list)[i].cursorImage = next < images.size() ? images[next] : nullptr;
    ++next;
  }
  return 1;
}

int CQorProjManager::LoadCursorImages(const CString& path, const CString& tempImagePath, int* offset,
                                      std::vector<BitmapHandleRef>* images) {
  std::vector<uint8_t> bytes;
  if (!offset || !images || *offset < 0 || !modelfile::ReadWholeFile(path, &bytes)) return 0;
  if (static_cast<size_t>(*offset) > bytes.size()) return 0;
  ByteReader in(bytes.data() + *offset, bytes.size() - static_cast<size_t>(*offset));
  int32_t imageCount = 0;
  if (!in.ReadI32(&imageCount) || imageCount <= 0) return 0;
  for (int32_t i = 0; i < imageCount; ++i) {
    int32_t size = 0;
    if (!in.ReadI32(&size) || size < 0) break;
    const uint8_t* png = in.Take(static_cast<size_t>(size));
    if (!png) break;
    HBITMAP image = size > 0 ? services_->DecodeCursorImage(png, static_cast<size_t>(size), tempImagePath) : nullptr;
    images->push_back(AdoptBitmapHandle(image));
  }
  *offset += static_cast<int>(in.Position());
  return 1;
}

int CQorProjManager::SaveCursorImages(const CString& path, const CString& folder, const std::vector<HBITMAP>& images) {
  std::vector<uint8_t> bytes;
  // A file that is there but cannot be read (or is too long to be a cursor file) is never
  // replaced by the pictures alone.
  if (!modelfile::ReadWholeFile(path, &bytes) && modelfile::FileExists(path)) return 0;
  ByteWriter out(&bytes);
  BuildCursorImages(services_, folder, images, &out);
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

// ---- Transitions and the time list: record arrays ----

int CQorProjManager::SaveTransitionList(const CString& path, const CArray<TransitionRecord>& list) {
  return SaveRecordArray(path, list);
}
int CQorProjManager::LoadTransitionList(const CString& path, CArray<TransitionRecord>* list) {
  return LoadRecordArray(path, list);
}
int CQorProjManager::SaveTimeList(const CString& path, const CArray<int64_t>& list) {
  return SaveRecordArray(path, list);
}
int CQorProjManager::LoadTimeList(const CString& path, CArray<int64_t>* list) { return LoadRecordArray(path, list); }

// ---- Whether a companion list is whole ----

namespace {

// The record array holds as many records as its count says.
template <class T>
bool RecordArrayWhole(ByteReader* in) {
  int32_t count = 0;
  if (!in->ReadI32(&count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!in->Take(RecordArrayTraits<T>::kSize)) return false;
  }
  return true;
}

bool CaptionsWhole(ByteReader* in) {
  int32_t count = 0;
  if (!in->ReadI32(&count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    if (!in->Take(CaptionRecordLayout::kSize) || !in->ReadI32(&length)) return false;
    if (length > 0 && !in->Take(static_cast<size_t>(length))) return false;
  }
  return true;
}

bool CalloutsWhole(ByteReader* in) {
  int32_t count = 0;
  {
    ByteReader counter = *in;
    if (!counter.ReadI32(&count)) return false;
  }
  if (!RecordArrayWhole<CalloutRecord>(in)) return false;
  // The texts' section is optional; when it is there, it holds four texts per record.
  const uint8_t* tag = in->Take(sizeof kCalloutTextsTag);
  if (!tag || std::memcmp(tag, kCalloutTextsTag, sizeof kCalloutTextsTag) != 0) return true;
  CString text;
  for (int32_t i = 0; i < 4 * count; ++i) {
    if (!ReadText(in, &text)) return false;
  }
  return true;
}

bool MarkersWhole(ByteReader* in) {
  while (!in->AtEnd()) {
    const uint8_t* b = in->Take(MarkerRecordLayout::kSize);
    if (!b) return false;
    MarkerRecord marker;
    int32_t nameLength = 0, memoLength = 0;
    DecodeMarkerRecord(b, &marker, &nameLength, &memoLength);
    if (nameLength > 0 && !in->Take(static_cast<size_t>(nameLength))) return false;
    if (memoLength > 0 && !in->Take(static_cast<size_t>(memoLength))) return false;
  }
  return true;
}

}  // namespace

bool CQorProjManager::CompanionListWhole(const CString& path) {
  return CheckCompanionList(path) == ProjectFileProblem::kNone;
}

ProjectFileProblem CQorProjManager::CheckCompanionList(const CString& path) {
  if (!modelfile::FileExists(path)) return ProjectFileProblem::kNone;
  std::vector<uint8_t> bytes;
  switch (modelfile::ReadWholeFileWithin(path, modelfile::kMaxModelFileBytes, &bytes)) {
    case modelfile::ReadResult::kRead: break;
    case modelfile::ReadResult::kTooLarge: return ProjectFileProblem::kTooLarge;
    case modelfile::ReadResult::kUnreadable: return ProjectFileProblem::kUnreadable;
  }
  if (bytes.empty()) return ProjectFileProblem::kNone;
  ByteReader in(bytes);
  const int dot = path.ReverseFind('.');
  const CString extension = dot < 0 ? CString() : path.Mid(dot).MakeLower();
  bool whole = true;
  if (extension == ".cap") whole = CaptionsWhole(&in);
  if (extension == ".cot") whole = CalloutsWhole(&in);
  if (extension == ".cse") whole = RecordArrayWhole<CursorRecord>(&in);
  if (extension == ".tsn") whole = RecordArrayWhole<TransitionRecord>(&in);
  if (extension == ".mrk") whole = MarkersWhole(&in);
  if (extension == ".spe") whole = EffectListFileWhole(bytes);
  if (extension == ".sqz") whole = SurveyDataWhole(path);
  return whole ? ProjectFileProblem::kNone : ProjectFileProblem::kDamaged;
}
