// The program's entry point: --help and --version, the Qt application, then the application object's
// start-up and exit.
#include "app/AllocatorPolicy.h"
#include "app/CMainFrame.h"
#include "app/CSignalNotifier.h"
#include "app/CVantrixApp.h"
#include "app/InfoOptions.h"
#include "app/ShareFiles.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kNoDisplayHint
    = "vantrix-cli works without one: vantrix-cli capture DRIVER.tbb prints what the instrument window would "
      "show (man vantrix-cli).";

// Without a display Qt ends the program with an abort and "Reinstalling the application may fix this
// problem", which sends the user the wrong way. Said before Qt tries when nothing names a display or a
// platform, and in place of Qt's last word when the display named cannot be reached.
bool NamesADisplay(int argc, char** argv)
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        if (const char* value = std::getenv(name); value && *value)
            return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

QtMessageHandler g_qtHandler = nullptr;

void NoPlatformHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "vantrix: cannot open a window: the display %s%s%s cannot be reached. %s\n",
            display ? "\"" : "", display ? display : "named", display ? "\"" : "", kNoDisplayHint);
        std::_Exit(1);
    }
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> code = HandleInfoOptions(argc, argv, stdout))
        return *code;
    if (!NamesADisplay(argc, argv)) {
        std::fprintf(stderr,
            "vantrix: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no "
            "window can open. %s\n",
            kNoDisplayHint);
        return 1;
    }
    g_qtHandler = qInstallMessageHandler(NoPlatformHandler);
    ReturnLargeBuffersToTheSystem();
    QApplication qtApp(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    QApplication::setApplicationName(QStringLiteral("Vantrix"));
    QApplication::setWindowIcon(ProgramIcon());
    int result = 1;
    {
        CVantrixApp app;
        // Ctrl-C and SIGTERM end the program as File > Exit does, through the event loop.
        CSignalNotifier terminationSignals;
        if (!app.InitInstance(QApplication::arguments().mid(1)))
            return 1;
        QObject::connect(&terminationSignals, &CSignalNotifier::Signalled, app.MainFrame(),
            [&app](int signal) { app.MainFrame()->OnTerminationSignal(signal); });
        result = QApplication::exec();
        app.ExitInstance();
    }
    return result;
}
