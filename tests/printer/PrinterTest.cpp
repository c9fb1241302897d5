// The raw printer output against a real cupsd: which default printer qualifies, the raw job and what
// reaches the printer, and what happens when the printer or the print service is not there.
#include "printer/CCommPrinter.h"
#include "tests/printer/PrintBench.h"
#include "tests/support/Slowdown.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

using namespace std::chrono_literals;
using vtest::CupsJob;
using vtest::kJobCanceled;
using vtest::kJobCompleted;
using vtest::PrintBench;

// Built from the iterator range and not from a C string, so zero bytes in the collected data are
// kept and count in the comparisons.
std::string Bytes(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// What a balance sends to its printer: text lines, ESC sequences, every byte value, and a block of noise.
std::string PrinterTraffic()
{
    // The literal is split after \x1b because a hex escape takes every hex digit that follows:
    // "\x1bE" would be one escape with the value 0x1BE, not ESC and the letter E. The same holds
    // for the F on the last line.
    std::string data = "Weight    12.5 g\r\nTare     0.0 g\r\r\n\n\x1b@\x1b"
                       "E bold\x1b"
                       "F\x0c";
    for (int c = 0; c < 256; ++c)
        data += static_cast<char>(c);
    // The seed is fixed and the standard defines the generator's sequence, so each run sends the
    // same noise and a failure can be repeated.
    std::mt19937 random(17);
    for (int i = 0; i < 300000; ++i)
        data += static_cast<char>(random());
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

TEST_P(QualifyTest, OnlyAMatchingDefaultPrinterGetsAJob)
{
    const QualifyCase& c = GetParam();
    PrintBench bench(c.defaultQueue);
    ASSERT_TRUE(bench.Start());
    // Set before the printer object is made, because CUPS lets this variable override the default
    // printer when the default is looked up.
    if (c.lpdest)
        setenv("LPDEST", c.lpdest, 1);
    // Kept outside the block so that the job can still be asked about after the printer object is
    // gone.
    int jobId = 0;
    {
        CCommPrinter printer(c.match);
        EXPECT_EQ(printer.IsAvailable(), c.available) << printer.Reason();
        EXPECT_EQ(printer.IsJobOpen(), c.available) << printer.Reason();
        EXPECT_EQ(printer.Reason().empty(), c.available) << printer.Reason();
        // Asks without opening a job; it has to come before LPDEST is unset, or the two LPDEST
        // rows would get the answer for the queue in defaultQueue.
        EXPECT_EQ(CCommPrinter::DefaultPrinterQualifies(c.match), c.available);
        // Unset before the first ASSERT that could leave the function, so that the variable can't
        // leak into the next row.
        unsetenv("LPDEST");
        jobId = printer.JobId();
        std::vector<CupsJob> jobs = bench.cups.Jobs();
        if (c.available) {
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_EQ(jobs[0].id, jobId);
            EXPECT_EQ(jobs[0].title, "My Document");
            // IPP numbers the states of an unfinished job (pending, held, processing, stopped)
            // below canceled, so "less than" accepts each of them.
            EXPECT_LT(jobs[0].state, kJobCanceled) << "the job is open while the object lives";
        } else {
            // A printer that doesn't qualify must not even leave an empty job in the queue, and
            // the id stays 0.
            EXPECT_TRUE(jobs.empty());
            EXPECT_EQ(jobId, 0);
        }
    }
    // End() was never called here, so the destructor has to cancel the job; a document that was
    // not ended is not printed.
    if (c.available) {
        CupsJob job;
        EXPECT_TRUE(bench.cups.WaitForJob(jobId, kJobCanceled, 10s, &job))
            << "destroying the object ends the job";
    }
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

// The piece size runs 1, 2, ... 97 and then 1 again, since 97 % 97 + 1 = 1. The position moves on
// by the old size before the next size is worked out, so no byte is skipped or sent twice.
TEST(PrinterOutput, EveryAppendedByteReachesThePrinterUnchanged)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    std::string sent = PrinterTraffic();
    int jobId = 0;
    {
        CCommPrinter printer;
        ASSERT_TRUE(printer.IsJobOpen()) << printer.Reason();
        jobId = printer.JobId();
        // In pieces of every small size, as a serial line delivers them.
        for (std::size_t at = 0, size = 1; at < sent.size(); at += size, size = size % 97 + 1)
            ASSERT_TRUE(printer.Append(std::string_view(sent).substr(at, size))) << printer.Reason();
        // The object keeps its own copy of all it was given, whatever the print service does with
        // the job.
        EXPECT_EQ(Bytes(printer.Collected()), sent);
        // The zero timeout makes this a look at the connections that have ended so far, without
        // waiting for one.
        EXPECT_TRUE(bench.epson.Printouts(1, 0ms).empty()) << "nothing prints before the document ends";
        EXPECT_TRUE(printer.End()) << printer.Reason();
        EXPECT_TRUE(printer.End()) << "a second End changes nothing";
    }
    CupsJob job;
    // End() only hands the document over; the scheduler prints it in its own time, so the test
    // waits before it looks at the printout.
    EXPECT_TRUE(bench.cups.WaitForJob(jobId, kJobCompleted, 20s, &job));
    EXPECT_EQ(job.state, kJobCompleted);
    // This format makes CUPS pass the data on without filters, which the unchanged bytes depend
    // on.
    EXPECT_EQ(job.format, "application/vnd.cups-raw");
    std::string printed = bench.Printed();
    ASSERT_EQ(printed.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a difference gives one line of text and not two dumps of
    // 300 KB of binary data.
    EXPECT_TRUE(printed == sent) << "the printout differs from the bytes sent";
}

TEST(PrinterOutput, WithoutThePrintServiceTheModeIsNotAvailable)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    // Stopped only after the bench came up, so the queue is set up and only the service is absent
    // when the printer object is made.
    bench.cups.Stop();
    CCommPrinter printer;
    EXPECT_FALSE(printer.IsAvailable());
    EXPECT_FALSE(printer.IsJobOpen());
    EXPECT_NE(printer.Reason().find("cannot be reached"), std::string::npos) << printer.Reason();
    // Append reports that nothing reached a job, yet it stores the bytes first: the next line
    // finds them in Collected().
    EXPECT_FALSE(printer.Append("kept"));
    EXPECT_EQ(Bytes(printer.Collected()), "kept");
    EXPECT_FALSE(printer.End());
    EXPECT_FALSE(printer.Reason().empty());
}

TEST(PrinterOutput, ARefusedJobKeepsTheBytesAndSaysWhy)
{
    // With false as the second argument the queue is still the default printer but takes no jobs.
    PrintBench bench("Epson-LX-300", false);
    ASSERT_TRUE(bench.Start());
    CCommPrinter printer;
    EXPECT_TRUE(printer.IsAvailable()) << "the default printer qualifies; it only refuses the job";
    // IsAvailable() and IsJobOpen() part ways here: the first is about the default printer, the
    // second about the job.
    EXPECT_FALSE(printer.IsJobOpen());
    EXPECT_NE(printer.Reason().find("refused"), std::string::npos) << printer.Reason();
    EXPECT_FALSE(printer.Append("line 1\r\n"));
    EXPECT_FALSE(printer.End());
    EXPECT_EQ(Bytes(printer.Collected()), "line 1\r\n");
    EXPECT_NE(printer.Reason().find("refused"), std::string::npos) << printer.Reason();
    EXPECT_TRUE(bench.cups.Jobs().empty());
}

// The print service drops a document that is being written when it restarts, or when the connection
// stays idle longer than its request timeout (15 minutes by default). The printer must still get every
// byte once, and the dropped job nothing.
TEST(PrinterOutput, ADocumentDroppedByARestartIsPrintedWholeOnce)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    int firstJob = 0;
    int lastJob = 0;
    {
        CCommPrinter printer;
        ASSERT_TRUE(printer.Append("before the restart\r\n")) << printer.Reason();
        // Read before the restart, because the printer object replaces its job afterwards and
        // JobId() then gives the new one.
        firstJob = printer.JobId();
        bench.cups.Stop();
        ASSERT_TRUE(bench.cups.Start()) << bench.cups.Error();
        EXPECT_TRUE(printer.Append("after the restart\r\n")) << printer.Reason();
        EXPECT_TRUE(printer.Append("\x1b@end\r\n")) << printer.Reason();
        // Read after both appends, so the test does not depend on which of them finds the old job
        // gone and opens the new one.
        lastJob = printer.JobId();
        EXPECT_NE(lastJob, firstJob);
        EXPECT_TRUE(printer.End()) << printer.Reason();
    }
    EXPECT_TRUE(bench.cups.WaitForJob(lastJob, kJobCompleted, 20s));
    // The new job has to start again from the first collected byte. Sending only the later text
    // would lose the first line, and a printout of the old job would double it.
    EXPECT_EQ(bench.Printed(), "before the restart\r\nafter the restart\r\n\x1b@end\r\n");
    // The old job may be missing from the list or be in any state but completed.
    for (const CupsJob& job : bench.cups.Jobs())
        EXPECT_TRUE(job.id != firstJob || job.state != kJobCompleted) << "the dropped job printed";
}

TEST(PrinterOutput, ADocumentDroppedForIdlenessIsPrintedWholeOnce)
{
    PrintBench bench;
    // Set before Start so that the service already runs with the short timeout when the document
    // is opened.
    bench.cups.SetRequestTimeout(1);
    ASSERT_TRUE(bench.Start());
    int firstJob = 0;
    int lastJob = 0;
    {
        CCommPrinter printer;
        ASSERT_TRUE(printer.Append("first weighing\r\n")) << printer.Reason();
        firstJob = printer.JobId();
        // Waits for the drop itself and not for a fixed time; an append that came before it would
        // still go to the first job, and the two ids would be equal.
        ASSERT_TRUE(bench.cups.WaitForIdleDrop("Send-Document", 30s));
        EXPECT_TRUE(printer.Append("second weighing\r\n")) << printer.Reason();
        lastJob = printer.JobId();
        EXPECT_NE(lastJob, firstJob);
        EXPECT_TRUE(printer.End()) << printer.Reason();
    }
    EXPECT_TRUE(bench.cups.WaitForJob(lastJob, kJobCompleted, 20s));
    EXPECT_TRUE(bench.cups.WaitForJob(firstJob, kJobCanceled, 10s)) << "the dropped job is withdrawn";
    EXPECT_EQ(bench.Printed(), "first weighing\r\nsecond weighing\r\n");
}

// A scheduler that hangs (here: stopped with SIGSTOP) costs the window a bounded wait, not its life.
TEST(PrinterOutput, AHungPrintServiceDoesNotHangTheCaller)
{
    PrintBench bench;
    ASSERT_TRUE(bench.Start());
    // Taken before the first freeze, so the limit at the end covers both halves: opening on a hung
    // service and hanging in the middle of a document.
    auto start = std::chrono::steady_clock::now();
    bench.cups.Freeze(true);
    {
        CCommPrinter printer;
        EXPECT_FALSE(printer.IsAvailable());
        // A stopped process keeps its listening socket, so connecting can work and only the answer
        // is missing. That is why the reason differs from "cannot be reached".
        EXPECT_NE(printer.Reason().find("did not answer"), std::string::npos) << printer.Reason();
    }
    // The second half needs a job that is really open before the service hangs again.
    bench.cups.Freeze(false);
    {
        CCommPrinter printer;
        ASSERT_TRUE(printer.Append("line 1\r\n")) << printer.Reason();
        bench.cups.Freeze(true);
        // The socket buffers take a few hundred kilobytes before a write has to wait for the scheduler.
        std::string block(1 << 20, 'x');
        // The results are not checked, since it depends on the socket buffers which append is the
        // first to fail; End() must report the failure in any case.
        for (int i = 0; i < 3; ++i)
            printer.Append(block);
        EXPECT_FALSE(printer.End());
        EXPECT_NE(printer.Reason().find("did not answer"), std::string::npos) << printer.Reason();
        EXPECT_EQ(printer.Collected().size(), 8 + 3 * block.size());
    }
    // The printer object was destroyed while the service was still stopped, so its destructor is
    // also held to the time limit.
    bench.cups.Freeze(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s * vtest::kSlowdown) << "the caller hung";
}

} // namespace
