// The capture's CSV file: RFC 4180 fields, UTF-8 from Windows-1252, each row on disk once it is done.
#include "cli/CsvWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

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

TEST(CsvWriter, EachRowIsOnDiskWhenItEnds)
{
    const std::string path = ::testing::TempDir() + "cells-" + std::to_string(::getpid()) + ".csv";
    {
        cli::CCsvWriter csv;
        ASSERT_TRUE(csv.Open(path));
        csv.SetCell(1, 1, "a");
        csv.SetCell(1, 3, "c");
        EXPECT_EQ(Slurp(path), "");
        csv.EndRow(1);
        EXPECT_EQ(Slurp(path), "a,,c\r\n");
        // A row that never got its end is written when the next one starts, and at the close.
        csv.SetCell(2, 1, "x");
        csv.SetCell(3, 1, "y");
        EXPECT_EQ(Slurp(path), "a,,c\r\nx\r\n");
        EXPECT_TRUE(csv.Close());
        EXPECT_EQ(Slurp(path), "a,,c\r\nx\r\ny\r\n");
    }
    std::filesystem::remove(path);
}

} // namespace
