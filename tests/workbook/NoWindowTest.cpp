// Without a QApplication no workbook window can be made: Open fails quietly, and the writes that an
// instrument window would still try fail as errors instead of crashing.
#include "instrument/CExcel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>

TEST(NoWorkbookWindow, OpenFailsQuietly)
{
    for (const bool coreApplication : { false, true }) {
        SCOPED_TRACE(coreApplication ? "QCoreApplication" : "no application");
        int argc = 1;
        char name[] = "no-window";
        char* argv[] = { name, nullptr };
        std::unique_ptr<QCoreApplication> app;
        if (coreApplication)
            app = std::make_unique<QCoreApplication>(argc, argv);
        CExcel excel;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(excel.Open(nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_THROW(excel.SetVisible(true), std::runtime_error);
        EXPECT_THROW(excel.OpenWorkbook(), std::runtime_error);
        EXPECT_THROW(excel.SetCell(1, 1, "12.5"), std::runtime_error);
    }
}
