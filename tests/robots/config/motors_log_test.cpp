/*
 * Checks how tmotors_log turns raw motor samples and text records into a time-stamped list, and
 * which input it refuses. Tests describe a sample by its fields, bytes_of lays it out as raw bytes
 * and add passes it to the log, while fake_links supplies the clock and collects the event lines.
 * The first sample after construction or clear() ties the robot's clock to the workstation's, and
 * later stamps are counted from that pair, so the order of calls within a test matters. The last
 * test runs a second thread against the same log.
 */
#include "robots/config/motors_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/util/date_time.h"

namespace vz {
namespace {

// 2024-03-05 14:07:09.223: the first sample is stamped a tenth of a second earlier.
const double kNow = unix_ms_to_datetime(1709647629223);

// The clock stands still unless a test moves now, so expected stamps can be written out to the
// millisecond. events has no lock and keeps the lines in the order they were logged.
struct fake_links : motors_log_links {
  double now = kNow;
  std::vector<std::pair<std::string, std::string>> events;
  double now_days() override { return now; }
  void log_event(const std::string& category, const std::string& text) override {
    events.emplace_back(category, text);
  }
};

// Field values in the order the tests' braces give them. The struct is not copied as raw memory,
// since alignment may pad it beyond the sample's 14 bytes.
struct sample {
  uint32_t time;
  uint8_t state, extra;
  int8_t a, b;
  int16_t w1, w2;
  uint16_t value;
};

// Writes numbers low byte first, whatever the host's byte order: time 100000 (0x000186A0) becomes
// A0 86 01 00. Signed words pass through uint16_t so that the shift works on their plain bits:
// -1234 is 0xFB2E, stored as 2E FB.
std::vector<uint8_t> bytes_of(const sample& s) {
  std::vector<uint8_t> v(kMotorsSampleSize);
  for (int i = 0; i < 4; ++i) v[i] = uint8_t(s.time >> (8 * i));
  v[4] = s.state;
  v[5] = s.extra;
  v[6] = uint8_t(s.a);
  v[7] = uint8_t(s.b);
  v[8] = uint8_t(uint16_t(s.w1)), v[9] = uint8_t(uint16_t(s.w1) >> 8);
  v[10] = uint8_t(uint16_t(s.w2)), v[11] = uint8_t(uint16_t(s.w2) >> 8);
  v[12] = uint8_t(s.value), v[13] = uint8_t(s.value >> 8);
  return v;
}

bool add(tmotors_log& log, const sample& s) {
  const auto v = bytes_of(s);
  return log.add_sample(v.data(), v.size(), 0);
}

TEST(MotorsLog, DecodesASampleStampsItAndLogsItsLine) {
  fake_links links;
  tmotors_log log(links);
  // A payload with two bytes before the sample.
  std::vector<uint8_t> payload = {0xAA, 0xBB};
  const auto s = bytes_of({100000, 3, 0x5A, -35, 40, -1234, 567, 1234});
  payload.insert(payload.end(), s.begin(), s.end());
  ASSERT_TRUE(log.add_sample(payload.data(), payload.size(), 2));

  const auto items = log.items();
  ASSERT_EQ(items.size(), 1u);
  const auto& it = items[0];
  EXPECT_EQ(it.device_time, 100000u);
  EXPECT_EQ(it.state, 3);
  EXPECT_EQ(it.extra, 0x5A);
  EXPECT_EQ(it.a, -35);
  EXPECT_EQ(it.b, 40);
  EXPECT_EQ(it.word1, -1234);
  EXPECT_EQ(it.word2, 567);
  EXPECT_FALSE(it.is_text);
  EXPECT_EQ(it.text, "2024_03_05_14h07m09s123");
  // The raw value counts hundredths, so 1234 reads as 12.34.
  EXPECT_FLOAT_EQ(log.last_value(), 12.34f);
  EXPECT_EQ(log.base_device_time(), 100000u);

  ASSERT_EQ(links.events.size(), 1u);
  EXPECT_EQ(links.events[0].first, "robot control");
  // The second column is blank because no later sample exists yet to measure a step to.
  EXPECT_EQ(links.events[0].second, "2024_03_05_14h07m09s123,        ,   forward,  -35,   40, -1234,  567");
}

TEST(MotorsLog, StampsSamplesByTheRobotClockFromTheFirst) {
  fake_links links;
  tmotors_log log(links);
  ASSERT_TRUE(add(log, {5000, 3, 0, 0, 0, 0, 0, 0}));
  links.now += 10.0 / 86400.0;  // the workstation's clock plays no part after the first
  ASSERT_TRUE(add(log, {6500, 3, 0, 0, 0, 0, 0, 0}));
  // 877 ms on top of a full hour carries 09.123 to exactly 10.000, so the rollover into the next
  // second is checked too.
  ASSERT_TRUE(add(log, {5000 + 60 * 60 * 1000 + 877, 3, 0, 0, 0, 0, 0, 0}));
  const auto items = log.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "2024_03_05_14h07m09s123");
  EXPECT_EQ(items[1].text, "2024_03_05_14h07m10s623");
  EXPECT_EQ(items[2].text, "2024_03_05_15h07m10s000");
}

TEST(MotorsLog, DropsSamplesNotNewerThanTheLastItemButKeepsTheirValues) {
  fake_links links;
  tmotors_log log(links);
  ASSERT_TRUE(add(log, {2000, 3, 0, 10, 11, 0, 0, 100}));
  EXPECT_FALSE(add(log, {2000, 5, 0, 20, 21, 0, 0, 250}));  // a repeat
  // Only the list entry is refused: the repeat's 20, 21 and 2.50 still replace the first sample's
  // values.
  EXPECT_EQ(log.last_a(), 20);
  EXPECT_EQ(log.last_b(), 21);
  EXPECT_FLOAT_EQ(log.last_value(), 2.5f);
  EXPECT_FALSE(add(log, {1999, 5, 0, 0, 0, 0, 0, 0}));  // older
  EXPECT_EQ(log.count(), 1u);
  EXPECT_EQ(links.events.size(), 1u);

  // A text item counts as time 0: any sample after it is taken, stamped from the same base.
  const uint8_t text[] = {2, 'o', 'k'};
  ASSERT_TRUE(log.add_text(text, sizeof text, 0));
  ASSERT_TRUE(add(log, {1500, 5, 0, 0, 0, 0, 0, 0}));
  // 1500 is 500 ms before the base of 2000, so the stamp goes back from 09.123 to 08.623. The
  // difference has to be signed: as uint32_t it would wrap to about 49 days ahead.
  EXPECT_EQ(log.items().back().text, "2024_03_05_14h07m08s623");

  // After a clear the next sample starts a new time base.
  log.clear();
  EXPECT_EQ(log.count(), 0u);
  links.now = kNow + 1.0;
  ASSERT_TRUE(add(log, {1000, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log.base_device_time(), 1000u);
  EXPECT_EQ(log.items()[0].text, "2024_03_06_14h07m09s123");
}

TEST(MotorsLog, TextsBeforeTheFirstSampleDoNotMoveItsTimeBase) {
  fake_links links;
  tmotors_log log(links);
  const uint8_t text[] = {5, 'h', 'e', 'l', 'l', 'o'};
  ASSERT_TRUE(log.add_text(text, sizeof text, 0));
  ASSERT_TRUE(add(log, {42000, 3, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(add(log, {43000, 3, 0, 0, 0, 0, 0, 0}));
  const auto items = log.items();
  ASSERT_EQ(items.size(), 3u);
  // A text has device_time 0. Taken as the base, it would put this sample 42 seconds later than
  // expected here.
  EXPECT_EQ(items[1].text, "2024_03_05_14h07m09s123");
  EXPECT_EQ(items[2].text, "2024_03_05_14h07m10s123");
}

TEST(MotorsLog, NeverReadsASamplePastTheBytesGiven) {
  // A record of 20 bytes walked in steps of 8 from 0: the sample at 8 would end at 22.
  std::vector<uint8_t> record(20, 0);
  const auto s = bytes_of({700, 3, 0, 1, 2, 3, 4, 500});
  std::copy(s.begin(), s.end(), record.begin());
  struct row {
    size_t length, position;
    bool taken;
  };
  // 14 bytes just hold a sample and 13 are one short. Position 21 lies beyond the 20 bytes, where
  // an unsigned length minus position would wrap and look like plenty of room.
  const row rows[] = {{20, 0, true}, {20, 8, false}, {14, 0, true}, {13, 0, false}, {20, 21, false}, {0, 0, false}};
  for (const auto& r : rows) {
    fake_links links;
    tmotors_log log(links);
    EXPECT_EQ(log.add_sample(record.data(), r.length, r.position), r.taken) << r.length << "/" << r.position;
    EXPECT_EQ(log.count(), r.taken ? 1u : 0u);
    // A refused sample leaves the last values too.
    if (!r.taken) {
      EXPECT_EQ(log.last_value(), 0.0f);
    }
  }
}

TEST(MotorsLog, StateTexts) {
  struct row {
    uint8_t state;
    int8_t a, b;
    const char* text;
  };
  // For state 4 the motors decide: 20, -20 gives clockwise, while -20, 20 and the tie 5, 5 give
  // ant.clock. Numbers without a name, such as 0, 17 and 21, come out as decimal text.
  const row rows[] = {
      {1, 0, 0, "reverse"},     {2, 0, 0, "user api"},  {3, 0, 0, "forward"},   {4, 20, -20, "clockwise"},
      {4, 5, 5, "ant.clock"},   {4, -20, 20, "ant.clock"}, {5, 0, 0, "manual"}, {6, 0, 0, "stop ???"},
      {7, 0, 0, "lidars"},      {8, 0, 0, "no track"},  {9, 0, 0, "no rovik"},  {10, 0, 0, "charging"},
      {11, 0, 0, "rot end"},    {12, 0, 0, "pause"},    {13, 0, 0, "move end"}, {14, 0, 0, "timeout"},
      {15, 0, 0, "init"},       {16, 0, 0, "starting"}, {17, 0, 0, "17"},       {18, 0, 0, "brake"},
      {19, 0, 0, "move stop"},  {20, 0, 0, "calibrate"}, {0, 0, 0, "0"},        {21, 0, 0, "21"},
      {255, 0, 0, "255"},
  };
  for (const auto& r : rows) EXPECT_EQ(tmotors_log::state_text(r.state, r.a, r.b), r.text) << int(r.state);
}

TEST(MotorsLog, TextItemsTakeOnlyTheBytesGiven) {
  struct row {
    std::vector<uint8_t> bytes;
    size_t position;
    bool taken;
    std::string text;
  };
  // The byte at position is the length. A zero length, or a length with nothing after it, still
  // makes an item with empty text.
  const row rows[] = {
      {{0, 5, 'h', 'e', 'l', 'l', 'o'}, 1, true, "hello"},
      {{3, 'a', 'b', 'c', 'd'}, 0, true, "abc"},
      {{200, 'a', 'b'}, 0, true, "ab"},  // the length runs past the record: what is there
      {{0, 'x'}, 0, true, ""},
      {{3}, 0, true, ""},
      {{3, 'a'}, 2, false, ""},  // not even the length byte
  };
  for (const auto& r : rows) {
    fake_links links;
    tmotors_log log(links);
    EXPECT_EQ(log.add_text(r.bytes.data(), r.bytes.size(), r.position), r.taken) << r.text;
    if (!r.taken) {
      EXPECT_EQ(log.count(), 0u);
      continue;
    }
    const auto items = log.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].is_text);
    EXPECT_EQ(items[0].text, r.text);
    EXPECT_EQ(items[0].device_time, 0u);
    EXPECT_EQ(items[0].state, 0);
    EXPECT_TRUE(links.events.empty());
  }

  // A datagram's text: n bytes from the position, cut at the datagram's end and at 255.
  fake_links links;
  tmotors_log log(links);
  const std::vector<uint8_t> datagram = {2, 1, 5, 0, 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  const uint8_t* d = datagram.data();
  ASSERT_TRUE(log.add_text_n(d, datagram.size(), 4, 5));
  // Six bytes remain from position 9 of 15, so asking for 40 gives " world".
  ASSERT_TRUE(log.add_text_n(d, datagram.size(), 9, 40));
  EXPECT_FALSE(log.add_text_n(d, datagram.size(), datagram.size() + 1, 1));
  const std::vector<uint8_t> long_text(300, 'z');
  ASSERT_TRUE(log.add_text_n(long_text.data(), long_text.size(), 0, 300));
  const auto items = log.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "hello");
  EXPECT_EQ(items[1].text, " world");
  EXPECT_EQ(items[2].text, std::string(255, 'z'));
}

TEST(MotorsLog, ServerThreadTextsAndWindowReadsDoNotInterfere) {
  fake_links links;
  tmotors_log log(links);
  const uint8_t line[] = "status";
  std::atomic<bool> done{false};
  // This thread adds only texts, which log no event, so links.events is touched by the main thread
  // alone.
  std::thread server([&] {
    for (int i = 0; i < 2000; ++i) log.add_text_n(line, sizeof line - 1, 0, 6);
    done = true;
  });
  uint32_t t = 1;
  size_t seen = 0;
  // If the server finishes first, the body may never run; t then stays 1 and the last check
  // expects no events.
  while (!done) {
    add(log, {t++, 3, 0, 0, 0, 0, 0, 0});
    for (const auto& item : log.items()) seen += item.is_text ? item.text.size() : 0;
  }
  server.join();
  size_t texts = 0;
  for (const auto& item : log.items())
    if (item.is_text) {
      ++texts;
      EXPECT_EQ(item.text, "status");
    }
  EXPECT_EQ(texts, 2000u);
  // t rises on each pass, so no sample is dropped as a repeat and each logs one line. Counting
  // from 1 leaves t one above the number added.
  EXPECT_EQ(links.events.size(), t - 1);
}

}  // namespace
}  // namespace vz
