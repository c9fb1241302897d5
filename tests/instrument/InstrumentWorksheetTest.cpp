// The instrument window's worksheet: the workbook window it joins or opens, cells that go to its own
// workbook whatever the user activates, a workbook that outlives the window, a closed workbook reported
// once, rows beyond 16 bits, the document's modified flag, the save question at program exit, and a
// simulated balance saved as .xlsx and read back cell by cell.
#include "instrument/CExcel.h"
#include "tests/sheet/XlsxParts.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/SimulatorProcess.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <thread>

namespace {

namespace fs = std::filesystem;

class InstrumentWorksheetTest : public vtest::FrameFixture {
protected:
    CVantrixView* ConnectWithCells(const std::function<void(vtest::InstrumentRecords&)>& change = {})
    {
        return Connect([&change](vtest::InstrumentRecords& r) {
            r.driver.m_bExcel = TRUE;
            if (change)
                change(r);
        });
    }
    static bool AnyMessageBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                return true;
        }
        return false;
    }
};

// A workbook window that runs already gets the window's workbook as a new tab; the user activating the
// other tab does not take the data there; closing the instrument window leaves the workbook and its data.
TEST_F(InstrumentWorksheetTest, RunningWorkbookWindowGetsANewTabThatKeepsTheData)
{
    auto* running = new CWorkbookWindow;
    CWorkbookTab* first = running->NewWorkbook();
    first->SetCell(0, 1, 1, "kept");
    running->show();

    CVantrixView* view = ConnectWithCells();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);
    EXPECT_EQ(WorkbookWindows(), QList<CWorkbookWindow*> { running });
    ASSERT_EQ(running->WorkbookCount(), 2);
    CWorkbookTab* own = view->Excel()->Workbook();
    EXPECT_EQ(own, running->Workbook(1));
    EXPECT_EQ(own->Title(), QStringLiteral("Book2"));

    ASSERT_TRUE(m_pty.WriteMaster("S  12.5 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return Cell(own, 1, 2) == QStringLiteral("g"); }));
    running->SetCurrentWorkbook(first);
    ASSERT_TRUE(m_pty.WriteMaster("S  3.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return Cell(own, 2, 1) == QStringLiteral("3.0"); }));
    EXPECT_EQ(Cell(own, 1, 1), QStringLiteral("12.5"));
    EXPECT_EQ(first->Data().Sheet(0).CellCount(), 1u);
    EXPECT_EQ(Cell(first, 1, 1), QStringLiteral("kept"));

    CloseWindow(view);
    ASSERT_EQ(WorkbookWindows(), QList<CWorkbookWindow*> { running });
    ASSERT_EQ(running->WorkbookCount(), 2);
    EXPECT_EQ(Cell(running->Workbook(1), 2, 2), QStringLiteral("g"));
}

// Options switches the worksheet on; a workbook the user closes is said once, whole, in the window's
// message bar, without a box, and the window goes on; confirming Options again starts a new workbook
// where the rows go on, and the message goes, as it no longer holds.
TEST_F(InstrumentWorksheetTest, OptionsStartsTheWorksheetAndAClosedWorkbookIsSaidOnce)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Excel(), nullptr);
    EXPECT_TRUE(WorkbookWindows().isEmpty());
    auto options = [&](bool excel) {
        etest::ModalSheet sheet([excel](CPropSheet& s) {
            s.Tabs()->setCurrentIndex(0);
            s.findChild<QCheckBox*>("3078")->setChecked(excel);
            s.OkButton()->click();
        });
        m_frame->OnCommand(cmd::kOptions);
        ASSERT_TRUE(sheet.Ran());
    };
    options(true);
    ASSERT_NE(view->Excel(), nullptr);
    ASSERT_EQ(WorkbookWindows().size(), 1);
    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\n"));
    ASSERT_TRUE(
        vtest::WaitUntil([&] { return Cell(view->Excel()->Workbook(), 1, 2) == QStringLiteral("g"); }));

    CWorkbookWindow* window = WorkbookWindows().front();
    window->Workbook(0)->SetModified(false);
    window->close();
    ASSERT_TRUE(vtest::WaitUntil([&] { return WorkbookWindows().isEmpty(); }));
    ASSERT_TRUE(m_pty.WriteMaster("S  2.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("2.0\tg\n")); }));
    const QString closed = QStringLiteral("The workbook of %1 was closed: received lines no longer fill "
                                          "cells. Confirming Options starts a new workbook.")
                               .arg(view->GetDocument().GetTitle());
    CMessageBar* messages = view->ConnectionPanel().Messages();
    EXPECT_EQ(messages->Text(), closed);
    EXPECT_FALSE(m_frame->GetPaneText(0).contains(QLatin1String("was closed")))
        << m_frame->GetPaneText(0).toStdString();
    ASSERT_TRUE(m_pty.WriteMaster("S  3.0 g\r\nS  4.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("4.0\tg\n")); }));
    vtest::Spin(std::chrono::milliseconds(50));
    EXPECT_EQ(messages->Text(), closed);
    EXPECT_FALSE(AnyMessageBox());

    options(true);
    EXPECT_FALSE(messages->Text().contains(QLatin1String("was closed"))) << messages->Text().toStdString();
    ASSERT_NE(view->Excel()->Workbook(), nullptr);
    ASSERT_TRUE(m_pty.WriteMaster("S  5.0 g\r\n"));
    // The new workbook begins at row 1, whatever rows the one before took.
    EXPECT_TRUE(
        vtest::WaitUntil([&] { return Cell(view->Excel()->Workbook(), 1, 1) == QStringLiteral("5.0"); }));

    // Switched off, the workbook stays and gets nothing more.
    options(false);
    ASSERT_TRUE(m_pty.WriteMaster("S  6.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("6.0\tg\n")); }));
    EXPECT_EQ(view->Excel()->Workbook()->Data().Sheet(0).CellCount(), 2u);
}

// 70,000 lines through a connected window: the rows count past 32,767 and 65,535 without a gap.
TEST_F(InstrumentWorksheetTest, RowsGoPastSixteenBits)
{
    CVantrixView* view = ConnectWithCells([](vtest::InstrumentRecords& r) {
        r.script.m_bRegisteredInputStrings = FALSE;
        r.terminal.m_bReceiveCrLf = FALSE;
    });
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);
    constexpr int kLines = 70000;
    std::thread writer([this] {
        std::string block;
        for (int i = 1; i <= kLines; ++i) {
            block += std::to_string(i) + "\r";
            if (i % 1000 == 0) {
                ASSERT_TRUE(m_pty.WriteMaster(block, std::chrono::seconds(60)));
                block.clear();
            }
        }
    });
    CWorkbookTab* workbook = view->Excel()->Workbook();
    const bool all = vtest::WaitUntil(
        [&] { return Cell(workbook, kLines, 1) == QStringLiteral("70000"); }, std::chrono::seconds(120));
    writer.join();
    ASSERT_TRUE(all) << workbook->Data().Sheet(0).RowCount();
    for (const int row : { 32767, 32768, 65535, 65536, 65537 })
        EXPECT_EQ(Cell(workbook, static_cast<CWorkbookData::Index>(row), 1), QString::number(row));
    EXPECT_EQ(workbook->Data().Sheet(0).CellCount(), static_cast<std::size_t>(kLines));
}

// A window that feeds a worksheet keeps its text unmodified, so closing it asks nothing; one that does
// not is modified by what it received.
TEST_F(InstrumentWorksheetTest, OnlyAWindowWithoutWorksheetIsModifiedByReceivedText)
{
    for (const bool excel : { true, false }) {
        SCOPED_TRACE(excel ? "worksheet" : "no worksheet");
        CVantrixView* view = Connect([excel](vtest::InstrumentRecords& r) { r.driver.m_bExcel = excel; });
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\nS  2.0"));
        ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n"); }));
        view->FlushDisplay();
        vtest::Spin(std::chrono::milliseconds(50));
        EXPECT_EQ(view->GetDocument().IsModified(), !excel);
        CloseWindow(view);
    }
}

// At exit the main frame closes the workbook windows after its own, so each asks about its modified
// workbook: Cancel keeps the program (and the workbook) open, Discard lets it end.
TEST_F(InstrumentWorksheetTest, ExitAsksAboutTheModifiedWorkbook)
{
    CVantrixView* view = ConnectWithCells();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\n"));
    ASSERT_TRUE(
        vtest::WaitUntil([&] { return Cell(view->Excel()->Workbook(), 1, 1) == QStringLiteral("1.0"); }));
    view->GetDocument().SetModifiedFlag(FALSE);

    for (const QMessageBox::StandardButton answer : { QMessageBox::Cancel, QMessageBox::Discard }) {
        QStringList asked;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    asked << box->text();
                    box->button(answer)->click();
                }
            }
        });
        timer.start(10);
        m_frame->close();
        EXPECT_EQ(asked, QStringList { QStringLiteral("Save the changes to Book1?") });
        EXPECT_EQ(m_frame->isVisible(), answer == QMessageBox::Cancel);
        // Cancel leaves the instrument window open and connected.
        EXPECT_EQ(m_frame->MdiArea()->subWindowList().isEmpty(), answer != QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(WorkbookWindows().size(), 1);
        }
    }
    EXPECT_TRUE(vtest::WaitUntil([&] { return WorkbookWindows().isEmpty(); }));
}

// A simulated balance through a window with the worksheet on, saved as .xlsx: the sheet's XML holds
// the weighings, weights as numbers, units and the settling reading as text.
TEST_F(InstrumentWorksheetTest, SimulatedBalanceSavedAsXlsxHoldsEveryCell)
{
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--answer",
            "P<CR>=S<SPC><SPC><SPC><SPC>12.50<SPC>g<CR><LF>D<SPC><SPC><SPC><SPC>12.47<SPC>g<CR><LF>"
            "S<SPC><SPC><SPC>100.00<SPC>kg<CR><LF>" });
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), sim.SlavePath(),
        [](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; }));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Excel(), nullptr);
    m_frame->OnCommand(cmd::kFunctionKeyFirst); // F1 Print
    CWorkbookTab* workbook = view->Excel()->Workbook();
    ASSERT_TRUE(vtest::WaitUntil([&] { return Cell(workbook, 3, 2) == QStringLiteral("kg"); }))
        << view->DocumentText().toStdString();
    EXPECT_EQ(view->DocumentText(), QStringLiteral("12.50\tg\n~12.47 g\n100.00\tkg\n"));

    const QString path = QString::fromStdString((Root() / "weighings.xlsx").string());
    CWorkbookWindow* window = view->Excel()->Window();
    window->SetCurrentWorkbook(workbook);
    window->SetSaveFileChooser([path](const QString&, const QString&, const QString&) { return path; });
    ASSERT_TRUE(window->OnSaveAs());
    EXPECT_EQ(vtest::SheetCells(vtest::ReadZipPart(path.toStdString(), "xl/worksheets/sheet1.xml")),
        (std::map<std::string, vtest::XmlCell> {
            { "A1", { "", "12.5" } },
            { "B1", { "inlineStr", "g" } },
            { "A2", { "inlineStr", "~12.47 g" } },
            { "A3", { "", "100" } },
            { "B3", { "inlineStr", "kg" } },
        }));
    EXPECT_FALSE(workbook->IsModified());
    CloseWindow(view);
}

} // namespace
