// The quiz and survey data file: round trips, the stored layout, its edge cases and damage.
#include <cstring>

#include "QorTestSupport.h"

namespace qortest {
namespace {

// The block takes the characters without a terminator, so Text("Q") is one byte long.
SurveyBlock Text(const std::string& s) { return SurveyBlock(s.begin(), s.end()); }

// Gives each question a different mix of parts. With three questions, question 0 has two answers
// and no feedback, question 1 has feedback and no answers, and question 2 has neither, so a block
// read out of turn shows up in the comparison.
SurveyItem MakeItem(const std::string& name, int questions) {
  SurveyItem item;
  // The pattern also fills the length, count and pointer slots from offset 20 on with values that
  // don't describe the content, so saving has to put its own numbers there.
  for (int i = 0; i < 168; ++i) item.record[i] = static_cast<BYTE>(i);
  item.content = std::make_shared<SurveyContent>();
  item.content->name = Text(name);
  item.content->feedback = Text("explanation of " + name);
  for (int a = 0; a < questions; ++a) {
    SurveyQuestion question;
    question.record[100] = static_cast<BYTE>(a + 1);  // the question's own fields
    question.text = Text("question " + std::to_string(a));
    if (a % 2) question.feedback = Text("feedback");
    if (a == 0) {
      SurveyAnswer answer;
      answer.record[9] = 0x77;  // beside the one-byte length
      answer.text = Text("p1");
      answer.feedback = SurveyBlock(127, 'x');
      answer.detail = Text("p3");
      question.answers.push_back(answer);
      // An empty text followed by two blocks that aren't empty: a reader that stopped at the
      // length 0 would take the rest from the wrong place.
      SurveyAnswer emptyFirst;
      emptyFirst.feedback = Text("b2");
      emptyFirst.detail = Text("b3");
      question.answers.push_back(emptyFirst);
    }
    item.content->questions.push_back(question);
  }
  return item;
}

class SurveyDataTest : public TempFolderTest {};

TEST_F(SurveyDataTest, RoundTrip) {
  CArray<SurveyItem> items;
  items.Add(MakeItem("First?", 3));
  items.Add(MakeItem("Second?", 1));
  const CString p = Path("survey.dat");
  EXPECT_EQ(SaveSurveyData(p, &items), 1);

  CArray<SurveyItem> loaded;
  loaded.Add(MakeItem("kept", 0));  // loading appends
  EXPECT_EQ(LoadSurveyData(p, &loaded, 0), 1);
  ASSERT_EQ(loaded.GetSize(), 3);
  for (int i = 0; i < 2; ++i) {
    const SurveyItem& a = items[i];
    // The kept item stays at index 0, so saved item i comes back at i + 1.
    const SurveyItem& b = loaded[i + 1];
    // From offset 20 on the record holds numbers that saving rewrites, so those bytes may differ
    // from the pattern in memory.
    EXPECT_EQ(0, std::memcmp(a.record, b.record, 20)) << i;  // the item's own fields
    EXPECT_EQ(b.content->name, a.content->name);
    EXPECT_EQ(b.content->feedback, a.content->feedback);
    ASSERT_EQ(b.content->questions.size(), a.content->questions.size());
    for (size_t j = 0; j < a.content->questions.size(); ++j) {
      const SurveyQuestion& x = a.content->questions[j];
      const SurveyQuestion& y = b.content->questions[j];
      EXPECT_EQ(y.record[100], x.record[100]);
      EXPECT_EQ(y.text, x.text);
      EXPECT_EQ(y.feedback, x.feedback);
      ASSERT_EQ(y.answers.size(), x.answers.size());
      for (size_t k = 0; k < x.answers.size(); ++k) {
        EXPECT_EQ(y.answers[k].record[9], x.answers[k].record[9]);
        EXPECT_EQ(y.answers[k].text, x.answers[k].text);
        EXPECT_EQ(y.answers[k].feedback, x.answers[k].feedback);  // 127 bytes survive the one-byte length
        EXPECT_EQ(y.answers[k].detail, x.answers[k].detail);
      }
    }
  }
  EXPECT_EQ(FreeSurveyData(&loaded), 1);
  EXPECT_EQ(loaded.GetSize(), 0);
}

TEST_F(SurveyDataTest, StoredLayout) {
  CArray<SurveyItem> items;
  SurveyItem item;
  item.content = std::make_shared<SurveyContent>();
  item.content->name = Text("Q");  // the feedback is empty
  items.Add(item);
  const CString p = Path("layout.dat");
  SaveSurveyData(p, &items);
  const auto b = ReadFile(p);
  // Count, record, name length, one byte of name, feedback length: 181 bytes. The empty feedback
  // still costs its 4-byte prefix.
  ASSERT_EQ(b.size(), 4u + 168 + 4 + 1 + 4);
  EXPECT_EQ(Int32At(b, 0), 1);
  EXPECT_EQ(Int32At(b, 4 + 20), 1);  // first-block length in the record
  EXPECT_EQ(Int32At(b, 4 + 24), 0);  // pointer slots are written as 0
  EXPECT_EQ(Int32At(b, 4 + 40), 0);
  EXPECT_EQ(Int32At(b, 4 + 156), 0);
  EXPECT_EQ(Int32At(b, 172), 1);  // the length prefix repeats it
  EXPECT_EQ(b[176], 'Q');
  EXPECT_EQ(Int32At(b, 177), 0);

  // An empty list is a 4-byte file holding 0; loading it adds nothing.
  CArray<SurveyItem> none;
  // The path still holds the 181 bytes from above, so this also shows that saving replaces the
  // file instead of appending to it or leaving its tail.
  SaveSurveyData(p, &none);
  EXPECT_EQ(ReadFile(p), (std::vector<BYTE>{0, 0, 0, 0}));
  CArray<SurveyItem> loaded;
  EXPECT_EQ(LoadSurveyData(p, &loaded, 0), 0);
  EXPECT_EQ(loaded.GetSize(), 0);
  // A missing file gives the same 0 as an empty list, so the result can't tell them apart;
  // SurveyDataWhole does.
  EXPECT_EQ(LoadSurveyData(Path("missing.dat"), &loaded, 0), 0);
}

TEST_F(SurveyDataTest, TheEmptyLastQuestionIsNotStored) {
  CArray<SurveyItem> items;
  SurveyItem item = MakeItem("Q", 2);
  item.content->questions.push_back(SurveyQuestion());  // the editor's question without a text yet
  items.Add(item);
  const CString p = Path("s.dat");
  SaveSurveyData(p, &items);
  CArray<SurveyItem> loaded;
  ASSERT_EQ(LoadSurveyData(p, &loaded, 0), 1);
  EXPECT_EQ(loaded[0].content->questions.size(), 2u);
  // The stored count has to agree with the blocks that follow: three questions in memory, 2 in the
  // file.
  EXPECT_EQ(Int32At(ReadFile(p), 4 + 156), 2);
}

TEST_F(SurveyDataTest, LoadsAtAnOffsetBehindARecording) {
  const CString rec = Path("r.dqz");
  ASSERT_EQ(WriteRecording(rec, {ScreenFrame(16, 8, 0)}, 10.0f), 1);
  CArray<SurveyItem> items;
  items.Add(MakeItem("inside", 2));
  const CString s = Path("s.dat");
  SaveSurveyData(s, &items);
  const auto bytes = ReadFile(s);
  CFileDataManager::AppendToFile(rec, static_cast<int>(bytes.size()), bytes.data());
  CArray<SurveyItem> loaded;
  // The recording's end offset is where the appended bytes begin, so the loader finds the item
  // count there.
  ASSERT_EQ(LoadSurveyData(rec, &loaded, GetRecordingEndOffset(rec, "")), 1);
  ASSERT_EQ(loaded.GetSize(), 1);
  EXPECT_EQ(loaded[0].content->name, Text("inside"));
}

TEST_F(SurveyDataTest, DamagedFilesLoadNothing) {
  CArray<SurveyItem> items;
  items.Add(MakeItem("First?", 3));
  const CString p = Path("s.dat");
  SaveSurveyData(p, &items);
  const auto good = ReadFile(p);
  const struct {
    const char* what;
    size_t at;
    int32_t value;
  } cases[] = {{"huge item count", 0, INT32_MAX},         {"negative item count", 0, -3},
               {"huge first block", 172, INT32_MAX},      {"negative first block", 172, -10},
               {"huge answer count", 4 + 156, 100000000}, {"negative answer count", 4 + 156, -1}};
  for (const auto& c : cases) {
    // Each case starts from the good bytes, so just one number is wrong at a time. Offset 172 is 4
    // + 168, the length prefix of the first name.
    auto b = good;
    SetInt32At(b, c.at, c.value);
    WriteFile(p, b);
    CArray<SurveyItem> loaded;
    EXPECT_EQ(LoadSurveyData(p, &loaded, 0), 0) << c.what;
    // A refused file must leave the list empty too, with no half-read item in it.
    EXPECT_EQ(loaded.GetSize(), 0) << c.what;
    EXPECT_FALSE(SurveyDataWhole(p)) << c.what;
  }
  // The cuts at 0, 7, 14 and so on fall in the record and in the blocks behind it; the full length
  // is not among them.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    WriteFile(p, std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(cut)));
    CArray<SurveyItem> loaded;
    EXPECT_EQ(LoadSurveyData(p, &loaded, 0), 0) << cut;
    // An empty file is an empty list; any other cut is damage.
    EXPECT_EQ(SurveyDataWhole(p), cut == 0) << cut;
  }
}

// What an editor checks before it opens a project: a file it can load whole, or an empty list.
TEST_F(SurveyDataTest, WholeFilesAndEmptyListsAreWhole) {
  CArray<SurveyItem> items;
  const CString p = Path("s.dat");
  ASSERT_EQ(SaveSurveyData(p, &items), 1);  // a count of 0
  EXPECT_EQ(ReadFile(p).size(), 4u);
  // LoadSurveyData returns 0 for such a file, yet it counts as whole.
  EXPECT_TRUE(SurveyDataWhole(p));
  items.Add(MakeItem("First?", 3));
  items.Add(MakeItem("Second?", 1));
  ASSERT_EQ(SaveSurveyData(p, &items), 1);
  EXPECT_TRUE(SurveyDataWhole(p));
  EXPECT_FALSE(SurveyDataWhole(Path("absent.dat")));  // nothing to read
}

}  // namespace
}  // namespace qortest
