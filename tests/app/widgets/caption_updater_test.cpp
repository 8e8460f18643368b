/*
 * Checks that caption updaters put the current language's strings on Qt controls. An updater ties
 * a control to a string id and sits in a shared list that apply_language and set_language work
 * through. Because that list and the language are global, the fixture resets them after each test.
 */
#include "app/widgets/caption_updater.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "base/state/global_state.h"
#include "support/qt_app.h"

namespace {

class caption_updater : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    vz::set_app_closing(false);
    vz::strings_init();
  }
  void TearDown() override {
    // Cleared before the language is reset, since the controls were locals of the test and are
    // already gone.
    vz::language_updaters().clear();
    vz::set_language(1);
  }
};

}  // namespace

TEST_F(caption_updater, recaptions_captioned_controls_only) {
  QWidget window;
  auto* label = new QLabel("x", &window);
  auto* button = new QPushButton("x", &window);
  auto* group = new QGroupBox("x", &window);
  auto* edit = new QLineEdit("untouched", &window);
  auto* tabs = new QTabWidget(&window);
  auto* page = new QWidget;
  // A page shows its caption as the text of its tab, so it must be in the tab widget before the
  // captions are applied.
  tabs->addTab(page, "x");

  vz::language_updaters().add(std::make_unique<vz::tcaption_updator>(&window, vz::s_mf_menu_tools));
  vz::language_updaters().add(std::make_unique<vz::tcaption_updator>(label, vz::s_gen_close_h));
  vz::language_updaters().add(std::make_unique<vz::tcaption_updator>(button, vz::s_gen_save_h));
  vz::language_updaters().add(std::make_unique<vz::tcaption_updator>(group, vz::s_mf_menu_radio));
  // A line edit's text is content, not a caption, so its updater must leave it alone.
  vz::language_updaters().add(std::make_unique<vz::tcaption_updator>(edit, vz::s_gen_load_h));
  vz::language_updaters().add(std::make_unique<vz::tcaption_updator>(page, vz::s_mf_menu_help));
  vz::apply_language();

  EXPECT_EQ(window.windowTitle(), "Tools");
  EXPECT_EQ(label->text(), "Close");
  EXPECT_EQ(button->text(), "Save");
  EXPECT_EQ(group->title(), "Radio");
  EXPECT_EQ(edit->text(), "untouched");
  EXPECT_EQ(tabs->tabText(0), "Help");
}

// A bound control is captioned at once, follows each switch, and a control deleted before
// a switch is skipped rather than touched.
TEST_F(caption_updater, bound_captions_follow_the_language_and_outlive_their_control) {
  QLabel label("x");
  vz::bind_caption(&label, vz::s_dbparam_worker_imu_sensor);
  EXPECT_EQ(label.text(), "IMU sensor address");
  // On the heap, so that it can be deleted while its binding is still in the list.
  auto* gone = new QLabel("x");
  vz::bind_caption(gone, vz::s_gen_close_h);
  delete gone;

  // This switch meets the binding of the deleted label as well as the live one.
  vz::set_language(0);
  EXPECT_EQ(label.text(), "IMU sensor");
  vz::set_language(1);
  EXPECT_EQ(label.text(), "IMU sensor address");
}
