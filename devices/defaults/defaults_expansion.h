// Expansion of a default-settings file into one flat INI text: every INCLUDE line is
// replaced by the template it names (looked up in the defaults folder, then in the
// profiles folder, both copies taken), every "0x" value is rewritten in decimal, and a key
// written later replaces the same key written earlier in the same section.
//
// Included names are bare file names inside those folders: a name with a path separator,
// a drive colon or a dot-only name is refused, as is a template that includes itself
// (directly or through others) or nesting deeper than kIncludeDepthMax. Each refusal fails
// the expansion with a reason. Each template is read once per expansion; an expansion that
// includes more than kDefaultsIncludesMax templates in all, or grows past
// kDefaultsExpandedLinesMax lines or kDefaultsExpandedBytesMax bytes, stops there and fails
// naming the file and line it reached (a few included templates, each including a few
// more, would otherwise multiply into millions of lines). The result stays in memory: concurrent loads, and
// concurrent instances of the program, never share a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/util/data_folders.h"

namespace vz {

constexpr int kIncludeDepthMax = 16;
// Lines are read up to this many characters; the rest of a longer line is lost.
constexpr size_t kDefaultsLineMax = 255;
// The shipped defaults expand to a few hundred lines; the register files to a few thousand.
constexpr size_t kDefaultsIncludesMax = 4096;
constexpr size_t kDefaultsExpandedLinesMax = 100000;
constexpr size_t kDefaultsExpandedBytesMax = 4u << 20;

struct expansion_folders {
  std::string defaults;  // with a trailing '/'
  std::string profiles;  // with a trailing '/'
};

struct expansion_result {
  std::vector<std::string> lines;
  bool ok = true;
  std::string failure;  // why ok is false (the first reason)

  std::string text() const;
};

// keep_duplicates: no key replaces another (the register files repeat their keys in
// every slot section and want each).
expansion_result expand_defaults_file(const std::string& source, bool keep_duplicates,
                                      const expansion_folders& folders);

// The text lines of a file, each cut to kDefaultsLineMax characters and trimmed of blanks
// and control characters at both ends; nothing when the file cannot be read.
bool read_trimmed_lines(const std::string& path, std::vector<std::string>& lines);

}  // namespace vz
