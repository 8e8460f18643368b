// The UDP robot server against a fake robot on loopback: the announcement, the program
// and lines transfers with lost acknowledgements, the read-back of the robot's lines, the
// robot's text lines and keep-alives, a port already taken and a stop in mid-transfer.
#include "robots/udp/udp_robot_server.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "base/util/date_time.h"
#include "robots/payload/user_payload.h"
#include "tests/robots/udp/fake_robot.h"

namespace vz {
namespace {

using namespace testing_udp;
using namespace udp_robot_protocol;

constexpr int32_t kRobot = 7;

// A receive port whose neighbour below is free too, for a server on loopback; the server
// itself tells whether the pair was still free by serving.
uint16_t random_port() {
  static std::mt19937 random{std::random_device{}()};
  return uint16_t(std::uniform_int_distribution<int>(20001, 60999)(random));
}

class udp_robot_server_test : public ::testing::Test {
 protected:
  udp_robot_server_test() : links_{&gui, &window, &logs, &shared_stand_in<robot_wifi_rows_stand_in>()} {}

  // A serving server talking to the robot, with this wait for each answer.
  std::unique_ptr<tudp_robot_server_thread> start(fake_robot& robot, int answer_wait_ms = 2000) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      udp_robot_server_options o;
      o.bind_address = "127.0.0.1";
      o.robot_port = robot.port();
      o.answer_wait_ms = answer_wait_ms;
      o.links = &links_;
      auto server = std::make_unique<tudp_robot_server_thread>(kRobot, random_port(), payload, o);
      if (!wait_until([&] { return server->serving() || server->ended(); })) break;
      if (server->serving()) {
        robot.talk_to(server->port());
        return server;
      }
    }
    ADD_FAILURE() << "no free port pair on loopback";
    return nullptr;
  }

  // The server's next transfer has ended and its posts are handed to the window.
  void finish(tudp_robot_server_thread& server, uint32_t transfers) {
    ASSERT_TRUE(wait_until([&] { return server.transfers_done() >= transfers; }));
    gui.drain();
  }

  queued_gui gui;
  recording_window window;
  one_motors_log logs;
  udp_robot_link_set links_;
  std::shared_ptr<tuser_payload> payload = make_user_payload(payload_class::kubrel2);
  fake_robot robot;
};

std::vector<std::string> script(size_t n, size_t length) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < n; ++i) lines.push_back(std::string(length, char('a' + i % 26)) + std::to_string(i));
  return lines;
}

bytes program_of(size_t n) {
  bytes p(n);
  std::iota(p.begin(), p.end(), uint8_t(3));
  return p;
}

// The lines the robot received, rebuilt from its lines datagrams in order.
std::vector<std::string> lines_received(const std::vector<bytes>& datagrams) {
  std::vector<std::string> out;
  for (const bytes& d : datagrams) {
    EXPECT_EQ(get_u32_at(d.data(), 4), out.size()) << "each datagram starts where the last one ended";
    size_t at = kLinesHeader;
    for (uint32_t i = 0; i < get_u32_at(d.data(), 8); ++i) {
      const size_t n = d[at];
      out.emplace_back(d.begin() + at + 1, d.begin() + at + 1 + n);
      at += n + 1;
    }
    EXPECT_EQ(at, d.size());
  }
  return out;
}

TEST_F(udp_robot_server_test, announcement_goes_to_the_address_given_last) {
  // A second robot on another loopback address, same port.
  fake_robot other("127.0.0.2", robot.port());
  ASSERT_TRUE(robot.bound());
  if (!other.bound()) GTEST_SKIP() << "127.0.0.2 is not usable here";
  auto server = start(robot);
  ASSERT_TRUE(server);

  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) == 1; }));
  EXPECT_EQ(robot.received(kAnnounce)[0], udp_robot_announcement());
  server->announce("127.0.0.2");
  ASSERT_TRUE(wait_until([&] { return other.count(kAnnounce) == 1; }));
  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) == 2; }));
  EXPECT_EQ(other.count(kAnnounce), 1u);
}

TEST_F(udp_robot_server_test, program_goes_in_512_byte_chunks_then_its_lines) {
  // The robot talks while the transfer waits for it: its text goes to the log all the same.
  robot.set_rule([this](const bytes& d, int nth) {
    std::vector<bytes> a = robot.honest(d);
    if (get_u16_at(d.data(), 0) == kProgramChunk && get_u32_at(d.data(), 4) == 512 && nth == 0)
      a.insert(a.begin(), text_line("chunk 512 stored", 16));
    return a;
  });
  auto server = start(robot);
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  const bytes program = program_of(1100);
  // Enough lines for three lines datagrams.
  const std::vector<std::string> lines = script(30, 40);
  server->start_upload(program, lines);
  finish(*server, 1);

  EXPECT_TRUE(server->transfer_ok());
  const std::vector<bytes> chunks = robot.received(kProgramChunk);
  ASSERT_EQ(chunks.size(), 3u);
  const uint32_t offsets[] = {0, 512, 1024};
  const uint16_t counts[] = {512, 512, 76};
  bytes joined;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(get_u32_at(chunks[i].data(), 4), offsets[i]);
    EXPECT_EQ(get_u16_at(chunks[i].data(), 2), counts[i]);
    EXPECT_EQ(get_u32_at(chunks[i].data(), 8), 1100u);
    joined.insert(joined.end(), chunks[i].begin() + kChunkHeader, chunks[i].end());
  }
  EXPECT_EQ(joined, program);
  EXPECT_EQ(robot.count(kLinesUpload), 3u);
  EXPECT_EQ(lines_received(robot.received(kLinesUpload)), lines);
  EXPECT_EQ(server->lines(), lines);
  EXPECT_EQ(window.uploads, std::vector<bool>{true});
  ASSERT_EQ(logs.log.count(), 1u);
  EXPECT_EQ(logs.log.items()[0].text, "chunk 512 stored");
  EXPECT_NE(server->last_heard(), 0);

  // Another robot controlled: the result is not the window's business.
  window.controlled = kRobot + 1;
  server->start_upload(bytes{}, {});
  finish(*server, 2);
  EXPECT_TRUE(server->transfer_ok());  // nothing to send counts as sent
  EXPECT_EQ(window.uploads.size(), 1u);
}

TEST_F(udp_robot_server_test, lost_acknowledgements_send_the_same_datagram_again) {
  struct {
    const char* name;
    uint16_t lost_code;   // the acknowledgement the robot loses
    uint32_t lost_field;  // of this chunk offset or first line index
    int losses;
    bool ok;
    size_t chunks_sent;
    size_t lines_datagrams_sent;
  } cases[] = {
      {"a chunk's acknowledgement lost once", kProgramChunk, 512, 1, true, 4, 1},
      {"a chunk's acknowledgement lost twice", kProgramChunk, 0, 2, true, 5, 1},
      {"a lines acknowledgement lost once", kLinesUpload, 0, 1, true, 3, 2},
      // Three sends unanswered: the upload ends there and the lines never go.
      {"a chunk never acknowledged", kProgramChunk, 512, 3, false, 4, 0},
      {"lines never acknowledged", kLinesUpload, 0, 3, false, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_robot r;
    r.set_rule([&r, &c](const bytes& d, int nth) {
      if (get_u16_at(d.data(), 0) == c.lost_code && get_u32_at(d.data(), 4) == c.lost_field && nth < c.losses)
        return std::vector<bytes>{};
      return r.honest(d);
    });
    window.uploads.clear();
    auto server = start(r, 300);
    ASSERT_TRUE(server);
    server->announce("127.0.0.1");
    server->start_upload(program_of(1100), {"W(1,2,3)", "END"});
    finish(*server, 1);
    EXPECT_EQ(server->transfer_ok(), c.ok);
    EXPECT_EQ(r.count(kProgramChunk), c.chunks_sent);
    EXPECT_EQ(r.count(kLinesUpload), c.lines_datagrams_sent);
    // The same chunk, byte for byte, each time.
    const std::vector<bytes> chunks = r.received(kProgramChunk);
    for (size_t i = 1; i < chunks.size(); ++i) {
      if (get_u32_at(chunks[i].data(), 4) == get_u32_at(chunks[i - 1].data(), 4)) {
        EXPECT_EQ(chunks[i], chunks[i - 1]);
      }
    }
    // A failed upload is reported too, not left for the operator to guess.
    EXPECT_EQ(window.uploads, std::vector<bool>{c.ok});
  }
}

TEST_F(udp_robot_server_test, download_takes_the_answers_for_the_index_asked_until_the_total) {
  const std::vector<std::string> stored = {"VAR x\r\n", "x = 1\n", "\rMOVE(x)", "", "END\r"};
  const std::vector<std::string> expected = {"VAR x", "x = 1", "MOVE(x)", "", "END"};
  robot.set_script(stored, 2);
  // The first answer to each request is for another index: it ends that wait, and the
  // request goes out again.
  robot.set_rule([this](const bytes& d, int nth) {
    std::vector<bytes> a = robot.honest(d);
    if (get_u16_at(d.data(), 0) == kLinesRequest && nth == 0)
      return std::vector<bytes>{lines_answer(get_u32_at(d.data(), 4) + 1, 5, {"stray"})};
    return a;
  });
  auto server = start(robot, 500);
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  server->start_download();
  EXPECT_TRUE(server->download_asked());
  finish(*server, 1);

  EXPECT_TRUE(server->transfer_ok());
  EXPECT_EQ(server->lines(), expected);
  const std::vector<bytes> requests = robot.received(kLinesRequest);
  std::vector<uint32_t> asked;
  for (const bytes& r : requests) asked.push_back(get_u32_at(r.data(), 4));
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 0, 2, 2, 4, 4}));
  ASSERT_EQ(window.scripts.size(), 1u);
  EXPECT_EQ(window.scripts[0], expected);
}

// Each of these answers is passed over: three requests without a usable answer end the
// read-back, and an honest answer after it is still taken.
TEST_F(udp_robot_server_test, lines_answers_that_do_not_count) {
  struct {
    const char* name;
    std::function<bytes(uint32_t asked)> answer;
  } cases[] = {
      {"announces more lines than it holds",
       [](uint32_t asked) {
         bytes a = lines_answer(asked, 2, {"one", "two"});
         put_u16_le(a.data(), 4, 3);
         return a;
       }},
      {"a line's length runs past the end",
       [](uint32_t asked) {
         bytes a = lines_answer(asked, 2, {"one", "two"});
         a.resize(a.size() - 1);
         return a;
       }},
      // Taken, it would have the lines asked for again and again without end.
      {"brings no lines while lines are owed", [](uint32_t asked) { return lines_answer(asked, 2, {}); }},
      {"too short",
       [](uint32_t asked) {
         bytes a = lines_answer(asked, 2, {});
         a.resize(11);
         return a;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_robot r;
    r.set_script({"one", "two"}, 5);
    std::atomic<bool> then_honest{false};
    r.set_rule([&](const bytes& d, int) {
      if (get_u16_at(d.data(), 0) != kLinesRequest) return std::vector<bytes>{};
      std::vector<bytes> a = {c.answer(get_u32_at(d.data(), 4))};
      if (then_honest) a.push_back(r.honest(d)[0]);
      return a;
    });
    window.scripts.clear();
    auto server = start(r, 300);
    ASSERT_TRUE(server);
    server->announce("127.0.0.1");
    server->start_download();
    finish(*server, 1);
    EXPECT_FALSE(server->transfer_ok());
    EXPECT_EQ(r.count(kLinesRequest), 3u);
    EXPECT_TRUE(window.scripts.empty());  // a failed read-back leaves the editor alone

    then_honest = true;
    server->start_download();
    finish(*server, 2);
    EXPECT_TRUE(server->transfer_ok());
    EXPECT_EQ(server->lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(window.scripts.size(), 1u);
  }
}

TEST_F(udp_robot_server_test, a_robot_holding_no_lines_gives_an_empty_script) {
  robot.set_script({}, 5);
  auto server = start(robot, 300);
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  server->start_download();
  finish(*server, 1);
  EXPECT_TRUE(server->transfer_ok());
  EXPECT_TRUE(server->lines().empty());
  EXPECT_EQ(window.scripts, std::vector<std::vector<std::string>>(1));
}

TEST_F(udp_robot_server_test, text_lines_go_to_the_motors_log_cut_at_the_datagram) {
  auto server = start(robot);
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) == 1; }));
  ASSERT_EQ(server->last_heard(), 0);

  robot.send(text_line("short", 200));            // the length runs past the datagram
  robot.send(text_line("motor left stalled", 11));
  robot.send(text_line(std::string(300, 'z'), 255));  // cut to 255 bytes before it is read
  ASSERT_TRUE(wait_until([&] { return logs.log.count() == 3; }));
  const std::vector<tmotors_log_item> items = logs.log.items();
  EXPECT_TRUE(items[0].is_text);
  EXPECT_EQ(items[0].text, "short");
  EXPECT_EQ(items[1].text, "motor left ");
  EXPECT_EQ(items[2].text, std::string(251, 'z'));
  EXPECT_NEAR(server->last_heard(), now_local_days(), 10.0 / 86400);

  // The window follows the log only for the robot it controls.
  ASSERT_TRUE(wait_until([&] { return gui.waiting() == 3; }));
  gui.drain();
  EXPECT_EQ(window.queued_logs, (std::vector<tmotors_log*>(3, &logs.log)));
  window.controlled = 0;
  robot.send(text_line("x", 1));
  ASSERT_TRUE(wait_until([&] { return gui.waiting() == 1; }));
  gui.drain();
  EXPECT_EQ(window.queued_logs.size(), 3u);

  // A handler of another model keeps no motors log for texts: only the time is noted.
  struct no_logs : udp_robot_motors_logs {
    tmotors_log* motors_log_of(tuser_payload&) override { return nullptr; }
  } none;
  links_.motors_logs = &none;
  auto quiet = start(robot);
  ASSERT_TRUE(quiet);
  quiet->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) == 2; }));
  robot.send(text_line("lost", 4));
  ASSERT_TRUE(wait_until([&] { return quiet->last_heard() != 0; }));
  EXPECT_EQ(logs.log.count(), 4u);
}

TEST_F(udp_robot_server_test, keep_alives_only_note_the_time) {
  auto server = start(robot);
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) == 1; }));
  bytes keep_alive = {0x03, 0x01};
  robot.send(keep_alive);
  ASSERT_TRUE(wait_until([&] { return server->last_heard() != 0; }));
  const double first = server->last_heard();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  keep_alive.push_back(0x55);  // anything after the code is not read
  robot.send(keep_alive);
  ASSERT_TRUE(wait_until([&] { return server->last_heard() > first; }));
  // Codes the workstation does not take are dropped without a trace.
  const double second = server->last_heard();
  robot.send(ack(kChunkAck, 0));
  robot.send(bytes{0x03});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server->last_heard(), second);
  EXPECT_EQ(logs.log.count(), 0u);
  EXPECT_EQ(gui.waiting(), 0u);
  EXPECT_EQ(server->transfers_done(), 0u);
}

// Another host on the network reaches the receive port too: it is neither heard nor
// taken for the robot, before the robot is announced to or after.
TEST_F(udp_robot_server_test, only_the_robot_announced_to_is_listened_to) {
  fake_robot stranger("127.0.0.2", 0);
  if (!stranger.bound()) GTEST_SKIP() << "127.0.0.2 is not usable here";
  robot.set_script({"VAR x", "END"}, 5);
  auto server = start(robot, 300);
  ASSERT_TRUE(server);
  stranger.talk_to(server->port());
  robot.send(text_line("too early", 9));
  stranger.send(text_line("injected", 8));
  server->announce("127.0.0.1");
  ASSERT_TRUE(wait_until([&] { return robot.count(kAnnounce) == 1; }));
  stranger.send(text_line("injected", 8));
  stranger.send(bytes{0x03, 0x01});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server->last_heard(), 0);
  EXPECT_EQ(logs.log.count(), 0u);

  // A stranger's answers in a read-back, for the very index asked, do not count.
  robot.set_rule([&](const bytes& d, int) {
    if (get_u16_at(d.data(), 0) == kLinesRequest) stranger.send(lines_answer(0, 1, {"RUN(forged)"}));
    return std::vector<bytes>{};
  });
  server->start_download();
  finish(*server, 1);
  EXPECT_FALSE(server->transfer_ok());
  EXPECT_TRUE(window.scripts.empty());

  robot.set_rule(nullptr);
  server->start_download();
  finish(*server, 2);
  EXPECT_TRUE(server->transfer_ok());
  EXPECT_EQ(server->lines(), (std::vector<std::string>{"VAR x", "END"}));
  robot.send(text_line("heard", 5));
  ASSERT_TRUE(wait_until([&] { return logs.log.count() == 1; }));
}

TEST_F(udp_robot_server_test, a_port_already_taken_ends_the_thread) {
  auto first = start(robot);
  ASSERT_TRUE(first);
  udp_robot_server_options o;
  o.bind_address = "127.0.0.1";
  o.links = &links_;
  // Its receive port, and its send port as the receive port of another.
  for (uint16_t port : {first->port(), uint16_t(first->port() - 1)}) {
    tudp_robot_server_thread second(kRobot, port, payload, o);
    ASSERT_TRUE(wait_until([&] { return second.ended(); }));
    EXPECT_FALSE(second.serving());
    second.announce("127.0.0.1");
    second.start_download();  // asks of a thread that is gone: nothing happens, nothing hangs
  }
  EXPECT_TRUE(first->serving());
}

TEST_F(udp_robot_server_test, stopping_ends_waits_and_transfers_at_once) {
  // A robot that never answers, a transfer that would wait 3 x 30 s.
  robot.set_rule([](const bytes&, int) { return std::vector<bytes>{}; });
  auto server = start(robot, 30000);
  ASSERT_TRUE(server);
  server->announce("127.0.0.1");
  server->start_upload(program_of(100), {"a"});
  ASSERT_TRUE(wait_until([&] { return robot.count(kProgramChunk) == 1; }));
  const auto begin = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_EQ(gui.waiting(), 0u);  // a transfer cut short reports nothing

  // The idle thread of port 0 stops as promptly.
  tudp_robot_server_thread idle(kRobot, 0, payload, {.links = &links_});
  EXPECT_FALSE(idle.serving());
}

}  // namespace
}  // namespace vz
