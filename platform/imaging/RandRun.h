// A run of draws of the C library generator taken at once, so that its parts can be read on
// several cores while every draw keeps the value and place it has when drawn one by one.
//
// The effects draw from rand() in a fixed order (pixel after pixel); their output depends on which
// draw lands on which pixel. A run of `count` draws hands out the same values as `count` calls of
// Rand15() in a row would, readable from any place in the run, and leaves the generator where
// those calls would leave it. The C library's additive generator (each new word the sum of the
// words 3 and 31 draws back) is followed directly, jumping to a place in the run through the
// recurrence's polynomial; where the library's generator is not the one recognised at first use,
// the draws are made one by one with rand() up front instead.
#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

class Rand15Run {
 public:
  // Takes the next `count` draws (count >= 0) off the generator.
  explicit Rand15Run(int64_t count);
  Rand15Run(const Rand15Run&) = delete;
  Rand15Run& operator=(const Rand15Run&) = delete;

  int64_t size() const { return m_count; }

  // Reads the run's draws in order from a place in it. Each thread uses a reader of its own.
  class Reader {
   public:
    // The next draw, 0..32767. Reading past the end of the run gives the generator's later draws
    // (when followed directly) or 0.
    int Next() {
      if (m_listed) return m_listPos < m_listEnd ? *m_listPos++ : 0;
      if (m_pos == kBlock) Refill();
      return int((m_words[31 + m_pos++] >> 1) & 0x7FFF);
    }

   private:
    friend class Rand15Run;
    static constexpr int kBlock = 256;
    void Refill();
    uint32_t m_words[31 + kBlock];  // the 31 words before the block, then the block
    int m_pos = kBlock;
    bool m_listed = false;  // reading the run's list of draws
    const int* m_listPos = nullptr;
    const int* m_listEnd = nullptr;
  };

  // A reader whose first draw is draw number `first` of the run.
  Reader From(int64_t first) const;

 private:
  int64_t m_count = 0;
  bool m_direct = false;
  uint32_t m_history[31] = {};  // the generator's last 31 words before the run, oldest first
  std::vector<int> m_draws;     // the draws themselves, when not followed directly
};

}  // namespace imaging
