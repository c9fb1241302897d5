// Floods the terminal control and the whole terminal window with 20 MB of instrument lines (every other
// one with a TAB) and with 20 MB of generated ANSI output (colours, cursor motion, clear-line), and prints
// their throughput against libvterm fed the same bytes from memory without a widget, measured in the
// same run:
//   - the control alone (offscreen, repainting once per refresh as on a screen), fed 4 KB per turn;
//   - the terminal window: the bytes written to a pty, read by the window's engine, fed to the control
//     by the view and painted offscreen; meanwhile a key press every 40 ms, timed until its byte is on
//     the pty's other side;
//   - xterm showing the same bytes under xvfb-run, as a reference line (one round; skipped when xterm or
//     xvfb-run is missing).
// Targets: control and window at least 0.5 of libvterm on both inputs; a key press answered within
// 100 ms during the flood; the window at least 10x xterm on instrument lines (half of them with a TAB).
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "bench/BenchPty.h"
#include "bench/BenchXterm.h"
#include "session/CommandIds.h"
#include "terminal/CPdqcomm.h"
#include "terminal/CTermView.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestDriver.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <vterm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::size_t g_nBytes = 20u << 20;
// What one read of the port brings in a flood.
constexpr std::size_t kChunk = 4096;
constexpr int kRounds = 3;

// Balance readings, every other one with a TAB before its unit, as instruments send them.
std::string InstrumentLines()
{
    std::string out;
    out.reserve(g_nBytes + 64);
    char line[64];
    for (unsigned i = 0; out.size() < g_nBytes; ++i) {
        std::snprintf(line, sizeof line, i % 2 ? "S  %8u.%04u\tg  \r\n" : "S  %8u.%04u g  \r\n", i % 100000,
            (i * 7919) % 10000);
        out += line;
    }
    out.resize(g_nBytes);
    return out;
}

std::string AnsiScreens()
{
    std::mt19937 random(12345);
    std::string out;
    out.reserve(g_nBytes + 256);
    while (out.size() < g_nBytes) {
        switch (random() % 6) {
        case 0:
            out += "\x1b[" + std::to_string(30 + random() % 8) + (random() % 2 ? ";1m" : "m");
            break;
        case 1:
            out += "\x1b[" + std::to_string(1 + random() % 24) + ';' + std::to_string(1 + random() % 80)
                + 'H';
            break;
        case 2:
            out += random() % 2 ? "\x1b[K" : "\x1b[2K";
            break;
        case 3:
            out += "\x1b[0m\r\n";
            break;
        case 4:
            out += random() % 2 ? "\x1b[A" : "\x1b[3C";
            break;
        default:
            out += "value " + std::to_string(random() % 100000) + " ok ";
            break;
        }
    }
    out.resize(g_nBytes);
    return out;
}

// Seconds for libvterm alone: the same bytes in the same chunks, no callbacks, no painting.
double Baseline(const std::string& data)
{
    QElapsedTimer timer;
    timer.start();
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (std::size_t at = 0; at < data.size(); at += kChunk)
        vterm_input_write(vt, data.data() + at, std::min(kChunk, data.size() - at));
    vterm_free(vt);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Counts the paints of the widget it filters.
struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Seconds for the control set up as a terminal window sets it, one chunk per turn of the event loop,
// until the last change is painted. Also returns the number of paints.
double Control(const std::string& data, int& paints)
{
    PaintCounter counter;
    CPdqcomm control;
    control.SetProperty(dispid::kEmulation, CPropertyValue::I4(2));
    control.SetProperty(dispid::kRows, CPropertyValue::I2(24));
    control.SetProperty(dispid::kColumns, CPropertyValue::I2(80));
    control.SetProperty(dispid::kScrollBack, CPropertyValue::I2(20));
    control.SetProperty(dispid::kFont, CPropertyValue::Bstr("Fixedsys"));
    control.installEventFilter(&counter);
    control.show();
    vtest::WaitUntil([&] { return counter.paints > 0; });
    counter.paints = 0;

    QElapsedTimer timer;
    timer.start();
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        control.SetText(data.substr(at, kChunk));
        QCoreApplication::processEvents();
    }
    const int before = counter.paints;
    control.update();
    vtest::WaitUntil([&] { return counter.paints > before; }, std::chrono::seconds(2));
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    paints = counter.paints;
    return seconds;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct WindowRun {
    double seconds = 0; // from the first byte written to the paint after the last byte was shown
    std::vector<double> keyMs; // each key press until its byte was on the pty's other side
    std::string failure;
};

// A terminal window opened on the pty with the driver, flooded with data from a writer thread.
WindowRun FloodWindow(CVantrixApp& app, const QString& driver, const std::string& data)
{
    using Clock = std::chrono::steady_clock;
    WindowRun run;
    bench::Pty pty;
    if (pty.master < 0) {
        run.failure = "no pty";
        return run;
    }
    if (!vtest::WriteVt100Driver(driver.toStdString(), pty.path)) {
        run.failure = "cannot write the driver";
        return run;
    }
    CMainFrame* frame = app.MainFrame();
    frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    frame->OnCommand(cmd::kTerminalEmulation);
    QMdiSubWindow* sub = frame->MdiArea()->currentSubWindow();
    auto* view = sub ? qobject_cast<CTermView*>(sub->widget()) : nullptr;
    if (!view || !view->m_comm.IsOpen()) {
        run.failure = "the window did not connect";
        if (sub)
            sub->close();
        return run;
    }
    CPdqcomm* control = view->Control();
    PaintCounter counter;
    control->installEventFilter(&counter);
    vtest::WaitUntil([&] { return counter.paints > 0; }, std::chrono::seconds(2));

    // Key presses come from another thread, as input arrives from the display while the flood runs; each
    // sends one "x", which the reader on the master times.
    std::atomic<bool> flooding { true };
    std::mutex times;
    std::vector<Clock::time_point> pressed;
    std::vector<Clock::time_point> arrived;
    std::thread keys([&] {
        while (flooding) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (!flooding)
                break;
            {
                std::lock_guard lock(times);
                pressed.push_back(Clock::now());
            }
            QCoreApplication::postEvent(
                control, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        }
    });
    std::thread reader([&] {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            std::lock_guard lock(times);
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == 'x')
                    arrived.push_back(Clock::now());
        }
    });

    QElapsedTimer clock;
    clock.start();
    std::thread writer([&] { bench::WriteAllTo(pty.master, data); });
    const bool all
        = vtest::WaitUntil([&] { return view->ReceivedBytes() >= data.size(); }, std::chrono::minutes(5));
    // The last change painted: a paint asked for now comes at most one refresh period later, after any
    // paint the last bytes asked for.
    const int before = counter.paints;
    control->update();
    vtest::WaitUntil([&] { return counter.paints > before; }, std::chrono::seconds(2));
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    flooding = false;
    keys.join();
    writer.join();
    // The last key's byte, then the reader ends with the master.
    vtest::WaitUntil(
        [&] {
            std::lock_guard lock(times);
            return arrived.size() >= pressed.size();
        },
        std::chrono::seconds(2));
    {
        std::lock_guard lock(times);
        for (std::size_t i = 0; i < pressed.size(); ++i)
            run.keyMs.push_back(i < arrived.size()
                    ? std::chrono::duration<double, std::milli>(arrived[i] - pressed[i]).count()
                    : 1e9);
    }
    if (!all)
        run.failure = "the flood did not arrive";
    sub->close();
    vtest::Spin(std::chrono::milliseconds(50));
    // With every slave descriptor closed the master hangs up, which ends the reader.
    ::close(pty.slave);
    pty.slave = -1;
    reader.join();
    return run;
}

void Run(CVantrixApp& app, const QString& driver, const char* name, const std::string& data, bool xtermTarget)
{
    std::vector<double> baseline;
    std::vector<double> control;
    std::vector<double> window;
    std::vector<double> keys;
    int paints = 0;
    std::string failure;
    for (int round = 0; round < kRounds; ++round) {
        baseline.push_back(Baseline(data));
        control.push_back(Control(data, paints));
        const WindowRun run = FloodWindow(app, driver, data);
        if (!run.failure.empty())
            failure = run.failure;
        else
            window.push_back(run.seconds);
        keys.insert(keys.end(), run.keyMs.begin(), run.keyMs.end());
    }
    const std::optional<double> xterm = bench::XtermBytesPerSecond(data, 1u << 20);

    const double mb = static_cast<double>(data.size()) / 1e6;
    const double base = mb / Median(baseline);
    const double ctrl = mb / Median(control);
    std::printf("%zu MB of %s\n", data.size() >> 20, name);
    std::printf("  libvterm from memory      %8.1f MB/s\n", base);
    std::printf("  terminal control          %8.1f MB/s (%d paints in the last round)\n", ctrl, paints);
    std::printf("  ratio control/libvterm    %8.2f (target >= 0.5)\n", ctrl / base);
    if (window.size() != static_cast<std::size_t>(kRounds)) {
        std::printf("  terminal window           failed: %s\n", failure.c_str());
        return;
    }
    const double win = mb / Median(window);
    std::printf("  terminal window           %8.1f MB/s (pty -> engine -> view -> control -> paint)\n", win);
    std::printf("  ratio window/libvterm     %8.2f (target >= 0.5)\n", win / base);
    if (!keys.empty())
        std::printf("  key press in the flood    %8.1f ms median, %.1f ms longest of %zu (target <= 100)\n",
            Median(keys), *std::max_element(keys.begin(), keys.end()), keys.size());
    if (xterm) {
        std::printf("  xterm (reference)         %8.2f MB/s\n", *xterm / 1e6);
        std::printf("  ratio window/xterm        %8.1f%s\n", win / (*xterm / 1e6),
            xtermTarget ? " (target >= 10)" : "");
    } else {
        std::printf("  xterm (reference)         not measured (xterm or xvfb-run missing, or it failed)\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // bench_terminal [MB]: the size of each input (default 20).
    if (argc > 1)
        g_nBytes = std::max<std::size_t>(1, std::strtoul(argv[1], nullptr, 10)) << 20;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    vtest::GuiApp();
    // Key events made on another thread need the keyboard device that the first one made here.
    {
        QKeyEvent prime(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
    }
    vtest::ProfileDir profile;
    QTemporaryDir drivers;
    qputenv("VANTRIX_DRIVER_DIR", drivers.path().toLocal8Bit());
    CVantrixApp app;
    if (!app.InitInstance({})) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    const QString driver = drivers.filePath(QStringLiteral("Flood.drv"));
    Run(app, driver, "instrument lines", InstrumentLines(), true);
    Run(app, driver, "ANSI screens", AnsiScreens(), false);
    app.MainFrame()->close();
    app.ExitInstance();
    qunsetenv("VANTRIX_DRIVER_DIR");
    return 0;
}
