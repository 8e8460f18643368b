/*
 * Checks the fixed creation order of the program's windows and the registry that builds them from
 * factories. Tests register factories by name, have the registry create the windows under an owner
 * widget, then ask it for instances, creation counts and visibility. A name outside the fixed
 * order is refused, and a window marked as fitted is grown to its contents while it is being
 * created. The registry outlives a single test, so the fixture resets it before and after.
 */
#include "app/shell/window_registry.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

#include "support/qt_app.h"

namespace {

class window_registry : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    vz::reset_window_registry();
  }
  void TearDown() override { vz::reset_window_registry(); }
};

}  // namespace

TEST_F(window_registry, the_order_holds_every_window_once_with_eight_unfitted) {
  const auto order = vz::window_creation_order();
  ASSERT_EQ(order.size(), 75u);
  int unfitted = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i].number, int(i) + 1);
    unfitted += order[i].fitted ? 0 : 1;
    // Comparing with the earlier entries finds a duplicate name anywhere in the list, not just
    // between neighbours.
    for (size_t j = 0; j < i; ++j) EXPECT_STRNE(order[i].name, order[j].name);
  }
  EXPECT_EQ(unfitted, 7);  // the about window, created before these, is the eighth
  EXPECT_STREQ(order[1].name, "Tvodudoduz_graph_form");
  EXPECT_STREQ(order[72].name, "Timu_fusion_log_graph_form");
}

TEST_F(window_registry, windows_are_created_once_in_the_fixed_order) {
  QWidget main;
  std::vector<std::string> created;
  auto factory = [&](const std::string& name) {
    return [&created, name](QWidget* owner) {
      created.push_back(name);
      auto* w = new QWidget(owner, Qt::Window);
      w->resize(100, 80);
      auto* panel = new QWidget(w);
      panel->setGeometry(10, 10, 50, 50);
      new QLabel("far right", panel);  // makes the panel a container
      // The label ends at 40+300=340 across and 60+20=80 down, outside its 50x50 panel. The panel
      // must therefore grow to 340x80 first; placed at (10,10), it then pushes the window to
      // 350x90. Fitting the window before the panel would miss this.
      panel->findChild<QLabel*>()->setGeometry(40, 60, 300, 20);
      return w;
    };
  };
  // Registered out of order: created in the fixed order.
  EXPECT_TRUE(vz::register_window("Tmqtt_form", factory("Tmqtt_form")));
  EXPECT_TRUE(vz::register_window("Tradio_stat_form", factory("Tradio_stat_form")));
  EXPECT_TRUE(vz::register_window("Tvodudoduz_symb_form", factory("Tvodudoduz_symb_form")));
  EXPECT_FALSE(vz::register_window("Tmqtt_form", factory("again")));   // one factory per window
  EXPECT_FALSE(vz::register_window("Tno_such_form", factory("none")));  // not in the order
  EXPECT_TRUE(vz::register_window("Tabout_form", factory("Tabout_form")));

  // Four registrations succeeded, but the about window is left out of this pass.
  EXPECT_EQ(vz::create_registered_windows(&main), 3);
  EXPECT_EQ(created, (std::vector<std::string>{"Tvodudoduz_symb_form", "Tradio_stat_form", "Tmqtt_form"}));
  EXPECT_EQ(vz::create_registered_windows(&main), 0);
  // Asking again by name returns the existing instance, so the factory is not run a second time.
  EXPECT_EQ(vz::create_window("Tmqtt_form", &main), vz::window_instance("Tmqtt_form"));
  EXPECT_EQ(vz::window_creation_count("Tmqtt_form"), 1);
  EXPECT_EQ(vz::window_instance("Tabout_form"), nullptr);  // the start-up creates it itself

  // Fitted windows grow to hold their controls, the panel first; the unfitted one keeps its size.
  EXPECT_EQ(vz::window_instance("Tmqtt_form")->size(), QSize(350, 90));
  EXPECT_EQ(vz::window_instance("Tradio_stat_form")->size(), QSize(100, 80));
}

TEST_F(window_registry, fitting_never_shrinks) {
  QWidget w;
  w.resize(400, 300);
  auto* child = new QWidget(&w);
  child->setGeometry(0, 0, 10, 10);
  vz::fit_client_area(&w);
  EXPECT_EQ(w.size(), QSize(400, 300));
}

TEST_F(window_registry, a_window_counts_as_shown_only_when_made_and_visible) {
  QWidget main;
  EXPECT_FALSE(vz::window_shown("Timu_log_form"));  // nothing registered
  ASSERT_TRUE(vz::register_window("Timu_log_form", [](QWidget* owner) { return new QWidget(owner, Qt::Window); }));
  EXPECT_FALSE(vz::window_shown("Timu_log_form"));  // registered, not made
  QWidget* w = vz::create_window("Timu_log_form", &main);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(vz::window_shown("Timu_log_form"));  // made, hidden
  w->show();
  EXPECT_TRUE(vz::window_shown("Timu_log_form"));
  // This name was never registered; the question is answered with false rather than by creating
  // the window.
  EXPECT_FALSE(vz::window_shown("Tplayer_multi_form"));
  w->hide();
  EXPECT_FALSE(vz::window_shown("Timu_log_form"));
}
