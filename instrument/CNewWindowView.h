// CNewWindowView: a further window on the text of an instrument window (Window > New Window). It shows
// the first window's document itself, not a copy: what arrives shows in every window at once, and a long
// session costs no more memory for a second window. It has its own scroll position and selection and
// follows the end of the text on its own; its text is read-only (it is edited, while disconnected, in
// the first window).
//
// The port, the worksheet, the driver and the document stay the first window's. Every command except the
// window's own (Copy, Select All; Close and New Window, which the frame carries out) goes to the first
// window, so a function key, Save or Print given here does there what it does there; the menus and the
// function-key bar show the first window's state. Closing this window touches none of it; closing the
// first window closes this one after its own close sequence. Its title is the first window's with the
// window's number ("Vantri1:2 – Balance"), the first window being ":1" while there are several.
//
// The document's lines wrap at the width of the widest of its windows; a narrower one scrolls sideways.
// The text view inside this window goes as soon as the window closes, so that the layout the windows
// share forgets it at once and the windows left wrap at their own width again.
//
// Threads: the window's thread.
#pragma once

#include "session/IChildView.h"

#include <QPointer>
#include <QWidget>

class CEndFollower;
class CVantrixView;
class QPlainTextEdit;

class CNewWindowView : public QWidget, public IChildView {
    Q_OBJECT
public:
    explicit CNewWindowView(CVantrixView& source, QWidget* parent = nullptr);
    ~CNewWindowView() override;

    // The first window on the document; null once it has gone.
    CVantrixView* Source() const;
    // The text view and its follower; null once the window has closed.
    QPlainTextEdit* Edit() const;
    CEndFollower* Follower() const;
    bool IsFollowing() const;
    // Wraps the lines at this window's width when it is the widest on the text (see CCommView).
    void TakeWidth();

    // The first window closed: this window closes too.
    void CloseWithSource();
    // The first window goes before this one: its document goes with it, so this window shows nothing
    // from now on.
    void Detach();

    // IChildView
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnActivateView(bool activate) override;
    bool CanCloseFrame() override { return true; }
    void OnDestroy() override;
    QString DocumentTitle() const override;
    QString DriverName() const override;
    int WindowNumber() const override;

private:
    class CTextPane;

    // The commands this window carries out itself; false for those of the first window and the frame.
    static bool IsOwnCommand(unsigned id);

    QPointer<CVantrixView> m_pSource;
    CTextPane* m_pPane;
    bool m_bDestroyed = false;
};
