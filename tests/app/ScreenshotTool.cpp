// vantrix-screenshot OUT.png DELAY_MS [options of vantrix]: starts the program as vantrix does, grabs the
// main window after DELAY_MS milliseconds into OUT.png with Qt's own rendering (and a workbook window, when
// the driver fills one, into OUT-workbook.png, and once more with its trend plot shown into OUT-plot.png),
// and ends it. For scripts/screenshot; the windows are closed without their save question.
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "workbook/CTrendPlot.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: vantrix-screenshot OUT.png DELAY_MS [vantrix options]\n");
        return 1;
    }
    const QString out = args[1];
    const int delay = args[2].toInt();
    int result = 1;
    {
        CVantrixApp app;
        if (!app.InitInstance(args.mid(3)))
            return 1;
        QTimer::singleShot(delay, &qtApp, [&] {
            CMainFrame* frame = app.MainFrame();
            result = frame->grab().save(out) ? 0 : 1;
            for (QMdiSubWindow* child : frame->MdiArea()->subWindowList()) {
                if (auto* view = qobject_cast<CVantrixView*>(child->widget()))
                    view->GetDocument().SetModifiedFlag(FALSE);
            }
            if (CWorkbookWindow* workbooks = CWorkbookWindow::Running()) {
                const QFileInfo file(out);
                auto shot = [&file](const char* part) {
                    return file.path() + QStringLiteral("/") + file.completeBaseName() + QLatin1String(part)
                        + file.suffix();
                };
                if (!workbooks->grab().save(shot("-workbook.")))
                    result = 1;
                // Taller, so that the sheet and the plot both have room.
                workbooks->resize(workbooks->width(), workbooks->height() * 3 / 2);
                workbooks->TrendPlotAction()->setChecked(true);
                QCoreApplication::processEvents();
                workbooks->TrendPlot()->Redraw();
                QCoreApplication::processEvents();
                if (!workbooks->grab().save(shot("-plot.")))
                    result = 1;
                for (int i = 0; i < workbooks->WorkbookCount(); ++i)
                    workbooks->Workbook(i)->SetModified(false);
            }
            frame->close();
        });
        QApplication::exec();
        app.ExitInstance();
    }
    return result;
}
