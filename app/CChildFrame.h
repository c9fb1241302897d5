// The child window of the main frame's workspace that holds one view: its title follows the view's
// document, and closing it runs the view's save prompt and close sequence.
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IChildView* m_pView;
    bool m_bDestroyed = false;
};
