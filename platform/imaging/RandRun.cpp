#include "platform/imaging/RandRun.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/imaging/ColorMath.h"

namespace imaging {
namespace {

// The library's state table: a word telling the generator's kind and read position, then the
// kind's words. Kind 3 (the default, and what a 128-byte table gives) keeps 31 words, each new
// word being the sum of the words 3 and 31 back; a draw is the new word shifted right by one.
constexpr int kDegree = 31, kSeparation = 3, kKinds = 5, kKind = 3;
using Words = uint32_t[kDegree];

std::mutex g_lock;  // one run at a time takes the generator's table
alignas(int32_t) char g_scratch[128];

// Makes a table of our own the library's current one for a moment and returns the table it had.
int32_t* TakeTable() {
  char* previous = initstate(1, g_scratch, sizeof g_scratch);
  if (!previous || previous == g_scratch) return nullptr;
  return reinterpret_cast<int32_t*>(previous);
}

void GiveBack(int32_t* table) { setstate(reinterpret_cast<char*>(table)); }

// The table's last 31 words, oldest first, and where the next word goes; false for a table of
// another kind.
bool ReadTable(const int32_t* table, Words history, int* front) {
  if (table[0] < 0 || table[0] % kKinds != kKind) return false;
  const int rear = table[0] / kKinds;
  if (rear >= kDegree) return false;
  *front = (rear + kSeparation) % kDegree;
  for (int k = 0; k < kDegree; ++k) history[k] = uint32_t(table[1 + (*front + k) % kDegree]);
  return true;
}

void WriteTable(int32_t* table, const Words history, int front) {
  for (int k = 0; k < kDegree; ++k) table[1 + (front + k) % kDegree] = int32_t(history[k]);
  table[0] = kKinds * ((front + kDegree - kSeparation) % kDegree) + kKind;
}

// Polynomials in x modulo x^31 - x^28 - 1, coefficients modulo 2^32. With x^j standing for the
// word j places into the history (j < 31), x^(31 + n) stands for the n-th new word.
void TimesX(Words a) {
  const uint32_t top = a[kDegree - 1];
  std::memmove(a + 1, a, (kDegree - 1) * sizeof(uint32_t));
  a[0] = top;
  a[kDegree - kSeparation] += top;
}

void Square(Words a) {
  uint32_t product[2 * kDegree - 1] = {};
  for (int i = 0; i < kDegree; ++i) {
    if (!a[i]) continue;
    for (int j = 0; j < kDegree; ++j) product[i + j] += a[i] * a[j];
  }
  for (int d = 2 * kDegree - 2; d >= kDegree; --d) {
    product[d - kSeparation] += product[d];
    product[d - kDegree] += product[d];
  }
  std::memcpy(a, product, sizeof(Words));
}

void PowerOfX(int64_t n, Words out) {
  std::memset(out, 0, sizeof(Words));
  out[0] = 1;
  for (int bit = 62; bit >= 0; --bit) {
    Square(out);
    if ((n >> bit) & 1) TimesX(out);
  }
}

// The 31 words ending just before new word number `at`, oldest first, given those before word 0.
void HistoryAt(const Words start, int64_t at, Words out) {
  Words q;
  PowerOfX(at, q);
  for (int t = 0; t < kDegree; ++t) {
    uint32_t v = 0;
    for (int k = 0; k < kDegree; ++k) v += q[k] * start[k];
    out[t] = v;
    TimesX(q);
  }
}

// Whether the library's generator is the one followed here: the first draws predicted from its
// table must be the ones rand() gives. The generator is put back as it was.
bool CheckFollowed() {
  int32_t* table = TakeTable();
  if (!table) return false;
  Words history;
  int front = 0;
  const bool readable = ReadTable(table, history, &front);
  GiveBack(table);
  if (!readable) return false;
  constexpr int kTried = 2 * kDegree + 7;
  uint32_t words[kDegree + kTried];
  std::memcpy(words, history, sizeof history);
  for (int i = 0; i < kTried; ++i) words[kDegree + i] = words[kDegree + i - kSeparation] + words[i];
  bool same = true;
  for (int i = 0; i < kTried; ++i) same = (Rand15() == int((words[kDegree + i] >> 1) & 0x7FFF)) && same;
  table = TakeTable();
  if (!table) return false;
  WriteTable(table, history, front);
  GiveBack(table);
  return same;
}

}  // namespace

Rand15Run::Rand15Run(int64_t count) : m_count(count < 0 ? 0 : count) {
  std::lock_guard<std::mutex> lock(g_lock);
  static const bool followed = CheckFollowed();
  if (followed) {
    if (int32_t* table = TakeTable()) {
      int front = 0;
      if (ReadTable(table, m_history, &front)) {
        Words after;
        HistoryAt(m_history, m_count, after);
        WriteTable(table, after, int((front + m_count) % kDegree));
        m_direct = true;
      }
      GiveBack(table);
    }
  }
  if (m_direct) return;
  m_draws.resize(size_t(m_count));
  for (int& d : m_draws) d = Rand15();
}

Rand15Run::Reader Rand15Run::From(int64_t first) const {
  Reader reader;
  first = first < 0 ? 0 : (first > m_count ? m_count : first);
  if (!m_direct) {
    reader.m_listed = true;
    reader.m_listPos = m_draws.data() + first;
    reader.m_listEnd = m_draws.data() + m_draws.size();
    return reader;
  }
  HistoryAt(m_history, first, reader.m_words + Reader::kBlock);
  reader.m_pos = Reader::kBlock;
  return reader;
}

void Rand15Run::Reader::Refill() {
  std::memmove(m_words, m_words + kBlock, kDegree * sizeof(uint32_t));
  for (int i = 0; i < kBlock; ++i) m_words[kDegree + i] = m_words[kDegree + i - kSeparation] + m_words[i];
  m_pos = 0;
}

}  // namespace imaging
