// An instrument window (offscreen) with its worksheet on, flooded through a pty with balance lines in
// registered mode, once without publishing (the baseline), once publishing to a private mosquitto that
// reads, and once to one that is frozen (SIGSTOP) after the window connected: the longest stall of the
// event loop and the throughput of each, the median of three rounds taken in turn, how long opening and
// closing the window take, and how long a window takes to open on the outbox the frozen run left. The rows
// reach the outbox on the window's thread; the network is the publisher's thread's: the stall with a frozen
// broker stays that of the baseline. Target: the longest stall with a frozen broker <= 50 ms and <= 2x the
// baseline's.
//
// bench_publish_window [--rows N]: rows per flood (default 500000).
#include "app/AllocatorPolicy.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "session/CommandIds.h"
#include "tests/publish/MosquittoBroker.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kLineBytes = 20;
constexpr std::size_t kBlockLines = 2000;
constexpr int kRounds = 3;
constexpr const char* kTopic = "lab/bench/balance";

enum class Broker { None, Live, Frozen };

struct Run {
    bool ok = false;
    double stallMs = 0;
    double rowsPerSecond = 0;
    double openMs = 0; // Connect Instrument until the window is there, its outbox opened
    double closeMs = 0;
    std::uint64_t waiting = 0; // rows in the outbox when the window closed
    std::string failure;
};

std::string Block(std::size_t from, std::size_t lines)
{
    std::string block;
    char line[kLineBytes + 1];
    for (std::size_t n = from; n < from + lines; ++n) {
        std::snprintf(line, sizeof line, "S %10zu.456 g\r\n", n % 10000000000u);
        block.append(line, kLineBytes);
    }
    return block;
}

void CloseWorkbooks()
{
    QList<CWorkbookWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CWorkbookWindow*>(widget))
            windows << window;
    for (CWorkbookWindow* window : windows) {
        for (int i = 0; i < window->WorkbookCount(); ++i)
            window->Workbook(i)->SetModified(false);
        delete window;
    }
}

Run Flood(CVantrixApp& app, const QString& driver, vtest::PtyPair& pty, std::size_t rows, Broker mode,
    vtest::MosquittoBroker& broker, const QString& stateDir)
{
    Run run;
    // A fresh outbox for each run: rows an earlier frozen run left would go first.
    qputenv("XDG_STATE_HOME", stateDir.toLocal8Bit());
    PublishSettings settings;
    settings.publish = mode != Broker::None;
    settings.broker = QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.Port());
    settings.topic = QString::fromLatin1(kTopic);
    settings.Save(app, QStringLiteral("Balance.tbb"));

    CMainFrame* frame = app.MainFrame();
    frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    QElapsedTimer opening;
    opening.start();
    frame->OnCommand(cmd::kConnectInstrument);
    run.openMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    QMdiSubWindow* sub = frame->MdiArea()->currentSubWindow();
    auto* view = sub ? qobject_cast<CVantrixView*>(sub->widget()) : nullptr;
    if (!view || !view->m_comm.IsOpen()) {
        run.failure = "the window did not connect";
        return run;
    }
    if (mode != Broker::None) {
        const bool connected = vtest::WaitUntil(
            [&] { return view->Publish().Status().broker == PublishStatus::Broker::Connected; },
            std::chrono::seconds(10));
        if (!connected) {
            run.failure = "the publisher did not connect";
            return run;
        }
        if (mode == Broker::Frozen)
            broker.Freeze(true);
    }

    std::atomic<bool> writerFailed { false };
    std::thread writer([&] {
        for (std::size_t sent = 0; sent < rows; sent += kBlockLines) {
            if (!pty.WriteMaster(Block(sent, std::min(kBlockLines, rows - sent)), std::chrono::seconds(30))) {
                writerFailed = true;
                return;
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longestStall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    heartbeat.start(5);
    const DWORD lastRow = static_cast<DWORD>(rows);
    const bool done = vtest::WaitUntil(
        [&] { return view->Pipeline().m_nExcelRow > lastRow || writerFailed; }, std::chrono::minutes(5));
    const qint64 elapsed = clock.nsecsElapsed();
    heartbeat.stop();
    writer.join();
    if (!done || writerFailed) {
        run.failure = "the flood did not arrive";
    } else {
        run.ok = true;
        run.stallMs = static_cast<double>(longestStall) / 1e6;
        run.rowsPerSecond = static_cast<double>(rows) / (static_cast<double>(elapsed) / 1e9);
    }
    run.waiting = view->Publish().Status().waiting;
    view->GetDocument().SetModifiedFlag(FALSE);
    QElapsedTimer closing;
    closing.start();
    sub->close();
    vtest::WaitUntil([&] { return frame->MdiArea()->subWindowList().isEmpty(); });
    run.closeMs = static_cast<double>(closing.nsecsElapsed()) / 1e6;
    if (mode == Broker::Frozen)
        broker.Freeze(false);
    CloseWorkbooks();
    vtest::Spin(std::chrono::milliseconds(50));
    return run;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t rows = 500000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::max<std::size_t>(1000, std::strtoul(argv[i + 1], nullptr, 10));

    ReturnLargeBuffersToTheSystem();
    vtest::GuiApp();
    vtest::ProfileDir profile;
    QTemporaryDir drivers;
    QTemporaryDir state;
    qputenv("VANTRIX_DRIVER_DIR", drivers.path().toLocal8Bit());
    vtest::PtyPair pty;
    if (!pty.Ok()) {
        std::fprintf(stderr, "no pty: %s\n", pty.Error().c_str());
        return 1;
    }
    const QString driver = drivers.filePath(QStringLiteral("Balance.tbb"));
    if (!vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath(),
            [](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; })) {
        std::fprintf(stderr, "cannot write the driver\n");
        return 1;
    }
    vtest::MosquittoBroker broker;
    if (!broker.Start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }

    CVantrixApp app;
    app.InitInstance({});
    const char* names[]
        = { "no publishing (baseline)", "publishing, broker reading", "publishing, broker frozen" };
    std::vector<double> stalls[3];
    std::vector<double> rates[3];
    std::vector<double> closes[3];
    std::vector<double> opens[3];
    std::uint64_t frozenWaiting = 0;
    QString frozenDir;
    int run = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int mode = 0; mode < 3; ++mode) {
            const QString dir = QStringLiteral("%1/run-%2").arg(state.path()).arg(run++);
            const Run result = Flood(app, driver, pty, rows, static_cast<Broker>(mode), broker, dir);
            if (!result.ok) {
                std::fprintf(stderr, "%s: %s\n", names[mode], result.failure.c_str());
                return 2;
            }
            stalls[mode].push_back(result.stallMs);
            rates[mode].push_back(result.rowsPerSecond);
            closes[mode].push_back(result.closeMs);
            opens[mode].push_back(result.openMs);
            if (mode == 2) {
                frozenWaiting = result.waiting;
                frozenDir = dir;
            }
            std::printf(
                "round %d, %-28s longest stall %6.1f ms, %9.0f rows/s, open %6.1f ms, close %6.1f ms\n",
                round + 1, names[mode], result.stallMs, result.rowsPerSecond, result.openMs, result.closeMs);
        }
    }
    const double baseStall = Median(stalls[0]);
    const double baseRate = Median(rates[0]);
    std::printf("\n%zu rows of %zu bytes a flood, registered mode, worksheet on; medians of %d rounds\n",
        rows, kLineBytes, kRounds);
    for (int mode = 0; mode < 3; ++mode) {
        std::printf(
            "%-28s longest stall %6.1f ms (%.2fx the baseline), %9.0f rows/s (%.2fx), close %6.1f ms\n",
            names[mode], Median(stalls[mode]), Median(stalls[mode]) / baseStall, Median(rates[mode]),
            Median(rates[mode]) / baseRate, Median(closes[mode]));
    }
    std::printf("rows waiting in the outbox when the frozen broker's window closed: %llu\n",
        static_cast<unsigned long long>(frozenWaiting));
    // The next window of the driver opens that outbox (finding where its records stand) and sends them.
    const Run reopened = Flood(app, driver, pty, 1000, Broker::Live, broker, frozenDir);
    if (reopened.ok)
        std::printf(
            "a window opened on those rows: open %.1f ms (%.1f ms with an empty outbox), longest stall "
            "%.1f ms while they go out\n",
            reopened.openMs, Median(opens[1]), reopened.stallMs);
    std::printf("target: longest stall with the broker frozen <= 50 ms and <= 2x the baseline's\n");

    app.MainFrame()->close();
    app.ExitInstance();
    qunsetenv("VANTRIX_DRIVER_DIR");
    qunsetenv("XDG_STATE_HOME");
    return 0;
}
