// A small HTTP server on loopback for the output tests: it accepts one request per
// connection, records the request line, headers and body, and answers with a status,
// extra headers and a body that the test sets. Plain sockets, no client library.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Answers HTTP requests on one serving thread, which polls the listening socket, reads a request,
// stores it and replies with the values set last. Requests and answer settings are shared with the
// test under a mutex, and readers get copies. Once the constructor has started that thread, it
// alone opens and closes the listening socket until it is joined; the test asks for a change
// through an atomic flag and waits for the confirming one.
struct http_request {
  std::string method, path;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::chrono::steady_clock::time_point at;
};

class http_sink {
 public:
  http_sink() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    // The bind asked for port 0, so the kernel chose a free port; it is read back here for url()
    // and for reopening the same port later.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~http_sink() {
    // The join must come before the close, because the serving thread uses fd_ without a lock. It
    // sees stop_ after at most one 50 ms poll when idle, or once the connection at hand is
    // finished.
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path = "/anything") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The answer to every following request.
  void answer(int status, std::string extra_headers, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    extra_headers_ = std::move(extra_headers);
    body_ = std::move(body);
  }
  std::vector<http_request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The receiver goes away (its port refuses connections) and comes back on the same
  // port, as a server that is restarted.
  void go_down() { set_listening(false); }
  bool come_back() { return set_listening(true); }

  // Waits until count requests arrived; false after the time limit.
  bool wait_for(size_t count, std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (requests().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A last look, so that a request which arrived during the final sleep still counts.
    return requests().size() >= count;
  }

 private:
  // Asks the serving thread to close or reopen the listening socket; true once done.
  bool set_listening(bool on) {
    // Waits up to 300 * 10 ms = 3 s for the serving thread to follow; a connection being handled
    // delays it.
    want_listening_ = on;
    for (int i = 0; i < 300; ++i) {
      if (listening_ == on) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Runs on the serving thread between connections, so the socket is not closed under a poll or
  // accept. A failed reopen leaves fd_ at -1, and the next pass tries again.
  void follow_listening_wish() {
    if (!want_listening_ && fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    } else if (want_listening_ && fd_ < 0) {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // Address reuse lets bind take the port back while earlier connections on it are still in
      // TIME_WAIT.
      int one = 1;
      ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(uint16_t(port_));
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) {
        ::close(fd_);
        fd_ = -1;
      }
    }
    listening_ = fd_ >= 0;
  }
  void serve() {
    while (!stop_) {
      follow_listening_wish();
      if (fd_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      // The 50 ms limit brings the loop back to stop_ and the listening wish even when nobody
      // connects.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      handle(c);
      ::close(c);
    }
  }
  void handle(int c) {
    std::string in;
    char buf[4096];
    // need is the full request size, known once the blank line is in: a head of 100 bytes and a
    // Content-Length of 20 give 100 + 4 + 20 = 124.
    size_t header_end = std::string::npos, need = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // A peer that closes early ends the reading; if the headers were complete, the request is
      // still recorded with the body received so far.
      if (n <= 0) break;
      in.append(buf, size_t(n));
      if (header_end == std::string::npos) {
        header_end = in.find("\r\n\r\n");
        if (header_end == std::string::npos) continue;
        need = header_end + 4 + content_length(in.substr(0, header_end));
      }
      if (in.size() >= need) break;
    }
    // Without complete headers nothing is recorded and the connection closes unanswered.
    if (header_end == std::string::npos) return;
    http_request r;
    r.at = std::chrono::steady_clock::now();
    const std::string head = in.substr(0, header_end);
    const size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    r.method = line.substr(0, line.find(' '));
    // The path lies between the first and the last space: in "POST /a HTTP/1.1" these are at 4 and
    // 7, so 7 - 4 - 1 = 2 characters are taken from 5.
    r.path = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      const std::string h = head.substr(pos, e - pos);
      const size_t colon = h.find(':');
      if (colon != std::string::npos) {
        std::string name = h.substr(0, colon);
        for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // A repeated header keeps its last value.
        r.headers[name] = value;
      }
      pos = e + 2;
    }
    r.body = in.substr(header_end + 4);
    std::string out;
    {
      // Recording comes before sending, so a client that has its answer finds its request in
      // requests(). The lock also keeps status, headers and body from one answer() call together.
      // Each extra header must bring its own line end, since just the closing blank line is added
      // here.
      std::lock_guard lock(mutex_);
      requests_.push_back(r);
      out = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: " + std::to_string(body_.size()) +
            "\r\nConnection: close\r\n" + extra_headers_ + "\r\n" + body_;
    }
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }
  static size_t content_length(const std::string& head) {
    std::string lower = head;
    for (auto& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const size_t p = lower.find("content-length:");
    // 15 is the length of "content-length:", and stoul skips the space after it. Without the
    // header the request counts as complete at the end of its head.
    return p == std::string::npos ? 0 : size_t(std::stoul(lower.substr(p + 15)));
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> want_listening_{true};
  std::atomic<bool> listening_{true};
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string extra_headers_;
  std::string body_ = "{\"ok\": true}\n";
  std::vector<http_request> requests_;
  std::thread thread_;
};

}  // namespace testsupport
