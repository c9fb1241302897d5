// The program's entry point: --help and --version, the Qt application, then the application object's
// start-up and exit.
#include "app/AllocatorPolicy.h"
#include "app/CVantrixApp.h"
#include "app/InfoOptions.h"
#include "app/ShareFiles.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const std::optional<int> code = HandleInfoOptions(argc, argv, stdout))
        return *code;
    ReturnLargeBuffersToTheSystem();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrix"));
    QApplication::setWindowIcon(ProgramIcon());
    int result = 1;
    {
        CVantrixApp app;
        if (!app.InitInstance(QApplication::arguments().mid(1)))
            return 1;
        result = QApplication::exec();
        app.ExitInstance();
    }
    return result;
}
