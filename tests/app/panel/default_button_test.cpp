// The panel's Default button: which devices get their defaults file and which the
// built-in defaults command, and what a missing file shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/panel/parameter_panel.h"
#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/link_fakes.h"
#include "devices/records/robots_list.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Runs the real form and presenter on a device list owned by the test, and judges a click by two
// outputs: the lines in the trace file and the messages caught through the map view link. The
// trace file is removed before and after each test, so old lines cannot count.
class default_button : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(trace_file().c_str());
    form.presenter().bind_robots_list(&list);
  }
  void TearDown() override {
    for (const std::string& f : written) std::filesystem::remove(f);
    std::remove(trace_file().c_str());
  }
  static std::string trace_file() { return program_file("_def_trace.txt"); }
  // The trace's lines without their time stamps.
  static std::vector<std::string> trace() {
    std::vector<std::string> lines;
    std::string all = testsupport::read_file(trace_file()), line;
    // A last line without a newline is still taken: end becomes the text's size, and the next
    // start lies beyond it and ends the loop.
    for (size_t start = 0, end; start < all.size(); start = end + 1) {
      end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      line = all.substr(start, end - start);
      const size_t space = line.find(' ');
      // Everything up to the first space is cut as the stamp; a line without a space is left out.
      if (space != std::string::npos) lines.push_back(line.substr(space + 1));
    }
    return lines;
  }
  // Marks the list's own entry as an active device of the given type by setting its fields,
  // without any exchange.
  trobot_vodudoduz_parameters& device(int address, uint8_t type) {
    trobot_vodudoduz_parameters& d = *list.device(address);
    d.active = true;
    d.type_code = type;
    return d;
  }
  // Asks the program's own lookup for the path, so the test follows its naming. Only a file made
  // here is added to written, so a defaults file that was already there is not deleted by the
  // cleanup.
  std::string template_of(trobot_vodudoduz_parameters& d, bool create) {
    bool found = false;
    const std::string path = defaults_template_name(d, found);
    if (create && !found) {
      std::ofstream(path) << "; not a complete defaults file\n";
      written.push_back(path);
    }
    return path;
  }

  // The application and the strings come before the panel.
  bool ready_ = (testsupport::qt_app(), testsupport::ensure_string_table(), true);
  trobots_list list;
  Tvodudoduz_symb_form form;
  testsupport::left_panel_capture messages;
  // Declared after messages, from which it is built, so it is destroyed before them.
  testsupport::plugged<map_view_link> plug{device_links().map_view, messages};
  std::vector<std::string> written;
};

struct default_case {
  const char* name;
  int address;
  uint8_t type;
  bool via_radio;
  // True makes template_of put a stub file in place before the click. The stub is not a complete
  // defaults file, which is why the rows that reach the upload expect upload_defaults_start=False.
  bool file_present;
  std::vector<std::string> trace;  // after the click line
  bool not_found_message;
};

TEST_F(default_button, file_or_built_in_command_by_device_and_check_box) {
  // Only the bare file name is kept, because the message shows it without a folder while the trace
  // lines put defaults_folder() in front.
  const std::string hubrex = std::filesystem::path(template_of(device(0, 46), false)).filename().string();
  const std::string beacon = std::filesystem::path(template_of(device(5, 32), false)).filename().string();
  // Address 0 goes for its file whatever the box says, and other addresses only with the box
  // ticked. Without a file the two part ways: device 0 stops with a message, while the model that
  // has no template falls back to the built-in command, its trace showing an empty file name.
  const default_case cases[] = {
      {"device 0 always takes its file, ticked or not", 0, 46, false, true,
       {"find_defaults_file: found=True fn=" + defaults_folder() + hubrex, "upload_defaults_start=False"}, false},
      {"device 0 without its file: a message and nothing sent", 0, 46, false, false,
       {"find_defaults_file: found=False fn=" + defaults_folder() + hubrex}, true},
      {"another device, box ticked: its file", 5, 32, true, true,
       {"find_defaults_file: found=True fn=" + defaults_folder() + beacon, "upload_defaults_start=False"}, false},
      {"another device, box clear: the built-in command", 5, 32, false, true,
       {"simple write_misc_command_default"}, false},
      {"a model without a template: the built-in command", 6, 30, true, false,
       {"find_defaults_file: found=False fn=", "simple write_misc_command_default"}, false},
  };
  for (const default_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Trace and messages start empty for each row, so the comparisons see one click only.
    std::remove(trace_file().c_str());
    messages.lines.clear();
    trobot_vodudoduz_parameters& d = device(c.address, c.type);
    if (c.file_present) template_of(d, true);
    form.set_upload_via_radio(c.via_radio, true);
    list.set_selected_device(&d);
    form.presenter().default_click();

    // The upload flag is true for address 0 or a ticked box: device 5 with the box clear gives
    // uplr=False upload=False, device 0 with it clear gives uplr=False upload=True.
    std::vector<std::string> expected = {"click_main dev " + std::to_string(c.address) +
                                         " chb=True uplr=" + (c.via_radio ? "True" : "False") + " upload=" +
                                         (c.address == 0 || c.via_radio ? "True" : "False")};
    expected.insert(expected.end(), c.trace.begin(), c.trace.end());
    const std::vector<std::string> lines = trace();
    // The loader's own lines (a refused file) come between; the presenter's are in order.
    std::vector<std::string> presenter_lines;
    // Lines are picked by their prefix and then compared as a whole list, so a missing, repeated
    // or reordered presenter line fails the row. A new kind of presenter line has to be added here
    // to be checked at all.
    for (const std::string& l : lines)
      if (l.rfind("click_main", 0) == 0 || l.rfind("find_defaults_file", 0) == 0 ||
          l.rfind("upload_defaults_start", 0) == 0 || l.rfind("simple ", 0) == 0)
        presenter_lines.push_back(l);
    EXPECT_EQ(presenter_lines, expected);
    if (c.not_found_message) {
      // Here the message must be the only one; the other rows allow different messages and rule
      // out just this text.
      EXPECT_EQ(messages.lines, std::vector<std::string>{"Defaults file not found: " + hubrex + " /10 255"});
    } else {
      for (const std::string& m : messages.lines) EXPECT_EQ(m.find("Defaults file not found"), std::string::npos);
    }
    // The stubs go after each row, because the second row needs device 0 to be without the file
    // the first one created.
    for (const std::string& f : written) std::filesystem::remove(f);
    written.clear();
  }
}

}  // namespace
