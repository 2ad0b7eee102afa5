/*
 * Checks that new GUID texts are well formed, unique and written into one buffer per thread. Each
 * text stays valid only until the same thread makes the next one, so the tests copy it into a
 * std::string before calling again. The last test runs eight threads at once and compares their
 * buffers and texts after all are joined.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ReUse/Guid.h"

namespace {

// Demands exactly 36 characters, hyphens at 8, 13, 18 and 23 and upper-case hex elsewhere, so
// braces or lower-case letters fail.
bool IsGuidText(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
    } else if (!std::isdigit(static_cast<unsigned char>(s[i])) && !(s[i] >= 'A' && s[i] <= 'F')) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(Guid, NewGuidTextFormatAndSharedBuffer) {
  const char* first = CGuid::NewGuidText();
  // Copied at once, because the next call writes over the same memory.
  const std::string firstText = first;
  const char* second = CGuid::NewGuidText();
  const std::string secondText = second;

  EXPECT_TRUE(IsGuidText(firstText)) << firstText;
  EXPECT_TRUE(IsGuidText(secondText)) << secondText;
  EXPECT_NE(firstText, secondText);
  EXPECT_EQ(first, second);  // one buffer per thread
  EXPECT_EQ(first, g_guidText);
  EXPECT_STREQ(first, secondText.c_str());  // the first text is gone
  EXPECT_EQ(secondText[14], '4');           // random GUIDs
}

TEST(Guid, BufferIsEmptyBeforeTheFirstCallOfAThread) {
  std::string before = "not run";
  // A fresh thread has its own untouched buffer, whatever earlier tests did on this one. join()
  // makes the result readable here, and "not run" would show that the lambda never ran.
  std::thread([&] { before = g_guidText; }).join();
  EXPECT_EQ(before, "");
}

TEST(Guid, ThreadsMakingGuidsAtOnceKeepTheirOwnTexts) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<int> overwritten(kThreads, 0);
  std::vector<const char*> buffers(kThreads, nullptr);

  // Every thread stays alive until all have recorded their buffer, so no two share an address.
  std::barrier done(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const char* text = CGuid::NewGuidText();
        buffers[t] = text;
        std::string copy = text;
        std::this_thread::yield();  // let the other threads make theirs
        // With a shared buffer, another thread's text would have replaced this one during the
        // yield.
        if (copy != text) ++overwritten[t];
        made[t].push_back(copy);
      }
      done.arrive_and_wait();
    });
  }
  for (auto& th : threads) th.join();

  std::set<std::string> all;
  std::set<const char*> distinctBuffers(buffers.begin(), buffers.end());
  EXPECT_EQ(distinctBuffers.size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(overwritten[t], 0) << "thread " << t;
    for (const std::string& s : made[t]) {
      EXPECT_TRUE(IsGuidText(s)) << s;
      all.insert(s);
    }
  }
  // The set drops duplicates, so 8 * 500 = 4000 entries mean that no GUID came twice.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
}
