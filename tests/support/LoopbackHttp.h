// A small HTTP server on the loopback interface for download tests: it answers each request from
// a table of paths, one connection at a time, on a thread of its own until it is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

// Construction binds and listens before the thread starts, so Url() works as soon as the
// constructor returns. Serve() then takes one client through reading, handler and reply before
// accepting the next. The handler runs on the server's thread, so state it shares with the test
// needs its own synchronisation; the stop flag and request count are atomic for the same reason.
class LoopbackHttp {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string extraHeaders;  // whole lines, each ended by "\r\n"
  };
  // Answers a request for a path (the whole request text is passed too); unknown paths get 404.
  using Handler = std::function<Reply(const std::string& path, const std::string& request)>;

  explicit LoopbackHttp(std::map<std::string, Reply> table)
      : LoopbackHttp([table](const std::string& p, const std::string&) {
          auto it = table.find(p);
          return it == table.end() ? Reply{404, "not here", ""} : it->second;
        }) {}
  explicit LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back for Url().
    a.sin_port = 0;
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listen_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttp() {
    stop_ = true;
    // The join comes before the close because Serve() still uses the listening socket.
    thread_.join();
    close(listen_);
  }
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      // The 50 ms limit lets the loop notice stop_ while no client connects.
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(listen_, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        // Each wait for more bytes is bounded at 2 s; whatever arrived by then still goes to the
        // handler and is counted.
        if (poll(&q, 1, 2000) <= 0) break;
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      ++requests_;
      size_t sp = request.find(' ');
      // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, giving "/a.bin". With no space, sp +
      // 1 wraps to 0, this search fails too, and the path becomes "/".
      size_t sp2 = request.find(' ', sp + 1);
      std::string path =
          sp == std::string::npos || sp2 == std::string::npos ? "/" : request.substr(sp + 1, sp2 - sp - 1);
      Reply r = handler_(path, request);
      std::string head = "HTTP/1.1 " + std::to_string(r.status) +
                         " X\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n" +
                         r.extraHeaders + "\r\n";
      SendAll(c, head);
      SendAll(c, r.body);
      shutdown(c, SHUT_WR);
      // Reads until the client closes, since closing with unread input can reset the connection
      // and lose the reply's tail.
      while (recv(c, buf, sizeof buf, 0) > 0) {
      }
      close(c);
    }
  }
  void SendAll(int c, const std::string& s) {
    size_t off = 0;
    while (off < s.size() && !stop_) {
      // MSG_NOSIGNAL turns a client's hang-up into an error return instead of a SIGPIPE that would
      // end the test process.
      ssize_t n = send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};
