// The sheet itself: pages and captions in order, the page it opens at, the page remembered across OK
// and Cancel, and a refused value keeping its page in front.
#include "editors/CInstrumentSheet.h"
#include "editors/CTerminalPage.h"
#include "editors/CTerminalSheet.h"
#include "tests/editors/SheetTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

namespace {

// Drives the real property sheets through their tab widget, buttons and edits, and checks which
// page is in front, what is remembered and what reaches the records. Each test obtains the GUI
// application first and then a FakeMachine, so both exist before any sheet is built. Sheets built
// here are shown without blocking, while EditInstrumentRecords runs its own sheet modally and has
// to be driven by a ModalSheet set up beforehand.
QStringList TabTitles(const CPropSheet& sheet)
{
    QStringList titles;
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        titles << sheet.Tabs()->tabText(i);
    return titles;
}

TEST(SheetTest, PagesAndCaptionsInOrder)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    CInstrumentSheet instrument(nullptr, 0);
    EXPECT_EQ(instrument.Sheet().windowTitle(), QStringLiteral("Communication Setup"));
    EXPECT_EQ(TabTitles(instrument.Sheet()),
        (QStringList {
            "General", "Communication Parameter", "Terminal Settings", "Function Keys", "Script Language" }));
    CTerminalSheet terminal(nullptr, 0);
    EXPECT_EQ(terminal.Sheet().windowTitle(), QStringLiteral("Communication Setup"));
    EXPECT_EQ(TabTitles(terminal.Sheet()),
        (QStringList { "Communication Parameter", "Terminal Settings", "Function Keys" }));
    EXPECT_FALSE(terminal.Sheet().ApplyButton()->isEnabled());
}

TEST(SheetTest, OpensAtTheGivenPageAndStoresThePageInFrontWhenItCloses)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    // Two indexes that exist and one past the end: with five pages, 0 and 3 open as asked, while 9
    // falls back to page 0.
    for (int first : { 0, 3, 9 }) {
        CInstrumentSheet sheet(nullptr, first);
        etest::ShowActive(sheet.Sheet());
        const int expected = first < 5 ? first : 0;
        EXPECT_EQ(sheet.Sheet().GetActiveIndex(), expected) << first;
        EXPECT_TRUE(sheet.Sheet().GetPage(expected)->IsInitialised());
        // A page is initialised only once it comes to the front, so the neighbour must still be
        // untouched. The modulo keeps the neighbour a valid index for any expected page: 0 gives
        // 1, 3 gives 4.
        EXPECT_FALSE(sheet.Sheet().GetPage((expected + 1) % 5)->IsInitialised());
        // Still 0 even when the sheet opened at 3, because the member is written on closing and
        // not on opening or on a tab change.
        EXPECT_EQ(sheet.Sheet().m_nLastActivePage, 0);
        sheet.Sheet().Tabs()->setCurrentIndex(2);
        // Cancelling stores the page too. Keeping the caller's page number unchanged on Cancel is
        // therefore up to EditInstrumentRecords, as the next test checks.
        sheet.Sheet().reject();
        EXPECT_EQ(sheet.Sheet().m_nLastActivePage, 2) << first;
    }
}

// The remembered page changes only when the sheet is confirmed; Cancel keeps records and page.
TEST(SheetTest, RememberedPageFollowsOkAndSurvivesCancel)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    InstrumentDriver driver;
    driver.driver.m_strName = "Old";
    // Goes in as the page to open at and comes back as the page to remember.
    int page = 1;
    {
        // Must exist before the call below, which does not return until the sheet closes. Its
        // timer fires inside the modal event loop and runs the lambda there.
        etest::ModalSheet act([](CPropSheet& sheet) {
            EXPECT_EQ(sheet.GetActiveIndex(), 1);
            sheet.Tabs()->setCurrentIndex(3);
            sheet.CancelButton()->click();
        });
        EXPECT_FALSE(EditInstrumentRecords(nullptr, driver.Records(), page));
        // The checks inside the lambda count only if it ran; without this, a sheet that never
        // appeared would go unnoticed.
        EXPECT_TRUE(act.Ran());
    }
    EXPECT_EQ(page, 1);
    EXPECT_EQ(driver.driver.m_strName, "Old");
    EXPECT_TRUE(driver.keys.m_arrNames.empty()); // not even padded
    {
        etest::ModalSheet act([](CPropSheet& sheet) {
            // Cancel left page at 1, so the sheet opens there again and the page holding edit 3043
            // has to be brought forward first.
            sheet.Tabs()->setCurrentIndex(0);
            sheet.findChild<QLineEdit*>("3043")->setText("New");
            sheet.Tabs()->setCurrentIndex(4);
            sheet.OkButton()->click();
        });
        EXPECT_TRUE(EditInstrumentRecords(nullptr, driver.Records(), page));
    }
    EXPECT_EQ(page, 4);
    EXPECT_EQ(driver.driver.m_strName, "New");
    // The file name follows from the new name: "New" gives "New.tbb".
    EXPECT_EQ(driver.driver.m_strFileName, "New.tbb");
    // OK fills the empty list up to eight names, although the Function Keys page, index 3, was
    // never in front during this run.
    EXPECT_EQ(driver.keys.m_arrNames.size(), 8u);
}

// A refused value keeps its page in front: no other tab, no OK, no Apply until it is mended.
TEST(SheetTest, RefusedValueKeepsThePageUntilMended)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    TerminalDriver driver;
    CTerminalSheet sheet(nullptr, CTerminalSheet::kTerminal);
    sheet.Load(driver.Records());
    etest::ShowActive(sheet.Sheet());
    auto* rows = sheet.Sheet().findChild<QLineEdit*>("3057");
    rows->setText("61");
    {
        // Has to be in place before the first refusal, since a message box would otherwise wait
        // for a user. It also records each text for the count below.
        vtest::MessageBoxAnswerer answerer;
        sheet.Sheet().Tabs()->setCurrentIndex(CTerminalSheet::kComm);
        EXPECT_EQ(sheet.Sheet().GetActiveIndex(), CTerminalSheet::kTerminal);
        EXPECT_EQ(sheet.Sheet().Tabs()->currentIndex(), CTerminalSheet::kTerminal);
        // The message box took the activation away, and hasFocus() is true only inside the active
        // window, so wait for the sheet to get it back.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.Sheet()));
        EXPECT_TRUE(rows->hasFocus());
        EXPECT_EQ(rows->selectedText(), QStringLiteral("61"));
        sheet.Sheet().OkButton()->click();
        EXPECT_TRUE(sheet.Sheet().isVisible());
        // Called directly rather than through the button, so that the return value shows the
        // refusal.
        EXPECT_FALSE(sheet.Sheet().Apply());
        // One message for each of the three attempts: the tab change, OK and Apply. A fourth entry
        // would mean that one attempt reported the value twice.
        EXPECT_EQ(
            answerer.Texts(), QStringList(3, QStringLiteral("Please enter an integer between 10 and 60.")));
    }
    // The upper limit itself is accepted, so the same tab change and OK that failed with 61 now go
    // through.
    rows->setText("60");
    sheet.Sheet().Tabs()->setCurrentIndex(CTerminalSheet::kFunctionKeys);
    EXPECT_EQ(sheet.Sheet().GetActiveIndex(), CTerminalSheet::kFunctionKeys);
    sheet.Sheet().OkButton()->click();
    EXPECT_FALSE(sheet.Sheet().isVisible());
    EXPECT_EQ(sheet.Sheet().result(), QDialog::Accepted);
    // Closing with OK only accepts the sheet; the caller copies the values into its records with
    // this separate step.
    sheet.WriteBack(driver.Records());
    EXPECT_EQ(driver.terminal.m_nRows, 60);
}

} // namespace

namespace {

// Every edit, list and combo box of every page carries its id and is named by a label (its buddy),
// or by an accessible name where a column label serves several edits.
TEST(SheetTest, EveryFieldHasItsIdAndALabel)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    CInstrumentSheet instrument(nullptr, 0);
    CTerminalSheet terminal(nullptr, 0);
    for (CPropSheet* sheet : { &instrument.Sheet(), &terminal.Sheet() }) {
        // Collected over the whole sheet before any field is looked at, so the order of labels and
        // fields does not matter.
        QSet<QWidget*> labelled;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            if (label->buddy())
                labelled << label->buddy();
        for (int p = 0; p < sheet->GetPageCount(); ++p) {
            for (QWidget* field : sheet->GetPage(p)->findChildren<QWidget*>()) {
                const bool isField = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)
                    || qobject_cast<QAbstractItemView*>(field);
                // Parts of a combo box or a view (its edit, popup list, headers) belong to it.
                bool part = false;
                // Starts at the parent, so a combo box or view does not count as a part of itself,
                // and stops at the sheet.
                for (QWidget* up = field->parentWidget(); up && up != sheet; up = up->parentWidget())
                    part = part || qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractItemView*>(up);
                // QHeaderView derives from QAbstractItemView, so the cast above takes it for a
                // field and it has to be excluded by name.
                if (!isField || part || qobject_cast<QHeaderView*>(field))
                    continue;
                const QString name = sheet->GetPage(p)->Caption() + "/" + field->objectName();
                // Names beginning with "try" are exempt from the numeric id but still need a label
                // or an accessible name.
                if (!field->objectName().startsWith("try")) {
                    bool numeric = false;
                    // Only the flag matters here; the converted number is dropped.
                    field->objectName().toInt(&numeric);
                    EXPECT_TRUE(numeric) << name.toStdString();
                }
                EXPECT_TRUE(labelled.contains(field) || !field->accessibleName().isEmpty())
                    << name.toStdString();
            }
        }
    }
}

} // namespace
