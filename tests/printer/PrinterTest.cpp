// The raw printer output against a real cupsd: which default printer qualifies, printouts cut at form
// feeds and pauses and printed at once, byte for byte, each kept on disk until the print service has
// accepted it, and what is left when the printer refuses, the disk is full, the print service hangs
// or the program is killed in the middle of a printout.
#include "printer/CCommPrinter.h"
#include "tests/printer/PrintBench.h"
#include "tests/support/FullFileSystem.h"
#include "tests/support/Slowdown.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vtest::CupsJob;
using vtest::kJobCanceled;
using vtest::kJobCompleted;
using vtest::PrintBench;
using Queue = vtest::PrintBench::Queue;

// A spool folder of the test's own.
class SpoolFolder {
public:
    SpoolFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vantrix-spool-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~SpoolFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    // The printout files in it, by name, with their bytes.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_path, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().filename().string()] = bytes.str();
        }
        return files;
    }

private:
    std::string m_path;
};

std::string Read(const CSpooledPrintout& printout)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(printout.Read(bytes, error)) << error;
    return bytes;
}

// What a balance sends to its printer: text lines, ESC sequences, every byte value (one form feed among
// them) and a block of noise without form feeds.
std::string PrinterTraffic()
{
    std::string data = "Weight    12.5 g\r\nTare     0.0 g\r\r\n\n\x1b@\x1b"
                       "E bold\x1b"
                       "F\x0c";
    for (int c = 0; c < 256; ++c)
        data += static_cast<char>(c);
    std::mt19937 random(17);
    for (int i = 0; i < 300000; ++i) {
        const char c = static_cast<char>(random());
        data += c == CCommPrinter::kFormFeed ? ' ' : c;
    }
    return data;
}

// One row of QualifyTest; the name becomes part of the test's name, so it may hold only letters
// and digits.
struct QualifyCase {
    const char* name;
    const char* defaultQueue; // "" for no default printer
    // The text given to CCommPrinter and to DefaultPrinterQualifies as the one the default
    // printer's name is tried against.
    const char* match;
    const char* lpdest; // nullptr: not set
    // The one expected answer for all the checks: available, job open, empty reason and the static
    // question agree in each row.
    bool available;
};

class QualifyTest : public testing::TestWithParam<QualifyCase> { };

TEST_P(QualifyTest, OnlyAMatchingDefaultPrinterIsAvailableAndNoJobIsMadeBeforeAPrintout)
{
    const QualifyCase& c = GetParam();
    PrintBench bench(c.defaultQueue);
    ASSERT_TRUE(bench.Start());
    SpoolFolder spool;
    if (c.lpdest)
        setenv("LPDEST", c.lpdest, 1);
    CCommPrinter printer(c.match, spool.Path());
    EXPECT_EQ(printer.IsAvailable(), c.available) << printer.Reason();
    EXPECT_EQ(printer.Reason().empty(), c.available) << printer.Reason();
    EXPECT_EQ(CCommPrinter::DefaultPrinterQualifies(c.match), c.available);
    unsetenv("LPDEST");
    EXPECT_TRUE(bench.cups.Jobs().empty());
    EXPECT_TRUE(printer.End()) << "nothing to print";
    EXPECT_TRUE(bench.cups.Jobs().empty());
}

// Capitals shows that the match is case-sensitive: "EPSON-FX-890" does not contain "Epson". The
// two LPDEST rows swap the queues, so the variable turns the answer around in both directions.
INSTANTIATE_TEST_SUITE_P(DefaultPrinter, QualifyTest,
    testing::Values(QualifyCase { "EpsonModel", "Epson-LX-300", "Epson", nullptr, true },
        QualifyCase { "Capitals", "EPSON-FX-890", "Epson", nullptr, false },
        QualifyCase { "OtherPrinter", "Office", "Epson", nullptr, false },
        QualifyCase { "NoDefault", "", "Epson", nullptr, false },
        QualifyCase { "OwnMatchText", "Office", "Office", nullptr, true },
        QualifyCase { "LpdestChoosesEpson", "Office", "Epson", "Epson-LX-300", true },
        QualifyCase { "LpdestChoosesOffice", "Epson-LX-300", "Epson", "Office", false }),
    [](const testing::TestParamInfo<QualifyCase>& row) { return std::string(row.param.name); });

// Every form feed ends a printout, which prints at once as a job of its own; the printouts together are
// every byte, unchanged, and none stays in the spool folder.
TEST(PrinterOutput, EachFormFeedEndsAJobThatPrintsAtOnce)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    SpoolFolder spool;
    const std::string sent = PrinterTraffic();
    const std::size_t firstEnd = sent.find('\x0c') + 1;
    const std::size_t secondEnd = sent.find('\x0c', firstEnd) + 1;
    std::vector<PrintoutResult> results;
    CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
    ASSERT_TRUE(printer.IsAvailable()) << printer.Reason();
    // In pieces of every small size, as a serial line delivers them.
    for (std::size_t at = 0, size = 1; at < sent.size(); at += size, size = size % 97 + 1) {
        for (PrintoutResult& result : printer.Append(std::string_view(sent).substr(at, size)))
            results.push_back(result);
        if (at < firstEnd && at + size >= firstEnd) {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(bench.Printouts(1).front(), sent.substr(0, firstEnd))
                << "the first printout is on paper while the next one is still coming";
        }
    }
    EXPECT_TRUE(printer.InPrintout());
    EXPECT_EQ(printer.PrintoutBytes(), sent.size() - secondEnd);
    const std::optional<PrintoutResult> last = printer.EndPrintout();
    ASSERT_TRUE(last.has_value());
    results.push_back(*last);
    EXPECT_FALSE(printer.EndPrintout().has_value()) << "no printout in progress";

    ASSERT_EQ(results.size(), 3u);
    const std::uint64_t sizes[] = { firstEnd, secondEnd - firstEnd, sent.size() - secondEnd };
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_TRUE(results[i].bSent) << results[i].strReason;
        EXPECT_EQ(results[i].nBytes, sizes[i]);
        CupsJob job;
        EXPECT_TRUE(bench.cups.WaitForJob(results[i].nJobId, kJobCompleted, 20s, &job));
        EXPECT_EQ(job.title, "My Document");
        EXPECT_EQ(job.format, "application/vnd.cups-raw");
    }
    const std::vector<std::string> printed = bench.Printouts(3);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1], sent.substr(firstEnd, secondEnd - firstEnd));
    EXPECT_TRUE(printed[0] + printed[1] + printed[2] == sent) << "the printouts differ from the bytes sent";
    EXPECT_TRUE(printer.End());
    EXPECT_TRUE(spool.Files().empty()) << "accepted printouts leave no file behind";
}

// Until its job is accepted a printout is a file of the spool folder with every byte received so far;
// ending it (as a pause does) prints it, and the next byte begins the next one.
TEST(PrinterOutput, APrintoutIsOnDiskUntilItsJobIsAccepted)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    SpoolFolder spool;
    CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
    EXPECT_TRUE(printer.Append("first weighing\r\n").empty());
    EXPECT_TRUE(printer.Append("12.5 g\r\n").empty());
    std::map<std::string, std::string> files = spool.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->second, "first weighing\r\n12.5 g\r\n");
    EXPECT_TRUE(bench.cups.Jobs().empty()) << "no job before the printout ends";

    const std::optional<PrintoutResult> first = printer.EndPrintout();
    ASSERT_TRUE(first && first->bSent) << printer.Reason();
    EXPECT_TRUE(first->strKeptIn.empty());
    EXPECT_TRUE(spool.Files().empty());
    EXPECT_EQ(bench.Printouts(1).front(), "first weighing\r\n12.5 g\r\n");

    printer.Append("second weighing\r\n");
    files = spool.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->second, "second weighing\r\n");
    EXPECT_TRUE(printer.End());
    EXPECT_EQ(bench.Printouts(2).back(), "second weighing\r\n");
    EXPECT_NE(printer.JobId(), first->nJobId);
}

// A queue that refuses jobs leaves the printout in its file, for the next run or another printer; a
// stopped queue takes the job and holds it, so the print service keeps the bytes.
TEST(PrinterOutput, ARefusedPrintoutStaysOnDiskAndPrintsLaterFromThere)
{
    SpoolFolder spool;
    {
        PrintBench rejecting("Epson-LX-300", Queue::Rejecting);
        ASSERT_TRUE(rejecting.Start());
        CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
        EXPECT_TRUE(printer.IsAvailable()) << "the default printer qualifies; it only refuses the job";
        const std::vector<PrintoutResult> results = printer.Append("line 1\r\n\x0c");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].bSent);
        EXPECT_NE(results[0].strReason.find("refused"), std::string::npos) << results[0].strReason;
        EXPECT_EQ(results[0].nBytes, 9u);
        EXPECT_EQ(printer.UnsentCount(), 1u);
        EXPECT_EQ(printer.UnsentBytes(), 9u);
        const std::map<std::string, std::string> files = spool.Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(spool.Path() + "/" + files.begin()->first, results[0].strKeptIn);
        EXPECT_EQ(files.begin()->second, "line 1\r\n\x0c");
        EXPECT_TRUE(CPrintoutSpool(spool.Path()).ClaimLeftovers().empty())
            << "a printout that this program holds is no leftover";
        EXPECT_FALSE(printer.End());
        EXPECT_TRUE(rejecting.cups.Jobs().empty());
    }
    PrintBench ready;
    ASSERT_TRUE(ready.Start());
    std::vector<std::unique_ptr<CSpooledPrintout>> left = CPrintoutSpool(spool.Path()).ClaimLeftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Read(*left[0]), "line 1\r\n\x0c");
    CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
    const PrintoutResult result = printer.Send(*left[0]);
    EXPECT_TRUE(result.bSent) << result.strReason;
    EXPECT_FALSE(result.bHeld);
    EXPECT_EQ(ready.Printed(), "line 1\r\n\x0c");
    EXPECT_TRUE(spool.Files().empty());

    PrintBench stopped("Epson-LX-300", Queue::Stopped);
    ASSERT_TRUE(stopped.Start());
    CCommPrinter held(CCommPrinter::kDefaultMatch, spool.Path());
    const std::vector<PrintoutResult> results = held.Append("held\x0c");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].bSent) << results[0].strReason;
    EXPECT_TRUE(results[0].bHeld);
    EXPECT_FALSE(stopped.cups.WaitForJob(results[0].nJobId, kJobCanceled, 1s)) << "it waits at the printer";
    EXPECT_TRUE(spool.Files().empty()) << "the print service has the bytes";
}

// A run killed in the middle of a printout leaves every byte it had received in the spool folder; the
// next run finds it (not while the first one still holds it) and prints it.
TEST(PrinterOutput, APrintoutCutShortByAKillIsFoundAndPrintedByTheNextRun)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    SpoolFolder spool;
    const std::string received = "Weight    12.5 g\r\nTare     0.0 g\r\n\x1b@";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The serial-printer mode of a window, killed before its printout ends.
        CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
        printer.Append(received.substr(0, 18));
        printer.Append(received.substr(18));
        [[maybe_unused]] const ssize_t said = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    EXPECT_TRUE(CPrintoutSpool(spool.Path()).ClaimLeftovers().empty()) << "the running child holds it";
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    std::vector<std::unique_ptr<CSpooledPrintout>> left = CPrintoutSpool(spool.Path()).ClaimLeftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->Size(), received.size());
    EXPECT_TRUE(CPrintoutSpool(spool.Path()).ClaimLeftovers().empty()) << "claimed once only";
    CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
    EXPECT_TRUE(printer.Send(*left[0]).bSent) << printer.Reason();
    EXPECT_EQ(bench.Printed(), received);
    EXPECT_TRUE(spool.Files().empty());
    EXPECT_TRUE(bench.cups.Jobs().size() == 1u) << "the killed run sent nothing";
}

// A disk that fills up in the middle of a printout: the bytes the file did not take wait in memory,
// go to the file when there is room again, and the printout prints whole; when there is no room and
// no printer either, the printout is kept in memory and says so.
TEST(PrinterOutput, APrintoutOnAFullDiskIsKeptInMemory)
{
    vtest::FullFileSystem disk;
    if (!disk.Ok())
        GTEST_SKIP() << disk.Why();
    const std::string folder = disk.Path() + "/v24print";
    {
        PrintBench bench;
        ASSERT_TRUE(bench.Start());
        CCommPrinter printer(CCommPrinter::kDefaultMatch, folder);
        printer.Append("before the disk filled\r\n");
        ASSERT_TRUE(disk.Fill());
        printer.Append(std::string(8192, 'x') + "\r\n");
        fs::remove(disk.Path() + "/filler");
        const std::optional<PrintoutResult> result = printer.EndPrintout();
        ASSERT_TRUE(result && result->bSent) << printer.Reason();
        EXPECT_EQ(bench.Printed(), "before the disk filled\r\n" + std::string(8192, 'x') + "\r\n");
    }
    PrintBench bench("Epson-LX-300", Queue::Rejecting);
    ASSERT_TRUE(bench.Start());
    CCommPrinter printer(CCommPrinter::kDefaultMatch, folder);
    printer.Append("head\r\n");
    ASSERT_TRUE(disk.Fill());
    const std::vector<PrintoutResult> results = printer.Append(std::string(8192, 'y') + "\x0c");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].bSent);
    EXPECT_TRUE(results[0].strKeptIn.empty()) << "not on disk";
    EXPECT_NE(results[0].strReason.find("It is not on disk"), std::string::npos) << results[0].strReason;
    std::vector<std::unique_ptr<CSpooledPrintout>> unsent = printer.TakeUnsent();
    ASSERT_EQ(unsent.size(), 1u);
    EXPECT_EQ(Read(*unsent[0]), "head\r\n" + std::string(8192, 'y') + "\x0c");
    fs::remove(disk.Path() + "/filler");
}

TEST(PrinterOutput, WithoutThePrintServicePrintoutsAreKept)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    bench.cups.Stop();
    SpoolFolder spool;
    CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
    EXPECT_FALSE(printer.IsAvailable());
    EXPECT_NE(printer.Reason().find("cannot be reached"), std::string::npos) << printer.Reason();
    const std::vector<PrintoutResult> results = printer.Append("kept\x0c");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].bSent);
    EXPECT_NE(results[0].strReason.find("cannot be reached"), std::string::npos) << results[0].strReason;
    EXPECT_FALSE(printer.End());
    EXPECT_EQ(spool.Files().size(), 1u);
}

// Every job has a connection of its own: a print service restarted between two printouts prints both.
TEST(PrinterOutput, APrintServiceRestartedBetweenPrintoutsPrintsBoth)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    SpoolFolder spool;
    CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
    const std::vector<PrintoutResult> before = printer.Append("before the restart\x0c");
    ASSERT_EQ(before.size(), 1u);
    // Printed before the stop: a job that a stop interrupts is printed again after the restart.
    ASSERT_TRUE(bench.cups.WaitForJob(before[0].nJobId, kJobCompleted, 20s));
    printer.Append("after ");
    bench.cups.Stop();
    ASSERT_TRUE(bench.cups.Start()) << bench.cups.Error();
    const std::vector<PrintoutResult> results = printer.Append("the restart\x0c");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].bSent) << results[0].strReason;
    const std::vector<std::string> printed = bench.Printouts(2);
    EXPECT_EQ(printed, (std::vector<std::string> { "before the restart\x0c", "after the restart\x0c" }));
}

// A scheduler that hangs (here: stopped with SIGSTOP) costs the window a bounded wait, once: later
// printouts are kept without asking it again.
TEST(PrinterOutput, AHungPrintServiceDoesNotHangTheCaller)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    SpoolFolder spool;
    auto start = std::chrono::steady_clock::now();
    bench.cups.Freeze(true);
    {
        CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
        EXPECT_FALSE(printer.IsAvailable());
        EXPECT_NE(printer.Reason().find("did not answer"), std::string::npos) << printer.Reason();
    }
    bench.cups.Freeze(false);
    {
        CCommPrinter printer(CCommPrinter::kDefaultMatch, spool.Path());
        ASSERT_TRUE(printer.IsAvailable()) << printer.Reason();
        bench.cups.Freeze(true);
        const std::vector<PrintoutResult> first = printer.Append("line 1\x0c");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_NE(first[0].strReason.find("did not answer"), std::string::npos) << first[0].strReason;
        const auto second = std::chrono::steady_clock::now();
        const std::vector<PrintoutResult> next = printer.Append("line 2\x0c");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_FALSE(next[0].bSent);
        EXPECT_LT(std::chrono::steady_clock::now() - second, 1s * vtest::kSlowdown) << "asked again";
        EXPECT_FALSE(printer.End());
        EXPECT_EQ(printer.UnsentCount(), 2u);
    }
    bench.cups.Freeze(false);
    EXPECT_EQ(spool.Files().size(), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s * vtest::kSlowdown) << "the caller hung";
}

} // namespace
