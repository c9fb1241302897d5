// The main frame's File Open and recent files: the four entries of every File menu, and opening a file
// from the dialog or the list: a driver connected or opened in its terminal, any other file as a text.
#include "app/CMainFrame.h"

#include "app/CTerminalFrame.h"
#include "app/CTextView.h"
#include "app/TerminalTemplate.h"
#include "records/DriverKind.h"
#include "res/Strings.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/SystemText.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

void CMainFrame::AddRecentFileEntries(MenuSet& set, QMenu* file)
{
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        QAction* action = MakeAction(&set, cmd::kFileMruFirst + static_cast<unsigned>(i), QString(), file);
        file->addAction(action);
        set.recentActions.push_back(action);
    }
    set.recentMenu = file;
}

void CMainFrame::UpdateRecentFileMenus()
{
    const QStringList& entries = m_app.RecentFiles().Entries();
    for (MenuSet& set : m_menuSets) {
        for (int i = 0; i < static_cast<int>(set.recentActions.size()); ++i) {
            QAction* action = set.recentActions[static_cast<std::size_t>(i)];
            if (i < entries.size()) {
                QString shown = entries[i];
                shown.replace(QLatin1Char('&'), QLatin1String("&&"));
                action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
                action->setVisible(true);
                action->setEnabled(true);
            } else if (i == 0) {
                // An empty list shows one disabled placeholder.
                action->setText(QStringLiteral("Recent File"));
                action->setVisible(true);
                action->setEnabled(false);
            } else {
                action->setVisible(false);
            }
        }
    }
}

void CMainFrame::OnRecentFile(int index)
{
    const QStringList& entries = m_app.RecentFiles().Entries();
    if (index < 0 || index >= entries.size())
        return;
    const QString path = entries[index];
    if (!QFileInfo::exists(path)) {
        // A file that went away leaves the list, as it would after a failed open.
        m_app.RecentFiles().Remove(index);
        UpdateRecentFileMenus();
        return;
    }
    OpenDocument(path);
}

void CMainFrame::OnFileOpen()
{
    QString path;
    if (m_chooseFile)
        path = m_chooseFile(QStringLiteral("Open"), QString(), QStringLiteral("All Files (*)"));
    else
        path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), QString(), QStringLiteral("All Files (*)"));
    if (!path.isEmpty())
        OpenDocument(path);
}

void CMainFrame::OpenDocument(const QString& path)
{
    // A driver opens as Connect Instrument and Terminal Emulation open it; anything else is a text in a
    // window of its own that touches no port, no workbook and no driver.
    const QString full = QFileInfo(path).absoluteFilePath();
    CChildFrame* opened = nullptr;
    switch (DriverKindOfFile(QStringToSystem(full))) {
    case DriverKind::Instrument:
        m_app.m_strLastUsedDriver = QStringToSystem(full);
        opened = ConnectDriver(m_app.m_strLastUsedDriver);
        break;
    case DriverKind::Terminal:
        m_app.m_strLastTerminalDriver = QStringToSystem(full);
        opened = CreateTerminalWindow(m_app, *this, m_app.m_strLastTerminalDriver);
        break;
    case DriverKind::SerialPrinter:
        QMessageBox::information(this, StringTableText(strid::kAppTitle),
            QStringLiteral("%1 is the serial-printer driver: Extras > V24 Printer of an instrument window "
                           "uses it.")
                .arg(QFileInfo(full).fileName()));
        return;
    case DriverKind::None: {
        QString error;
        opened = OpenTextWindow(m_app, *this, full, error);
        if (!opened)
            QMessageBox::warning(this, StringTableText(strid::kAppTitle),
                QStringLiteral("%1 could not be opened.\n%2").arg(full, error));
        break;
    }
    }
    if (opened)
        m_app.AddToRecentFileList(full);
}
