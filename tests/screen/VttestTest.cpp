// vttest, the VT100 test program, run against the VT100 screen on a real pseudo-terminal: the screens of
// its menus 1 to 8 compared with the screens kept beside this file (vttest/MENU-STEP.txt), which show
// what each screen describes and match xterm -ti vt100 (vttest-xterm compares them). With
// VANTRIX_VTTEST_WRITE set the screens are written there instead, for a new vttest version to be checked.
#include "tests/screen/VttestRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Step {
    std::string keys; // "" is Return as the screen sends it
    std::string screen; // the name of the screen to compare after it, or ""
};

std::string ScreenFile(const std::string& name)
{
    return std::string(VTTEST_SCREENS_DIR) + "/" + name + ".txt";
}

// Runs vttest through the steps from its main menu, comparing the named screens.
void RunMenu(const std::vector<Step>& steps)
{
    vtest::VttestRun run;
    ASSERT_TRUE(run.Started()) << "vttest does not start (scripts/setup installs it)";
    ASSERT_TRUE(run.WaitForInput()) << "vttest shows no menu";
    ASSERT_NE(run.Text().find("VT100 test program"), std::string::npos) << run.Text();
    const bool write = std::getenv("VANTRIX_VTTEST_WRITE") != nullptr;
    for (const Step& step : steps) {
        ASSERT_TRUE(step.keys.empty() ? run.Return() : run.Type(step.keys))
            << "vttest stopped before " << step.screen;
        if (step.screen.empty())
            continue;
        if (write) {
            std::ofstream(ScreenFile(step.screen)) << run.Text();
            continue;
        }
        std::ifstream file(ScreenFile(step.screen));
        const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(run.Text(), expected) << "vttest screen " << step.screen;
    }
}

TEST(Vttest, CursorMovementsIn80And132Columns)
{
    RunMenu({ { "1\r", "1-1" }, { "", "1-2" }, { "", "1-3" }, { "", "1-4" }, { "", "1-5" }, { "", "1-6" } });
}

TEST(Vttest, ScreenFeatures)
{
    RunMenu({ { "2\r", "2-1" }, { "", "2-2" }, { "", "2-3" }, { "", "2-4" }, { "", "2-5" }, { "", "2-6" },
        { "", "2-7" }, { "", "2-8" }, { "", "2-9" }, { "", "2-10" }, { "", "2-11" }, { "", "2-12" },
        { "", "2-13" }, { "", "2-14" }, { "", "2-15" } });
}

TEST(Vttest, CharacterSets)
{
    RunMenu({ { "3\r", "3-1" } });
}

TEST(Vttest, DoubleSizedCharacters)
{
    RunMenu({ { "4\r", "4-1" }, { "", "4-2" }, { "", "4-3" }, { "", "4-4" }, { "", "4-5" }, { "", "4-6" } });
}

TEST(Vttest, TerminalReports)
{
    RunMenu({ { "6\r", "" }, { "2\r", "" }, { "", "" }, { "", "6-2" }, { "", "" }, { "3\r", "6-3" },
        { "", "" }, { "4\r", "6-4" }, { "", "" }, { "7\r", "6-7" } });
}

TEST(Vttest, Vt52Mode)
{
    RunMenu({ { "7\r", "7-1" }, { "", "7-2" }, { "", "7-3" } });
}

TEST(Vttest, Vt102Features)
{
    RunMenu({ { "8\r", "8-1" }, { "", "8-2" }, { "", "8-3" }, { "", "8-4" }, { "", "8-5" }, { "", "8-6" },
        { "", "8-7" } });
}

} // namespace
