// Floods the terminal control (offscreen, repainting once per refresh as on a screen) with 20 MB of
// instrument lines and with 20 MB of generated ANSI output (colours, cursor motion, clear-line), and
// prints its throughput against libvterm fed the same bytes from memory without a widget, measured in
// the same run. Target: at least 0.5 of the baseline on both inputs.
#include "terminal/CPdqcomm.h"

#include "tests/gui/GuiTestSupport.h"

#include <QElapsedTimer>

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBytes = 20u << 20;
// What one read of the port brings in a flood.
constexpr std::size_t kChunk = 4096;
constexpr int kRounds = 3;

std::string InstrumentLines()
{
    std::string out;
    out.reserve(kBytes + 64);
    char line[64];
    for (unsigned i = 0; out.size() < kBytes; ++i) {
        std::snprintf(line, sizeof line, "S  %8u.%04u g  \r\n", i % 100000, (i * 7919) % 10000);
        out += line;
    }
    out.resize(kBytes);
    return out;
}

std::string AnsiScreens()
{
    std::mt19937 random(12345);
    std::string out;
    out.reserve(kBytes + 256);
    while (out.size() < kBytes) {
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
    out.resize(kBytes);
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

// Seconds for the control set up as a terminal window sets it, one chunk per turn of the event loop,
// until the last change is painted. Also returns the number of paints.
double Control(const std::string& data, int& paints)
{
    struct PaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
        int paints = 0;
    } counter;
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
    vtest::WaitUntil([&] { return counter.paints > before; }, std::chrono::seconds(2));
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    paints = counter.paints;
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Run(const char* name, const std::string& data)
{
    std::vector<double> baseline;
    std::vector<double> control;
    int paints = 0;
    for (int round = 0; round < kRounds; ++round) {
        baseline.push_back(Baseline(data));
        control.push_back(Control(data, paints));
    }
    const double mb = static_cast<double>(data.size()) / 1e6;
    const double base = mb / Median(baseline);
    const double ctrl = mb / Median(control);
    std::printf("%s\n", name);
    std::printf("  libvterm from memory    %8.1f MB/s\n", base);
    std::printf("  terminal control        %8.1f MB/s (%d paints in the last round)\n", ctrl, paints);
    std::printf("  ratio control/libvterm  %8.2f (target >= 0.5)\n", ctrl / base);
    // Still to come with the terminal window: the whole window (engine -> view -> control -> paint)
    // against the same baseline, and xterm's bytes/s on the same input as a reference line.
}

} // namespace

int main()
{
    vtest::GuiApp();
    Run("20 MB of instrument lines", InstrumentLines());
    Run("20 MB of ANSI screens", AnsiScreens());
    return 0;
}
