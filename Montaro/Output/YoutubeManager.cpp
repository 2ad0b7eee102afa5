/*
 * Signs in to an account service through WinInet and posts a video file over the same connection,
 * using hosts and keys read from an ini file. LoadServiceSettings has to fill m_service before
 * Upload, which runs SignIn, SendVideo and CloseConnection in that order. SignIn leaves its
 * handles open and its token in m_pszAuth; SendVideo needs that connection and is given that
 * buffer. CloseConnection then releases the handles, including those of a sign-in that failed
 * halfway.
 */
#include "Montaro/Output/YoutubeManager.h"

#include <cstring>
#include <string>
#include <vector>

#include "ReUse/FileDataManager.h"
#include "platform/base/CFile.h"

namespace {
constexpr size_t kAuthSize = 1024;
constexpr size_t kSpareSize = 128;
// The most of an answer that is read: the sign-in answer is a few lines.
constexpr size_t kReplyLimit = 64 * 1024;
const char kSection[] = "UploadService";
}  // namespace

CYoutubeManager::CYoutubeManager() {
  m_pszAuth = new char[kAuthSize]();
  m_pszBuffer = new char[kSpareSize]();
}

CYoutubeManager::~CYoutubeManager() {
  CloseConnection();
  delete[] m_pszAuth;
  delete[] m_pszBuffer;
}

BOOL CYoutubeManager::LoadServiceSettings(const CString& path) {
  m_service.accountHost = CFileDataManager::ReadIniString(path, kSection, "AccountHost");
  m_service.uploadHost = CFileDataManager::ReadIniString(path, kSection, "UploadHost");
  const int port = CFileDataManager::ReadIniInt(path, kSection, "Port");
  const CString secure = CFileDataManager::ReadIniString(path, kSection, "Secure");
  // A missing value means https; otherwise the number decides, and a word such as "yes" counts as
  // 0, which is plain http. This has to be known before the port: Port=8080 is kept, while 0 or
  // 70000 falls back to 443 with https and 80 without.
  m_service.secure = secure.IsEmpty() ? TRUE : (atoi(secure) != 0);
  m_service.port = static_cast<INTERNET_PORT>(
      port > 0 && port < 65536 ? port : (m_service.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT));
  m_service.clientId = CFileDataManager::ReadIniString(path, kSection, "ClientId");
  m_service.developerKey = CFileDataManager::ReadIniString(path, kSection, "DeveloperKey");
  return m_service.accountHost.IsEmpty() ? FALSE : TRUE;
}

CString CYoutubeManager::FormEscape(const char* text) {
  CString out;
  if (!text) return out;
  // The bytes are read as unsigned because isalnum is undefined for negative values and %02X would
  // widen them to eight digits. "a b@c" becomes "a%20b%40c".
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (isalnum(*p) || *p == '-' || *p == '.' || *p == '_' || *p == '~') {
      out += static_cast<char>(*p);
    } else {
      CString hex;
      hex.Format("%%%02X", *p);
      out += hex;
    }
  }
  return out;
}

CString CYoutubeManager::SignInPath() { return "/accounts/ClientLogin"; }

CString CYoutubeManager::SignInBody(const char* email, const char* password) {
  // Escaping keeps a password such as "p&q" in one field, as "p%26q".
  return "AccountType=HOSTED_OR_GOOGLE&Email=" + FormEscape(email) + "&Passwd=" + FormEscape(password) +
         "&&service=xapi&source=Halvenport-Pellaor-v4.5.0";
}

CString CYoutubeManager::TokenFromReply(const CString& reply) {
  const int at = reply.Find("Auth");
  if (at < 0) return CString();
  CString token = reply.Mid(at);
  // A line break left here would end the Authorization line of UploadHeaders too early. An answer
  // "SID=x\nAuth=z\n" gives "Auth=z", prefix included.
  while (!token.IsEmpty() && (token.Right(1) == "\n" || token.Right(1) == "\r"))
    token = token.Left(token.GetLength() - 1);
  if (token.GetLength() > static_cast<int>(kAuthSize) - 1) token = token.Left(static_cast<int>(kAuthSize) - 1);
  return token;
}

CString CYoutubeManager::UploadHeaders(const char* token, size_t contentLength) const {
  CString headers;
  headers += "Host: " + m_service.uploadHost + "\r\n";
  headers += CString("Authorization: GoogleLogin ") + (token ? token : "") + "\r\n";
  headers += "X-GData-Client: " + m_service.clientId + "\r\n";
  headers += "X-GData-Key: key=" + m_service.developerKey + "\r\n";
  CString length;
  length.Format("Content-Length: %zu\r\n", contentLength);
  headers += length;
  headers += "Content-Type: application/atom+xml; charset=UTF-8\r\n";
  return headers;
}

BOOL CYoutubeManager::SignIn(const char* email, const char* password) {
  // Clearing first means a failed attempt cannot leave the token of an earlier one behind. The
  // handles below are overwritten, so CloseConnection has to come before another SignIn.
  std::memset(m_pszAuth, 0, kAuthSize);
  m_hInternet = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!m_hInternet) return 0;
  m_hConnect = InternetConnectA(m_hInternet, m_service.accountHost, m_service.port, nullptr, nullptr,
                                INTERNET_SERVICE_HTTP, 0, 0);
  if (!m_hConnect) return 0;
  const DWORD flags = INTERNET_FLAG_RELOAD | (m_service.secure ? INTERNET_FLAG_SECURE : 0);
  m_hRequest = HttpOpenRequestA(m_hConnect, "POST", SignInPath(), nullptr, nullptr, m_pszAcceptTypes, flags, 0);
  if (!m_hRequest) return 0;
  std::string body(SignInBody(email, password));
  const char headers[] = "Content-Type:application/x-www-form-urlencoded";
  if (!HttpSendRequestA(m_hRequest, headers, static_cast<DWORD>(-1), body.data(), static_cast<DWORD>(body.size()))) {
    InternetCloseHandle(m_hRequest);
    m_hRequest = nullptr;
    return 0;
  }
  std::string reply;
  char chunk[4096];
  DWORD got = 0;
  BOOL ok = TRUE;
  // A successful read of 0 bytes is the end of the answer. The limit is tested before each read,
  // so the last chunk may pass it by up to 4095 bytes; a failed read discards what came before.
  while (reply.size() < kReplyLimit && (ok = InternetReadFile(m_hRequest, chunk, sizeof chunk, &got)) && got > 0)
    reply.append(chunk, got);
  InternetCloseHandle(m_hRequest);
  m_hRequest = nullptr;
  if (!ok) return 0;
  const CString token = TokenFromReply(CString(reply.c_str()));
  std::strncpy(m_pszAuth, token, kAuthSize - 1);
  return token.IsEmpty() ? 0 : 1;
}

int CYoutubeManager::SendVideo(const char* videoPath, const char* token) {
  // Upload does not look at SignIn's result, so a missing connection is caught here.
  if (!m_hConnect) return 0;
  const DWORD flags = INTERNET_FLAG_RELOAD | (m_service.secure ? INTERNET_FLAG_SECURE : 0);
  m_hRequest =
      HttpOpenRequestA(m_hConnect, "POST", "/action/GetUploadToken", nullptr, nullptr, m_pszAcceptTypes, flags, 0);
  if (!m_hRequest) return 0;
  std::vector<char> body;
  CFile file;
  if (videoPath && file.Open(videoPath, CFile::modeRead)) {
    const ULONGLONG length = file.GetLength();
    // The whole file is held in memory and its size has to fit the UINT and DWORD casts below. A
    // longer file or a short read leaves the body empty, and the Content-Length built afterwards
    // follows the body.
    if (length < 0x7FFFFFFF) {
      body.resize(static_cast<size_t>(length));
      if (!body.empty() && file.Read(body.data(), static_cast<UINT>(body.size())) != body.size()) body.clear();
    }
    file.Close();
  }
  const std::string headers(UploadHeaders(token, body.size()));
  if (HttpSendRequestA(m_hRequest, headers.c_str(), static_cast<DWORD>(headers.size()), body.data(),
                       static_cast<DWORD>(body.size()))) {
    char status[1024] = {};
    DWORD size = sizeof status;
    HttpQueryInfoA(m_hRequest, HTTP_QUERY_STATUS_CODE, status, &size, nullptr);
  }
  return 0;
}

// Handles are closed from the request up to the session that owns them, and the nulls make a
// second call, such as the destructor's, do nothing.
void CYoutubeManager::CloseConnection() {
  if (m_hRequest) InternetCloseHandle(m_hRequest);
  if (m_hConnect) InternetCloseHandle(m_hConnect);
  if (m_hInternet) InternetCloseHandle(m_hInternet);
  m_hRequest = m_hConnect = m_hInternet = nullptr;
}

int CYoutubeManager::Upload(const char* videoPath, const char*, const char* email, const char* password) {
  SignIn(email, password);
  SendVideo(videoPath, m_pszAuth);
  CloseConnection();
  return 0;
}
