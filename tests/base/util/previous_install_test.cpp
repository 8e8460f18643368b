/*
 * Runs the import that brings an operator's data from an earlier installation into a new one and
 * records the new one in a list of installs. The tests build installations under a temporary root
 * with make_install and fill_data, run the import through options() and run(), then look at the
 * files, the copy log and the list. A "tmp" folder tells a started installation from one never
 * started, which decides both whether the importing program is at its first start and whether
 * another installation can be a source.
 */
#include "base/util/previous_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/settings/settings_readers.h"
#include "base/state/build_profile.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Has to differ from the user running the test, which is root where this is used.
constexpr uid_t kOtherUser = 65534;

void put(const std::string& path, const std::string& text) {
  // An ofstream creates no folders, so the parents have to exist first.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An installation's program folder; `started` gives it the "tmp" folder of a first start.
std::string make_install(const std::string& folder, bool started) {
  put(folder + "/vodudoduz", "program");
  put(folder + "/libtessaro.so", "library");
  fs::create_directories(folder + "/defaults");
  if (started) fs::create_directories(folder + "/tmp");
  // The trailing slash belongs to the result: fill_data and the tests append file names to it
  // directly.
  return folder + "/";
}

// The operator's data of an older installation.
void fill_data(const std::string& install) {
  // The "old" texts differ from those the tests put into the new installation, so the content read
  // back tells where a file came from.
  put(install + "global_params.ini", "old settings");
  put(install + "roviks_list.ini", "old roviks");
  put(install + "maps/hall.map", "old map");
  put(install + "config/modem.ini", "old config");
  put(install + "floorplans/plan.dsf", "old plan");
  put(install + "movement_programs/tour.mpr", "old program");
}

class previous_install : public ::testing::Test {
 protected:
  vz::install_import_options options(const std::string& program_folder) {
    vz::install_import_options o;
    o.program_folder = program_folder;
    // The list lies outside the installations, and most tests start without it; the first-start
    // test expects the import to create it.
    o.installs_list = root.path() + "/data/Korvane/vodudoduz_installs.ini";
    o.edition_key = "imu_fusion_nia";
    o.package_prefix = "korvane_SW_";
    o.now = [] { return 45658.5; };  // 2025-01-01 12:00:00
    // Asks exists() before creating, since afterwards the answer would be the same for old and new
    // folders. The created flag matters on later starts, when a folder that had to be made again
    // is refilled. The name is captured by value because the function outlives this call.
    o.folder = [program_folder](const std::string& name) {
      const std::string path = program_folder + name + "/";
      const bool created = !fs::exists(path);
      fs::create_directories(path);
      return vz::subfolder_answer{path, created};
    };
    return o;
  }
  // Takes the options by value, so a test can keep its own and run them a second time.
  std::vector<std::string> run(vz::install_import_options o) {
    vz::tprevious_install_import import(std::move(o));
    import.run();
    return import.copied();
  }
  std::string read(const std::string& path) { return testsupport::read_file(path); }

  testsupport::temp_folder root;
  // The program folder lies three levels below the package folder, so packages are siblings while
  // the program folders themselves are not.
  const std::string package_place = "/01_Vodudoduz/01_windows/Vodudoduz";
};

}  // namespace

TEST(install_names, edition_key_and_package_prefix_follow_the_build_profile) {
  EXPECT_EQ(vz::edition_key(vz::tvodudoduz_profile_imu_fusion_nia()), "imu_fusion_nia");
  EXPECT_EQ(vz::edition_key(vz::tvodudoduz_profile_kubrel2()), "kubrel2");
  EXPECT_EQ(vz::package_prefix(vz::tvodudoduz_profile_kubrel2()), "korvane_Kubrel2_SW_");
  EXPECT_EQ(vz::package_prefix(vz::tvodudoduz_profile_distance_meter()), "korvane_distance_meter_SW_");
  // The general profile adds no edition name, which leaves the bare prefix.
  EXPECT_EQ(vz::package_prefix(vz::tvodudoduz_profile_general()), "korvane_SW_");
}

TEST(install_names, another_editions_package_is_foreign) {
  struct foreign_case {
    const char* path;
    const char* own_prefix;
    bool foreign;
  };
  // A path is foreign if it holds a package of another edition than the caller's. The general
  // prefix does not match korvane_Kubrel2_SW_3, so these two editions refuse each other. Letter
  // case makes no difference, and a path without a package name is accepted.
  for (const auto c : {foreign_case{"/p/korvane_Kubrel2_SW_3/x", "korvane_SW_", true},
                       foreign_case{"/p/KORVANE_brizo_sw_1/x", "korvane_SW_", true},
                       foreign_case{"/p/korvane_SW_3/x", "korvane_SW_", false},
                       foreign_case{"/p/korvane_SW_3/x", "korvane_Kubrel2_SW_", true},
                       foreign_case{"/p/korvane_Kubrel2_SW_3/x", "korvane_Kubrel2_SW_", false},
                       foreign_case{"/p/plain/x", "korvane_distance_meter_SW_", false}})
    EXPECT_EQ(vz::is_foreign_package(c.path, c.own_prefix), c.foreign) << c.path << " / " << c.own_prefix;
}

TEST_F(previous_install, a_first_start_takes_the_data_of_the_sibling_package_and_records_itself) {
  const std::string old_install = make_install(root.path() + "/korvane_SW_1.0" + package_place, true);
  fill_data(old_install);
  const std::string self = make_install(root.path() + "/korvane_SW_2.0" + package_place, false);
  run(options(self));

  EXPECT_EQ(read(self + "global_params.ini"), "old settings");
  EXPECT_EQ(read(self + "roviks_list.ini"), "old roviks");
  EXPECT_EQ(read(self + "maps/hall.map"), "old map");
  EXPECT_EQ(read(self + "config/modem.ini"), "old config");
  EXPECT_EQ(read(self + "floorplans/plan.dsf"), "old plan");
  EXPECT_EQ(read(self + "movement_programs/tour.mpr"), "old program");
  // The copy keeps the modification time of its source.
  EXPECT_EQ(fs::last_write_time(self + "maps/hall.map"), fs::last_write_time(old_install + "maps/hall.map"));
  const std::string log = read(self + "copy_log.txt");
  // The log gives both full paths and ends the line with CR LF.
  EXPECT_NE(log.find("Copy from " + old_install + "maps/hall.map to " + self + "maps/hall.map\r\n"),
            std::string::npos)
      << log;

  const vz::tlstring_inifile list(root.path() + "/data/Korvane/vodudoduz_installs.ini");
  bool found = false;
  // Having recorded itself as entry 0, this installation can be found by a later one of the same
  // edition.
  EXPECT_EQ(list.get_str("imu_fusion_nia", "path0", found), self);
  EXPECT_EQ(list.get_str("imu_fusion_nia", "time0", found), "2025-01-01 12:00:00");
}

TEST_F(previous_install, files_already_here_are_never_overwritten) {
  const std::string old_install = make_install(root.path() + "/korvane_SW_1.0" + package_place, true);
  fill_data(old_install);
  const std::string self = make_install(root.path() + "/korvane_SW_2.0" + package_place, false);
  put(self + "global_params.ini", "my settings");
  put(self + "maps/hall.map", "my map");
  run(options(self));
  EXPECT_EQ(read(self + "global_params.ini"), "my settings");
  EXPECT_EQ(read(self + "maps/hall.map"), "my map");
  // The decision is made for each file: two files that were here stay, and the missing one is
  // still brought over.
  EXPECT_EQ(read(self + "config/modem.ini"), "old config");
}

TEST_F(previous_install, a_package_never_started_is_not_a_source) {
  const std::string old_install = make_install(root.path() + "/korvane_SW_1.0" + package_place, false);
  fill_data(old_install);
  const std::string self = make_install(root.path() + "/korvane_SW_2.0" + package_place, false);
  auto o = options(self);
  // With these two searches off, the sibling package is what remains to be found. It is complete
  // but for the "tmp" folder, so the missing start is the reason for the empty result.
  o.by_content = false;
  o.search_deep = false;
  EXPECT_TRUE(run(std::move(o)).empty());
}

TEST_F(previous_install, only_this_users_own_installations_and_files_are_read) {
  // Giving a file to another user with chown normally takes root, so the cases cannot be set up
  // without it.
  if (getuid() != 0) GTEST_SKIP() << "needs to hand files to another user";
  struct owner_case {
    const char* name;
    std::function<void(const std::string& install)> spoil;
    bool settings_taken;
  };
  // Each of the first three cases spoils one thing in a source that is otherwise complete. The
  // last spoils nothing and shows that the same set-up is accepted, without which the refusals
  // would prove little.
  const owner_case cases[] = {
      {"another user's installation", [](const std::string& i) { ASSERT_EQ(chown(i.c_str(), kOtherUser, kOtherUser), 0); }, false},
      {"another user's file", [](const std::string& i) {
         ASSERT_EQ(chown((i + "global_params.ini").c_str(), kOtherUser, kOtherUser), 0);
       }, false},
      {"a link to another tree", [](const std::string& i) {
         fs::remove(i + "global_params.ini");
         fs::create_symlink("/etc/hostname", i + "global_params.ini");
       }, false},
      {"nothing spoilt", [](const std::string&) {}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A base folder of its own keeps each case's pair of installations apart from the others.
    const std::string base = root.path() + "/case" + std::to_string(n++);
    const std::string old_install = make_install(base + "/prev", true);
    fill_data(old_install);
    c.spoil(old_install);
    const std::string self = make_install(base + "/new", false);
    auto o = options(self);
    // Without a list, nothing recorded in one case can lead the next case back to its source.
    o.installs_list.clear();
    run(std::move(o));
    EXPECT_EQ(fs::exists(self + "global_params.ini"), c.settings_taken) << c.name;
  }
}

TEST_F(previous_install, a_link_posing_as_an_installation_is_never_followed) {
  const std::string elsewhere = make_install(root.path() + "/elsewhere/inst", true);
  fill_data(elsewhere);
  fs::create_directories(root.path() + "/pkgs");
  // The link is this user's own and leads to a complete, started installation, so being a link is
  // what rules it out.
  fs::create_directory_symlink(root.path() + "/elsewhere/inst", root.path() + "/pkgs/prev");
  const std::string self = make_install(root.path() + "/pkgs/new", false);
  // The link is offered in two ways, as a neighbour of the new folder and as a recorded path; both
  // must be refused.
  put(root.path() + "/data/Korvane/vodudoduz_installs.ini",
      "[imu_fusion_nia]\npath0=" + root.path() + "/pkgs/prev\n");
  auto o = options(self);
  o.search_deep = false;  // it would find the real folder, which is this user's own
  EXPECT_TRUE(run(std::move(o)).empty());
}

TEST_F(previous_install, a_recorded_installation_is_used_alone_and_fills_only_missing_files) {
  const std::string recorded = make_install(root.path() + "/archive/inst", true);
  fill_data(recorded);
  const std::string sibling = make_install(root.path() + "/korvane_SW_1.0" + package_place, true);
  put(sibling + "config/sibling_only.ini", "sibling");
  const std::string self = make_install(root.path() + "/korvane_SW_2.0" + package_place, false);
  put(self + "roviks_list.ini", "mine");
  // Entry 0 is the importing installation itself and cannot be its own source, and entry 1 has
  // blanks around its path. The import has to pass over the first and trim the second to reach the
  // archive, and must leave the other edition's section alone.
  put(root.path() + "/data/Korvane/vodudoduz_installs.ini",
      "[other_edition]\npath0=/x/\n[imu_fusion_nia]\npath0=" + self + "\npath1= " + recorded + " \n");
  run(options(self));
  EXPECT_EQ(read(self + "global_params.ini"), "old settings");
  EXPECT_EQ(read(self + "roviks_list.ini"), "mine");
  // The sibling is a valid source by itself, but a usable recorded installation ends the search
  // before it.
  EXPECT_FALSE(fs::exists(self + "config/sibling_only.ini"));
  EXPECT_NE(read(self + "copy_log.txt").find("Previous install (recorded): " + recorded), std::string::npos);
  const vz::tlstring_inifile list(root.path() + "/data/Korvane/vodudoduz_installs.ini");
  bool found = false;
  EXPECT_EQ(list.get_str("other_edition", "path0", found), "/x/");  // other editions stay
}

TEST_F(previous_install, the_installs_list_keeps_ten_entries_with_this_one_first_and_once) {
  const std::string self = make_install(root.path() + "/new", false);
  std::string text = "[imu_fusion_nia]\n";
  // Fills all ten places, with this installation at number 4. Moving it to the front shifts old
  // entries 0 to 3 to places 1 to 4, while 5 to 9 keep their numbers, so nothing falls off the
  // end.
  for (int n = 0; n < 10; ++n) {
    const std::string p = n == 4 ? self : "/old/install" + std::to_string(n) + "/";
    text += "path" + std::to_string(n) + "=" + p + "\ntime" + std::to_string(n) + "=t" + std::to_string(n) + "\n";
  }
  put(root.path() + "/data/Korvane/vodudoduz_installs.ini", text);
  auto o = options(self);
  o.by_content = o.search_deep = false;
  run(std::move(o));
  const vz::tlstring_inifile list(root.path() + "/data/Korvane/vodudoduz_installs.ini");
  bool found = false;
  EXPECT_EQ(list.get_str("imu_fusion_nia", "path0", found), self);
  EXPECT_EQ(list.get_str("imu_fusion_nia", "path1", found), "/old/install0/");
  // A time travels with its path: t0 belonged to the old path0.
  EXPECT_EQ(list.get_str("imu_fusion_nia", "time1", found), "t0");
  EXPECT_EQ(list.get_str("imu_fusion_nia", "path5", found), "/old/install5/");  // the old entry 4 is gone
  EXPECT_EQ(list.get_str("imu_fusion_nia", "path9", found), "/old/install9/");
  // Places run from path0 to path9, so path10 would be an eleventh entry.
  list.get_str("imu_fusion_nia", "path10", found);
  EXPECT_FALSE(found);
}

TEST_F(previous_install, a_later_start_refills_only_what_went_missing_from_a_neighbour) {
  const std::string neighbour = make_install(root.path() + "/inst_old", true);
  fill_data(neighbour);
  const std::string self = make_install(root.path() + "/inst_new", false);
  auto o = options(self);
  // The second run cannot rely on a record and has to find the neighbour again by searching.
  o.installs_list.clear();
  run(o);  // first start: everything, by content
  ASSERT_EQ(read(self + "maps/hall.map"), "old map");

  put(self + "global_params.ini", "my settings");
  fs::remove(self + "roviks_list.ini");
  // Removing the whole folder makes options().folder report it as created on the next run. The
  // settings list removed above lies directly in the program folder, so no such report covers it.
  fs::remove_all(self + "maps");
  put(neighbour + "config/new_on_the_neighbour.ini", "later");
  const auto copied = run(o);  // "tmp" exists now: not a first start
  EXPECT_EQ(read(self + "global_params.ini"), "my settings");
  EXPECT_EQ(read(self + "maps/hall.map"), "old map");         // its folder was created again
  EXPECT_FALSE(fs::exists(self + "roviks_list.ini"));         // first starts only
  EXPECT_FALSE(fs::exists(self + "config/new_on_the_neighbour.ini"));  // the folder was there
  // The one copy is hall.map; the other data folders still exist and are not refilled.
  EXPECT_EQ(copied.size(), 1u);
}
