// The quiz and survey data file: a count, then each item's 168-byte record with its name and
// feedback and its questions, each question's 128-byte record with its text and feedback and its
// answers, each answer's 24-byte record with its text, feedback and detail. Pointer slots are
// written as 0 and rebuilt on loading.
#include <cstring>

#include "ReUse/QorMan/Common/QorLayout.h"

namespace {

// Field offsets inside the three records.
constexpr int kItemNameLength = 20, kItemName = 24, kItemFeedbackLength = 40, kItemFeedback = 44,
              kItemQuestionCount = 156, kItemQuestions = 160;
constexpr int kQuestionTextLength = 0, kQuestionText = 4, kQuestionFeedbackLength = 12, kQuestionFeedback = 16,
              kQuestionAnswerCount = 113, kQuestionAnswers = 116, kQuestionResponseCount = 120,
              kQuestionResponses = 124;
constexpr int kAnswerTextLength = 0, kAnswerText = 4, kAnswerFeedbackLength = 8, kAnswerFeedback = 12,
              kAnswerDetailLength = 16, kAnswerDetail = 20;
constexpr size_t kMaxAnswerFeedback = 127;  // an answer's feedback has a one-byte length

// Writes the file's bytes into a buffer.
class SurveyWriter {
 public:
  void Int(int32_t v) {
    const size_t at = bytes_.size();
    bytes_.resize(at + 4);
    WriteLE32(bytes_.data() + at, v);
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
  if (!r.SizedBlock(&content->name) || !r.SizedBlock(&content->feedback)) return false;
  const int32_t questions = ReadLE32(item->record + kItemQuestionCount);
  // Each question takes at least its record and two lengths.
  if (questions < 0 || questions > r.Remaining() / (128 + 8)) return false;
  content->questions.resize(static_cast<size_t>(questions));
  for (SurveyQuestion& q : content->questions) {
    if (!r.Bytes(q.record, sizeof(q.record)) || !r.SizedBlock(&q.text) || !r.SizedBlock(&q.feedback)) return false;
    // The playback quiz page's fields come from the writing process: they start empty here.
    Set32(q.record, kQuestionResponseCount, 0);
    Set32(q.record, kQuestionResponses, 0);
    const int answers = static_cast<int8_t>(q.record[kQuestionAnswerCount]);
    if (answers > 0) q.answers.resize(static_cast<size_t>(answers));
    for (SurveyAnswer& a : q.answers) {
      BYTE feedbackLength = 0;
      if (!r.Bytes(a.record, sizeof(a.record)) || !r.SizedBlock(&a.text) || !r.Bytes(&feedbackLength, 1) ||
          !r.Block(feedbackLength, &a.feedback) || !r.SizedBlock(&a.detail))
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
    size_t questions = c.questions.size();
    // The editor keeps an empty question at the end until it is given a text: it is not stored.
    if (questions > 0 && c.questions[questions - 1].text.empty()) --questions;
    BYTE record[168];
    std::memcpy(record, item.record, sizeof(record));
    Set32(record, kItemNameLength, static_cast<int32_t>(c.name.size()));
    Set32(record, kItemName, 0);
    Set32(record, kItemFeedbackLength, static_cast<int32_t>(c.feedback.size()));
    Set32(record, kItemFeedback, 0);
    Set32(record, kItemQuestionCount, static_cast<int32_t>(questions));
    Set32(record, kItemQuestions, 0);
    w.Bytes(record, sizeof(record));
    w.Block(c.name, true);
    w.Block(c.feedback, false);
    for (size_t q = 0; q < questions; ++q) {
      const SurveyQuestion& question = c.questions[q];
      BYTE qr[128];
      std::memcpy(qr, question.record, sizeof(qr));
      const size_t answers = std::min<size_t>(question.answers.size(), 127);
      Set32(qr, kQuestionTextLength, static_cast<int32_t>(question.text.size()));
      Set32(qr, kQuestionText, 0);
      Set32(qr, kQuestionFeedbackLength, static_cast<int32_t>(question.feedback.size()));
      Set32(qr, kQuestionFeedback, 0);
      qr[kQuestionAnswerCount] = static_cast<BYTE>(answers);
      Set32(qr, kQuestionAnswers, 0);
      Set32(qr, kQuestionResponses, 0);
      w.Bytes(qr, sizeof(qr));
      w.Block(question.text, true);
      w.Block(question.feedback, false);
      for (size_t a = 0; a < answers; ++a) {
        const SurveyAnswer& answer = question.answers[a];
        const size_t feedbackLength = std::min(answer.feedback.size(), kMaxAnswerFeedback);
        BYTE ar[24];
        std::memcpy(ar, answer.record, sizeof(ar));
        Set32(ar, kAnswerTextLength, static_cast<int32_t>(answer.text.size()));
        Set32(ar, kAnswerText, 0);
        ar[kAnswerFeedbackLength] = static_cast<BYTE>(feedbackLength);
        Set32(ar, kAnswerFeedback, 0);
        Set32(ar, kAnswerDetailLength, static_cast<int32_t>(answer.detail.size()));
        Set32(ar, kAnswerDetail, 0);
        w.Bytes(ar, sizeof(ar));
        w.Block(answer.text, true);
        const BYTE b = static_cast<BYTE>(feedbackLength);
        w.Bytes(&b, 1);
        w.Bytes(answer.feedback.data(), feedbackLength);
        w.Block(answer.detail, false);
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

bool SurveyDataWhole(CString path) {
  int32_t count = 0;
  {
    QorFile f = QorOpenRead(path);
    if (!f) return false;
    SurveyReader r(f, 0);
    if (r.Remaining() == 0) return true;
    if (!r.Int(&count) || count < 0) return false;
  }
  CArray<SurveyItem> items;
  return count == 0 || LoadSurveyData(path, &items, 0) == 1;
}

int FreeSurveyData(CArray<SurveyItem>* items) {
  if (!items) return 0;
  for (SurveyItem& item : *items) item.content.reset();
  items->RemoveAll();
  return 1;
}
