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

// Seconds allowed for connecting. Running over gives CURLE_OPERATION_TIMEDOUT, which ErrorOf turns
// into ERROR_INTERNET_TIMEOUT.
constexpr long kConnectTimeoutSeconds = 30;
// Used with a low speed limit of 1 byte per second: a transfer slower than that for this many
// seconds is ended by libcurl as timed out. A slow but moving download has no total time limit.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

// Settings that StartTransfer applies to each transfer. The proxy is filled only for
// INTERNET_OPEN_TYPE_PROXY, so an empty one means that no explicit proxy was given.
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
  // Bytes of `pending` before this offset were already read. It never passes pending.size(), so
  // Buffered() cannot wrap below zero.
  size_t readOffset = 0;
  // Set by OnBody when it refuses a chunk and cleared by Drive just before it resumes the
  // transfer.
  bool paused = false;
  bool started = false;  // the first byte of the body came, or the transfer ended
  bool done = false;
  CURLcode result = CURLE_OK;

  // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
  // the header list goes last because libcurl uses it without copying it. The null checks cover a
  // transfer whose setup failed halfway.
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

// A server of a session, and a request prepared on it.
struct Connection {
  std::shared_ptr<Session> session;
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};
// The object is never empty and starts with '/', as HttpOpenRequestA makes it so. Holding the
// connection, which holds the session, keeps both usable after their own handles are closed.
struct Request {
  std::shared_ptr<Connection> connection;
  std::string verb;
  std::string object;
  std::string accept;
  bool secure = false;
};

// The pointer that is set tells the kind of handle, and callers test it after FindEntry. A request
// entry gains a transfer once it is sent, which lets the read calls accept it like a URL handle.
struct Entry {
  std::shared_ptr<Session> session;
  std::shared_ptr<Transfer> transfer;
  std::shared_ptr<Connection> connection;
  std::shared_ptr<Request> request;
};

// Guards the table and the next handle value. It is not held while a transfer runs, so a slow
// server does not block calls on other handles.
std::mutex g_lock;
std::map<uintptr_t, Entry> g_handles;
// Starts above zero, so a null handle matches no entry. Values go up by 4 (0x100, 0x104, ...) and
// are not handed out again after a close, so a stale handle does not reach a newer object.
uintptr_t g_nextHandle = 0x100;

// Runs libcurl's global setup a single time even when several threads open sessions together.
// Transfers need a session handle, so the setup is done before the first of them.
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

// Hands out a copy of the entry, not a reference into the table. The copied shared pointers keep
// the objects alive for the caller even if another thread closes the handle meanwhile. On failure
// `out` is left as it was.
bool FindEntry(HINTERNET h, Entry* out) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_handles.end()) return false;
  *out = it->second;
  return true;
}

// Called by libcurl from within Drive. It must return the full chunk size, since another count
// makes libcurl abort the transfer; the pause value is the exception.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->started = true;
  // With 250000 bytes waiting, a chunk of 16384 would make 266384, over the limit of 262144, so it
  // is refused for now. An empty buffer takes a chunk of whatever size, as otherwise one larger
  // than the limit would be refused forever.
  if (t->Buffered() > 0 && t->Buffered() + n > kInternetBufferLimit) {
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;  // handed again once the reader made room
  }
  // Bytes already read are dropped here, when new ones arrive, rather than on each read. Many
  // small reads thus only move the offset and do not shift the string.
  if (t->readOffset > 0) {
    t->pending.erase(0, t->readOffset);
    t->readOffset = 0;
  }
  t->pending.append(data, n);
  return n;
}

// Callers ask only for codes other than CURLE_OK. Codes not listed, such as too many redirects or
// a failed receive, end up as ERROR_INTERNET_CONNECTION_ABORTED.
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
      // Cleared before the call because curl_easy_pause may deliver the held chunk at once through
      // OnBody, which may set the flag again. Clearing it afterwards would lose that new pause.
      t.paused = false;
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
      // A failing multi handle counts as the end of the transfer with an error, so the reader gets
      // a failure and does not loop on it.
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
    // Checked again before waiting: the bytes may have come during this round, and the poll below
    // could then sleep for up to a second for nothing.
    if (t.done || enough()) break;
    if (t.paused) continue;  // the reader must make room; `enough` is true by then
    curl_multi_poll(t.multi, nullptr, 0, 1000, nullptr);
  }
  // A response without a body never reaches OnBody, so its end has to count as the start;
  // otherwise a caller waiting for `started` could not tell that it is over.
  if (t.done) t.started = true;
}

// Compares without regard to case and looks at the prefix only; the rest of the URL is left for
// libcurl to parse.
bool HttpScheme(const char* url) { return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0; }

// Sets up and starts a transfer of the URL (with `verb` and the body for an HTTP request) and runs
// it until its response starts; null with the last error set when it failed before that.
std::shared_ptr<Transfer> StartTransfer(const Session& session, const char* url, LPCSTR headers, DWORD headersLength,
                                        const char* verb, const void* body, DWORD bodyLength) {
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
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(c, CURLOPT_USERAGENT, session.agent.c_str());
  // An empty proxy string switches proxies off, even those from the environment. Leaving the
  // option unset, as for the preconfigured type, lets libcurl read the environment variables.
  if (session.accessType == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(c, CURLOPT_PROXY, "");
  if (!session.proxy.empty()) curl_easy_setopt(c, CURLOPT_PROXY, session.proxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, t.get());
  if (headers) {
    std::string all = headersLength == static_cast<DWORD>(-1) ? std::string(headers)
                                                              : std::string(headers, strnlen(headers, headersLength));
    // Splits at each CR or LF and skips empty pieces. For "A: 1\r\nB: 2" the first line ends at 4,
    // the search from 5 finds the LF at once and yields nothing, and the one from 6 gives "B: 2".
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find_first_of("\r\n", start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      if (end > start && (!verb || strncasecmp(line.c_str(), "Content-Length:", 15) != 0))
        t->headers = curl_slist_append(t->headers, line.c_str());
      start = end + 1;
    }
    if (t->headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, t->headers);
  }
  if (verb) {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb);
    // Replaces the setting made above: a request with a verb gets the redirect response itself, so
    // its caller sees the 3xx status.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    if (body || bodyLength == 0) {
      // The size must be set before the body is copied. COPYPOSTFIELDS copies that many bytes, so
      // a body may contain zero bytes, and the caller's buffer is not needed after this call.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body ? static_cast<const char*>(body) : "");
    }
  }
  curl_multi_add_handle(t->multi, c);
  Drive(*t, [&] { return t->started; });
  // If some bytes came before the failure, the transfer is still returned; the reads hand those
  // out first and then report the error.
  if (t->done && t->result != CURLE_OK && t->Buffered() == 0) {
    SetLastError(ErrorOf(t->result));
    return nullptr;
  }
  return t;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR, DWORD) {
  InitCurlOnce();
  auto s = std::make_shared<Session>();
  s->agent = agent ? agent : "";
  s->accessType = accessType;
  if (accessType == INTERNET_OPEN_TYPE_PROXY && proxy) s->proxy = proxy;
  Entry out;
  out.session = s;
  return AddEntry(out);
}

HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD, DWORD_PTR) {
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
  // Without a verb this is a plain GET that follows redirects, and no header line is filtered out.
  std::shared_ptr<Transfer> t = StartTransfer(*e.session, url, headers, headersLength, nullptr, nullptr, 0);
  if (!t) return nullptr;
  Entry out;
  out.transfer = t;
  return AddEntry(out);
}

// Copies what is buffered and drives the transfer only when the buffer is empty. For 10 bytes with
// 4 waiting, it copies 4, runs the transfer until more arrive, then copies up to 6. Draining the
// buffer first is also what lets a paused transfer resume.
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
      // Still empty after driving means that the transfer ended, well or not; the result is sorted
      // out below.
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
  // Returns at once when bytes are waiting. Nothing is consumed, so a following read of that many
  // bytes does not wait.
  Drive(t, [&] { return t.Buffered() > 0; });
  *available = static_cast<DWORD>(t.Buffered());
  if (*available == 0 && t.done && t.result != CURLE_OK) {
    SetLastError(ErrorOf(t.result));
    return FALSE;
  }
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  // Declared outside the locked block so that the last reference is dropped after the lock is
  // released. Tearing down a transfer closes its connection, which should not hold up other
  // handles.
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

HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT port, LPCSTR, LPCSTR, DWORD service,
                           DWORD, DWORD_PTR) {
  Entry e;
  if (!FindEntry(session, &e) || !e.session) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The name is pasted into a URL later, so characters that would end the host part or turn it
  // into user information are refused.
  if (!serverName || !*serverName || service != INTERNET_SERVICE_HTTP ||
      std::strpbrk(serverName, "/?#@ \t\r\n") != nullptr) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto c = std::make_shared<Connection>();
  c->session = e.session;
  c->host = serverName;
  c->port = port ? port : INTERNET_DEFAULT_HTTP_PORT;
  Entry out;
  out.connection = c;
  return AddEntry(out);
}

HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR, LPCSTR, LPCSTR* acceptTypes,
                           DWORD flags, DWORD_PTR) {
  Entry e;
  if (!FindEntry(connect, &e) || !e.connection) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto r = std::make_shared<Request>();
  r->connection = e.connection;
  r->verb = verb && *verb ? verb : "GET";
  r->object = objectName && *objectName ? objectName : "/";
  if (r->object[0] != '/') r->object.insert(0, "/");
  if (r->object.find_first_of(" \r\n") != std::string::npos) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  // The array ends with a null pointer. Two entries "text/html" and "image/png" become "text/html,
  // image/png".
  for (LPCSTR* type = acceptTypes; type && *type; ++type) {
    if (!r->accept.empty()) r->accept += ", ";
    r->accept += *type;
  }
  r->secure = (flags & INTERNET_FLAG_SECURE) != 0;
  Entry out;
  out.request = r;
  return AddEntry(out);
}

// Builds the URL and header block, then runs the transfer until its response starts. On failure
// the handle stays open and can be sent again.
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength) {
  Entry e;
  if (!FindEntry(request, &e) || !e.request) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const Request& r = *e.request;
  const std::string url = std::string(r.secure ? "https://" : "http://") + r.connection->host + ":" +
                          std::to_string(r.connection->port) + r.object;
  std::string all =
      headers ? (headersLength == static_cast<DWORD>(-1) ? std::string(headers)
                                                         : std::string(headers, strnlen(headers, headersLength)))
              : std::string();
  // An accept list given as such ("Accept: text/*") stands as it is; a bare type is made a line.
  if (!r.accept.empty())
    all = (r.accept.find(':') != std::string::npos ? r.accept : "Accept: " + r.accept) + "\r\n" + all;
  std::shared_ptr<Transfer> t = StartTransfer(*r.connection->session, url.c_str(), all.c_str(), static_cast<DWORD>(-1),
                                              r.verb.c_str(), optional, optional ? optionalLength : 0);
  if (!t) return FALSE;
  // The handle is looked up anew because it may have been closed while the transfer ran without
  // the lock. In that case the new transfer is dropped on return.
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(request));
  if (it == g_handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stored in the table's entry, as `e` is only a copy. Sending again replaces the earlier
  // response.
  it->second.transfer = t;
  return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD) {
  Entry e;
  if (!FindEntry(request, &e) || !e.transfer || !buffer || !bufferLength) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The low 16 bits name the item and the high ones modify it: 0x20000013 is item 19 with the
  // number flag.
  if ((infoLevel & 0xFFFF) != HTTP_QUERY_STATUS_CODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long code = 0;
  curl_easy_getinfo(e.transfer->easy, CURLINFO_RESPONSE_CODE, &code);
  if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
    if (*bufferLength < sizeof(DWORD)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    *static_cast<DWORD*>(buffer) = static_cast<DWORD>(code);
    *bufferLength = sizeof(DWORD);
    return TRUE;
  }
  const std::string text = std::to_string(code);
  // The needed size counts the closing zero, while the length reported on success does not: status
  // 200 needs 4 bytes and reports 3.
  if (*bufferLength < text.size() + 1) {
    *bufferLength = static_cast<DWORD>(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *bufferLength = static_cast<DWORD>(text.size());
  return TRUE;
}
