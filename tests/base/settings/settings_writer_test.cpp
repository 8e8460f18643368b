// The program's settings file as the program itself reads and writes it: a write that
// fails is logged and told once, never thrown out of a setter or the start-up's first-start
// rewrite; a file that holds no setting is kept aside under a dated name; values no port or
// size can be fall back to the key's default with an events-log line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "support/qt_core_app.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct notice_list : vz::settings_notice {
  std::vector<std::string> texts;
  void tell(const std::string& text) override { texts.push_back(text); }
};

// A file size limit stands for a full disk: every write of the settings stops part-way.
class full_disk {
 public:
  full_disk() {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~full_disk() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_ {};
  void (*old_handler_)(int) = nullptr;
};

// The program folder of one test, its settings notice plugged in.
class program_settings_file : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("VODUDODUZ_HOME")) old_home_ = old;
    setenv("VODUDODUZ_HOME", home_.path().c_str(), 1);
    vz::strings_init();
    vz::set_global_params_defaults();
    vz::plug_settings_notice(&told);
    ASSERT_TRUE(vz::write_settings_file());  // starts from a good write
    fs::remove(path);
  }
  void TearDown() override {
    vz::plug_settings_notice(nullptr);
    vz::set_global_params_defaults();
    setenv("VODUDODUZ_HOME", old_home_.c_str(), 1);
  }
  void put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string events() const { return testsupport::read_file(vz::events_file_name(vz::now_local_days())); }

  testsupport::temp_folder home_;
  std::string old_home_;
  const std::string path = home_.file("global_params.ini");
  notice_list told;
};

}  // namespace

TEST_F(program_settings_file, a_failed_write_is_logged_and_told_once_until_a_write_goes_through) {
  fs::create_directory(path);  // the file's place is taken: every write fails
  EXPECT_NO_THROW(vz::set_rhu_fusion_to_map(true));
  EXPECT_NO_THROW(vz::set_twin_guard_expel_pre8(false));
  EXPECT_FALSE(vz::write_settings_file());
  EXPECT_TRUE(vz::gparams().rhu_fusion_to_map);  // the program goes on with what it holds
  ASSERT_EQ(told.texts.size(), 1u);
  EXPECT_EQ(told.texts[0].rfind(vz::ml_string(vz::s_settings_not_saved), 0), 0u) << told.texts[0];
  EXPECT_NE(events().find("SETTINGS,write failed: "), std::string::npos);

  fs::remove(path);
  EXPECT_TRUE(vz::write_settings_file());
  {
    full_disk disk;
    EXPECT_FALSE(vz::write_settings_file());
  }
  EXPECT_EQ(told.texts.size(), 2u);
}

// The file is renamed into place at once and flushed on a thread of its own: a flush that
// fails there reaches the operator on the GUI thread, once, like a failed write.
TEST_F(program_settings_file, a_flush_that_fails_behind_the_write_is_told_on_the_event_loop_once) {
  testsupport::qt_core_app();
  std::thread flushing([] {
    vz::settings_flush_failed("cannot flush global_params.ini: Input/output error");
    vz::settings_flush_failed("cannot flush global_params.ini: Input/output error");
  });
  flushing.join();
  EXPECT_TRUE(told.texts.empty());  // nothing is told from the flushing thread itself
  QCoreApplication::processEvents();
  ASSERT_EQ(told.texts.size(), 1u);
  EXPECT_EQ(told.texts[0],
            vz::ml_string(vz::s_settings_not_saved) + "cannot flush global_params.ini: Input/output error");
  EXPECT_NE(events().find("SETTINGS,write failed: cannot flush global_params.ini"), std::string::npos);
  // A write that goes through makes the next failure heard again.
  EXPECT_TRUE(vz::write_settings_file());
  vz::settings_flush_failed("cannot flush global_params.ini: Input/output error");
  QCoreApplication::processEvents();
  EXPECT_EQ(told.texts.size(), 2u);
}

TEST_F(program_settings_file, a_first_start_rewrite_that_fails_leaves_the_loaded_settings) {
  put("apply_default_after_update= 0\r\ndots_timeout= 9\r\n");
  full_disk disk;
  EXPECT_NO_THROW(EXPECT_TRUE(vz::load_global_params(true)));
  EXPECT_TRUE(vz::gparams().apply_default_after_update);
  EXPECT_EQ(vz::gparams().dots_timeout, 9);
  EXPECT_EQ(told.texts.size(), 1u);
}

TEST_F(program_settings_file, a_file_that_holds_no_setting_is_kept_aside_and_the_defaults_are_used) {
  const std::string garbage(
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\xff\xfe=\x01\x02\n\x00\x9c\xa7",
      20);
  put(garbage);
  vz::gparams().dots_timeout = 42;  // what a good file would have left is not kept

  EXPECT_FALSE(vz::load_global_params(false));
  EXPECT_TRUE(vz::settings_file_missing);
  EXPECT_EQ(vz::gparams().dots_timeout, 42);
  EXPECT_FALSE(fs::exists(path));
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(home_.path()))
    if (e.path().filename().string().rfind("global_params_unreadable_", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testsupport::read_file(kept[0]), garbage);
  ASSERT_EQ(told.texts.size(), 1u);
  EXPECT_NE(told.texts[0].find(fs::path(kept[0]).filename().string()), std::string::npos) << told.texts[0];
  EXPECT_NE(events().find("SETTINGS,"), std::string::npos);

  // Blank files and files with settings are read as always.
  for (const char* text : {"", "  \r\n", "dots_timeout= 7\r\n\x01\x02\r\n"}) {
    put(text);
    EXPECT_TRUE(vz::load_global_params(false)) << text;
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_EQ(vz::gparams().dots_timeout, 7);
  EXPECT_EQ(told.texts.size(), 1u);
}

TEST_F(program_settings_file, ports_and_sizes_that_cannot_be_fall_back_to_the_default_with_a_log_line) {
  put("mqtt_port= 99999\r\nudp_stream_port= 0\r\nudp_server_a= 8080\r\nmessages_panel_height= -4\r\n"
      "player_dots_size= 9\r\nudp_modems_count= 2\r\nudp_modem_1_port= 70000\r\nudp_modem_2_port= 5000\r\n");
  ASSERT_TRUE(vz::load_global_params(false));
  const vz::global_params& p = vz::gparams();
  EXPECT_EQ(p.mqtt_port, 1883);
  EXPECT_EQ(p.udp_stream_port, 49100);
  EXPECT_EQ(p.udp_server_a, 8080);
  EXPECT_EQ(p.messages_panel_height, 53);
  EXPECT_EQ(p.player_dots_size, 9);
  EXPECT_EQ(p.udp_modems[0].port, 49300);
  EXPECT_EQ(p.udp_modems[1].port, 5000);
  const std::string log = events();
  for (const char* value :
       {"mqtt_port= 99999", "udp_stream_port= 0", "messages_panel_height= -4", "udp_modem_1_port= 70000"})
    EXPECT_NE(log.find(std::string("global_params.ini: ") + value + " is out of range - the default is used"),
              std::string::npos)
        << value;
  EXPECT_EQ(log.find("udp_server_a= 8080"), std::string::npos);
  EXPECT_TRUE(told.texts.empty());
}

TEST_F(program_settings_file, a_program_folder_that_takes_no_file_is_told_once) {
  EXPECT_TRUE(vz::check_program_folder_writable());
  EXPECT_TRUE(told.texts.empty());

  // A folder below a file can never be made.
  put("x");
  setenv("VODUDODUZ_HOME", (path + "/below").c_str(), 1);
  EXPECT_FALSE(vz::check_program_folder_writable());
  EXPECT_FALSE(vz::write_settings_file());
  EXPECT_FALSE(vz::write_settings_file());
  ASSERT_EQ(told.texts.size(), 1u);
  EXPECT_EQ(told.texts[0], vz::ml_string(vz::s_program_folder_read_only) + path + "/below/");
}
