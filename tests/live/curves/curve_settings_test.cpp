/*
 * Checks the settings side of the ultrasound curves: how the engine, windows, view mode and clock
 * are chosen, saved and loaded, and which status, hint and help texts come out of them. The tests
 * work on shared state, the global parameters and the feed counters, so the fixture puts the
 * defaults back around each one. A test either assigns a parameter directly and reads the text
 * built from it, or calls a setter and then looks for the saved line in the settings file. Numbers
 * out of range and unknown words are passed in as well, to pin down what each function falls back
 * to.
 */
#include "live/curves/curve_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/settings/global_params.h"

namespace vz {
namespace {

class curve_settings_test : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_params_defaults();
    // The counters are zeroed here and not in TearDown; the status line prints them and the feed
    // test expects exact totals, so counts left by an earlier test would break both.
    us_curves_counters() = us_curves_feed_counters{};
  }
  void TearDown() override { set_global_params_defaults(); }
  // Reads the file anew at each call, so a test sees what the last setter wrote. A file that can't
  // be opened gives an empty text, and the search for a setting in it then fails.
  static std::string settings_file() {
    std::ifstream in(global_params_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool ends_with(const std::string& s, const std::string& tail) {
    // The size check has to come first: the sizes are unsigned, and a tail longer than the text
    // would wrap the start position round to a huge number.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
};

TEST_F(curve_settings_test, the_default_status_line) {
  const std::string s = us_curves_status_text();
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The expected text stops after "equiv_width_fix=", which leaves the widths themselves
  // unchecked.
  EXPECT_EQ(s.rfind("engine=pspline view=off short=off mid=off long=off ref=off pspline: knot=1.00fix(120ms) "
                    "lambda=0.250/10.000/320.000 equiv_width_fix=",
                    0),
            0u)
      << s;
  EXPECT_NE(s.find(" ref=n/a grid=12ms drawn=T=5s kept=999s neff_half=1.50/5.00 witness=dossier "
                   "wls_rel_eps=0.000000001000 (rovik US_V2_WLS_REL_EPS) tfix_init=125ms addresses=0 feed=0"),
            std::string::npos)
      << s;
  EXPECT_TRUE(ends_with(s, "(not_mobile=0 not_us=0 imu_track=0 pos_not_upd=0 pos_unknown=0 rtp=0)")) << s;
}

TEST_F(curve_settings_test, each_engine_has_its_part_of_the_status_line) {
  struct row {
    const char* engine;
    const char* part;
  };
  const row rows[] = {
      {"lsq", " lsq: tfix=120ms(const) width_fix=5.00/11.00/25.00 degrees=0..3 sigma=0.025m robust=0.040m x2 pow 1.00"},
      {"rovik", " tau_fix=1.50/6.00/12.00 grid="},
      {"spline", " short=interpolating(alpha=0.50) width_fix=5.00/12.00 robust=0.100m x2 break=3.00fix grid="},
      {"bspline", " pspline: knot=1.00fix(120ms)"},  // an unknown engine counts as pspline
  };
  for (const row& r : rows) {
    // Assigning the field directly skips us_curves_set_engine, which is how a name like "bspline"
    // can get into the parameters at all.
    gparams().us_curves_engine = r.engine;
    const std::string s = us_curves_status_text();
    EXPECT_NE(s.find(r.part), std::string::npos) << s;
  }
}

TEST_F(curve_settings_test, the_engine_is_parsed_set_and_saved) {
  // Parsing drops the spaces around the word and ignores case; an unknown word gives -1 and not a
  // default engine.
  EXPECT_EQ(us_curves_parse_engine(" LSQ "), kEngineLsq);
  EXPECT_EQ(us_curves_parse_engine("bspline"), -1);
  us_curves_set_engine(kEngineLsq);
  EXPECT_NE(settings_file().find("us_curves_engine= lsq"), std::string::npos);
  // An engine number out of range is not ignored: it replaces the lsq set just before with
  // pspline, in memory and in the file.
  us_curves_set_engine(7);
  EXPECT_EQ(gparams().us_curves_engine, "pspline");
  EXPECT_TRUE(us_curves_engine_is_pspline());
  EXPECT_NE(settings_file().find("us_curves_engine= pspline"), std::string::npos);
  EXPECT_EQ(us_curves_engine_name(-1), "pspline");
  EXPECT_EQ(us_curves_clock_name(2), "log");
  EXPECT_EQ(us_curves_clock_name(5), "none");
}

TEST_F(curve_settings_test, a_settings_file_naming_an_unknown_engine_keeps_pspline) {
  struct row {
    const char* line;
    const char* kept;
  };
  for (const row& r : {row{"us_curves_engine= bspline\r\n", "pspline"}, row{"us_curves_engine=  Rovik \r\n", "rovik"}}) {
    // A file of its own beside the real one, so the shared settings file isn't overwritten.
    const std::string path = global_params_path() + ".engine";
    // The unnamed stream is closed at the end of this statement, so the line is on disk before it
    // is loaded. Binary mode keeps the "\r\n" as written on every platform.
    std::ofstream(path, std::ios::binary) << r.line;
    global_params p;
    load_global_params(p, path, false);
    EXPECT_EQ(p.us_curves_engine, r.kept) << r.line;
  }
}

TEST_F(curve_settings_test, windows_and_view_modes) {
  // The fallbacks for a bad window number differ: colour and colour name are those of the long
  // window, while the short name is "?".
  EXPECT_EQ(us_curve_window_color(5), us_curve_window_color(kCurveLong));
  EXPECT_EQ(us_curve_window_color(kCurveShort), 0x861326u);
  EXPECT_EQ(us_curve_window_color_name(5), "umber brown");
  EXPECT_EQ(us_curve_window_name(5), "?");
  EXPECT_EQ(us_curve_window_long_name(kCurveRef), "ref (blend)");
  EXPECT_EQ(us_curves_parse_window(" Ref\t"), kCurveRef);
  EXPECT_EQ(us_curves_parse_window("left"), -1);

  EXPECT_FALSE(us_curves_any_window_visible());
  us_curve_window_set_visible(kCurveMid, true);
  // Window 9 doesn't exist; the call must neither fail nor make 9 count as visible.
  us_curve_window_set_visible(9, true);
  EXPECT_TRUE(us_curve_window_visible(kCurveMid));
  EXPECT_FALSE(us_curve_window_visible(9));
  EXPECT_TRUE(us_curves_any_window_visible());
  EXPECT_NE(settings_file().find("us_curves_show_mid= 1"), std::string::npos);

  // A mode out of range ends as 0, whereas parsing an unknown word, "none" below, gives -1.
  us_curves_set_view_mode(9);
  EXPECT_EQ(us_curves_get_view_mode(), 0);
  us_curves_set_view_mode(3);
  EXPECT_EQ(us_curves_view_mode_name(us_curves_get_view_mode()), "US + IMU");
  // The first element is spelled out as std::pair to give the list its element type; the others
  // can then be bare braces.
  for (auto [word, code] : {std::pair{"Both", 3}, {"all", 3}, {" curves ", 4}, {"us", 1}, {"none", -1}})
    EXPECT_EQ(us_curves_parse_view_mode(word), code) << word;
}

TEST_F(curve_settings_test, every_cell_hint_ends_with_the_no_track_note) {
  // The range runs past the real windows on both sides, so a bad number must still give a complete
  // hint. All say OFF because the defaults show no window.
  for (int32_t w = -1; w <= 5; ++w) {
    const std::string hint = us_curve_cell_hint(w);
    EXPECT_TRUE(ends_with(hint, "\r\n" + no_track_hint())) << w;
    EXPECT_NE(hint.find("(now OFF)."), std::string::npos) << w;
  }
  EXPECT_EQ(us_curve_cell_hint(kCurveShort).rfind("Short curve (wine red): the ultrasound track smoothed, delay about 1.5 "
                                                  "fix intervals.",
                                                  0),
            0u);
  EXPECT_EQ(us_curve_cell_hint(kCurveRef).rfind("Ref curve (midnight indigo): the blend", 0), 0u);
}

TEST_F(curve_settings_test, help_texts_describe_the_chosen_engine) {
  struct row {
    const char* engine;
    int32_t window;
    const char* begins;
  };
  const row rows[] = {
      {"pspline", kCurveMid, "Curve mid (3-7) - pine green: ONE SMOOTHING SPLINE over the whole drawn window"},
      {"pspline", kCurveRef, "Curve Ref - midnight indigo: not available with the pspline engine (n/a)."},
      {"lsq", kCurveShort, "Curve short (1-2) - wine red: WEIGHTED LEAST-SQUARES POLYNOMIAL"},
      {"lsq", kCurveRef, "Curve Ref - midnight indigo = THE REFERENCE PATH"},
      {"spline", kCurveShort, "Curve short (1-2) - wine red smooth curve THROUGH EVERY ultrasound fix"},
      {"spline", kCurveLong, "Curve long (8-15) - umber brown smooth curve = the ultrasound path at the long"},
      {"spline", kCurveRef, "Curve ref (blend) - midnight indigo: exists only with the lsq engine"},
      {"rovik", kCurveMid, "Curve mid (3-7) - pine green polyline: the causal exponentially-weighted"},
  };
  for (const row& r : rows) {
    // The engine name is also searched for in the help text below, so each row checks both the
    // opening words and the setting that chose them.
    gparams().us_curves_engine = r.engine;
    const std::string h = us_curves_hint_text(r.window);
    EXPECT_EQ(h.rfind(r.begins, 0), 0u) << r.engine << " " << r.window << ": " << h;
    EXPECT_NE(h.find(std::string("Engine: global_params.ini us_curves_engine = ") + r.engine), std::string::npos)
        << h;
  }
  // The loop left the engine on rovik, and the lambda line is looked for in the pspline help.
  gparams().us_curves_engine = "pspline";
  EXPECT_NE(us_curves_hint_text(kCurveShort).find("lambda = 0.250 (global_params.ini us_curves_ps_lambda_short)"),
            std::string::npos);
  gparams().us_curves_clock = "pc";
  EXPECT_NE(us_curves_hint_text(kCurveShort).find("the PC arrival clock of every source (pc)."), std::string::npos);
}

TEST_F(curve_settings_test, nothing_is_recorded_and_the_feed_is_counted) {
  EXPECT_EQ(us_curves_record_count(), 0);
  EXPECT_EQ(us_curves_record_address(0), -1);
  EXPECT_EQ(us_curve_point_count(26, kCurveShort), 0);
  us_curve_point p;
  // A value other than 0 beforehand shows that a failed read clears the point and doesn't leave it
  // as it was.
  p.x = 3;
  EXPECT_FALSE(us_curve_get_point(26, kCurveShort, 0, p));
  EXPECT_EQ(p.x, 0);
  // Each flag is true in just one of the two calls, so each of their counters must end on 1. The
  // last argument, 0 and then 5, raises rtp by 1 and not by 5.
  us_curves_count_feed(true, true, false, true, false, 0);
  us_curves_count_feed(false, false, true, false, true, 5);
  const us_curves_feed_counters& c = us_curves_counters();
  EXPECT_EQ(c.feed, 2);
  EXPECT_EQ(c.not_mobile, 1);
  EXPECT_EQ(c.not_us, 1);
  EXPECT_EQ(c.imu_track, 1);
  EXPECT_EQ(c.pos_not_upd, 1);
  EXPECT_EQ(c.pos_unknown, 1);
  EXPECT_EQ(c.rtp, 1);
}

}  // namespace
}  // namespace vz
