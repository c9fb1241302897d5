// The main frame's exit: every question asked before anything closes (the windows' texts, then the
// workbooks), Cancel leaving everything as it was; the windows closed once their ports have drained and
// their drivers are written back, then the workbooks closed as answered. SIGINT ends the program as File >
// Exit does; SIGTERM, or a second SIGINT, when nobody can be asked: unsaved texts and workbooks are kept in
// the recovery folder first.
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CTextView.h"
#include "instrument/CCommView.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {

QList<QPointer<CWorkbookWindow>> OpenWorkbookWindows()
{
    QList<QPointer<CWorkbookWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CWorkbookWindow*>(widget))
            windows << window;
    }
    return windows;
}

QString WorkbookFileName(const CWorkbookTab& workbook)
{
    const QString suffix = QFileInfo(workbook.Title()).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("csv")
        ? workbook.Title()
        : workbook.Title() + QStringLiteral(".xlsx");
}

} // namespace

bool CMainFrame::CloseWorkbookWindows()
{
    // Each window asks about its modified workbooks and deletes itself once closed.
    for (const QPointer<CWorkbookWindow>& window : OpenWorkbookWindows()) {
        if (window && !window->close())
            return false;
    }
    return true;
}

void CMainFrame::OnTerminationSignal(int signal)
{
    // Ctrl-C in the terminal that started the program: someone is there to answer. SIGTERM, or Ctrl-C
    // again while the questions wait: nobody is.
    const bool unattended = signal != SIGINT || m_nInterrupts++ > 0;
    if (unattended) {
        m_app.m_bUnattendedExit = true;
        // A dialog that is open is cancelled: it leaves things as they were, and its loop ends.
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::OpenRecoveredFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("csv")) {
        CWorkbookWindow* window = CWorkbookWindow::Running();
        if (!window)
            window = new CWorkbookWindow;
        QString error;
        if (window->OpenWorkbook(path, error))
            window->show();
        else if (window->WorkbookCount() == 0)
            window->close();
        return;
    }
    QString error;
    OpenTextWindow(m_app, *this, path, error);
}

void CMainFrame::KeepUnsavedWork()
{
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        auto* view = qobject_cast<CCommView*>(window->widget());
        if (!view)
            continue;
        view->FlushDisplay();
        if (!view->document()->isModified())
            continue;
        const QString path = m_app.RecoveryFilePath(window->windowTitle() + QStringLiteral(".txt"));
        QString error;
        if (!path.isEmpty() && view->SaveText(path, error))
            m_app.KeepRecoveredFile(path);
        view->document()->setModified(false);
    }
    for (const QPointer<CWorkbookWindow>& window : OpenWorkbookWindows()) {
        for (int i = 0; window && i < window->WorkbookCount(); ++i) {
            CWorkbookTab* workbook = window->Workbook(i);
            if (!workbook->IsModified())
                continue;
            const QString path = m_app.RecoveryFilePath(WorkbookFileName(*workbook));
            QString error;
            // Saved, the workbook belongs to its recovery file: cells that arrive while the ports drain
            // go there too.
            if (!path.isEmpty() && workbook->Save(path, error))
                m_app.KeepRecoveredFile(path);
        }
    }
}

void CMainFrame::KeepUnattended(CWorkbookTab& workbook)
{
    // Without the workbook window's boxes: its file (the recovery file, since KeepUnsavedWork), else a
    // recovery file now. What cannot be written anywhere is let go of, so that the close asks nothing.
    QString error;
    if (!workbook.FilePath().isEmpty() && workbook.Save(workbook.FilePath(), error))
        return;
    const QString path = m_app.RecoveryFilePath(WorkbookFileName(workbook));
    if (!path.isEmpty() && workbook.Save(path, error)) {
        m_app.KeepRecoveredFile(path);
        return;
    }
    qWarning("vantrix: the workbook %s could not be kept: %s", qPrintable(workbook.Title()),
        qPrintable(error.isEmpty() ? QStringLiteral("no recovery folder") : error));
    workbook.SetModified(false);
}

bool CMainFrame::AskExitQuestions(bool ask)
{
    QList<QPointer<CChildFrame>> agreed;
    const auto withdraw = [&] {
        for (const QPointer<CChildFrame>& child : agreed)
            if (child)
                child->WithdrawAgreement();
        m_workbookAnswers.clear();
    };
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        auto* child = qobject_cast<CChildFrame*>(window);
        if (!child)
            continue;
        if (!child->AgreeToClose(ask)) {
            withdraw();
            return false;
        }
        agreed << child;
    }
    m_workbookAnswers.clear();
    for (const QPointer<CWorkbookWindow>& window : OpenWorkbookWindows()) {
        for (int i = 0; window && i < window->WorkbookCount(); ++i) {
            CWorkbookTab* workbook = window->Workbook(i);
            if (!workbook->IsModified() || !ask) {
                m_workbookAnswers.push_back({ window, workbook, WorkbookAnswer::Unasked });
                continue;
            }
            window->SetCurrentWorkbook(workbook);
            QMessageBox box(QMessageBox::Question, QStringLiteral("Vantrix Workbook"),
                QStringLiteral("Save the changes to %1?").arg(workbook->Title()),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window);
            box.setDefaultButton(QMessageBox::Save);
            const int answer = box.exec();
            if (answer == QMessageBox::Save && window && window->OnSave()) {
                m_workbookAnswers.push_back({ window, workbook, WorkbookAnswer::Save });
            } else if (answer == QMessageBox::Discard) {
                m_workbookAnswers.push_back({ window, workbook, WorkbookAnswer::Discard });
            } else {
                withdraw();
                return false;
            }
        }
    }
    return true;
}

bool CMainFrame::CloseWorkbooksAsAnswered()
{
    // Cells that arrived while the ports drained: a workbook to be saved is saved again, one to be thrown
    // away is; one nobody was asked about is saved when it has a file.
    for (const WorkbookAnswer& answer : m_workbookAnswers) {
        if (!answer.window || !answer.workbook || !answer.workbook->IsModified())
            continue;
        if (answer.answer == WorkbookAnswer::Discard) {
            answer.workbook->SetModified(false);
        } else if (m_app.m_bUnattendedExit) {
            KeepUnattended(*answer.workbook);
        } else if (!answer.workbook->FilePath().isEmpty()) {
            answer.window->SetCurrentWorkbook(answer.workbook);
            answer.window->OnSave();
        }
    }
    m_workbookAnswers.clear();
    return CloseWorkbookWindows();
}

void CMainFrame::ResumeExit()
{
    if (!m_bExitPending)
        return;
    // Another close now would cut a window's wait short.
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        auto* child = qobject_cast<CChildFrame*>(window);
        if (child && child->IsFinishingTransmission())
            return;
    }
    m_bExitPending = false;
    close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The placement first: the restored rectangle, and the show state of the moment.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    m_app.m_rectWindow = CRect { normal.left(), normal.top(), normal.left() + normal.width(),
        normal.top() + normal.height() };
    m_app.m_nCmdShow = isMinimized() ? CVantrixApp::ShowState::Minimized
        : isMaximized()              ? CVantrixApp::ShowState::Maximized
                                     : CVantrixApp::ShowState::Normal;
    if (!m_bExitAgreed) {
        if (m_app.m_bUnattendedExit)
            KeepUnsavedWork();
        if (!AskExitQuestions(!m_app.m_bUnattendedExit)) {
            // Cancelled: everything stays as it was, and the next Ctrl-C asks again.
            m_nInterrupts = 0;
            event->ignore();
            return;
        }
        m_bExitAgreed = true;
    }
    m_pMdiArea->closeAllSubWindows();
    const QList<QMdiSubWindow*> left = m_pMdiArea->subWindowList();
    if (!left.isEmpty()) {
        // Windows whose port still sends what it took close by themselves, and the exit goes on after the
        // last of them.
        m_bExitPending = std::all_of(left.begin(), left.end(), [](QMdiSubWindow* window) {
            auto* child = qobject_cast<CChildFrame*>(window);
            return child && child->IsFinishingTransmission();
        });
        if (m_bExitPending) {
            for (QMdiSubWindow* window : left)
                connect(window, &QObject::destroyed, this,
                    [this] { QTimer::singleShot(0, this, [this] { ResumeExit(); }); });
        } else {
            m_bExitAgreed = false;
        }
        event->ignore();
        return;
    }
    m_bExitPending = false;
    // After the instrument windows, so that no cell arrives after a workbook is closed.
    if (!CloseWorkbooksAsAnswered()) {
        m_bExitAgreed = false;
        event->ignore();
        return;
    }
    event->accept();
}
