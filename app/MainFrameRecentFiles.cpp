// The main frame's File Open and recent files: the four entries of every File menu, and opening a
// document from the dialog or the list.
#include "app/CMainFrame.h"

#include "session/CommandIds.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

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
    // Documents open through the instrument template, the first one registered.
    if (m_app.Templates().empty())
        return;
    if (m_app.Templates().front().OpenDocumentFile(*this, path))
        m_app.AddToRecentFileList(path);
}
