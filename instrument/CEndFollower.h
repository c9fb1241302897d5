// CEndFollower: a text view that follows the end of its text. New text scrolls into view while the view
// is at the end: it follows from the start, stops when the operator scrolls back and follows again once
// the operator scrolls to the end. Changes that are not the operator's (text inserted, lines moved out to
// the spool, the text's room changed, the text converted) are run between BeginChange and EndChange, so
// that the scroll bar's moves on their way decide nothing.
//
// Several views may show one document (Window > New Window): each has its follower and follows on its
// own, and a change of the document is announced to every one of them.
//
// A member of its view (or of the view's owner): it lives no longer than the view.
//
// Threads: the view's thread.
#pragma once

#include <QObject>

#include <functional>

class QPlainTextEdit;

class CEndFollower : public QObject {
    Q_OBJECT
public:
    // `takeRange` lays the view out anew at its own size (what a resize of the same size does), so that
    // the scroll bar's range is that of the whole text.
    CEndFollower(QPlainTextEdit& view, std::function<void()> takeRange);

    bool IsFollowing() const { return m_bFollowing; }
    void BeginChange() { ++m_nOwnChanges; }
    // After the change: a view that followed goes to the end.
    void EndChange();
    void ScrollToEnd();

private:
    void OnScrolled(int value);

    QPlainTextEdit& m_view;
    std::function<void()> m_takeRange;
    bool m_bFollowing = true;
    bool m_bScrollingToEnd = false;
    // Inside a change: the scroll bar's moves are not the operator's.
    int m_nOwnChanges = 0;
};
