// Child frame of an instrument window.
#include "app/CChildFrame.h"

#include "app/CFunctionKeyBar.h"

#include "session/IChildView.h"

#include <QCloseEvent>
#include <QPointer>

// Closes its window in stages: closeEvent gets the view's agreement, then lets the port finish,
// and only then runs OnDestroy. The two flags record how far this has come, so a repeated close
// goes on from there and does not ask again. AgreeToClose can obtain the agreement beforehand.
CChildFrame::CChildFrame(QWidget* viewWidget, IChildView* view, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_pView(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(viewWidget);
    UpdateTitle();
    // Ctrl+F4 presses the function key F4, not Close.
    CFunctionKeyBar::LeaveKeysFree(this);
}

void CChildFrame::UpdateTitle()
{
    setWindowTitle(ChildWindowTitle(*m_pView));
}

bool CChildFrame::AgreeToClose(bool ask)
{
    if (!m_bCloseAgreed && ask && !m_pView->CanCloseFrame())
        return false;
    m_bCloseAgreed = true;
    return true;
}

void CChildFrame::WithdrawAgreement()
{
    if (!m_bDestroyed)
        m_bCloseAgreed = false;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (m_bDestroyed) {
        event->accept();
        return;
    }
    if (!m_bCloseAgreed) {
        if (!m_pView->CanCloseFrame()) {
            event->ignore();
            return;
        }
        m_bCloseAgreed = true;
    }
    // The callback may run after the frame is gone, so it holds a guarded pointer.
    if (!m_pView->FinishTransmission([frame = QPointer<CChildFrame>(this)] {
            if (frame)
                frame->close();
        })) {
        event->ignore();
        return;
    }
    m_bDestroyed = true;
    m_pView->OnDestroy();
    QMdiSubWindow::closeEvent(event);
}
