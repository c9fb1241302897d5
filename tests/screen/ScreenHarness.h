// A terminal screen fed from memory, for tests: records what the screen answers and how often it rang,
// and compares the screen with the expected rows and cursor, printing the whole screen when they differ.
#pragma once

#include "screen/CTerminalScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vtest {

struct Screen {
    std::vector<std::string> rows; // top first; rows not given must be blank
    int cursorRow = 0;
    int cursorCol = 0;
};

class ScreenHarness : public ITerminalScreenListener {
public:
    explicit ScreenHarness(Emulation emulation, int rows = 4, int cols = 10)
        : screen(this, rows, cols)
    {
        screen.SetEmulation(emulation);
        screen.SetScrollBackLimit(20);
    }

    void OnScreenChanged() override { ++changes; }
    void OnScreenAnswer(const std::string& bytes) override { answers += bytes; }
    void OnScreenBell() override { ++bells; }

    // "?screen_row r" for every row, then the cursor, as one text.
    std::string Dump() const
    {
        std::string out;
        for (int r = 0; r < screen.Rows(); ++r)
            out += "?screen_row " + std::to_string(r) + " = \"" + screen.LineText(r) + "\"\n";
        out += "?cursor = " + std::to_string(screen.CursorRow()) + ","
            + std::to_string(screen.CursorColumn());
        return out;
    }

    static std::string Expected(const Screen& expected, int rows)
    {
        std::string out;
        for (int r = 0; r < rows; ++r) {
            const std::string row = r < static_cast<int>(expected.rows.size()) ? expected.rows[r] : "";
            out += "?screen_row " + std::to_string(r) + " = \"" + row + "\"\n";
        }
        out += "?cursor = " + std::to_string(expected.cursorRow) + "," + std::to_string(expected.cursorCol);
        return out;
    }

    CTerminalScreen screen;
    std::string answers;
    int bells = 0;
    int changes = 0;
};

} // namespace vtest
