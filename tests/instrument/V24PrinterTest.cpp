// The serial-printer mode of an instrument window on real ptys and a private cupsd: the command and its
// check mark, the printer port's bytes in printouts cut at form feeds and pauses (CR -> CR LF as the
// printer driver says), both ports flooded at once, and printouts that cannot print kept on disk,
// offered when the mode ends and, left behind by an earlier run, when it is next switched on.
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "printer/CCommPrinter.h"
#include "printer/CPrintoutSpool.h"
#include "records/DriverFiles.h"
#include "session/CommandIds.h"
#include "tests/printer/PrintBench.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/Slowdown.h"
#include "tests/support/TestDriver.h"

#include <QDir>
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
        // The spool folder of the printouts: $XDG_STATE_HOME/vantrix/v24print.
        qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        unsetenv("LPDEST");
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
        qunsetenv("XDG_STATE_HOME");
    }

    QString SpoolFolder() const { return m_state.filePath(QStringLiteral("vantrix/v24print")); }
    // The bytes of every printout file in the spool folder, in the order of their names.
    std::vector<std::string> SpoolFiles() const
    {
        std::vector<std::string> files;
        for (const QString& name : QDir(SpoolFolder()).entryList(QDir::Files, QDir::Name))
            files.push_back(ReadAll(QDir(SpoolFolder()).filePath(name)));
        return files;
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

    // The printer's printouts once it has `count` of them, the event loop running meanwhile (a pause
    // ends a printout on a timer of the window).
    static std::vector<std::string> PrintedWhileRunning(vtest::PrintBench& bench, std::size_t count)
    {
        EXPECT_TRUE(vtest::WaitUntil(
            [&] { return bench.epson.Printouts(count, 0ms).size() >= count; }, 30s * vtest::kSlowdown))
            << "fewer than " << count << " printouts";
        return bench.epson.Printouts(count, 0ms);
    }

    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    QTemporaryDir m_state;
    vtest::PtyPair m_instrument;
    vtest::PtyPair m_printerPort;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
};

class V24PrintoutTest : public V24PrinterTest, public testing::WithParamInterface<bool> { };

TEST_P(V24PrintoutTest, TheToggleChecksTheEntryAndEachFormFeedPrintsThePrintoutAtOnce)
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
    ASSERT_TRUE(mode.Printer()->IsAvailable()) << mode.Printer()->Reason();
    EXPECT_EQ(mode.PauseMs(), CV24PrinterMode::kDefaultPauseMs);
    EXPECT_TRUE(Pane0().contains(QStringLiteral("Epson-LX-300"))) << Pane0().toStdString();

    // Two form feeds: two printouts on paper while the mode is on, the third when it is switched off.
    const std::string sent = PrinterTraffic();
    const std::string expected = receiveCrLf ? WithLfAfterCr(sent) : sent;
    const std::size_t firstEnd = expected.find('\x0c') + 1;
    const std::size_t secondEnd = expected.find('\x0c', firstEnd) + 1;
    ASSERT_TRUE(m_printerPort.WriteMaster(sent));
    ASSERT_TRUE(vtest::WaitUntil([&] { return mode.m_arrPrinterData.size() >= expected.size(); }))
        << mode.m_arrPrinterData.size() << " of " << expected.size();
    EXPECT_TRUE(Collected(mode.m_arrPrinterData) == expected);
    // Each byte as a signed character widened to 32 bits.
    EXPECT_EQ(mode.m_arrPrinterData.back(), 0xFFFFFFFFu);
    EXPECT_TRUE(view->DocumentText().isEmpty()) << "the printer port's bytes are not the instrument's";
    const std::vector<std::string> atOnce = bench.Printouts(2);
    ASSERT_EQ(atOnce.size(), 2u);
    EXPECT_EQ(atOnce[0], expected.substr(0, firstEnd));
    EXPECT_EQ(atOnce[1], expected.substr(firstEnd, secondEnd - firstEnd));
    EXPECT_TRUE(Pane0().contains(
        QStringLiteral("%1 bytes sent to the printer \"Epson-LX-300\" (job").arg(secondEnd - firstEnd)))
        << Pane0().toStdString();
    ASSERT_EQ(SpoolFiles().size(), 1u) << "the printout in progress is on disk";
    EXPECT_TRUE(SpoolFiles()[0] == expected.substr(secondEnd));

    m_frame->OnCommand(cmd::kV24Printer);
    EXPECT_FALSE(mode.IsOn());
    EXPECT_FALSE(V24Entry()->isChecked());
    EXPECT_EQ(mode.PrinterComm(), nullptr);
    const std::vector<std::string> printed = bench.Printouts(3);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_TRUE(printed[2] == expected.substr(secondEnd)) << "the last printout differs from the bytes sent";
    for (const vtest::CupsJob& job : bench.cups.Jobs())
        EXPECT_TRUE(bench.cups.WaitForJob(job.id, vtest::kJobCompleted, 20s));
    EXPECT_TRUE(SpoolFiles().empty());
    CloseWindow(view);
}

INSTANTIATE_TEST_SUITE_P(ReceiveCrLf, V24PrintoutTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& row) { return row.param ? "CrLf" : "AsReceived"; });

TEST_F(V24PrinterTest, BothPortsFloodedAtOnceDeliverEveryByteToTheirOwnWindowAndPrinter)
{
    vtest::PrintBench bench;
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(true);
    m_app.Profile().setValue("Settings/V24PrinterPauseMs", 30000);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    CV24PrinterMode& mode = view->V24Printer();
    m_frame->OnCommand(cmd::kV24Printer);
    ASSERT_TRUE(mode.Printer() && mode.Printer()->IsAvailable());

    constexpr std::size_t kFlood = 1 << 20;
    std::string lines;
    for (int i = 0; lines.size() < kFlood; ++i)
        lines += "S " + std::to_string(i) + " 12.5 g\r\n";
    // One printout: no form feed in the noise, and no pause in the flood.
    std::string noise;
    std::mt19937 random(24);
    while (noise.size() < kFlood) {
        const char c = static_cast<char>(random());
        noise += c == CCommPrinter::kFormFeed ? ' ' : c;
    }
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

    // Closing the window ends the printout.
    EXPECT_TRUE(bench.cups.Jobs().empty());
    CloseWindow(view);
    ASSERT_EQ(bench.cups.Jobs().size(), 1u);
    EXPECT_TRUE(bench.cups.WaitForJob(bench.cups.Jobs()[0].id, vtest::kJobCompleted, 30s));
    EXPECT_TRUE(bench.Printed(30s) == expected);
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
    EXPECT_TRUE(bench.cups.Jobs().empty()) << "no job before a printout";
    vtest::MessageBoxAnswerer answerer;
    CloseWindow(view);
}

INSTANTIATE_TEST_SUITE_P(DefaultPrinter, V24AvailabilityTest,
    testing::Values(AvailabilityCase { "NoDefault", "", nullptr, false },
        AvailabilityCase { "Office", "Office", nullptr, false },
        AvailabilityCase { "OfficeMatchedByProfile", "Office", "Office", true }),
    [](const testing::TestParamInfo<AvailabilityCase>& row) { return std::string(row.param.name); });

// Bytes closer together than the pause stay one printout; a pause ends it, printed while the mode stays
// on, and the next byte begins the next one.
TEST_F(V24PrinterTest, APauseOfThePrinterPortEndsThePrintout)
{
    vtest::PrintBench bench;
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(false);
    m_app.Profile().setValue("Settings/V24PrinterPauseMs", 1200);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    CV24PrinterMode& mode = view->V24Printer();
    m_frame->OnCommand(cmd::kV24Printer);
    ASSERT_TRUE(mode.IsOn());
    EXPECT_EQ(mode.PauseMs(), 1200);

    // Longer than the pause in all, never a pause: one printout.
    for (const char* line : { "Weight 12.5 g\r\n", "Weight 12.6 g\r\n", "Weight 12.4 g\r\n", "end\r\n" }) {
        ASSERT_TRUE(m_printerPort.WriteMaster(line));
        vtest::Spin(400ms);
    }
    const std::vector<std::string> first = PrintedWhileRunning(bench, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "Weight 12.5 g\r\nWeight 12.6 g\r\nWeight 12.4 g\r\nend\r\n");
    EXPECT_TRUE(mode.IsOn());
    EXPECT_TRUE(Pane0().contains(QStringLiteral("sent to the printer \"Epson-LX-300\"")))
        << Pane0().toStdString();

    ASSERT_TRUE(m_printerPort.WriteMaster("second\r\n"));
    const std::vector<std::string> both = PrintedWhileRunning(bench, 2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], "second\r\n");
    EXPECT_TRUE(vtest::WaitUntil([&] { return SpoolFiles().empty(); }));
    m_frame->OnCommand(cmd::kV24Printer);
    EXPECT_EQ(bench.cups.Jobs().size(), 2u) << "switching off after a pause makes no empty job";
    CloseWindow(view);
}

// A queue that refuses jobs: the printout stays in the spool folder, the mode's end offers it (printed
// again, refused again, kept), and when the mode is switched on in the next run with a printer that
// takes jobs, it is offered from there and printed.
TEST_F(V24PrinterTest, ARefusedPrintoutIsKeptAndPrintedAtTheNextSwitchOn)
{
    const std::string sent = "Weight 12.5 g\r\n\x1b@\x0c";
    {
        vtest::PrintBench rejecting("Epson-LX-300", vtest::PrintBench::Queue::Rejecting);
        ASSERT_TRUE(rejecting.Start());
        WriteV24Driver(false);
        CVantrixView* view = Connect();
        ASSERT_NE(view, nullptr);
        CV24PrinterMode& mode = view->V24Printer();
        m_frame->OnCommand(cmd::kV24Printer);
        ASSERT_TRUE(mode.IsOn());
        ASSERT_TRUE(m_printerPort.WriteMaster(sent));
        ASSERT_TRUE(vtest::WaitUntil([&] { return Pane0().contains(QStringLiteral("did not reach")); }))
            << Pane0().toStdString();
        EXPECT_TRUE(Pane0().contains(QStringLiteral("refused"))) << Pane0().toStdString();
        EXPECT_TRUE(Pane0().contains(SpoolFolder())) << Pane0().toStdString();
        EXPECT_FALSE(Pane0().contains(QStringLiteral("sent to the printer"))) << Pane0().toStdString();
        EXPECT_EQ(SpoolFiles(), std::vector<std::string> { sent });
        {
            vtest::MessageBoxAnswerer answerer; // Print
            m_frame->OnCommand(cmd::kV24Printer);
            ASSERT_EQ(answerer.Texts().size(), 1);
            EXPECT_TRUE(
                answerer.Texts()[0].contains(QStringLiteral("1 printout (%1 bytes)").arg(sent.size())))
                << answerer.Texts()[0].toStdString();
            EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("Print them on \"Epson-LX-300\"")));
        }
        EXPECT_TRUE(Pane0().contains(QStringLiteral("did not reach it and stay kept")))
            << Pane0().toStdString();
        EXPECT_EQ(SpoolFiles(), std::vector<std::string> { sent });
        EXPECT_TRUE(rejecting.cups.Jobs().empty());
        CloseWindow(view);
    }
    vtest::PrintBench ready;
    ASSERT_TRUE(ready.Start());
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    {
        vtest::MessageBoxAnswerer answerer; // Print
        m_frame->OnCommand(cmd::kV24Printer);
        ASSERT_EQ(answerer.Texts().size(), 1);
        EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("from an earlier session")))
            << answerer.Texts()[0].toStdString();
    }
    EXPECT_TRUE(view->V24Printer().IsOn());
    EXPECT_EQ(ready.Printed(), sent);
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_TRUE(
        Pane0().contains(QStringLiteral("1 printout (%1 bytes) sent to the printer").arg(sent.size())))
        << Pane0().toStdString();
    m_frame->OnCommand(cmd::kV24Printer);
    CloseWindow(view);
}

// A printout that a run left in the spool folder (it was killed before the printout ended) is offered
// when the mode is next switched on; when the printer has gone meanwhile, saving it is the choice
// offered first.
TEST_F(V24PrinterTest, APrintoutLeftByAnEarlierRunCanBeSavedAtTheNextSwitchOn)
{
    const std::string left = "Weight 12.5 g\r\nTare 0.0 g\r\n\x1b@";
    {
        std::string error;
        std::unique_ptr<CSpooledPrintout> printout
            = CPrintoutSpool(SpoolFolder().toStdString()).Create(error);
        ASSERT_TRUE(printout->Append(left.data(), left.size(), error)) << error;
    }
    vtest::PrintBench bench;
    ASSERT_TRUE(bench.Start());
    WriteV24Driver(false);
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->V24Printer().IsAvailable());
    setenv("LPDEST", "Office", 1);
    QTemporaryDir files;
    const QString saved = files.filePath("printer.prn");
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return saved; });
    {
        vtest::MessageBoxAnswerer answerer; // Save...
        m_frame->OnCommand(cmd::kV24Printer);
        ASSERT_EQ(answerer.Texts().size(), 1);
        EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("from an earlier session")));
        EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("Save them to a file")));
        EXPECT_FALSE(answerer.Texts()[0].contains(QStringLiteral("Print them")));
    }
    EXPECT_TRUE(view->V24Printer().IsOn());
    EXPECT_EQ(ReadAll(saved), left);
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_TRUE(bench.cups.Jobs().empty());
    m_frame->OnCommand(cmd::kV24Printer);
    CloseWindow(view);
}

// The printer that qualified when the window opened is no longer there when the mode is switched on.
enum class Loss { OfficeBecameDefault, PrintServiceStopped };

struct LossCase {
    const char* name;
    Loss loss;
    const char* reason; // in pane 0
};

class V24NoPrinterTest : public V24PrinterTest, public testing::WithParamInterface<LossCase> { };

TEST_P(V24NoPrinterTest, NoJobThePaneSaysWhyAndTheBytesCanBeSaved)
{
    const LossCase& c = GetParam();
    vtest::PrintBench bench;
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
    EXPECT_FALSE(mode.Printer()->IsAvailable());
    EXPECT_TRUE(Pane0().contains(QLatin1String(c.reason))) << Pane0().toStdString();

    const std::string sent = "12.5 g\r\n\x1b@\xff";
    ASSERT_TRUE(m_printerPort.WriteMaster(sent));
    ASSERT_TRUE(vtest::WaitUntil([&] { return mode.m_arrPrinterData.size() >= sent.size() + 1; }));

    QTemporaryDir files;
    const QString saved = files.filePath("printer.prn");
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return saved; });
    {
        vtest::MessageBoxAnswerer answerer; // Save...
        m_frame->OnCommand(cmd::kV24Printer);
        ASSERT_EQ(answerer.Texts().size(), 1);
        EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("Save them to a file")));
        EXPECT_TRUE(answerer.Texts()[0].contains(QLatin1String(c.reason)))
            << answerer.Texts()[0].toStdString();
    }
    EXPECT_FALSE(mode.IsOn());
    EXPECT_EQ(ReadAll(saved), WithLfAfterCr(sent));
    EXPECT_EQ(Collected(mode.m_arrPrinterData), WithLfAfterCr(sent)) << "the window keeps its record";
    EXPECT_TRUE(SpoolFiles().empty()) << "saved, so no longer kept";
    if (c.loss != Loss::PrintServiceStopped) {
        EXPECT_TRUE(bench.cups.Jobs().empty());
    }
    CloseWindow(view);
}

INSTANTIATE_TEST_SUITE_P(PrinterGone, V24NoPrinterTest,
    testing::Values(LossCase { "OfficeBecameDefault", Loss::OfficeBecameDefault, "does not have \"Epson\"" },
        LossCase { "PrintServiceStopped", Loss::PrintServiceStopped, "cannot be reached" }),
    [](const testing::TestParamInfo<LossCase>& row) { return std::string(row.param.name); });

} // namespace
