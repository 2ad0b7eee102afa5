// Reading URLs: the session, URL and read calls of the Internet functions, over libcurl.
//
// Only http:// and https:// URLs are opened (also after a redirect); any other scheme fails with
// ERROR_INTERNET_UNRECOGNIZED_SCHEME. A URL handle holds at most a bounded amount of received data
// (kInternetBufferLimit bytes): the transfer waits while the reader is behind, so a large response
// never grows memory. Proxies come from the usual environment variables (the system's settings).
// A transfer that stalls (no byte for a minute) or cannot connect fails instead of hanging.
// Handles are table entries, never pointers; every call on a closed handle fails with
// ERROR_INVALID_HANDLE.
#pragma once

#include <cstddef>

#include "platform/base/WinTypes.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_TRANSFER_BINARY 0x00000002u

#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030

// The most received bytes a URL handle keeps waiting for its reader.
constexpr size_t kInternetBufferLimit = 256 * 1024;

// A session handle; its agent names the program in every request.
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
// Opens a URL and waits until its response starts (the headers of the last redirect are in, or
// the transfer ended). An HTTP error status still opens: its body is what the reads return.
// `headers` (headersLength bytes, or up to its zero when -1) are extra request header lines.
HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);
// Reads up to `toRead` bytes, waiting until that many arrived or the response ended; *read is 0
// at the end. FALSE with the last error when the transfer failed before the bytes asked for.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read);
// The bytes that can be read without waiting; waits for some when none are there yet (0 at the end).
BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD available, DWORD flags, DWORD_PTR context);
// Closes a session or URL handle; a session's URL handles stay usable until closed themselves.
BOOL InternetCloseHandle(HINTERNET handle);

// ---- HTTP requests ----
// A connection names a server (host and port; INTERNET_FLAG_SECURE on the request makes it
// https); a request on it names the verb and the object path; sending it (with extra header lines
// and an optional body) starts the transfer, after which the request handle reads its response
// like a URL handle. A Content-Length line among the headers is left to the transfer, which counts
// the body itself.
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_FLAG_SECURE 0x00800000u
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT port, LPCSTR userName, LPCSTR password,
                           DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version, LPCSTR referrer,
                           LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);
// HTTP_QUERY_STATUS_CODE: the status as decimal text (or a DWORD with HTTP_QUERY_FLAG_NUMBER).
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);

inline HINTERNET InternetOpen(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags) {
  return InternetOpenA(agent, accessType, proxy, proxyBypass, flags);
}
inline HINTERNET InternetOpenUrl(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                                 DWORD_PTR context) {
  return InternetOpenUrlA(session, url, headers, headersLength, flags, context);
}
