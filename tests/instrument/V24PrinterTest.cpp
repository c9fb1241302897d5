// The serial-printer mode of an instrument window on real ptys and a private cupsd: the command and its
// check mark, the printer port's bytes in the printout (CR -> CR LF as the printer driver says), both
// ports flooded at once, and a mode whose bytes cannot print saved to a file instead.
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "printer/CCommPrinter.h"
#include "records/DriverFiles.h"
#include "session/CommandIds.h"
#include "tests/printer/PrintBench.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Slowdown.h"
#include "tests/support/TestDriver.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// What a balance prints: text lines, ESC sequences, every byte value.
std::string PrinterTraffic()
{
    std::string data = "Weight    12.5 g\r\nTare     0.0 g\r\r\n\n\x1b@\x1b"
                       "E bold\x1b"
                       "F\x0c";
    for (int c = 0; c < 256; ++c)
        data += static_cast<char>(c);
    return data;
}

std::string WithLfAfterCr(const std::string& data)
{
    std::string out;
    for (char c : data) {
        out += c;
        if (c == '\r')
            out += '\n';
    }
    return out;
}

// The low bytes of the collected elements.
std::string Collected(const std::vector<DWORD>& data)
{
    std::string out;
    out.reserve(data.size());
    for (DWORD d : data)
        out += static_cast<char>(d);
    return out;
}

class V24PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        ASSERT_TRUE(m_instrument.Ok()) << m_instrument.Error();
        ASSERT_TRUE(m_printerPort.Ok()) << m_printerPort.Error();
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        unsetenv("LPDEST");
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    // Writes v24print.drv for the printer pty, with or without CR -> CR LF on receiving.
    void WriteV24Driver(bool receiveCrLf)
    {
        CDriverParameter driver;
        CCommParameter comm;
        CTerminalParameter terminal;
        CScriptRecord script;
        ASSERT_TRUE(ReadPrinterDriver(
            std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/v24print.drv", driver, comm, terminal, script));
        comm.m_strConnector = m_printerPort.SlavePath();
        comm.m_nPort = -1;
        comm.m_nFlowControl = 0;
        terminal.m_bReceiveCrLf = receiveCrLf ? 1 : 0;
        const std::string path = m_drivers.filePath("v24print.drv").toStdString();
        ASSERT_TRUE(WriteFileBytes(path, StoreRecords(driver, comm, terminal, script)));
    }

    // Connects the Balance driver on the instrument pty (plain mode: the window shows what arrives).
    CVantrixView* Connect()
    {
        const QString path = m_drivers.filePath("Balance.tbb");
        EXPECT_TRUE(vtest::WriteBalanceDriver(
            path.toStdString(), m_instrument.SlavePath(), [](vtest::InstrumentRecords& r) {
                r.script.m_bRegisteredInputStrings = FALSE;
                r.terminal.m_bReceiveCrLf = FALSE;
            }));
        m_frame->SetFileChooser([path](const QString&, const QString&, const QString&) { return path; });
        m_frame->OnCommand(cmd::kConnectInstrument);
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        return child ? qobject_cast<CVantrixView*>(child->widget()) : nullptr;
    }

    // The V24 Printer menu entry as the Extras menu shows it when it opens.
    QAction* V24Entry()
    {
        QAction* action = m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kV24Printer);
        if (!action)
            return nullptr;
        for (QObject* owner : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                emit menu->aboutToShow();
        return action;
    }

    void CloseWindow(CVantrixView* view)
    {
        view->GetDocument().SetModifiedFlag(FALSE);
        m_frame->MdiArea()->currentSubWindow()->close();
        vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); });
    }

    QString Pane0() const { return m_frame->GetPaneText(IFrameServices::kMessagePane); }

    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    vtest::PtyPair m_instrument;
    vtest::PtyPair m_printerPort;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
};

class V24PrintoutTest : public V24PrinterTest, public testing::WithParamInterface<bool> { };

TEST_P(V24PrintoutTest, TheToggleChecksTheEntryAndThePrintoutHoldsThePrinterPortBytes)
{
    const bool receiveCrLf = GetParam();
    vtest::PrintBench bench;
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(receiveCrLf);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    CV24PrinterMode& mode = view->V24Printer();

    QAction* entry = V24Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("V24 &Printer"));
    EXPECT_EQ(entry->toolTip(), QStringLiteral("V24 Printer"));
    EXPECT_EQ(entry->statusTip(), QStringLiteral("Output of serial printer data to PC printer"));
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(entry->isChecked());
    EXPECT_TRUE(bench.cups.Jobs().empty()) << "opening the window leaves no job behind";

    m_frame->OnCommand(cmd::kV24Printer);
    ASSERT_TRUE(mode.IsOn());
    EXPECT_TRUE(V24Entry()->isChecked());
    ASSERT_NE(mode.Printer(), nullptr);
    ASSERT_TRUE(mode.Printer()->IsJobOpen()) << mode.Printer()->Reason();
    const int jobId = mode.Printer()->JobId();
    EXPECT_TRUE(Pane0().contains(QStringLiteral("Epson-LX-300"))) << Pane0().toStdString();

    const std::string sent = PrinterTraffic();
    const std::string expected = receiveCrLf ? WithLfAfterCr(sent) : sent;
    ASSERT_TRUE(m_printerPort.WriteMaster(sent));
    ASSERT_TRUE(vtest::WaitUntil([&] { return mode.m_arrPrinterData.size() >= expected.size(); }))
        << mode.m_arrPrinterData.size() << " of " << expected.size();
    EXPECT_TRUE(Collected(mode.m_arrPrinterData) == expected);
    // Each byte as a signed character widened to 32 bits.
    EXPECT_EQ(mode.m_arrPrinterData.back(), 0xFFFFFFFFu);
    EXPECT_TRUE(view->DocumentText().isEmpty()) << "the printer port's bytes are not the instrument's";

    m_frame->OnCommand(cmd::kV24Printer);
    EXPECT_FALSE(mode.IsOn());
    EXPECT_FALSE(V24Entry()->isChecked());
    EXPECT_EQ(mode.PrinterComm(), nullptr);
    vtest::CupsJob job;
    EXPECT_TRUE(bench.cups.WaitForJob(jobId, vtest::kJobCompleted, 20s * vtest::kSlowdown, &job));
    EXPECT_EQ(job.state, vtest::kJobCompleted);
    const std::string printed = bench.Printed();
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_TRUE(printed == expected) << "the printout differs from the printer port's bytes";
    CloseWindow(view);
}

INSTANTIATE_TEST_SUITE_P(ReceiveCrLf, V24PrintoutTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& row) { return row.param ? "CrLf" : "AsReceived"; });

TEST_F(V24PrinterTest, BothPortsFloodedAtOnceDeliverEveryByteToTheirOwnWindowAndPrinter)
{
    vtest::PrintBench bench;
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(true);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    CV24PrinterMode& mode = view->V24Printer();
    m_frame->OnCommand(cmd::kV24Printer);
    ASSERT_TRUE(mode.Printer() && mode.Printer()->IsJobOpen());
    const int jobId = mode.Printer()->JobId();

    constexpr std::size_t kFlood = 1 << 20;
    std::string lines;
    for (int i = 0; lines.size() < kFlood; ++i)
        lines += "S " + std::to_string(i) + " 12.5 g\r\n";
    std::string noise;
    std::mt19937 random(24);
    while (noise.size() < kFlood)
        noise += static_cast<char>(random());
    const std::string expected = WithLfAfterCr(noise);

    std::thread toInstrument([&] { EXPECT_TRUE(m_instrument.WriteMaster(lines, 120s * vtest::kSlowdown)); });
    std::thread toPrinter([&] { EXPECT_TRUE(m_printerPort.WriteMaster(noise, 120s * vtest::kSlowdown)); });
    // A lost acknowledgement of either engine would leave its bytes waiting for a notification that
    // never comes.
    const bool arrived = vtest::WaitUntil(
        [&] {
            return view->Pipeline().m_nTotalBytes >= lines.size()
                && mode.m_arrPrinterData.size() >= expected.size();
        },
        120s * vtest::kSlowdown);
    toInstrument.join();
    toPrinter.join();
    ASSERT_TRUE(arrived) << view->Pipeline().m_nTotalBytes << " of " << lines.size() << " and "
                         << mode.m_arrPrinterData.size() << " of " << expected.size();
    EXPECT_EQ(view->Pipeline().m_nTotalBytes, lines.size());
    EXPECT_TRUE(Collected(mode.m_arrPrinterData) == expected) << "the printer data is not what was sent";
    EXPECT_TRUE(view->m_comm.m_hHandshake.IsSet());
    EXPECT_TRUE(mode.PrinterComm()->m_hHandshake.IsSet());

    QTemporaryDir files;
    const QString saved = files.filePath("instrument.txt");
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return saved; });
    m_frame->OnCommand(cmd::kFileSaveAs);
    EXPECT_TRUE(ReadAll(saved) == lines) << "the instrument text is not what was sent";

    // Closing the window ends the job.
    CloseWindow(view);
    EXPECT_TRUE(bench.cups.WaitForJob(jobId, vtest::kJobCompleted, 30s * vtest::kSlowdown));
    EXPECT_TRUE(bench.Printed(30s * vtest::kSlowdown) == expected);
}

struct AvailabilityCase {
    const char* name;
    const char* defaultQueue; // "" for no default printer
    const char* match; // the profile's V24PrinterMatch; nullptr: not set
    bool available;
};

class V24AvailabilityTest : public V24PrinterTest, public testing::WithParamInterface<AvailabilityCase> { };

TEST_P(V24AvailabilityTest, TheEntryIsOfferedOnlyForAQualifyingDefaultPrinter)
{
    const AvailabilityCase& c = GetParam();
    if (c.match)
        m_app.Profile().setValue("Settings/V24PrinterMatch", QString::fromLatin1(c.match));
    vtest::PrintBench bench(c.defaultQueue);
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(false);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(V24Entry()->isEnabled(), c.available);
    m_frame->OnCommand(cmd::kV24Printer);
    EXPECT_EQ(view->V24Printer().IsOn(), c.available);
    EXPECT_EQ(bench.cups.Jobs().size(), c.available ? 1u : 0u);
    vtest::MessageBoxAnswerer answerer;
    CloseWindow(view);
}

INSTANTIATE_TEST_SUITE_P(DefaultPrinter, V24AvailabilityTest,
    testing::Values(AvailabilityCase { "NoDefault", "", nullptr, false },
        AvailabilityCase { "Office", "Office", nullptr, false },
        AvailabilityCase { "OfficeMatchedByProfile", "Office", "Office", true }),
    [](const testing::TestParamInfo<AvailabilityCase>& row) { return std::string(row.param.name); });

// The printer that qualified when the window opened is no longer there, or refuses, when the mode is
// switched on.
enum class Loss { OfficeBecameDefault, PrintServiceStopped, PrinterRefuses };

struct LossCase {
    const char* name;
    Loss loss;
    const char* reason; // in pane 0
};

class V24NoPrinterTest : public V24PrinterTest, public testing::WithParamInterface<LossCase> { };

TEST_P(V24NoPrinterTest, NoJobThePaneSaysWhyAndTheBytesCanBeSaved)
{
    const LossCase& c = GetParam();
    vtest::PrintBench bench("Epson-LX-300", c.loss != Loss::PrinterRefuses);
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(true);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    CV24PrinterMode& mode = view->V24Printer();
    ASSERT_TRUE(mode.IsAvailable());
    if (c.loss == Loss::OfficeBecameDefault)
        setenv("LPDEST", "Office", 1);
    if (c.loss == Loss::PrintServiceStopped)
        bench.cups.Stop();

    m_frame->OnCommand(cmd::kV24Printer);
    ASSERT_TRUE(mode.IsOn()) << "the bytes are collected without a printer";
    EXPECT_TRUE(V24Entry()->isChecked());
    EXPECT_FALSE(mode.Printer()->IsJobOpen());
    EXPECT_TRUE(Pane0().contains(QLatin1String(c.reason))) << Pane0().toStdString();

    const std::string sent = "12.5 g\r\n\x1b@\xff";
    ASSERT_TRUE(m_printerPort.WriteMaster(sent));
    ASSERT_TRUE(vtest::WaitUntil([&] { return mode.m_arrPrinterData.size() >= sent.size() + 1; }));

    QTemporaryDir files;
    const QString saved = files.filePath("printer.prn");
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return saved; });
    {
        vtest::MessageBoxAnswerer answerer; // Yes: save them
        m_frame->OnCommand(cmd::kV24Printer);
        ASSERT_EQ(answerer.Texts().size(), 1);
        EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("Save them to a file?")));
    }
    EXPECT_FALSE(mode.IsOn());
    EXPECT_EQ(ReadAll(saved), WithLfAfterCr(sent));
    EXPECT_EQ(Collected(mode.m_arrPrinterData), WithLfAfterCr(sent)) << "the window keeps its record";
    if (c.loss != Loss::PrintServiceStopped) {
        EXPECT_TRUE(bench.cups.Jobs().empty());
    }
    CloseWindow(view);
}

INSTANTIATE_TEST_SUITE_P(PrinterGone, V24NoPrinterTest,
    testing::Values(LossCase { "OfficeBecameDefault", Loss::OfficeBecameDefault, "does not have \"Epson\"" },
        LossCase { "PrintServiceStopped", Loss::PrintServiceStopped, "cannot be reached" },
        LossCase { "PrinterRefuses", Loss::PrinterRefuses, "refused" }),
    [](const testing::TestParamInfo<LossCase>& row) { return std::string(row.param.name); });

} // namespace
