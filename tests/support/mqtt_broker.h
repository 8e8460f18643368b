// A mosquitto broker of the system started for one test on a free loopback port with a
// temporary configuration, and a subscriber that collects what is published.
#pragma once

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace testsupport {

// Runs a real mosquitto process and an MQTT client that listens to it. The broker object gets a
// port from the kernel, writes a configuration, starts the program and polls the port until a
// connection succeeds; a restart uses the same port. The subscriber's callbacks run on
// libmosquitto's network thread and fill a mutex-guarded list and an atomic flag that the test
// polls. Wait for the subscription before publishing, or early messages may be missed.
inline int free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

inline bool tcp_port_open(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class mqtt_broker {
 public:
  static constexpr const char* kProgram = "/usr/sbin/mosquitto";
  static bool available() { return ::access(kProgram, X_OK) == 0; }

  mqtt_broker() : port_(free_tcp_port()) { start(); }
  ~mqtt_broker() { stop(); }

  int port() const { return port_; }
  // Tells that a child was forked and not yet stopped, not that it accepts connections.
  bool running() const { return pid_ > 0; }

  // Starts the broker on its port again; true once it accepts connections.
  bool start() {
    const std::string conf = folder_.file("mosquitto.conf");
    std::ofstream(conf) << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
    pid_ = ::fork();
    // The child leaves through _exit if exec fails, so it does not run the test program's exit
    // handlers.
    if (pid_ == 0) {
      ::execl(kProgram, kProgram, "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Tries for about 300 * 10 ms = 3 s, as the broker needs a moment before it listens.
    for (int i = 0; i < 300; ++i) {
      if (tcp_port_open(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void stop() {
    // The guard matters: kill with 0 or -1 would signal a whole process group or every process it
    // may reach. Waiting for the child afterwards reaps it and ensures it has ended before a
    // restart.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  temp_folder folder_;
  int port_;
  pid_t pid_ = -1;
};

class mqtt_subscriber {
 public:
  struct message {
    std::string topic, payload;
  };
  mqtt_subscriber(int port, const std::string& filter) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* me = static_cast<mqtt_subscriber*>(self);
      std::lock_guard lock(me->mutex_);
      // Topic and payload are copied, since the library frees the message after the callback.
      me->messages_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), size_t(m->payloadlen))});
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<mqtt_subscriber*>(self)->subscribed_ = true;
    });
    // Set before connecting, because the connect callback reads it on the network thread.
    filter_ = filter;
    // Subscribing here waits for the broker's reply to the connect and repeats after an automatic
    // reconnect, which a clean session needs.
    mosquitto_connect_callback_set(client_, [](mosquitto* c, void* self, int) {
      mosquitto_subscribe(c, nullptr, static_cast<mqtt_subscriber*>(self)->filter_.c_str(), 0);
    });
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
  }
  ~mqtt_subscriber() {
    // The order counts: without force, loop_stop waits for the network thread, which ends after
    // the disconnect; then the client can be destroyed.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
  }
  bool wait_subscribed(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!subscribed_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return subscribed_;
  }
  std::vector<message> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  bool wait_for(size_t count, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (messages().size() < count && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return messages().size() >= count;
  }

 private:
  mosquitto* client_ = nullptr;
  std::string filter_;
  std::atomic<bool> subscribed_{false};
  std::mutex mutex_;
  std::vector<message> messages_;
};

}  // namespace testsupport
