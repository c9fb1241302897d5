// Saving a window's text, never over a driver.
#include "instrument/DocumentSave.h"

#include "instrument/CVantrixDoc.h"
#include "records/DriverKind.h"
#include "res/Strings.h"
#include "session/CPortSession.h"
#include "session/CSharedAppState.h"
#include "session/Cp1252Text.h"
#include "session/SystemText.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

// Writes a window's text to a file once the target is known not to be a driver. SaveDocumentText
// settles a path from the document or the dialog and puts it through DriverInTheWay, whose empty
// answer means the way is free. A refusal is shown and leads back to the dialog, until a path
// passes or the operator cancels.
QString DriverInTheWay(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    switch (DriverKindOfFile(QStringToSystem(path))) {
    case DriverKind::Instrument:
        return QStringLiteral("%1 is an instrument driver: the window's text is not saved over it.")
            .arg(name);
    case DriverKind::Terminal:
        return QStringLiteral("%1 is a terminal driver: the window's text is not saved over it.").arg(name);
    case DriverKind::SerialPrinter:
        return QStringLiteral("%1 is the serial-printer driver: the window's text is not saved over it.")
            .arg(name);
    case DriverKind::None:
        break;
    }
    return {};
}

bool SaveDocumentText(
    CVantrixDoc& document, CPortSession& session, CSharedAppState& app, QWidget* parent, bool askName)
{
    QString path = document.GetPathName();
    bool ask = askName || path.isEmpty();
    for (;;) {
        if (ask) {
            path = session.ChooseFile(QStringLiteral("Save As"), path.isEmpty() ? document.GetTitle() : path,
                QStringLiteral("All Files (*)"), true);
            if (path.isEmpty())
                return false;
        }
        // The document's own path is checked too, so a plain Save can also end in the dialog.
        const QString driver = DriverInTheWay(path);
        if (driver.isEmpty())
            break;
        QMessageBox::warning(parent, StringTableText(strid::kAppTitle),
            driver + QStringLiteral("\nChoose another name for the text."));
        // The dialog next proposes the title in the refused file's folder: /lab/a.tbb with the
        // title Notes gives /lab/Notes.
        path = QFileInfo(path).dir().filePath(document.GetTitle());
        ask = true;
    }
    QString error;
    if (!document.OnSaveDocument(path, error)) {
        QMessageBox::warning(parent, StringTableText(strid::kAppTitle),
            QStringLiteral("%1 could not be saved.\n%2").arg(path, error));
        return false;
    }
    // A cancelled or failed save has returned by now and leaves the recent files as they were.
    app.AddToRecentFileList(document.GetPathName());
    return true;
}
