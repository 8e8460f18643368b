// The independent reader of the workbooks: Debian's python3 with openpyxl runs a script
// and its printout comes back. Tests that need it skip where it is missing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace testsupport {

inline constexpr const char* kSystemPython = "/usr/bin/python3";

inline bool have_openpyxl() {
  static const bool have =
      std::system((std::string(kSystemPython) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0;
  return have;
}

// Runs the script (the workbook's path is sys.argv[1]); its stdout and stderr.
inline std::string run_python(const std::string& script, const std::string& path) {
  temp_folder dir;
  const std::string file = dir.file("script.py");
  std::ofstream(file) << script;
  std::string out;
  const std::string command = std::string(kSystemPython) + " " + file + " '" + path + "' 2>&1";
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace testsupport

#define SKIP_WITHOUT_OPENPYXL()                                                                   \
  do {                                                                                            \
    if (!testsupport::have_openpyxl())                                                            \
      GTEST_SKIP() << "/usr/bin/python3 has no openpyxl (Debian package python3-openpyxl); the "  \
                      "workbook is not checked with an independent reader";                       \
  } while (0)
