// The capture's CSV file: RFC 4180 fields, UTF-8 from Windows-1252, rows written in batches, a failed
// write kept for the close with its reason.
#include "cli/CsvWriter.h"
#include "tests/support/FileText.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using vtest::Slurp;

TEST(CsvWriter, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(cli::CCsvWriter::Field("12.5"), "12.5");
    // A comma, a quote or a line end puts the whole field in quotes, and a quote inside it is
    // doubled.
    EXPECT_EQ(cli::CCsvWriter::Field("12,5"), "\"12,5\"");
    EXPECT_EQ(cli::CCsvWriter::Field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(cli::CCsvWriter::Field("a\nb"), "\"a\nb\"");
    // 0xB0 is the degree sign in Windows-1252 and becomes the two bytes C2 B0. The literals are
    // split before the C because the hex escape would otherwise take it as one more digit.
    EXPECT_EQ(cli::CCsvWriter::Field("25 \xB0"
                                     "C"),
        "25 \xC2\xB0"
        "C");
    EXPECT_EQ(cli::CCsvWriter::Field(""), "");
}

TEST(CsvWriter, RowsWaitForTheFlushAndTheCloseWritesTheRest)
{
    const std::string path = ::testing::TempDir() + "cells-" + std::to_string(::getpid()) + ".csv";
    {
        cli::CCsvWriter csv;
        ASSERT_TRUE(csv.Open(path));
        EXPECT_FALSE(csv.HasWaitingRows());
        csv.WriteRow({ "a", "", "c" });
        EXPECT_TRUE(csv.HasWaitingRows());
        EXPECT_EQ(Slurp(path), "");
        csv.Flush();
        EXPECT_FALSE(csv.HasWaitingRows());
        EXPECT_EQ(Slurp(path), "a,,c\r\n");
        // A row without fields still ends its line, which gives the lone line end in the middle of
        // the last comparison.
        csv.WriteRow({});
        csv.WriteRow({ "x\"y" });
        EXPECT_TRUE(csv.Close());
        EXPECT_EQ(Slurp(path), "a,,c\r\n\r\n\"x\"\"y\"\r\n");
    }
    std::filesystem::remove(path);
}

TEST(CsvWriter, AFloodOfRowsIsWrittenWithoutWaitingForTheFlush)
{
    const std::string path = ::testing::TempDir() + "flood-" + std::to_string(::getpid()) + ".csv";
    {
        cli::CCsvWriter csv;
        ASSERT_TRUE(csv.Open(path));
        const std::string row = "12345.6789,g\r\n";
        DWORD rows = 0;
        // One row is 14 bytes. The loop runs until the total is at least one row past kFlushAt, so
        // a batch must have gone out whether the writer acts on reaching the limit or on passing
        // it.
        while (rows * row.size() < cli::CCsvWriter::kFlushAt + row.size()) {
            ++rows;
            csv.WriteRow({ "12345.6789", "g" });
        }
        // Never more than the limit waits in memory.
        const std::string written = Slurp(path);
        EXPECT_GE(written.size(), cli::CCsvWriter::kFlushAt);
        // Batches end at a row's end: the file holds whole rows even before the close.
        EXPECT_EQ(written.size() % row.size(), 0u);
        EXPECT_TRUE(csv.Close());
        EXPECT_EQ(Slurp(path).size(), rows * row.size());
    }
    std::filesystem::remove(path);
}

TEST(CsvWriter, AFailedWriteIsReportedAtTheClose)
{
    // /dev/full takes the open and refuses every write.
    cli::CCsvWriter csv;
    ASSERT_TRUE(csv.Open("/dev/full"));
    csv.WriteRow({ "a" });
    csv.Flush();
    EXPECT_TRUE(csv.Failed());
    EXPECT_EQ(csv.Error(), ENOSPC);
    // The write failed earlier, in Flush, and the close must still return false for it.
    EXPECT_FALSE(csv.Close());
}

} // namespace
