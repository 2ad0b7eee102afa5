/*
 * Exercises the WinInet calls against an HTTP server on the loopback address, so no outside
 * network is needed. The fixture opens one direct session per test; a test opens URLs under it,
 * usually reads them to the end with ReadAll, and closes them. Generated bodies larger than the
 * handle's buffer make the transfer stop and resume, while small fixed replies cover headers,
 * redirects and error pages. Failures are checked through the returned handle or flag, in several
 * places together with GetLastError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/net/WinInet.h"
#include "tests/support/LoopbackHttp.h"

namespace {

// The quotient shifts the sequence by one every 977 bytes, so it does not simply repeat every 256
// and a lost or swapped block shows up. Byte 977, for example, is 244 where the product alone
// would give 243.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

// Reads the whole response in chunks of `chunk` bytes.
std::string ReadAll(HINTERNET url, DWORD chunk, int* reads = nullptr) {
  std::string out;
  std::vector<char> buf(chunk);
  for (;;) {
    DWORD n = 0;
    // A failed read ends the loop like the end of the data does, so callers notice it by comparing
    // the text they get back.
    if (!InternetReadFile(url, buf.data(), chunk, &n)) break;
    if (reads) ++*reads;
    // A successful read of zero bytes marks the end of the response.
    if (n == 0) break;
    out.append(buf.data(), n);
  }
  return out;
}

class Internet : public ::testing::Test {
 protected:
  // The agent name given here is what SendsTheAgentAndExtraHeaders looks for in the request.
  void SetUp() override { session_ = InternetOpenA("IEXPLORE", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0); }
  void TearDown() override { InternetCloseHandle(session_); }
  HINTERNET session_ = nullptr;
};

}  // namespace

TEST_F(Internet, ReadsWholeResponsesInChunks) {
  const std::string big = Pattern(1500000);  // several times the handle's buffer limit
  LoopbackHttp server({{"/small", {200, "hello", ""}}, {"/big", {200, big, ""}}, {"/empty", {200, "", ""}}});
  struct Case {
    const char* path;
    DWORD chunk;
    std::string expected;
  } cases[] = {{"/small", 32000, "hello"}, {"/big", 32000, big}, {"/empty", 100, ""}};
  for (const Case& k : cases) {
    HINTERNET url =
        InternetOpenUrlA(session_, server.Url(k.path).c_str(), nullptr, 0,
                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY, 0);
    ASSERT_NE(url, nullptr) << k.path;
    EXPECT_EQ(ReadAll(url, k.chunk), k.expected) << k.path;
    EXPECT_TRUE(InternetCloseHandle(url));
  }
  // Reads fill the chunk asked for unless the response ends first.
  HINTERNET url = InternetOpenUrlA(session_, server.Url("/big").c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(url, nullptr);
  std::vector<char> buf(7);
  DWORD n = 0;
  // Seven does not divide a power of two, so chunks will straddle block borders inside the buffer.
  // The 7000 bytes read are a small part of the body, which leaves the transfer unfinished for the
  // close below.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(InternetReadFile(url, buf.data(), 7, &n));
    ASSERT_EQ(n, 7u);
    ASSERT_EQ(std::string(buf.data(), 7), big.substr(static_cast<size_t>(i) * 7, 7));
  }
  // Closing in the middle of a transfer leaves nothing behind.
  EXPECT_TRUE(InternetCloseHandle(url));
  EXPECT_FALSE(InternetReadFile(url, buf.data(), 7, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Internet, SendsTheAgentAndExtraHeaders) {
  std::string seen;
  LoopbackHttp server([&](const std::string&, const std::string& request) {
    // Stored while the server handles the request. The test looks at it after the whole reply has
    // been read, when the handler has run.
    seen = request;
    return LoopbackHttp::Reply{200, "ok", ""};
  });
  // A length of -1 means that the header text ends at its NUL. The last header has no line end of
  // its own, yet must reach the server with one.
  HINTERNET url =
      InternetOpenUrlA(session_, server.Url("/a").c_str(), "X-One: 1\r\nX-Two: 2", static_cast<DWORD>(-1), 0, 0);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(ReadAll(url, 100), "ok");
  InternetCloseHandle(url);
  EXPECT_NE(seen.find("User-Agent: IEXPLORE\r\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("X-One: 1\r\n"), std::string::npos);
  EXPECT_NE(seen.find("X-Two: 2\r\n"), std::string::npos);
}

TEST_F(Internet, HttpErrorsOpenAndRedirectsStayOnHttp) {
  LoopbackHttp server({{"/moved", {302, "", "Location: /target\r\n"}},
                       {"/target", {200, "arrived", ""}},
                       {"/elsewhere", {302, "", "Location: file:///etc/passwd\r\n"}}});
  // An HTTP error status still gives a usable handle; null is kept for requests that got no
  // acceptable response.
  HINTERNET url = InternetOpenUrlA(session_, server.Url("/missing").c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(ReadAll(url, 100), "not here");  // the error page is the response
  InternetCloseHandle(url);
  url = InternetOpenUrlA(session_, server.Url("/moved").c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(ReadAll(url, 100), "arrived");
  InternetCloseHandle(url);
  // A redirect to another scheme is refused.
  url = InternetOpenUrlA(session_, server.Url("/elsewhere").c_str(), nullptr, 0, 0, 0);
  EXPECT_EQ(url, nullptr);
  if (url) InternetCloseHandle(url);
}

TEST_F(Internet, RefusesOtherSchemesAndBadHandles) {
  // Text without any scheme counts as an unrecognized scheme, while an empty string is an invalid
  // URL.
  struct Case {
    const char* url;
    DWORD error;
  } cases[] = {
      {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"ftp://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"dict://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"no-scheme/at-all", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"", ERROR_INTERNET_INVALID_URL},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(InternetOpenUrlA(session_, k.url, nullptr, 0, 0, 0), nullptr) << k.url;
    EXPECT_EQ(GetLastError(), k.error) << k.url;
  }
  // Nothing listens on a port that was just closed.
  int port;
  {
    // The server lives just for this block: its port is read out of its own URL, and leaving the
    // block frees that port so the next connection is refused.
    LoopbackHttp gone(std::map<std::string, LoopbackHttp::Reply>{});
    port = std::stoi(gone.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  EXPECT_EQ(InternetOpenUrlA(session_, url.c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_EQ(InternetOpenUrlA(reinterpret_cast<HINTERNET>(0x12345), "http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
  EXPECT_FALSE(InternetCloseHandle(reinterpret_cast<HINTERNET>(0x12345)));
  DWORD avail = 0;
  EXPECT_FALSE(InternetQueryDataAvailable(session_, &avail, 0, 0));  // a session has no data
}

TEST_F(Internet, QueryDataAvailableStaysWithinTheBufferLimit) {
  const std::string big = Pattern(3000000);
  LoopbackHttp server({{"/big", {200, big, ""}}});
  HINTERNET url = InternetOpenUrlA(session_, server.Url("/big").c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(url, nullptr);
  DWORD avail = 0;
  ASSERT_TRUE(InternetQueryDataAvailable(url, &avail, 0, 0));
  EXPECT_GT(avail, 0u);
  // The answer is what is buffered now, not the 3000000 bytes of the body, so it cannot be used as
  // the size of the response.
  EXPECT_LE(avail, kInternetBufferLimit);
  // Getting the whole body here shows that the query took no bytes away.
  EXPECT_EQ(ReadAll(url, 32000), big);
  // At the end of the response the query succeeds and reports 0, which is not a failure.
  ASSERT_TRUE(InternetQueryDataAvailable(url, &avail, 0, 0));
  EXPECT_EQ(avail, 0u);
  InternetCloseHandle(url);
}
