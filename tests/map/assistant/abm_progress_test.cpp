// The build progress tree: its rows and stage labels, the colour of each row as the build
// moves on, the stage title, and what clicks and the popup menu do.
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

// Rows come out in node order with the root first, so the comparisons below fix both the wording
// and the order of the tree. The strings carry no depth, which is why nesting is checked
// separately through each node's parent.
std::vector<std::string> texts(const abm_progress_tree& t) {
  std::vector<std::string> out;
  for (const auto& n : t.nodes) out.push_back(n.text);
  return out;
}

TEST_F(abm_test, one_cluster_tree_has_no_merge_or_rotate_rows_and_the_map_check_is_stage_four) {
  // No cluster is added by hand: collecting a beacon while there is none creates cluster 1 for the
  // tree.
  clusters().collect_beacon(3);
  clusters().build_progress_tree();
  EXPECT_EQ(texts(clusters().tree), (std::vector<std::string>{"", "Build cluster 1", "Stage 01.Locate beacons",
                                                               "Stage 02.Check mirroring", "Stage 03.Verify cluster",
                                                               "Stage 04.Verify built map"}));
  const tabm_beacons_cluster& c = clusters().at(0);
  // Stage rows hang below their cluster's build row, and the build row below node 0, the root.
  EXPECT_EQ(clusters().tree.node(c.locate_node)->parent, c.build_node);
  EXPECT_EQ(clusters().tree.node(c.build_node)->parent, 0);
  // With a single cluster there is nothing to merge, and -1 marks a row that was not created. Its
  // number is not reserved either, so the map check follows directly as stage 3 + 1 = 4.
  EXPECT_EQ(c.merge_node, -1);
  EXPECT_EQ(clusters().final_label, "Stage 04.");
  EXPECT_TRUE(clusters().tree.expanded);
  // The view is told once per build of the tree, after all rows, not once per row.
  EXPECT_EQ(progress.rebuilt, 1);
}

TEST_F(abm_test, two_cluster_tree_numbers_merges_and_rotations_after_every_cluster) {
  clusters().add_cluster();
  clusters().add_cluster();
  clusters().build_progress_tree();
  // Stage numbers run on across clusters: three for each of the two clusters give 01 to 06, then
  // one merge each 07 and 08, one rotation each 09 and 10, and the map check 11. Build rows take
  // no number.
  EXPECT_EQ(texts(clusters().tree),
            (std::vector<std::string>{"", "Build cluster 1", "Stage 01.Locate beacons", "Stage 02.Check mirroring",
                                      "Stage 03.Verify cluster", "Build cluster 2", "Stage 04.Locate beacons",
                                      "Stage 05.Check mirroring", "Stage 06.Verify cluster", "Stage 07.Merge cluster 1",
                                      "Stage 08.Merge cluster 2", "Stage 09.Rotate cluster 1",
                                      "Stage 10.Rotate cluster 2", "Stage 11.Verify built map"}));
  EXPECT_EQ(clusters().at(1).rotate_label, "Stage 10.");
  // Merge rows sit directly under the root, beside the build rows and not inside them.
  EXPECT_EQ(clusters().tree.node(clusters().at(1).merge_node)->parent, 0);
}

// One row's colour in a given build state.
struct colour_case {
  const char* what;
  abm_stage stage;
  // A plain function pointer, so the lambdas in the table cannot capture anything; whatever a case
  // changes must be reached through the assistant passed in.
  void (*set)(tabm_assistant&);
  // An empty value means the row gets no stage colour, which differs from kAbmStageLocked, a
  // colour of its own.
  std::optional<color_t> expected;
};

class abm_colour_test : public abm_test, public ::testing::WithParamInterface<colour_case> {};

TEST_P(abm_colour_test, row_colour) {
  // The rows looked at belong to cluster 1. The second cluster is needed so that merge and rotate
  // rows exist at all, and so that a merge can be locked by another cluster's unconfirmed beacons.
  tabm_beacons_cluster& c1 = cluster_with({{1, {}}, {2, {}}, {3, {}}});
  cluster_with({{4, {}}, {5, {}}, {6, {}}});
  clusters().build_progress_tree();
  // The state is changed after the tree was built, and no rebuild follows: a colour is worked out
  // from the current state when it is asked for.
  GetParam().set(*a);
  const int32_t node = [&] {
    switch (GetParam().stage) {
      case abm_stage::build: return c1.build_node;
      case abm_stage::locate: return c1.locate_node;
      case abm_stage::mirror: return c1.mirror_node;
      case abm_stage::verify: return c1.verify_node;
      case abm_stage::merge: return c1.merge_node;
      case abm_stage::rotate: return c1.rotate_node;
      default: return clusters().final_node;
    }
  }();
  EXPECT_EQ(clusters().progress_node_colour(node), GetParam().expected) << GetParam().what;
}

// The index counts from 0, while current_cluster, merge_cluster and the merge records hold cluster
// ids counted from 1. So confirm_cluster(a, 0) belongs with current_cluster = 1.
void confirm_cluster(tabm_assistant& a, int i) {
  for (auto& b : a.clusters.at(i).beacons) b.confirmed = true;
}
void approach_cluster(tabm_assistant& a, int i) {
  for (auto& b : a.clusters.at(i).beacons) b.approached = true;
}

// Each case starts from two clusters with no beacon approached or confirmed, nothing solved and no
// current cluster, so a lambda sets only what its colour depends on. Neighbouring cases often
// differ in one condition, which shows what tips the colour.
const colour_case kColourCases[] = {
    {"build, nothing yet", abm_stage::build, [](tabm_assistant&) {}, std::nullopt},
    {"build, current", abm_stage::build, [](tabm_assistant& a) { a.clusters.current_cluster = 1; }, kAbmStageCurrent},
    {"build, current but confirmed", abm_stage::build,
     [](tabm_assistant& a) { a.clusters.current_cluster = 1, confirm_cluster(a, 0); }, kAbmStageDone},
    {"locate, solved but the mirror check is due", abm_stage::locate,
     [](tabm_assistant& a) {
       // Mirror state 1 holds back the done colour although the cluster is solved and approached.
       // No current cluster is set, so the row is not current either and stays uncoloured.
       a.clusters.at(0).solved = true, a.clusters.at(0).mirror_check.state = 1, approach_cluster(a, 0);
     },
     std::nullopt},
    {"locate, solved and every beacon approached", abm_stage::locate,
     [](tabm_assistant& a) { a.clusters.current_cluster = 1, a.clusters.at(0).solved = true, approach_cluster(a, 0); },
     kAbmStageDone},
    {"locate, solved but one beacon not approached", abm_stage::locate,
     [](tabm_assistant& a) { a.clusters.current_cluster = 1, a.clusters.at(0).solved = true; }, kAbmStageCurrent},
    {"mirror, not solved", abm_stage::mirror, [](tabm_assistant&) {}, kAbmStageLocked},
    {"mirror, walking check at step 5", abm_stage::mirror,
     [](tabm_assistant& a) {
       // Three things make this row current together: the cluster is the current one, the window
       // is at step 5, and the check is under way, its state 3 being short of the finished 6.
       a.clusters.current_cluster = 1, a.window.step = 5, a.clusters.at(0).solved = true,
       a.clusters.at(0).mirror_check.state = 3;
     },
     kAbmStageCurrent},
    {"mirror, walking check at another step", abm_stage::mirror,
     [](tabm_assistant& a) {
       // Only the step differs from the case before. Solved lifts the lock and state 3 is not yet
       // done, so at step 4 no colour is left to give.
       a.clusters.current_cluster = 1, a.window.step = 4, a.clusters.at(0).solved = true,
       a.clusters.at(0).mirror_check.state = 3;
     },
     std::nullopt},
    {"mirror, checked", abm_stage::mirror, [](tabm_assistant& a) { a.clusters.at(0).mirror_check.state = 6; },
     kAbmStageDone},
    {"verify, mirroring not checked", abm_stage::verify, [](tabm_assistant&) {}, kAbmStageLocked},
    {"verify, walking at step 7", abm_stage::verify,
     [](tabm_assistant& a) { a.clusters.current_cluster = 1, a.window.step = 7, a.clusters.at(0).mirror_check.state = 6; },
     kAbmStageCurrent},
    {"verify, current wins over done", abm_stage::verify,
     [](tabm_assistant& a) {
       // Steps 6 and 7 both count as the verification walk. Here current is decided before done,
       // the opposite of the build row, where a confirmed cluster is done even while it is
       // current.
       a.clusters.current_cluster = 1, a.window.step = 6, a.clusters.at(0).mirror_check.state = 6, confirm_cluster(a, 0);
     },
     kAbmStageCurrent},
    {"merge, a cluster not confirmed", abm_stage::merge, [](tabm_assistant& a) { confirm_cluster(a, 0); },
     kAbmStageLocked},
    {"merge, the window merges it", abm_stage::merge,
     [](tabm_assistant& a) { confirm_cluster(a, 0), confirm_cluster(a, 1), a.window.merge_cluster = 1; },
     kAbmStageCurrent},
    {"merge, merged", abm_stage::merge,
     [](tabm_assistant& a) { confirm_cluster(a, 0), confirm_cluster(a, 1), a.clusters.merges.push_back({{}, 1, 2, {}, 0}); },
     kAbmStageDone},
    {"rotate, merged but walked between at step 10", abm_stage::rotate,
     [](tabm_assistant& a) {
       confirm_cluster(a, 0), confirm_cluster(a, 1), a.clusters.merges.push_back({{}, 1, 2, {}, 0});
       // Step 10 with cluster 1 as one side of the walk would make a later cluster's rotate row
       // current, so this case proves the order of the two checks.
       a.window.step = 10, a.window.walk_cluster_b = 1;
       a.clusters.at(0).rotated = false;
       // the first cluster is anchored anyway: done wins
     },
     kAbmStageDone},
    {"rotate, not merged", abm_stage::rotate, [](tabm_assistant& a) { confirm_cluster(a, 1); }, kAbmStageLocked},
    {"final, locked", abm_stage::final_verify, [](tabm_assistant&) {}, kAbmStageLocked},
    {"final, step 15", abm_stage::final_verify, [](tabm_assistant& a) { a.window.step = 15; }, kAbmStageCurrent},
    {"final, step 14", abm_stage::final_verify, [](tabm_assistant& a) { a.window.step = 14; }, kAbmStageDone},
};

// Each table entry runs as its own test with a fresh fixture, so no state leaks from one case to
// the next. The entry's text appears only in the failure message.
INSTANTIATE_TEST_SUITE_P(stages, abm_colour_test, ::testing::ValuesIn(kColourCases));

TEST_F(abm_test, rotate_row_of_a_later_cluster_is_current_while_walked_between) {
  cluster_with({{1, {}}});
  tabm_beacons_cluster& c2 = cluster_with({{2, {}}});
  clusters().build_progress_tree();
  confirm_all(clusters().at(0));
  confirm_all(c2);
  clusters().merges.push_back({{}, 1, 2, {}, 0});
  a->window.step = 10;
  // The cluster being turned is named on the first side of the walk. It is neither the first
  // cluster nor rotated yet, so its row can show as current.
  a->window.walk_cluster_a = 2;
  EXPECT_EQ(clusters().progress_node_colour(c2.rotate_node), kAbmStageCurrent);
  // Rotated beats the walk: step 10 and the walked cluster are still set, yet the row turns done.
  c2.rotated = true;
  EXPECT_EQ(clusters().progress_node_colour(c2.rotate_node), kAbmStageDone);
  EXPECT_EQ(clusters().progress_node_colour(0), std::nullopt);  // the root is never coloured
}

TEST_F(abm_test, stage_title_follows_the_first_cluster_still_locating) {
  cluster_with({{1, {}}});
  cluster_with({{2, {}}});
  clusters().build_progress_tree();
  clusters().current_cluster = 2;
  clusters().update_stage_title();
  // Cluster 1 is not current, so its locate row has no colour and is passed over. Cluster 2's
  // locating comes after cluster 1's three stages, hence 04.
  EXPECT_EQ(a->window.stage_title, "Stage 04.");
  // Cluster 1 current at its mirror check: its mirror label, and cluster 2 not reached as
  // locating because cluster 1's colour carries over.
  clusters().current_cluster = 1;
  // Step 5 with state 2 makes the mirror row current, while solved and approached beacons finish
  // the locate row before it.
  a->window.step = 5;
  clusters().at(0).solved = true;
  clusters().at(0).mirror_check.state = 2;
  approach_cluster(*a, 0);
  clusters().update_stage_title();
  EXPECT_EQ(a->window.stage_title, "Stage 02.");
  // The final walk gives the title the last label, though cluster 1 is still the current one: 2 ×
  // 3 + 2 + 2 + 1 = 11.
  a->window.step = 15;
  clusters().update_stage_title();
  EXPECT_EQ(a->window.stage_title, "Stage 11.");
}

// build_start is left unset here, and that alone blocks the clicks; the tests below set it first.
// The second argument is 0 for the row's action and 1 for opening the popup menu.
TEST_F(abm_test, clicks_do_nothing_while_no_build_runs) {
  cluster_with({{1, {}}});
  clusters().build_progress_tree();
  clusters().progress_tree_action(clusters().at(0).build_node, 0);
  clusters().progress_tree_action(clusters().at(0).build_node, 1);
  EXPECT_TRUE(window.activated.empty());
  EXPECT_EQ(progress.popups, 0);
}

TEST_F(abm_test, restart_without_merges_needs_no_question) {
  cluster_with({{1, {}}});
  clusters().build_progress_tree();
  a->window.build_start = 1;
  // A merge already in progress, set so that the restart can be seen to drop it back to -1.
  a->window.merge_cluster = 1;
  // Opening the popup only remembers the row in popup_node. Nothing restarts until the action
  // comes back for that node with 0.
  clusters().progress_tree_action(clusters().at(0).locate_node, 1);
  EXPECT_EQ(progress.popups, 1);
  EXPECT_EQ(clusters().popup_node, clusters().at(0).locate_node);
  EXPECT_TRUE(window.activated.empty());
  clusters().progress_tree_action(clusters().popup_node, 0);  // the popup's restart item
  EXPECT_TRUE(progress.questions.empty());
  EXPECT_EQ(window.activated, std::vector<int32_t>{1});
  EXPECT_EQ(clusters().restart_cluster, 1);
  EXPECT_TRUE(clusters().restart_requested);
  EXPECT_EQ(a->window.merge_cluster, -1);
}

TEST_F(abm_test, restart_questions_name_what_is_lost_and_no_keeps_everything) {
  struct restart_case {
    bool merged, rotated, answer;
    const char* question;
  };
  // The spaces are part of the expected text: the first part ends in one and the rotation part
  // begins with one, so the joined question has two in the middle and the short one ends in a
  // space.
  const restart_case cases[] = {
      {true, false, false, "Rebuilding cluster 2 will disable existing clusters merge "},
      {true, true, false, "Rebuilding cluster 2 will disable existing clusters merge  and rotation"},
      {true, true, true, "Rebuilding cluster 2 will disable existing clusters merge  and rotation"},
  };
  for (const restart_case& rc : cases) {
    // The framework calls SetUp once per test, not per loop turn. Calling it again starts each
    // case without clusters, so the second one added is cluster 2, as the question says.
    SetUp();
    cluster_with({{1, {}}});
    cluster_with({{2, {}}});
    clusters().build_progress_tree();
    a->window.build_start = 1;
    a->window.merge_cluster = 2;
    if (rc.merged) clusters().merges.push_back({{}, 1, 2, {}, 0});
    clusters().at(1).rotated = rc.rotated;
    progress.questions.clear();
    window.activated.clear();
    progress.answer = rc.answer;
    clusters().progress_tree_action(clusters().at(1).build_node, 0);
    ASSERT_EQ(progress.questions.size(), 1u);
    EXPECT_EQ(progress.questions[0], rc.question);
    EXPECT_EQ(window.activated.empty(), !rc.answer);
    EXPECT_EQ(clusters().merges.empty(), rc.answer);
    // A rotation survives only a refusal: with rotated and a yes it is true && !true, so false.
    EXPECT_EQ(clusters().at(1).rotated, rc.rotated && !rc.answer);
    EXPECT_EQ(a->window.merge_cluster, rc.answer ? -1 : 2);
    EXPECT_EQ(clusters().restart_requested, rc.answer);
  }
}

TEST_F(abm_test, mirror_and_verify_rows_restart_only_once_their_stage_opened) {
  cluster_with({{1, {}}});
  clusters().build_progress_tree();
  a->window.build_start = 1;
  tabm_beacons_cluster& c = clusters().at(0);
  // Unsolved, the cluster has both rows locked, and clicks on locked rows are ignored.
  clusters().progress_tree_action(c.mirror_node, 0);
  clusters().progress_tree_action(c.verify_node, 0);
  EXPECT_TRUE(window.activated.empty());
  c.solved = true;
  clusters().progress_tree_action(c.mirror_node, 0);
  clusters().progress_tree_action(c.verify_node, 0);
  // Solving opens the mirror row only. The verify row waits for mirror state 6, so two clicks give
  // one restart.
  EXPECT_EQ(window.activated.size(), 1u);
  c.mirror_check.state = 6;
  clusters().progress_tree_action(c.verify_node, 0);
  EXPECT_EQ(window.activated.size(), 2u);
  // The map check belongs to no cluster, so its row has nothing to restart and the count stays at
  // 2.
  clusters().progress_tree_action(clusters().final_node, 0);
  EXPECT_EQ(window.activated.size(), 2u);
}

TEST_F(abm_test, merge_row_drops_that_clusters_merges_and_every_later_rotation) {
  cluster_with({{1, {}}});
  cluster_with({{2, {}}});
  cluster_with({{3, {}}});
  clusters().build_progress_tree();
  a->window.build_start = 1;
  for (int i = 0; i < 3; ++i) clusters().at(i).rotated = true;
  // Cluster 2 is the second side of the first merge and the first side of the next, so removal has
  // to look at both sides; only the merge of 1 and 3 does without it.
  clusters().merges = {{{}, 1, 2, {}, 0}, {{}, 2, 3, {}, 0}, {{}, 1, 3, {}, 0}};
  a->window.merge_cluster = 3;
  clusters().progress_tree_action(clusters().at(1).merge_node, 0);  // an unconfirmed cluster: refused
  EXPECT_EQ(clusters().merges.size(), 3u);
  for (int i = 0; i < 3; ++i) confirm_all(clusters().at(i));
  clusters().progress_tree_action(clusters().at(1).merge_node, 0);
  ASSERT_EQ(clusters().merges.size(), 1u);
  EXPECT_EQ(clusters().merges[0].cluster_a, 1);
  EXPECT_EQ(clusters().merges[0].cluster_b, 3);
  // Rotations go from the clicked cluster onwards, itself included. Cluster 1 comes before it and
  // keeps its own, even though one of its merges was removed.
  EXPECT_TRUE(clusters().at(0).rotated);
  EXPECT_FALSE(clusters().at(1).rotated || clusters().at(2).rotated);
  EXPECT_EQ(a->window.merge_cluster, -1);
}

TEST_F(abm_test, rotate_row_clears_its_rotation_but_never_the_first_clusters) {
  cluster_with({{1, {}}});
  cluster_with({{2, {}}});
  clusters().build_progress_tree();
  a->window.build_start = 1;
  clusters().at(0).rotated = clusters().at(1).rotated = true;
  // No beacon is confirmed and no merge exists here, so clearing a rotation does not depend on
  // them, unlike the merge row's action. The first cluster's click is simply ignored.
  clusters().progress_tree_action(clusters().at(0).rotate_node, 0);
  clusters().progress_tree_action(clusters().at(1).rotate_node, 0);
  EXPECT_TRUE(clusters().at(0).rotated);
  EXPECT_FALSE(clusters().at(1).rotated);
  // The popup still opens on a row whose rotation has already been cleared, and it is the only one
  // counted, as action 0 opens none.
  clusters().progress_tree_action(clusters().at(1).rotate_node, 1);
  EXPECT_EQ(progress.popups, 1);
}

}  // namespace
}  // namespace vz::test
