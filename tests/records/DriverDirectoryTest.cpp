// The driver directory rule: which source wins, when the program's folder counts as a driver folder,
// and the user's data folder that is created and seeded once.
#include "records/DriverDirectory.h"
#include "tests/support/FileText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using vtest::Slurp;

// Makes the parent folders too, and replaces the content of a file that exists. The stream is a
// temporary, so the file is closed and complete when the function returns.
void Touch(const fs::path& path, const std::string& content = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A program folder <root>/prefix/bin beside <root>/prefix/share/vantrix/drivers with two demo drivers.
class DriverDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path()
            / ("vantrix-driverdir-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder, and a data folder in it would count as
        // already seeded.
        fs::remove_all(m_root);
        m_bin = m_root / "prefix/bin";
        m_seed = m_root / "prefix/share/vantrix/drivers";
        fs::create_directories(m_bin);
        Touch(m_seed / "Balance.tbb", "balance bytes");
        Touch(m_seed / "v24print.drv", "printer bytes");
        // The environment, the profile and the data home stay empty, so by default a test goes on
        // to the program folder and then to the data folder under home.
        m_sources.programDirectory = m_bin.string();
        m_sources.home = (m_root / "home").string();
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_bin;
    fs::path m_seed;
    DriverDirectorySources m_sources;
};

TEST_F(DriverDirectoryTest, TheEnvironmentThenTheProfileWin)
{
    // Gives the program folder a driver, so that it can answer when the two sources before it are
    // empty.
    Touch(m_bin / "Scale.tbb");
    m_sources.profile = "/profile/drivers";
    m_sources.environment = "/env/drivers";
    // Neither this path nor the profile's exists: a folder that was named outright is returned as
    // it is.
    EXPECT_EQ(DriverDirectoryFor(m_sources), "/env/drivers");
    // An empty source counts as not set, and the next one in the order is asked.
    m_sources.environment.clear();
    EXPECT_EQ(DriverDirectoryFor(m_sources), "/profile/drivers");
    m_sources.profile.clear();
    EXPECT_EQ(DriverDirectoryFor(m_sources), m_bin.string());
    EXPECT_FALSE(fs::exists(m_root / "home")) << "no data folder while another source answers";
}

TEST_F(DriverDirectoryTest, TheProgramFolderCountsWhenItHoldsADriver)
{
    struct Case {
        const char* file;
        bool driverFolder;
    };
    // The ending is compared without regard to case, and only the last one counts: "Scale.tbb.bak"
    // ends in .bak, and "tbb" has no dot and so no ending.
    for (const Case c : { Case { "Scale.tbb", true }, Case { "PHMETER.TBB", true },
             Case { "Vt100.drv", true }, Case { "v24print.drv", true }, Case { "notes.txt", false },
             Case { "Scale.tbb.bak", false }, Case { "tbb", false } }) {
        SCOPED_TRACE(c.file);
        // Emptied for each row, or the driver of an earlier row would answer for the later ones.
        fs::remove_all(m_bin);
        fs::create_directories(m_bin);
        Touch(m_bin / c.file);
        const std::string expected
            = c.driverFolder ? m_bin.string() : (m_root / "home/.local/share/vantrix/drivers").string();
        EXPECT_EQ(DriverDirectoryFor(m_sources), expected);
    }
    // A folder with a driver's name is no driver.
    fs::remove_all(m_bin);
    fs::create_directories(m_bin / "Old.tbb");
    EXPECT_NE(DriverDirectoryFor(m_sources), m_bin.string());
}

TEST_F(DriverDirectoryTest, TheDataFolderFollowsXdgDataHome)
{
    const fs::path fallback = m_root / "home/.local/share/vantrix/drivers";
    struct Case {
        std::string dataHome;
        fs::path expected;
    };
    // A slash at the end of the data home changes nothing. An empty or a relative value is passed
    // over in favour of the folder under home, as the XDG rules ask for absolute paths.
    for (const Case& c : { Case { (m_root / "data").string(), m_root / "data/vantrix/drivers" },
             Case { (m_root / "data").string() + "/", m_root / "data/vantrix/drivers" },
             Case { "", fallback }, Case { "relative/data", fallback } }) {
        SCOPED_TRACE(c.dataHome);
        m_sources.dataHome = c.dataHome;
        // Compared as paths and not as strings, so a doubled slash from the second row would not
        // count as a difference.
        EXPECT_EQ(fs::path(DriverDirectoryFor(m_sources)), c.expected);
        // Asking for the directory also creates it; no other line here makes this folder.
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

TEST_F(DriverDirectoryTest, ANewDataFolderIsSeededOnceWithTheDemoDrivers)
{
    m_sources.dataHome = (m_root / "data").string();
    // This first call creates the folder and copies the demo drivers into it.
    const fs::path folder = DriverDirectoryFor(m_sources);
    EXPECT_EQ(Slurp(folder / "Balance.tbb"), "balance bytes");
    EXPECT_EQ(Slurp(folder / "v24print.drv"), "printer bytes");

    // What the user deletes or changes stays so.
    fs::remove(folder / "Balance.tbb");
    Touch(folder / "v24print.drv", "changed");
    // The folder exists now, so this call copies nothing; seeding by missing file would bring
    // Balance.tbb back.
    EXPECT_EQ(DriverDirectoryFor(m_sources), folder.string());
    EXPECT_FALSE(fs::exists(folder / "Balance.tbb"));
    EXPECT_EQ(Slurp(folder / "v24print.drv"), "changed");

    // Without demo drivers beside the program the folder is made empty.
    fs::remove_all(m_seed);
    // Needs a data home that was not used yet, since the first folder exists and would not be
    // seeded again in any case.
    m_sources.dataHome = (m_root / "other").string();
    const fs::path empty = DriverDirectoryFor(m_sources);
    EXPECT_TRUE(fs::is_directory(empty));
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(DriverDirectoryTest, AFolderThatCannotBeMadeIsStillTheAnswer)
{
    // A plain file stands where a folder is needed, so creating the path fails for any user, root
    // included. The call must still return the path and not throw.
    Touch(m_root / "file");
    m_sources.dataHome = (m_root / "file").string();
    EXPECT_EQ(fs::path(DriverDirectoryFor(m_sources)), m_root / "file/vantrix/drivers");
}

// The process's own rule: this test program lies in the build tree's bin folder, beside no driver, so
// its drivers are the demo drivers the build wrote, copied into the data folder.
TEST_F(DriverDirectoryTest, TheBuildTreeSeedsFromItsOwnDemoDrivers)
{
    const char* savedEnv = std::getenv("VANTRIX_DRIVER_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after the environment
    // is changed.
    const std::string saved = savedEnv ? savedEnv : "";
    ::unsetenv("VANTRIX_DRIVER_DIR");
    const char* savedDataEnv = std::getenv("XDG_DATA_HOME");
    const std::string savedData = savedDataEnv ? savedDataEnv : "";
    ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);

    // Takes its sources from the process and not from m_sources, so the driver variable has to be
    // out of the way before the data folder can answer.
    const fs::path folder = DriverDirectory();
    EXPECT_EQ(folder, m_root / "data/vantrix/drivers");
    for (const char* name : { "Balance.tbb", "PhMeter.tbb", "Vt100.drv", "v24print.drv" })
        EXPECT_EQ(Slurp(folder / name), Slurp(fs::path(VANTRIX_DEMO_DRIVERS_DIR) / name)) << name;
    EXPECT_EQ(DriverPath("Balance.tbb"), (folder / "Balance.tbb").string());

    // The pointer is used only to tell "not set" from "set but empty"; the value itself comes from
    // the copy.
    savedDataEnv ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    // Needs no other branch, since the variable is already unset.
    if (savedEnv)
        ::setenv("VANTRIX_DRIVER_DIR", saved.c_str(), 1);
}

} // namespace
