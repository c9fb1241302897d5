// Finding share/ beside the program, and the program's icon.
#include "app/ShareFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

// Finds the program's data relative to the executable and builds the icon from it. The icon
// sources are tried in turn while the icon is still null.
QString ShareDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
}

QIcon ProgramIcon()
{
    QIcon icon;
    const QDir hicolor(ShareDirectory() + QStringLiteral("/icons/hicolor"));
    for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString png = hicolor.filePath(size + QStringLiteral("/apps/vantrix.png"));
        // addFile() can leave the icon non-null even for a missing file, which would keep the
        // fallbacks below from being tried.
        if (QFileInfo::exists(png))
            icon.addFile(png);
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("vantrix"));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}
