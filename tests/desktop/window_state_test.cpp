/*
 * Tests the saved window-state record and read_window_states, the text reader under it. A
 * WindowStates is made from a file path, gets a label's WindowState or nullopt, takes new ones
 * with put and writes them with save; a second record made on the same path reads back what was
 * saved. The tests cover texts that hold no usable entry, number ranges and repeated keys, the
 * file-size bound kMaxWindowStateFileBytes, and one bad entry beside a good one.
 */
#include "platform/gtk/window_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "support/temp_folder.hpp"

namespace zub::platform::gtk {
namespace {

namespace fs = std::filesystem;

class WindowStateFile : public ::testing::Test {
 protected:
  // The file lies two levels below folder_, which the code under test makes, so write creates its
  // parent itself before any record exists.
  fs::path file() const { return folder_ / "app" / ".window-state.json"; }
  void write(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << text;
  }

  test_support::TempFolder temp_;
  // Made by the code under test.
  fs::path folder_ = temp_.path() / "state";
};

TEST_F(WindowStateFile, WhatIsSavedComesBackInANewRecord) {
  // Fields go x, y, width, height, maximized, decorated, fullscreen, as the JSON in
  // AGoodEntryIsReadBesideABadOne shows.
  const WindowState main{130, 90, 900, 650, false, true, false};
  // A negative x shows that a position left of the screen survives the round trip.
  const WindowState addresses{-20, 5, 480, 560, true, false, true};
  {
    // The scope ends this record before the second one reads the file.
    WindowStates states(file());
    EXPECT_EQ(states.get("main"), std::nullopt);
    // A later record of a window replaces the earlier one, in the file too.
    states.put("main", {1, 2, 300, 400, true, false, true});
    states.put("main", main);
    states.put("addresses", addresses);
    // Nothing reaches the file without save; the second record would find no entries.
    ASSERT_TRUE(states.save());
  }
  const WindowStates again(file());
  EXPECT_EQ(again.get("main"), main);
  EXPECT_EQ(again.get("addresses"), addresses);
  // save leaves no file with ".new" appended to the record's name beside it.
  EXPECT_FALSE(fs::exists(fs::path(file()) += ".new"));
}

TEST_F(WindowStateFile, AnUnreadableFileOrEntryIsNoRecord) {
  // In turn: empty text, non-JSON, a top-level array, an entry that is no object, missing flags,
  // maximized as the number 0, a fractional x and a width of 0; each leaves "main" without a
  // record.
  for (const std::string text : {
           "",
           "not json",
           "[]",
           R"({"main": 5})",
           R"({"main": {"x": 1, "y": 2, "width": 300, "height": 400}})",
           R"({"main": {"x": 1, "y": 2, "width": 300, "height": 400, "maximized": 0,)"
           R"( "decorated": true, "fullscreen": false}})",
           R"({"main": {"x": 1.5, "y": 2, "width": 300, "height": 400, "maximized": false,)"
           R"( "decorated": true, "fullscreen": false}})",
           R"({"main": {"x": 1, "y": 2, "width": 0, "height": 400, "maximized": false,)"
           R"( "decorated": true, "fullscreen": false}})",
       }) {
    write(text);
    EXPECT_EQ(WindowStates(file()).get("main"), std::nullopt) << text;
  }
}

// Each number is read as the kind it is, so none wraps into the range; an out-of-range or
// repeated value makes that entry no record, and a file that is not one JSON value holds none.
TEST(ReadWindowStates, NumbersOutOfRangeAndRepeatsAreNoRecord) {
  // Builds one entry with the given x, and any extra members placed before its closing brace.
  const auto entry = [](std::string x, std::string rest = "") {
    return R"({"x": )" + x + R"(, "y": 2, "width": 300, "height": 400, "maximized": false,)" +
           R"( "decorated": true, "fullscreen": false)" + rest + "}";
  };
  const WindowState kept{-5, 2, 300, 400, false, true, false};
  // Oversized numbers in unknown members are passed over, while an x of 1000001, one past the
  // range the fuzz target checks, is refused, as are a repeated x, a repeated "main", a trailing
  // NUL or word, or a member nested 64 arrays deep.
  const std::pair<std::string, std::optional<WindowState>> cases[] = {
      {R"({"main": )" + entry("-5") + "}", kept},
      {R"({"main": )" + entry("-5", R"(, "z": 1e999, "w": -1e999, "v": 1e-999)") + "}", kept},
      {R"({"main": )" + entry("-5", R"(, "n": 123456789012345678901234567890)") + "}", kept},
      {R"({"main": )" + entry("18446744073709551615") + "}", std::nullopt},
      {R"({"main": )" + entry("4294967295") + "}", std::nullopt},
      {R"({"main": )" + entry("1000001") + "}", std::nullopt},
      {R"({"main": )" + entry("-9223372036854775808") + "}", std::nullopt},
      {R"({"main": )" + entry("1e999") + "}", std::nullopt},
      {R"({"main": )" + entry("-5", R"(, "x": -5)") + "}", std::nullopt},
      {R"({"main": )" + entry("-5") + R"(, "main": )" + entry("-5") + "}", std::nullopt},
      {R"({"main": )" + entry("-5") + "}" + std::string("\0junk", 5), std::nullopt},
      {R"({"main": )" + entry("-5") + "} x", std::nullopt},
      {R"({"main": )" + entry("-5") + R"(, "other": )" + std::string(64, '[') +
           std::string(64, ']') + "}",
       std::nullopt},
  };
  for (const auto& [text, state] : cases) {
    const auto states = read_window_states(text);
    const auto found = states.find("main");
    // A label missing from the map compares like nullopt, so both outcomes share one check.
    EXPECT_EQ(found == states.end() ? std::nullopt : std::optional(found->second), state) << text;
  }
}

TEST_F(WindowStateFile, AFileLongerThanTheBoundHoldsNoRecord) {
  // A good record with a passed-over member whose string makes the file exactly so long.
  const std::string start = R"({"main": {"x": 1, "y": 2, "width": 300, "height": 400,)"
                            R"( "maximized": false, "decorated": true, "fullscreen": false},)"
                            R"( "passed over": ")";
  // The pad is size minus the start minus 2 for the closing quote and brace, so size equal to
  // start.size() + 2 gives an empty string; smaller sizes would underflow.
  const auto file_of = [&](std::size_t size) {
    return start + std::string(size - start.size() - 2, 'x') + "\"}";
  };
  const WindowState state{1, 2, 300, 400, false, true, false};
  // The smallest such file, one exactly at the bound, and one byte over it.
  const std::pair<std::size_t, std::optional<WindowState>> cases[] = {
      {start.size() + 2, state},
      {kMaxWindowStateFileBytes, state},
      {kMaxWindowStateFileBytes + 1, std::nullopt},
  };
  for (const auto& [size, expected] : cases) {
    write(file_of(size));
    // Checks that file_of made the length it was asked for before judging the read.
    ASSERT_EQ(fs::file_size(file()), size);
    EXPECT_EQ(WindowStates(file()).get("main"), expected) << size << " bytes";
  }
}

TEST_F(WindowStateFile, AGoodEntryIsReadBesideABadOne) {
  // "visible" is an unknown member of a good entry; "addresses" is an array, so only it is
  // dropped.
  write(R"({"main": {"x": 1, "y": 2, "width": 300, "height": 400, "maximized": false,)"
        R"( "decorated": true, "fullscreen": false, "visible": false}, "addresses": []})");
  const WindowStates states(file());
  EXPECT_EQ(states.get("main"), (WindowState{1, 2, 300, 400, false, true, false}));
  EXPECT_EQ(states.get("addresses"), std::nullopt);
}

}  // namespace
}  // namespace zub::platform::gtk
