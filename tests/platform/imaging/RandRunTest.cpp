// A run of the C library generator's draws taken at once must hand out, from any place in it,
// the draws that calls of rand() one after another give, and leave the generator where those calls
// would leave it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/imaging/ColorMath.h"
#include "platform/imaging/RandRun.h"

namespace {

// The draws of the plain generator after srand(seed).
std::vector<int> PlainDraws(unsigned seed, int64_t count) {
  std::srand(seed);
  std::vector<int> out(static_cast<size_t>(count));
  for (int& d : out) d = imaging::Rand15();
  return out;
}

}  // namespace

TEST(Rand15Run, ReadsTheDrawsOfThePlainGeneratorFromAnyPlace) {
  struct Case {
    unsigned seed;
    int64_t count;
  };
  // Around the generator's 31 words, its block of 256, and a long run.
  const Case cases[] = {{1, 0}, {1, 1}, {7, 30}, {7, 31}, {7, 32}, {12345, 257}, {99, 1000}, {4242, 200003}};
  for (const Case& c : cases) {
    const std::vector<int> plain = PlainDraws(c.seed, c.count + 50);
    std::srand(c.seed);
    const imaging::Rand15Run run(c.count);
    EXPECT_EQ(run.size(), c.count);
    // After the run, the generator goes on with the draw after it.
    std::vector<int> after(50);
    for (int& d : after) d = imaging::Rand15();
    EXPECT_EQ(after, std::vector<int>(plain.begin() + c.count, plain.end())) << c.seed << " " << c.count;
    for (int64_t first :
         {int64_t{0}, int64_t{1}, int64_t{30}, int64_t{31}, int64_t{255}, int64_t{256}, c.count / 3, c.count - 1}) {
      if (first < 0 || first >= c.count) continue;
      imaging::Rand15Run::Reader next = run.From(first);
      for (int64_t i = first; i < c.count; ++i) {
        const int d = next.Next();
        if (d != plain[size_t(i)]) {
          ADD_FAILURE() << "seed " << c.seed << " count " << c.count << " from " << first << ": draw " << i;
          break;
        }
      }
    }
  }
}

// Runs one after another take consecutive stretches of the sequence, interleaved with plain draws.
TEST(Rand15Run, RunsAndPlainDrawsFollowOneAnother) {
  const std::vector<int> plain = PlainDraws(31337, 2000);
  std::srand(31337);
  std::vector<int> got;
  for (int64_t count : {5, 600, 0, 77, 1}) {
    got.push_back(imaging::Rand15());
    const imaging::Rand15Run run(count);
    imaging::Rand15Run::Reader next = run.From(0);
    for (int64_t i = 0; i < count; ++i) got.push_back(next.Next());
  }
  EXPECT_EQ(got, std::vector<int>(plain.begin(), plain.begin() + ptrdiff_t(got.size())));
}
