// Floods an instrument window (offscreen) with 200,000 received lines from a pty and prints the time per
// 10,000 lines at the start and at the end with their ratio, the longest stall of the event loop, and
// whether the window holds every line. The first block is the baseline of the same run: the ratio
// end / start shows whether the window slows down as its text grows (target: below 2).
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "instrument/CommandIds.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/TestDriver.h"
#include "tests/support/PtyPair.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 200000;
constexpr int kBlock = 10000;
// Twenty bytes a line, as a balance sends them.
constexpr char kLine[] = "S     123.4567 g  \r\n";
constexpr int kLineBytes = sizeof(kLine) - 1;

} // namespace

int main()
{
    vtest::GuiApp();
    vtest::ProfileDir profile;
    QTemporaryDir drivers;
    qputenv("VANTRIX_DRIVER_DIR", drivers.path().toLocal8Bit());
    vtest::PtyPair pty;
    if (!pty.Ok()) {
        std::fprintf(stderr, "no pty: %s\n", pty.Error().c_str());
        return 1;
    }
    const QString driver = drivers.filePath("Flood.tbb");
    // Plain mode: every byte reaches the window, the heaviest case for the text widget.
    if (!vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath(), [](vtest::InstrumentRecords& r) {
            r.script.m_bRegisteredInputStrings = FALSE;
            r.terminal.m_bReceiveCrLf = FALSE;
            r.driver.m_bExcel = FALSE;
        })) {
        std::fprintf(stderr, "cannot write the driver\n");
        return 1;
    }

    CVantrixApp app;
    app.InitInstance({});
    CMainFrame* frame = app.MainFrame();
    frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    frame->OnCommand(cmd::kConnectInstrument);
    auto* view = qobject_cast<CVantrixView*>(frame->MdiArea()->currentSubWindow()->widget());
    if (!view || !view->m_comm.IsOpen()) {
        std::fprintf(stderr, "the window did not connect\n");
        return 1;
    }

    std::atomic<bool> writerFailed { false };
    std::thread writer([&] {
        std::string chunk;
        for (int i = 0; i < 200; ++i)
            chunk += kLine;
        for (int sent = 0; sent < kLines; sent += 200) {
            if (!pty.WriteMaster(chunk, std::chrono::seconds(30))) {
                writerFailed = true;
                return;
            }
        }
    });

    // The event loop's heartbeat: the longest gap between two ticks of a 5 ms timer is the longest stall.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    lastTick = clock.nsecsElapsed();
    heartbeat.start(5);

    std::vector<qint64> blockEnds; // time at which each block of 10,000 lines had been received
    qint64 firstByte = -1;
    const bool done = vtest::WaitUntil(
        [&] {
            const auto lines = static_cast<int>(view->Pipeline().m_nTotalBytes / kLineBytes);
            if (firstByte < 0 && view->Pipeline().m_nTotalBytes > 0)
                firstByte = clock.nsecsElapsed();
            while (static_cast<int>(blockEnds.size()) < lines / kBlock)
                blockEnds.push_back(clock.nsecsElapsed());
            return lines >= kLines || writerFailed;
        },
        std::chrono::minutes(5));
    heartbeat.stop();
    writer.join();

    const QString text = view->DocumentText();
    const auto shown = text.count(QLatin1Char('\n'));
    if (!done || blockEnds.size() < 2) {
        std::fprintf(stderr, "the flood did not arrive: %zu blocks\n", blockEnds.size());
        return 1;
    }
    const double first = static_cast<double>(blockEnds.front() - firstByte) / kBlock / 1000.0;
    const double last
        = static_cast<double>(blockEnds.back() - blockEnds[blockEnds.size() - 2]) / kBlock / 1000.0;
    std::printf(
        "lines received           %d\n", static_cast<int>(view->Pipeline().m_nTotalBytes / kLineBytes));
    std::printf("lines in the window      %lld (widget %d + moved out)\n", static_cast<long long>(shown),
        view->document()->blockCount());
    std::printf("first 10,000 lines       %.2f us/line\n", first);
    std::printf("last 10,000 lines        %.2f us/line\n", last);
    std::printf("ratio last/first         %.2f (target < 2)\n", last / first);
    std::printf("longest event-loop stall %.1f ms (target < 100)\n", static_cast<double>(longestStall) / 1e6);

    view->GetDocument().SetModifiedFlag(FALSE);
    frame->close();
    app.ExitInstance();
    qunsetenv("VANTRIX_DRIVER_DIR");
    return shown == kLines ? 0 : 2;
}
