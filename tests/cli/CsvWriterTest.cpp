// The capture's CSV file: RFC 4180 fields, UTF-8 from Windows-1252, complete rows written in batches, a
// failed write kept for the close.
#include "cli/CsvWriter.h"
#include "tests/support/FileText.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using vtest::Slurp;

TEST(CsvWriter, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(cli::CCsvWriter::Field("12.5"), "12.5");
    EXPECT_EQ(cli::CCsvWriter::Field("12,5"), "\"12,5\"");
    EXPECT_EQ(cli::CCsvWriter::Field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(cli::CCsvWriter::Field("a\nb"), "\"a\nb\"");
    EXPECT_EQ(cli::CCsvWriter::Field("25 \xB0"
                                     "C"),
        "25 \xC2\xB0"
        "C");
    EXPECT_EQ(cli::CCsvWriter::Field(""), "");
}

TEST(CsvWriter, CompleteRowsWaitForTheFlushAndTheCloseWritesTheRest)
{
    const std::string path = ::testing::TempDir() + "cells-" + std::to_string(::getpid()) + ".csv";
    {
        cli::CCsvWriter csv;
        ASSERT_TRUE(csv.Open(path));
        csv.SetCell(1, 1, "a");
        csv.SetCell(1, 3, "c");
        EXPECT_FALSE(csv.HasWaitingRows());
        csv.EndRow(1);
        EXPECT_TRUE(csv.HasWaitingRows());
        EXPECT_EQ(Slurp(path), "");
        csv.Flush();
        EXPECT_FALSE(csv.HasWaitingRows());
        EXPECT_EQ(Slurp(path), "a,,c\r\n");
        // A row that never got its end is complete when the next one starts; the one in progress stays
        // out of a flush and is written at the close.
        csv.SetCell(2, 1, "x");
        csv.SetCell(3, 1, "y");
        csv.Flush();
        EXPECT_EQ(Slurp(path), "a,,c\r\nx\r\n");
        EXPECT_TRUE(csv.Close());
        EXPECT_EQ(Slurp(path), "a,,c\r\nx\r\ny\r\n");
    }
    std::filesystem::remove(path);
}

TEST(CsvWriter, ACellWrittenAgainReplacesItsField)
{
    const std::string path = ::testing::TempDir() + "again-" + std::to_string(::getpid()) + ".csv";
    {
        cli::CCsvWriter csv;
        ASSERT_TRUE(csv.Open(path));
        csv.SetCell(1, 1, "a");
        csv.SetCell(1, 3, "c,d");
        csv.SetCell(1, 1, "x\"y");
        csv.SetCell(1, 3, "e");
        csv.SetCell(1, 2, "b");
        csv.EndRow(1);
        csv.SetCell(2, 2, "z");
        EXPECT_TRUE(csv.Close());
    }
    EXPECT_EQ(Slurp(path), "\"x\"\"y\",b,e\r\n,z\r\n");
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
        while (rows * row.size() < cli::CCsvWriter::kFlushAt + row.size()) {
            ++rows;
            csv.SetCell(rows, 1, "12345.6789");
            csv.SetCell(rows, 2, "g");
            csv.EndRow(rows);
        }
        // Never more than the limit waits in memory.
        const std::string written = Slurp(path);
        EXPECT_GE(written.size(), cli::CCsvWriter::kFlushAt);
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
    csv.SetCell(1, 1, "a");
    csv.EndRow(1);
    csv.Flush();
    EXPECT_TRUE(csv.Failed());
    EXPECT_FALSE(csv.Close());
}

} // namespace
