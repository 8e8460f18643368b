/*
 * Checks how a string id and the current language turn into a text, and what is answered when
 * there is no table or the program is closing. The fixture rebuilds the table before each test,
 * and since language, closing flag and updater list are state shared through global functions, it
 * also puts them back afterwards. The last test follows a language change into the registered
 * updaters and pins the order they run in.
 */
#include "base/strings/string_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/state/global_state.h"

namespace {

const char* const kUndefined = "ERROR!!! UNDEFINED STRING!!!";

class string_table : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::set_app_closing(false);
    vz::strings_init();
  }
  // The updaters go before the language is set, because setting a language runs them and a
  // recording_updater would write through g_order, which may be null or point to a vector that is
  // gone.
  void TearDown() override {
    vz::set_app_closing(false);
    vz::language_updaters().clear();
    vz::set_language(1);
  }
};

std::vector<char>* g_order = nullptr;
class recording_updater : public vz::tlang_updator {
 public:
  explicit recording_updater(char name) : name_(name) {}
  void update() override { g_order->push_back(name_); }

 private:
  char name_;
};

}  // namespace

TEST_F(string_table, lookups_by_rule) {
  struct {
    vz::tmystrings_index id;
    std::string text;
  } cases[] = {{vz::s_nil, ""},
               {vz::s_dbparam_usound_jitter, kUndefined},
               {vz::s_empty_last_string, kUndefined},
               {vz::s_mf_menu_file, "File"},
               {vz::s_numb_to, " to "},
               {vz::s_msg_badnum3, " to "},
               {vz::s_con_not_connected, ", no connection"},
               {vz::s_numb_mustbefloat, "Here must be fractional number"},
               {vz::s_dpbaram_temperature, "Temperature of air, °C"}};
  for (const auto& c : cases) EXPECT_EQ(vz::ml_string(c.id), c.text) << c.id;
  // An id well past the last listed one gets the same error text instead of a read outside the
  // table.
  EXPECT_EQ(vz::ml_string(vz::tmystrings_index(vz::s_empty_last_string + 5)), kUndefined);
}

TEST_F(string_table, every_listed_id_has_a_text_in_both_languages) {
  for (int language : {0, 1}) {
    vz::set_language(language);
    for (uint32_t id = vz::s_nil + 1; id < vz::s_empty_last_string; ++id) {
      // This id has no entry of its own and answers kUndefined, as the table of cases above
      // expects.
      if (id == vz::s_dbparam_usound_jitter) continue;
      const std::string text = vz::ml_string(vz::tmystrings_index(id));
      EXPECT_FALSE(text.empty()) << id;
      EXPECT_NE(text, kUndefined) << id;
    }
  }
  EXPECT_EQ(vz::string_entry_count() % 100, 0);
  EXPECT_GE(vz::string_entry_count(), int32_t(vz::s_empty_last_string) - 2);
}

TEST_F(string_table, the_languages_differ_in_one_entry) {
  int differing = 0;
  for (uint32_t id = vz::s_nil + 1; id < vz::s_empty_last_string; ++id) {
    vz::set_language(0);
    const std::string text0 = vz::ml_string(vz::tmystrings_index(id));
    vz::set_language(1);
    if (text0 != vz::ml_string(vz::tmystrings_index(id))) ++differing;
  }
  EXPECT_EQ(differing, 1);
  // A language number that is not known falls back to 0, so the shorter sensor text is expected
  // next.
  vz::set_language(7);
  EXPECT_EQ(vz::current_language(), 0);
  EXPECT_EQ(vz::ml_string(vz::s_dbparam_worker_imu_sensor), "IMU sensor");
  vz::set_language(1);
  EXPECT_EQ(vz::ml_string(vz::s_dbparam_worker_imu_sensor), "IMU sensor address");
}

TEST_F(string_table, without_a_table_and_while_closing) {
  vz::clear_string_table();
  EXPECT_EQ(vz::ml_string(vz::s_mf_menu_file), "fail: no strings list");
  // The table is rebuilt first, so that the empty answers below come from the closing flag and not
  // from a lacking table.
  vz::build_string_table();
  vz::set_app_closing(true);
  EXPECT_EQ(vz::ml_string(vz::s_mf_menu_file), "");
  EXPECT_EQ(vz::ml_string(vz::s_dbparam_usound_jitter), "");
}

TEST_F(string_table, updaters_run_first_registered_then_newest_first) {
  std::vector<char> order;
  g_order = &order;
  vz::language_updaters().add(std::make_unique<recording_updater>('A'));
  vz::set_language(0);
  EXPECT_EQ(order, std::vector<char>{'A'});
  order.clear();
  vz::language_updaters().add(std::make_unique<recording_updater>('B'));
  vz::language_updaters().add(std::make_unique<recording_updater>('C'));
  vz::apply_language();
  // A was registered first and stays in front; C came after B and so runs before it.
  EXPECT_EQ(order, (std::vector<char>{'A', 'C', 'B'}));
  g_order = nullptr;
  vz::language_updaters().clear();
}
