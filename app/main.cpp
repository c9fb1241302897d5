// The program's entry point: the Qt application, then the application object's start-up and exit.
#include "app/CVantrixApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrix"));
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
