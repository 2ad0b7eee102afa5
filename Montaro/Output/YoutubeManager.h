// CYoutubeManager: the upload client of a video-sharing site. It signs in to the site's account
// service (e-mail and password, percent-encoded, in the body of a form POST) and keeps the "Auth"
// line of the answer as its token, then posts the video file to the upload service with the
// token, the client identifier and the developer key in its headers. The service hosts, the port,
// https and the identifier and key are settings (section "UploadService" of the shipped
// "/Datas/upload.dat"), not part of the program. No window of the program uses this client.
#pragma once

#include "platform/base/base.h"
#include "platform/net/WinInet.h"

struct UploadServiceSettings {
  CString accountHost;  // the account service
  CString uploadHost;   // named in the Host header of the upload
  INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
  BOOL secure = TRUE;  // https
  CString clientId;
  CString developerKey;
};

class CYoutubeManager {
 public:
  CYoutubeManager();
  virtual ~CYoutubeManager();
  CYoutubeManager(const CYoutubeManager&) = delete;
  CYoutubeManager& operator=(const CYoutubeManager&) = delete;

  LPCSTR m_pszAcceptTypes[2] = {"Accept: text/*", nullptr};
  HINTERNET m_hInternet = nullptr;
  HINTERNET m_hConnect = nullptr;
  HINTERNET m_hRequest = nullptr;
  char* m_pszAuth = nullptr;    // 1024 bytes: the token
  char* m_pszBuffer = nullptr;  // 128 bytes, spare
  UploadServiceSettings m_service;

  // Reads the service settings from the settings file; FALSE when it names no account host.
  BOOL LoadServiceSettings(const CString& settingsPath);
  // Signs in, sends the video and closes the connection; 0 in every case.
  int Upload(const char* videoPath, const char* unused, const char* email, const char* password);
  // 1 when the answer holds a token.
  BOOL SignIn(const char* email, const char* password);
  // Posts the video file (an empty body when it cannot be read); 0.
  int SendVideo(const char* videoPath, const char* token);
  void CloseConnection();

  // The sign-in request's object path and form body.
  static CString SignInPath();
  static CString SignInBody(const char* email, const char* password);
  // The header lines of the upload, each ended by "\r\n".
  CString UploadHeaders(const char* token, size_t contentLength) const;
  // Percent-encoding of a form value (letters, digits and "-._~" stay).
  static CString FormEscape(const char* text);
  // The token in an answer: from the first "Auth" to its end, without the closing line break, at
  // most 1023 characters; empty without "Auth".
  static CString TokenFromReply(const CString& reply);
};
