// The manual's pages and how they are opened.
#include "app/CHelpManual.h"

#include "app/ShareFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QUrl>

// Picks the manual page for the window a widget sits in and hands it to the desktop as a local
// file. PageFor yields only a file name, which Open turns into a full path through PagePath. Open
// looks for the file first, so a missing manual and a missing browser get different messages.
QString CHelpManual::Directory()
{
    return ShareDirectory() + QStringLiteral("/doc/vantrix/html");
}

QString CHelpManual::PagePath(const QString& page)
{
    return QDir(Directory()).filePath(page);
}

QString CHelpManual::PageFor(const QWidget* widget)
{
    // The view inside the child window decides; a widget inside the view counts as the view.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* child = qobject_cast<const QMdiSubWindow*>(w)) {
            const QWidget* view = child->widget();
            // The views are recognised by class name, so renaming one of these classes means
            // changing the string here too.
            if (view && (view->inherits("CVantrixView") || view->inherits("CNewWindowView")))
                return QLatin1String(kInstrumentPage);
            if (view && view->inherits("CTermView"))
                return QLatin1String(kTerminalPage);
            // The nearest child window settles it: with any other view, the result is the contents
            // page.
            break;
        }
    }
    return QLatin1String(kContentsPage);
}

bool CHelpManual::Open(const QString& page, QWidget* parent)
{
    const QString path = PagePath(page);
    if (!QFileInfo::exists(path)) {
        QMessageBox::information(parent, QStringLiteral("Vantrix"),
            QStringLiteral("The manual is not installed: %1 does not exist.")
                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    QMessageBox::information(parent, QStringLiteral("Vantrix"),
        QStringLiteral("No browser could open the manual. Open this file in a browser:\n%1")
            .arg(QDir::toNativeSeparators(path)));
    return false;
}
