// The child window of the main frame's workspace that holds one view: its title follows the view's
// document, and closing it runs the view's save prompt, lets its port finish the transmission (the
// window stays until then; a second close cuts the wait short) and runs its close sequence.
#pragma once

#include <QMdiSubWindow>

class IChildView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // The frame takes ownership of viewWidget, which must implement `view`.
    CChildFrame(QWidget* viewWidget, IChildView* view, QWidget* parent = nullptr);

    IChildView* View() const { return m_pView; }
    void UpdateTitle();
    // The close was agreed to and waits for the view's port to finish its transmission.
    bool IsFinishingTransmission() const { return m_bCloseAgreed && !m_bDestroyed; }
    // The exit asks each window's question before it closes any: true when the window may close (the
    // view's save prompt agreed, or `ask` false: nobody can be asked), and the close that follows does not
    // ask again. Withdraw takes the agreement back when the exit was cancelled after all.
    bool AgreeToClose(bool ask);
    void WithdrawAgreement();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IChildView* m_pView;
    bool m_bDestroyed = false;
    // The save prompt agreed: the close that follows the drain does not ask again.
    bool m_bCloseAgreed = false;
};
