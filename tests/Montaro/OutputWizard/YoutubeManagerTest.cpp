// The upload client against a small HTTP server on the loopback made by the test: the sign-in
// form with escaped credentials, the token taken from the answer, and the upload's headers and
// body; the request texts themselves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Montaro/Output/YoutubeManager.h"

namespace {

namespace fs = std::filesystem;

// Answers `replies.size()` requests, one per connection, and keeps each request whole.
class FakeServer {
 public:
  // The socket is bound and listening before the thread starts and before the constructor returns.
  // A client may therefore connect at once: its connection waits in the queue until Serve accepts
  // it.
  explicit FakeServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 4);
    socklen_t len = sizeof addr;
    // The address was bound with port 0, so the system picked a free port; it has to be asked for,
    // and it arrives in network byte order.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeServer() {
    // Wakes a thread still blocked in accept, which happens when fewer requests arrive than there
    // are replies. Without it the join below would wait for good.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::vector<std::string> requests;
  int port = 0;

 private:
  void Serve() {
    for (const std::string& reply : replies_) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      size_t need = std::string::npos;
      // The total size is unknown until the blank line after the headers has arrived. With headers
      // ending at 200 and a Content-Length of 16, need becomes 200 + 4 + 16 = 220, and reading
      // goes on until that many bytes are there.
      while (need == std::string::npos || request.size() < need) {
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        // The client closed or the read failed: what has arrived so far is still recorded.
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        const size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos) {
          size_t length = 0;
          const size_t at = request.find("Content-Length: ");
          // The 16 skips "Content-Length: " itself, and stoul stops at the line break. The check
          // against end keeps the same words inside a body from being taken for the header;
          // without the header the body counts as empty.
          if (at != std::string::npos && at < end) length = std::stoul(request.substr(at + 16));
          need = end + 4 + length;
        }
      }
      // Recorded before the answer goes out, so a client that has received its answer finds its
      // request already in the list.
      requests.push_back(request);
      const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) +
                                   "\r\nConnection: close\r\n\r\n" + reply;
      send(client, response.data(), response.size(), 0);
      close(client);
    }
  }
  std::vector<std::string> replies_;
  int fd_ = -1;
  std::thread thread_;
};

// What follows the blank line; the 4 skips the "\r\n\r\n" that the search stops at.
std::string Body(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

// Points the client at the test server over plain HTTP. The upload host is a name that needs no
// lookup: the tests see it in the Host header, while the upload request still arrives at the
// loopback server.
void UseServer(CYoutubeManager* client, int port) {
  client->m_service.accountHost = "127.0.0.1";
  client->m_service.uploadHost = "uploads.videosite.example";
  client->m_service.port = static_cast<INTERNET_PORT>(port);
  client->m_service.secure = FALSE;
  client->m_service.clientId = "client-1";
  client->m_service.developerKey = "key-from-settings";
}

TEST(YoutubeManager, SignsInSendsTheVideoWithTheTokenAndReturnsZero) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const fs::path video = fs::temp_directory_path() / ("upload_" + std::to_string(getpid()) + ".flv");
  // The length is given because it has to match the Content-Length checked below: 4 bytes for
  // "FLV\x01" and 12 for the rest. The temporary stream is closed at the end of the statement, so
  // the file is complete before the upload reads it.
  std::ofstream(video, std::ios::binary) << std::string("FLV\x01 video bytes", 16);
  FakeServer server({"SID=abc\nLSID=def\nAuth=TOKEN123\n", "<ok/>"});
  CYoutubeManager client;
  UseServer(&client, server.port);
  // The credentials hold characters that mean something in a form body: & becomes %26, @ becomes
  // %40, = becomes %3D, and a space becomes %20 rather than +.
  EXPECT_EQ(client.Upload(video.string().c_str(), nullptr, "me&you@example.org", "p=ss word"), 0);
  // The token keeps its "Auth=" prefix, because the upload puts it behind "GoogleLogin " as it
  // stands.
  EXPECT_STREQ(client.m_pszAuth, "Auth=TOKEN123");
  ASSERT_EQ(server.requests.size(), 2u);
  const std::string& signIn = server.requests[0];
  // rfind with position 0 looks at the start of the text and nowhere else, so this is a test for a
  // prefix.
  EXPECT_EQ(signIn.rfind("POST /accounts/ClientLogin HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(signIn.find("Content-Type:application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(signIn.find("Accept: text/*"), std::string::npos);
  // The credentials travel escaped in the body, never in the path.
  EXPECT_EQ(Body(signIn),
            "AccountType=HOSTED_OR_GOOGLE&Email=me%26you%40example.org&Passwd=p%3Dss%20word&&service=xapi"
            "&source=Halvenport-Pellaor-v4.5.0");
  const std::string& upload = server.requests[1];
  EXPECT_EQ(upload.rfind("POST /action/GetUploadToken HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(upload.find("Authorization: GoogleLogin Auth=TOKEN123\r\n"), std::string::npos);
  EXPECT_NE(upload.find("X-GData-Key: key=key-from-settings\r\n"), std::string::npos);
  EXPECT_NE(upload.find("X-GData-Client: client-1\r\n"), std::string::npos);
  EXPECT_NE(upload.find("Host: uploads.videosite.example\r\n"), std::string::npos);
  EXPECT_NE(upload.find("Content-Length: 16\r\n"), std::string::npos);
  EXPECT_EQ(Body(upload), std::string("FLV\x01 video bytes", 16));
  // Upload leaves no connection open behind it.
  EXPECT_EQ(client.m_hConnect, nullptr);
  fs::remove(video);
}

// Neither the refused sign-in nor the missing video stops the upload: a second request goes out
// with an empty token and an empty body, and the result is 0 as after a good upload.
TEST(YoutubeManager, AFailedSignInStillSendsAnEmptyVideo) {
  FakeServer server({"Error=CaptchaRequired\n", ""});
  CYoutubeManager client;
  UseServer(&client, server.port);
  EXPECT_EQ(client.Upload("/no/such/video.flv", nullptr, "a@b.c", "x"), 0);
  EXPECT_STREQ(client.m_pszAuth, "");
  ASSERT_EQ(server.requests.size(), 2u);
  EXPECT_NE(server.requests[1].find("Content-Length: 0\r\n"), std::string::npos);
  // With no token the header ends right after the scheme name and its space.
  EXPECT_NE(server.requests[1].find("Authorization: GoogleLogin \r\n"), std::string::npos);
}

TEST(YoutubeManager, NoServerMeansNoTokenAndNoCrash) {
  CYoutubeManager client;
  UseServer(&client, 1);  // nothing listens there
  EXPECT_FALSE(client.SignIn("a@b.c", "x"));
  // With no connection to send over and no file to read, SendVideo still returns 0;
  // CloseConnection must then cope with a sign-in that failed.
  EXPECT_EQ(client.SendVideo("/no/such/file", ""), 0);
  client.CloseConnection();
}

TEST(YoutubeManager, TokenIsTheAuthLineWithoutItsLineBreak) {
  struct Case {
    const char* reply;
    const char* token;
  } cases[] = {{"SID=1\nLSID=2\nAuth=xyz\n", "Auth=xyz"},
               {"Auth=xyz\r\n", "Auth=xyz"},
               {"Auth=xyz", "Auth=xyz"},
               {"Error=CaptchaRequired\n", ""}};
  for (const Case& c : cases) EXPECT_EQ(std::string(CYoutubeManager::TokenFromReply(c.reply)), c.token) << c.reply;
  // The limit of 1023 characters includes the prefix: of the 5 + 2000 characters given, "Auth="
  // and 1018 letters remain.
  EXPECT_EQ(CYoutubeManager::TokenFromReply(CString("Auth=") + std::string(2000, 'a').c_str()).GetLength(), 1023);
}

TEST(YoutubeManager, ServiceSettingsComeFromTheSettingsFile) {
  const fs::path file = fs::temp_directory_path() / ("upload_settings_" + std::to_string(getpid()) + ".dat");
  // No port is given here, so it has to follow from Secure: 80 for 0, and 443 for the shipped
  // https settings further down.
  std::ofstream(file) << "[UploadService]\nAccountHost=accounts.example\nUploadHost=up.example\nSecure=0\n"
                         "ClientId=c\nDeveloperKey=k\n";
  CYoutubeManager client;
  ASSERT_TRUE(client.LoadServiceSettings(file.string().c_str()));
  EXPECT_EQ(std::string(client.m_service.accountHost), "accounts.example");
  EXPECT_FALSE(client.m_service.secure);
  EXPECT_EQ(client.m_service.port, 80);
  EXPECT_EQ(std::string(client.m_service.developerKey), "k");
  fs::remove(file);
  // The file has just been removed, so loading must report the failure.
  EXPECT_FALSE(client.LoadServiceSettings(file.string().c_str()));
  // The shipped settings use https.
  ASSERT_TRUE(client.LoadServiceSettings(MONTARO_DATA_DIR "/Datas/upload.dat"));
  EXPECT_TRUE(client.m_service.secure);
  EXPECT_EQ(client.m_service.port, 443);
  // Comparing lengths shows that the values were read whole without spelling them out here.
  EXPECT_EQ(client.m_service.developerKey.GetLength(), 98);
  EXPECT_EQ(client.m_service.clientId.GetLength(), 39);
}

}  // namespace
