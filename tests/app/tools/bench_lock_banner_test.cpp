/*
 * Checks how a lock file in the program folder becomes a busy notice, first as text and then as a
 * banner over the map window. The first fixture writes lock and note files to a temporary folder,
 * reads them at a fixed moment and compares the resulting text. The second acts as the banner's
 * host, supplies both of its clocks and drives it through tick(), watching the label, the height
 * of the alarm panel and the events log. An empty text stands for a free bench, and the banner
 * then returns the height it took.
 */
#include "app/tools/bench_lock_banner.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/program_folder.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace {

// 2025-01-01 10:31:00 as a day-based date-time.
constexpr double kNow = 45658.0 + (10 * 3600 + 31 * 60) / 86400.0;
const std::string kDefaultJob =
    " - an agent job is running (flash / deploy / measurement): a click, a wake or a write now would corrupt "
    "its result or tear a device state";

bool exists(const std::string& path) { return std::filesystem::exists(path); }

class bench_lock : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder.file(name), std::ios::binary) << text;
  }
  // The clock is fixed at kNow and the existence test is passed in, so staleness depends on the
  // file's text alone.
  vz::bench_lock_state read(const std::string& lock, const std::string& note = "") {
    return vz::read_bench_lock(folder.path(), lock, note, kNow, exists);
  }
  testsupport::temp_folder folder;
};

}  // namespace

TEST_F(bench_lock, names_that_leave_the_program_folder_are_refused) {
  std::filesystem::create_directories(folder.file("sub"));
  // The link makes "sub/out/hostname" look inside by its text while it resolves into /etc, so a
  // check on the text alone would let it through.
  std::filesystem::create_symlink("/etc", folder.file("sub/out"));
  struct path_case {
    const char* name;
    bool inside;
  };
  for (const auto c : {path_case{"lock.txt", true}, path_case{"sub/lock.txt", true}, path_case{"a/../lock.txt", true},
                       path_case{"", false}, path_case{"../lock.txt", false}, path_case{"/etc/hostname", false},
                       path_case{"sub/../../lock.txt", false}, path_case{"sub/out/hostname", false}}) {
    const auto p = vz::path_inside_folder(folder.path() + "/", c.name);
    EXPECT_EQ(p.has_value(), c.inside) << c.name;
    if (p) {
      // The accepted path is compared with the canonical folder because the result has its links
      // and ".." resolved; the raw folder path could differ from it.
      EXPECT_EQ(p->rfind(std::filesystem::canonical(folder.path()).string() + "/", 0), 0u) << *p;
    }
  }
}

TEST_F(bench_lock, the_lock_names_the_agent_its_time_staleness_and_job) {
  struct lock_case {
    const char* lock;
    const char* note;  // nullptr: no note file
    std::string text;
  };
  // Keys and FREE match in any letter case, with spaces around them ignored. Against 10:31:00, a
  // heartbeat of 10:30:00 is one minute old and fresh, while 09:30:00 is 61 minutes old and stale.
  // A heartbeat that cannot be read, such as month 13, adds no stale mark. A repeated owner takes
  // the last value, and a short acquired text is shown as it stands. The note's first line,
  // trimmed, replaces the default job; an empty note does not.
  const lock_case cases[] = {
      {"owner=FREE\n", nullptr, ""},
      {"owner =  free \nacquired=2025-01-01 09:30:00\n", nullptr, ""},
      {"Owner= agent7\nacquired=2025-01-01 09:30:00\nheartbeat=2025-01-01 10:30:00\n", nullptr,
       "BENCH BUSY: agent agent7 since 09:30:00" + kDefaultJob},
      {"owner=agent7\nacquired=2025-01-01 09:30:00\nheartbeat=2025-01-01 09:30:00\n", nullptr,
       "BENCH BUSY: agent agent7 since 09:30:00 (heartbeat stale)" + kDefaultJob},
      {"owner=agent7\nacquired=09:30\nheartbeat=2025-13-01 09:30:00\n", "  deploy 3/10 \nsecond line\n",
       "BENCH BUSY: agent agent7 since 09:30 - deploy 3/10"},
      {"owner=first\nowner=agent9\nno equals sign\nheartbeat=garbage-that-is-long-enough\n", "", 
       "BENCH BUSY: agent agent9 since " + kDefaultJob},
  };
  for (const auto& c : cases) {
    write("lock.txt", c.lock);
    // Removed first so that a note from an earlier row cannot reach a row that expects none.
    std::filesystem::remove(folder.file("note.txt"));
    if (c.note) write("note.txt", c.note);
    EXPECT_EQ(vz::bench_lock_text(read("lock.txt", "note.txt")), c.text) << c.lock;
  }
}

TEST_F(bench_lock, without_a_lock_file_setting_nothing_is_read) {
  write("lock.txt", "owner=agent7\n");
  EXPECT_FALSE(read("").busy);
  EXPECT_FALSE(read("missing.txt").busy);
  // A name outside the folder is not reported as an error: it reads as not busy, like a missing
  // file.
  EXPECT_FALSE(read("../lock.txt").busy);
}

namespace {

// A map window with an alarm panel on top of its map panel.
class bench_banner : public ::testing::Test, public vz::bench_banner_host {
 protected:
  QWidget* map_panel() override { return &map; }
  QWidget* alarm_panel() override { return alarm; }
  QWidget* top_splitter() override { return nullptr; }

  void SetUp() override {
    // Wide enough for the whole text to fit in one row; the narrow case resizes it.
    map.resize(4000, 600);
    alarm = new QWidget(&map);
    alarm->setGeometry(0, 0, 4000, 30);
    // A fixed height pins both limits of the panel, so the banner has to move them to make room
    // and put them back afterwards.
    alarm->setFixedHeight(30);
    banner.map_window = this;
    // Two separate clocks: the milliseconds pace the checks, and the day-based time decides
    // whether a heartbeat is stale.
    banner.now_ms = [this] { return now_ms; };
    banner.now_days = [] { return kNow; };
    banner.present = exists;
    lock_path = vz::program_file("bench_lock.txt");
    // The spaces around the name show that the setting is trimmed before use.
    vz::gparams().busy_lock_file = " bench_lock.txt ";
  }
  void TearDown() override {
    // The settings are global, so a name left here would carry over into later tests.
    vz::gparams().busy_lock_file.clear();
    std::remove(lock_path.c_str());
  }
  void lock(const std::string& text) { std::ofstream(lock_path, std::ios::binary) << text; }
  void check() {
    // A full interval passes before the tick, so it is never skipped as too early.
    now_ms += 2000;
    banner.tick();
  }
  // The log file is named by the real date, not by kNow, because the banner logs through the
  // ordinary clock.
  std::string events() { return testsupport::read_file(vz::events_file_name(vz::now_local_days())); }

  // Members are built in declaration order; placed below map, this would let a QWidget be
  // constructed without a QApplication, which Qt aborts on.
  QApplication& app = testsupport::qt_app();  // before any widget
  QWidget map;
  QWidget* alarm = nullptr;
  vz::tbench_lock_banner banner;
  int64_t now_ms = 0;
  std::string lock_path;
};

}  // namespace

TEST_F(bench_banner, shows_the_agent_text_as_plain_text_and_gives_the_alarm_panel_back_when_free) {
  lock("owner=<b>agent7</b><a href='x'>x</a>\nacquired=2025-01-01 09:30:00\nheartbeat=2025-01-01 10:30:00\n");
  check();
  ASSERT_NE(banner.label(), nullptr);
  EXPECT_EQ(banner.label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(banner.label()->text().toStdString(), banner.text());
  EXPECT_NE(banner.text().find("<b>agent7</b>"), std::string::npos);
  // isHidden() tells whether the banner itself was hidden. isVisible() would be false throughout,
  // since the map is never shown.
  EXPECT_FALSE(banner.banner()->isHidden());
  EXPECT_EQ(alarm->height(), 30 + 22);
  EXPECT_EQ(banner.height(), 22);
  EXPECT_NE(events().find(",BENCH,BENCH BUSY: agent <b>agent7</b>"), std::string::npos);

  lock("owner=FREE\n");
  check();
  EXPECT_TRUE(banner.banner()->isHidden());
  EXPECT_EQ(alarm->height(), 30);
  EXPECT_EQ(banner.height(), 0);
  EXPECT_NE(events().find(",BENCH,lock FREE - the operator owns the bench"), std::string::npos);
}

TEST_F(bench_banner, a_narrow_map_window_gets_two_rows) {
  map.resize(300, 600);
  alarm->setGeometry(0, 0, 300, 30);
  lock("owner=agent7\nacquired=2025-01-01 09:30:00\n");
  check();
  // Two rows of 22 pixels make 44, added to the panel's own 30.
  EXPECT_EQ(alarm->height(), 30 + 44);
  EXPECT_EQ(banner.height(), 44);
}

TEST_F(bench_banner, checks_at_most_every_two_seconds) {
  lock("owner=agent7\n");
  check();
  ASSERT_FALSE(banner.text().empty());
  lock("owner=FREE\n");
  // At 1999 ms after the last check the old text must stay although the file has changed; one more
  // millisecond reaches 2000 and the file is read again.
  now_ms += 1999;
  banner.tick();
  EXPECT_FALSE(banner.text().empty());
  now_ms += 1;
  banner.tick();
  EXPECT_TRUE(banner.text().empty());
}
