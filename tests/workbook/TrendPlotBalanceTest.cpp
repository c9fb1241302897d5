// The trend plot end to end: a simulated balance on a pseudo-terminal, an instrument window with the
// demo Balance driver that stamps each line into the first worksheet column, and the plot of its
// workbook window following the weighings live on the arrival time, the settling readings left out.
#include "instrument/CExcel.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/SimulatorProcess.h"
#include "workbook/CTrendPlot.h"

#include <QAction>

#include <set>

namespace {

class TrendPlotBalance : public vtest::FrameFixture { };

} // namespace

TEST_F(TrendPlotBalance, TheSeriesFollowsTheWeighingsOfASimulatedBalance)
{
    // Settled weighings and a reading still settling, every 20 ms.
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S<SPC><SPC><SPC><SPC>12.50<SPC>g<CR><LF>", "--send",
            "D<SPC><SPC><SPC><SPC>12.47<SPC>g<CR><LF>", "--send", "S<SPC><SPC><SPC><SPC>12.52<SPC>g<CR><LF>",
            "--interval", "20", "--repeat", "0" });
    ASSERT_TRUE(sim.Ok());
    m_app.Profile().setValue("Balance.tbb/Timestamps", "1");
    m_app.Profile().setValue("Balance.tbb/TimestampColumn", "1");
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), sim.SlavePath(),
        [](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; }));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);
    CWorkbookWindow* window = view->Excel()->Window();
    window->TrendPlotAction()->trigger();
    CTrendPlot* plot = window->TrendPlot();
    const CSheetCells& cells = view->Excel()->Workbook()->Data().Sheet(0);

    // The plot draws by itself as rows arrive: the weights of column B against the stamps of column A.
    ASSERT_TRUE(vtest::WaitUntil([&] { return plot->Data().PointCount() >= 6; }));
    EXPECT_EQ(plot->Data().TimeAxis(), StampKind::TimeOfDay);
    ASSERT_EQ(plot->Data().SeriesCount(), 1u);
    EXPECT_EQ(plot->Data().Column(0), 2u);
    for (int round = 0; round < 2; ++round) {
        const std::size_t before = plot->Data().PointCount();
        ASSERT_TRUE(vtest::WaitUntil([&] { return plot->Data().PointCount() >= before + 4; }));
        // Read up to the rows written so far (the next frame would), to compare with the sheet: every row
        // has its point or is a settling reading, and the line reaches the newest point.
        plot->Redraw();
        const CPlotPoints& points = plot->Data().Points(0);
        std::set<double> weights;
        for (std::size_t i = 0; i < points.Size(); ++i) {
            weights.insert(points[i].y);
            if (i > 0) {
                EXPECT_GE(points[i].x, points[i - 1].x);
            }
        }
        EXPECT_EQ(weights, (std::set<double> { 12.5, 12.52 }));
        std::size_t settling = 0;
        for (std::size_t r = 0; r < cells.StoredRowCount(); ++r)
            settling += cells.StoredRow(r).Text(1) == "~12.47 g";
        EXPECT_GT(settling, 0u);
        EXPECT_LE(points.Size() + settling, cells.StoredRowCount());
        EXPECT_GE(points.Size() + settling + 1, cells.StoredRowCount());
        EXPECT_TRUE(plot->Following());
        EXPECT_EQ(plot->Drawn().at(0).line.back().x, points.Back().x);
        EXPECT_EQ(plot->Drawn().at(0).stats.n, points.Size());
    }
    CloseWindow(view);
}
