// The quiz and survey data file: a count, then each item's 168-byte record with its two blocks and
// its answers, each answer's 128-byte record with its two blocks and its parts, each part's
// 24-byte record with its three blocks. Pointer slots are written as 0 and rebuilt on loading.
#include <cstring>

#include "ReUse/QorMan/Common/QorLayout.h"

namespace {

// Field offsets inside the three records.
constexpr int kItemLength1 = 20, kItemPointer1 = 24, kItemLength2 = 40, kItemPointer2 = 44, kItemAnswers = 156,
              kItemAnswerPointer = 160;
constexpr int kAnswerLength1 = 0, kAnswerPointer1 = 4, kAnswerLength2 = 12, kAnswerPointer2 = 16, kAnswerParts = 113,
              kAnswerPartPointer = 116;
constexpr int kPartLength1 = 0, kPartPointer1 = 4, kPartLength2 = 8, kPartPointer2 = 12, kPartLength3 = 16,
              kPartPointer3 = 20;
constexpr size_t kMaxShortBlock = 127;  // a part's second block has a one-byte length

// Writes the file's bytes into a buffer.
class SurveyWriter {
 public:
  void Int(int32_t v) {
    BYTE b[4];
    WriteLE32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  void Bytes(const BYTE* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void Block(const SurveyBlock& b, bool alwaysBytes) {
    Int(static_cast<int32_t>(b.size()));
    if (alwaysBytes || !b.empty()) Bytes(b.data(), b.size());
  }
  std::vector<BYTE>& data() { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

void Set32(BYTE* record, int at, int32_t v) { WriteLE32(record + at, v); }

// Reads the file's bytes, refusing anything that runs past its end.
class SurveyReader {
 public:
  SurveyReader(HANDLE f, int64_t offset) : f_(f), pos_(offset), length_(QorFileSize(f)) {}
  bool Int(int32_t* v) { return QorReadInt(f_, pos_, v) && (pos_ += 4, true); }
  bool Bytes(BYTE* p, int64_t n) {
    if (n < 0 || pos_ + n > length_ || QorReadAt(f_, pos_, p, n) != n) return false;
    pos_ += n;
    return true;
  }
  bool Block(int64_t n, SurveyBlock* out) {
    if (n < 0 || pos_ + n > length_) return false;
    out->resize(static_cast<size_t>(n));
    return Bytes(out->data(), n);
  }
  bool SizedBlock(SurveyBlock* out) {
    int32_t n = 0;
    return Int(&n) && Block(n, out);
  }
  int64_t Remaining() const { return length_ - pos_; }

 private:
  HANDLE f_;
  int64_t pos_;
  int64_t length_;
};

bool LoadItem(SurveyReader& r, SurveyItem* item) {
  if (!r.Bytes(item->record, sizeof(item->record))) return false;
  auto content = std::make_shared<SurveyContent>();
  if (!r.SizedBlock(&content->block1) || !r.SizedBlock(&content->block2)) return false;
  const int32_t answers = ReadLE32(item->record + kItemAnswers);
  // Each answer takes at least its record and two lengths.
  if (answers < 0 || answers > r.Remaining() / (128 + 8)) return false;
  content->answers.resize(static_cast<size_t>(answers));
  for (SurveyAnswer& a : content->answers) {
    if (!r.Bytes(a.record, sizeof(a.record)) || !r.SizedBlock(&a.block1) || !r.SizedBlock(&a.block2)) return false;
    const int parts = static_cast<int8_t>(a.record[kAnswerParts]);
    if (parts > 0) a.parts.resize(static_cast<size_t>(parts));
    for (SurveyAnswerPart& p : a.parts) {
      BYTE shortLength = 0;
      if (!r.Bytes(p.record, sizeof(p.record)) || !r.SizedBlock(&p.block1) || !r.Bytes(&shortLength, 1) ||
          !r.Block(shortLength, &p.block2) || !r.SizedBlock(&p.block3))
        return false;
    }
  }
  item->content = std::move(content);
  return true;
}

}  // namespace

int SaveSurveyData(CString path, const CArray<SurveyItem>* items) {
  SurveyWriter w;
  const int32_t count = items ? static_cast<int32_t>(items->GetSize()) : 0;
  w.Int(count);
  static const SurveyContent kEmpty;
  for (int32_t i = 0; i < count; ++i) {
    const SurveyItem& item = items->GetAt(i);
    const SurveyContent& c = item.content ? *item.content : kEmpty;
    size_t answers = c.answers.size();
    // The editor keeps an empty answer row at the end: an answer without text is not stored.
    if (answers > 0 && c.answers[answers - 1].block1.empty()) --answers;
    BYTE record[168];
    std::memcpy(record, item.record, sizeof(record));
    Set32(record, kItemLength1, static_cast<int32_t>(c.block1.size()));
    Set32(record, kItemPointer1, 0);
    Set32(record, kItemLength2, static_cast<int32_t>(c.block2.size()));
    Set32(record, kItemPointer2, 0);
    Set32(record, kItemAnswers, static_cast<int32_t>(answers));
    Set32(record, kItemAnswerPointer, 0);
    w.Bytes(record, sizeof(record));
    w.Block(c.block1, true);
    w.Block(c.block2, false);
    for (size_t a = 0; a < answers; ++a) {
      const SurveyAnswer& answer = c.answers[a];
      BYTE ar[128];
      std::memcpy(ar, answer.record, sizeof(ar));
      const size_t parts = std::min<size_t>(answer.parts.size(), 127);
      Set32(ar, kAnswerLength1, static_cast<int32_t>(answer.block1.size()));
      Set32(ar, kAnswerPointer1, 0);
      Set32(ar, kAnswerLength2, static_cast<int32_t>(answer.block2.size()));
      Set32(ar, kAnswerPointer2, 0);
      ar[kAnswerParts] = static_cast<BYTE>(parts);
      Set32(ar, kAnswerPartPointer, 0);
      w.Bytes(ar, sizeof(ar));
      w.Block(answer.block1, true);
      w.Block(answer.block2, false);
      for (size_t p = 0; p < parts; ++p) {
        const SurveyAnswerPart& part = answer.parts[p];
        const size_t shortLength = std::min(part.block2.size(), kMaxShortBlock);
        BYTE pr[24];
        std::memcpy(pr, part.record, sizeof(pr));
        Set32(pr, kPartLength1, static_cast<int32_t>(part.block1.size()));
        Set32(pr, kPartPointer1, 0);
        pr[kPartLength2] = static_cast<BYTE>(shortLength);
        Set32(pr, kPartPointer2, 0);
        Set32(pr, kPartLength3, static_cast<int32_t>(part.block3.size()));
        Set32(pr, kPartPointer3, 0);
        w.Bytes(pr, sizeof(pr));
        w.Block(part.block1, true);
        const BYTE b = static_cast<BYTE>(shortLength);
        w.Bytes(&b, 1);
        w.Bytes(part.block2.data(), shortLength);
        w.Block(part.block3, false);
      }
    }
  }
  // The old file is replaced only by a whole new one.
  return ReplaceFileContents(path, w.data().data(), w.data().size()) ? 1 : 0;
}

int LoadSurveyData(CString path, CArray<SurveyItem>* items, int offset) {
  QorFile f = QorOpenRead(path);
  if (!f || !items || offset < 0) return 0;
  SurveyReader r(f, offset);
  int32_t count = 0;
  int result = 0;
  // Each item takes at least its record and two lengths.
  if (r.Int(&count) && count > 0 && count <= r.Remaining() / (168 + 8)) {
    CArray<SurveyItem> loaded;
    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i) {
      SurveyItem item;
      ok = LoadItem(r, &item);
      if (ok) loaded.Add(item);
    }
    if (ok) {
      items->Append(loaded);
      result = 1;
    }
  }
  return result;
}

int FreeSurveyData(CArray<SurveyItem>* items) {
  if (!items) return 0;
  for (SurveyItem& item : *items) item.content.reset();
  items->RemoveAll();
  return 1;
}
