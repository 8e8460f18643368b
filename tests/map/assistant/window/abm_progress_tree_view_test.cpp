// The build progress tree in the map window, offscreen: its rows follow the assistant's
// tree, coloured rows are filled to the tree's edge, it sits at the map's corner only while
// the assistant is shown, folds on its corner, and hands clicks, right clicks and the
// popup's item to the assistant.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "map/assistant/window/abm_progress_tree_view.h"
#include "map/engine/map_panel.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"
#include "tests/map/assistant/abm_fixture.h"
#include "tests/map/window/offscreen_form.h"

namespace vz::test {
namespace {

// Runs the progress tree as a real Qt widget inside an 800x600 host, so its layout, painting and
// mouse handling are exercised together. SetUp makes two clusters, builds the assistant's tree
// from them, marks the assistant shown and then places the widget. The tests change the
// assistant's state directly and read back rows, pixels, geometry or the cluster numbers recorded
// in window.activated. The last test uses the tree that a map window makes for itself.
class abm_tree_view_test : public abm_test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first QWidget is constructed.
    testsupport::qt_app();
    abm_test::SetUp();
    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    tree = new abm_progress_tree_view(host.get());
    a->links.progress_view = tree;
    cluster_with({{1, {}}, {2, {}}});
    cluster_with({{3, {}}});
    clusters().build_progress_tree();
    // The flag is set before place(), which hides the tree when the assistant is not shown.
    a->window.visible = true;
    tree->place(host->height());
    host->show();
    // Lets Qt handle the pending show and layout events before a test asks for row rectangles.
    QApplication::processEvents();
  }
  // The point is in viewport coordinates, so clicks at it go to tree->viewport() and not to the
  // tree itself.
  QPoint centre_of(int32_t node) { return tree->visualItemRect(tree->item_of(node)).center(); }

  std::unique_ptr<QWidget> host;
  // The host owns the tree as its Qt child and deletes it, so this pointer must not be deleted or
  // used after the host is gone.
  abm_progress_tree_view* tree = nullptr;
};

TEST_F(abm_tree_view_test, rows_mirror_the_assistants_tree) {
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  // The sum is 7, so the last index is 6: children 0 and 1 are the builds and child 6 is the final
  // verification.
  ASSERT_EQ(root->childCount(), 1 + 1 + 2 + 2 + 1);  // two builds, merges, rotations, final
  EXPECT_EQ(root->child(0)->text(0), "Build cluster 1");
  EXPECT_EQ(root->child(0)->child(2)->text(0), "Stage 03.Verify cluster");
  EXPECT_EQ(root->child(6)->text(0), "Stage 11.Verify built map");
  EXPECT_TRUE(root->child(1)->isExpanded());
  EXPECT_EQ(abm_progress_tree_view::node_of(root->child(1)->child(0)), clusters().at(1).locate_node);
}

TEST_F(abm_tree_view_test, a_coloured_row_is_filled_to_the_trees_edge_and_others_keep_their_look) {
  // Cluster numbers start at 1 and at() counts from 0, so cluster 2 is clusters().at(1). The tree
  // is not rebuilt after this; the new colours have to show when grab() paints it.
  clusters().current_cluster = 2;  // cluster 2 builds: its build and locate rows are current
  const QImage shot = tree->viewport()->grab().toImage();
  // Three pixels from the right edge, so the sample reads the row's fill at the far end and not
  // only behind its text.
  const int right = tree->viewport()->width() - 3;
  const QRect locate2 = tree->visualItemRect(tree->item_of(clusters().at(1).locate_node));
  const QRect locate1 = tree->visualItemRect(tree->item_of(clusters().at(0).locate_node));
  const QRect mirror1 = tree->visualItemRect(tree->item_of(clusters().at(0).mirror_node));
  EXPECT_EQ(shot.pixelColor(right, locate2.center().y()), QColor(0, 255, 255));   // current
  EXPECT_EQ(shot.pixelColor(right, mirror1.center().y()), QColor(192, 192, 192));  // locked
  EXPECT_NE(shot.pixelColor(right, locate1.center().y()), QColor(0, 255, 255));
  EXPECT_NE(shot.pixelColor(right, locate1.center().y()), QColor(192, 192, 192));
}

TEST_F(abm_tree_view_test, sits_at_the_corner_while_the_assistant_is_shown_and_folds_on_its_corner) {
  EXPECT_TRUE(tree->isVisible());
  EXPECT_EQ(tree->geometry(), QRect(8, 8, 204, 600 - 140));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(tree->expanded_flag());
  EXPECT_EQ(tree->geometry(), QRect(8, 8, 48, 20));
  // The same point works for both clicks because (10, 10) still lies inside the folded 48x20
  // widget.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(tree->geometry().width(), 204);
  a->window.visible = false;
  tree->place(host->height());
  EXPECT_FALSE(tree->isVisible());
}

TEST_F(abm_tree_view_test, clicks_and_the_popup_item_restart_the_clicked_cluster_while_a_build_runs) {
  const QPoint locate2 = centre_of(clusters().at(1).locate_node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, locate2);
  EXPECT_TRUE(window.activated.empty());  // no build runs

  a->window.build_start = 1;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, locate2);
  // The recorded value is the number of the cluster owning the clicked row, not the row's node.
  EXPECT_EQ(window.activated, std::vector<int32_t>{2});

  const QPoint build1 = centre_of(clusters().at(0).build_node);
  QContextMenuEvent right(QContextMenuEvent::Mouse, build1, tree->viewport()->mapToGlobal(build1));
  QApplication::sendEvent(tree->viewport(), &right);
  EXPECT_EQ(clusters().popup_node, clusters().at(0).build_node);
  EXPECT_TRUE(tree->popup_menu()->isVisible());
  const QList<QAction*> items = tree->popup_menu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->text(), "Start task");
  tree->popup_menu()->hide();
  // The menu is already hidden, so the item acts on the node kept in popup_node by the right
  // click. Only the trigger adds an entry: {2} becomes {2, 1}.
  items[0]->trigger();
  EXPECT_EQ(window.activated, (std::vector<int32_t>{2, 1}));
}

TEST_F(abm_tree_view_test, the_map_window_hosts_the_tree_and_its_map_area_narrows_by_it) {
  a->window.visible = false;
  trobot_map_view view;
  auto form = maptest::offscreen_form(view, {});
  abm_progress_tree_view* hosted = form->progress_tree();
  ASSERT_NE(hosted, nullptr);
  EXPECT_EQ(hosted->parentWidget(), form->map_image());
  form->place_progress_tree();
  EXPECT_FALSE(form->progress_tree_visible());
  // Measured while the tree is hidden, as the baseline for the narrowed width below.
  const int full_width = map_draw_area(*form).width;

  a->window.visible = true;
  form->place_progress_tree();
  EXPECT_TRUE(form->progress_tree_visible());
  EXPECT_EQ(form->progress_tree_left(), 8);
  EXPECT_EQ(form->progress_tree_width(), 204);
  // The tree's left margin of 8 plus its width of 204 gives 212, which the map area both starts at
  // and loses from its width.
  EXPECT_EQ(map_draw_area(*form).left, 212);
  EXPECT_EQ(map_draw_area(*form).width, full_width - 212);
}

}  // namespace
}  // namespace vz::test
