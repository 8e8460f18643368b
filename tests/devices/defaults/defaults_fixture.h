// A loader over a scratch defaults folder and profiles folder, its trace lines kept.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/defaults/defaults_settings.h"
#include "support/temp_folder.h"

namespace vz::testing_defaults {

class kept_trace : public defaults_trace {
 public:
  void line(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

class defaults_fixture : public ::testing::Test {
 protected:
  defaults_fixture() {
    std::filesystem::create_directories(defaults_dir());
    std::filesystem::create_directories(profiles_dir());
    loader.folders = {defaults_dir(), profiles_dir()};
    loader.trace = &trace;
    loader.grad_csv_file = folder.file("distance_measurement_grad.csv");
  }

  std::string defaults_dir() const { return folder.path() + "/defaults/"; }
  std::string profiles_dir() const { return folder.path() + "/profiles/"; }

  // Writes text as name in the defaults folder (or the profiles folder); answers the path.
  std::string put(const std::string& name, const std::string& text, bool in_profiles = false) const {
    const std::string path = (in_profiles ? profiles_dir() : defaults_dir()) + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::vector<std::string> expanded(const std::string& name, bool keep_duplicates = false) const {
    return expand_defaults_file(defaults_dir() + name, keep_duplicates, loader.folders).lines;
  }

  // Copies a fixture file of the repository into the defaults folder.
  std::string fixture(const std::string& name) const {
    std::ifstream in(std::string(VZ_TESTS_DIR) + "/devices/defaults/fixtures/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << name;
    return put(name, text);
  }

  testsupport::temp_folder folder;
  kept_trace trace;
  tdefaults_settings loader;
};

}  // namespace vz::testing_defaults
