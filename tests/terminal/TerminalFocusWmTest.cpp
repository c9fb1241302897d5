// The terminal window as a user starts it, under a real X server with a window manager (xvfb-run with
// openbox): `vantrix Line.drv`, then keys typed through the X server reach the line without a click, and
// SIGTERM ends the program as File > Exit does. Before, the connection bar's label took the focus when the
// window manager activated the main window, and nothing typed arrived.
#include "tests/support/CliProcess.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Slowdown.h"
#include "tests/support/TestDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Runs xdotool with `args`; its exit status.
int Xdotool(const std::vector<std::string>& args, const fs::path& dir)
{
    vtest::CliProcess tool(VANTRIX_XDOTOOL_PATH, args, dir.string());
    return tool.WaitOrKill(10s);
}

TEST(TerminalFocusUnderAWindowManager, TypedKeysReachTheLineWithoutAClick)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const fs::path dir = fs::temp_directory_path() / ("vantrix-focus-" + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const fs::path driver = dir / "Line.drv";
    ASSERT_TRUE(vtest::WriteVt100Driver(driver.string(), pty.SlavePath()));
    vtest::CliProcess vantrix(VANTRIX_APP_PATH, { driver.string() }, dir.string(),
        { "QT_QPA_PLATFORM=xcb", "VANTRIX_CONFIG_DIR=" + (dir / "config").string(),
            "VANTRIX_DRIVER_DIR=" + dir.string(), "XDG_STATE_HOME=" + (dir / "state").string() });
    ASSERT_TRUE(vantrix.Ok());
    // The main window is up and the window manager has given it the focus.
    const auto deadline = std::chrono::steady_clock::now() + 20s * vtest::kSlowdown;
    while (Xdotool({ "search", "--name", "Terminal1" }, dir) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << vantrix.Err();
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(Xdotool({ "type", "--delay", "30", "abc" }, dir), 0);
    EXPECT_EQ(pty.ReadMaster(3, 10s * vtest::kSlowdown), "abc") << vantrix.Err();

    vantrix.Signal(SIGTERM);
    EXPECT_EQ(vantrix.WaitOrKill(20s * vtest::kSlowdown), 0) << vantrix.Err();
    fs::remove_all(dir);
}

} // namespace
