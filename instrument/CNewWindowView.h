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
//
// Threads: the window's thread.
#pragma once

#include "instrument/CEndFollower.h"
#include "session/IChildView.h"

#include <QPlainTextEdit>
#include <QPointer>

class CVantrixView;
class QMimeData;

class CNewWindowView : public QPlainTextEdit, public IChildView {
    Q_OBJECT
public:
    explicit CNewWindowView(CVantrixView& source, QWidget* parent = nullptr);
    ~CNewWindowView() override;

    // The first window on the document; null once it has gone.
    CVantrixView* Source() const;
    CEndFollower& Follower() { return m_follower; }
    bool IsFollowing() const { return m_follower.IsFollowing(); }

    // The first window closed: this window closes too.
    void CloseWithSource();
    // The first window goes before this one: its document goes with it, so this window shows an empty
    // text of its own from now on.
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Copying leaves out the marks of continued lines, as in the first window.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // The commands this window carries out itself; false for those of the first window and the frame.
    bool IsOwnCommand(unsigned id) const;

    QPointer<CVantrixView> m_pSource;
    CEndFollower m_follower;
    bool m_bDestroyed = false;
};
