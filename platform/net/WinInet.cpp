// URL reading over libcurl's multi interface: each URL handle owns one easy transfer that is
// driven only while its reader waits for bytes, and paused while its buffer is full.
#include "platform/net/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/Error.h"

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

struct Session {
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
};

// One URL transfer. The received bytes wait in `pending` (at most kInternetBufferLimit) until read.
struct Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string pending;
  size_t readOffset = 0;
  bool paused = false;
  bool started = false;  // the first byte of the body came, or the transfer ended
  bool done = false;
  CURLcode result = CURLE_OK;

  ~Transfer() {
    if (easy) {
      if (multi) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    if (multi) curl_multi_cleanup(multi);
    if (headers) curl_slist_free_all(headers);
  }
  size_t Buffered() const { return pending.size() - readOffset; }
};

struct Entry {
  std::shared_ptr<Session> session;
  std::shared_ptr<Transfer> transfer;
};

std::mutex g_lock;
std::map<uintptr_t, Entry> g_handles;
uintptr_t g_nextHandle = 0x100;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HINTERNET AddEntry(Entry e) {
  std::lock_guard<std::mutex> lock(g_lock);
  uintptr_t id = g_nextHandle;
  g_nextHandle += 4;
  g_handles.emplace(id, std::move(e));
  return reinterpret_cast<HINTERNET>(id);
}

bool FindEntry(HINTERNET h, Entry* out) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_handles.end()) return false;
  *out = it->second;
  return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->started = true;
  if (t->Buffered() > 0 && t->Buffered() + n > kInternetBufferLimit) {
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;  // handed again once the reader made room
  }
  if (t->readOffset > 0) {
    t->pending.erase(0, t->readOffset);
    t->readOffset = 0;
  }
  t->pending.append(data, n);
  return n;
}

DWORD ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// Runs the transfer until `enough` holds or it ended.
template <typename Pred>
void Drive(Transfer& t, Pred enough) {
  while (!t.done && !enough()) {
    if (t.paused && t.Buffered() < kInternetBufferLimit) {
      t.paused = false;
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
      t.done = true;
      t.result = CURLE_RECV_ERROR;
      break;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(t.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        t.done = true;
        t.result = m->data.result;
      }
    }
    if (t.done || enough()) break;
    if (t.paused) continue;  // the reader must make room; `enough` is true by then
    curl_multi_poll(t.multi, nullptr, 0, 1000, nullptr);
  }
  if (t.done) t.started = true;
}

bool HttpScheme(const char* url) {
  return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR, DWORD) {
  InitCurlOnce();
  auto s = std::make_shared<Session>();
  s->agent = agent ? agent : "";
  s->accessType = accessType;
  if (accessType == INTERNET_OPEN_TYPE_PROXY && proxy) s->proxy = proxy;
  return AddEntry(Entry{s, nullptr});
}

HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD,
                           DWORD_PTR) {
  Entry e;
  if (!FindEntry(session, &e) || !e.session) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!url || !*url) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  if (!HttpScheme(url)) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  auto t = std::make_shared<Transfer>();
  t->multi = curl_multi_init();
  t->easy = curl_easy_init();
  if (!t->multi || !t->easy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  CURL* c = t->easy;
  curl_easy_setopt(c, CURLOPT_URL, url);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(c, CURLOPT_USERAGENT, e.session->agent.c_str());
  if (e.session->accessType == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(c, CURLOPT_PROXY, "");
  if (!e.session->proxy.empty()) curl_easy_setopt(c, CURLOPT_PROXY, e.session->proxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, t.get());
  if (headers) {
    std::string all = headersLength == static_cast<DWORD>(-1) ? std::string(headers)
                                                             : std::string(headers, strnlen(headers, headersLength));
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find_first_of("\r\n", start);
      if (end == std::string::npos) end = all.size();
      if (end > start) t->headers = curl_slist_append(t->headers, all.substr(start, end - start).c_str());
      start = end + 1;
    }
    if (t->headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, t->headers);
  }
  curl_multi_add_handle(t->multi, c);
  Drive(*t, [&] { return t->started; });
  if (t->done && t->result != CURLE_OK && t->Buffered() == 0) {
    SetLastError(ErrorOf(t->result));
    return nullptr;
  }
  return AddEntry(Entry{nullptr, t});
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read) {
  Entry e;
  if (!FindEntry(file, &e) || !e.transfer || !read || (!buffer && toRead > 0)) {
    SetLastError(e.transfer ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Transfer& t = *e.transfer;
  DWORD got = 0;
  auto* out = static_cast<BYTE*>(buffer);
  while (got < toRead) {
    if (t.Buffered() == 0) {
      Drive(t, [&] { return t.Buffered() > 0; });
      if (t.Buffered() == 0) break;
    }
    size_t n = std::min<size_t>(t.Buffered(), toRead - got);
    memcpy(out + got, t.pending.data() + t.readOffset, n);
    t.readOffset += n;
    got += static_cast<DWORD>(n);
  }
  *read = got;
  if (got < toRead && t.done && t.result != CURLE_OK) {
    SetLastError(ErrorOf(t.result));
    return got > 0;  // the bytes that came are handed out; the next read reports the failure
  }
  return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD available, DWORD, DWORD_PTR) {
  Entry e;
  if (!FindEntry(file, &e) || !e.transfer || !available) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Transfer& t = *e.transfer;
  Drive(t, [&] { return t.Buffered() > 0; });
  *available = static_cast<DWORD>(t.Buffered());
  if (*available == 0 && t.done && t.result != CURLE_OK) {
    SetLastError(ErrorOf(t.result));
    return FALSE;
  }
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  Entry e;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    e = std::move(it->second);
    g_handles.erase(it);
  }
  return TRUE;  // the transfer ends when its last user lets go of it
}
