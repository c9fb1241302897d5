// CMessageBar: an inline message bar inside a window, for what the user must see and may need a while
// to read: why a port did not open and what to do about it, settings a line does not hold, other
// programs on the same port, a driver that could not be read, a log that stopped. A message stays
// until the window replaces it (its state changed) or the user dismisses it; an icon and a colour go
// with its kind, the words say it all. The text can be selected, so a command it names can be copied.
// The status bar's message pane keeps prompts and progress; a message here goes with its window.
//
// Threads: the user-interface thread.
#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QToolButton;

class CMessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Information, Warning, Error };

    explicit CMessageBar(QWidget* parent = nullptr);

    // Replaces what the bar shows; an empty text hides it.
    void ShowMessage(Kind kind, const QString& text);
    // Adds a paragraph below what the bar shows; the bar takes the graver kind of the two.
    void AddMessage(Kind kind, const QString& text);
    // Takes out a paragraph that no longer holds, if the bar shows it; the others stay.
    void RemoveMessage(const QString& text);
    bool Shows(const QString& text) const;
    void Clear();

    bool HasMessage() const { return !m_paragraphs.isEmpty(); }
    // The paragraphs, one after the other with a line end between them.
    QString Text() const;
    Kind MessageKind() const { return m_kind; }
    QToolButton* DismissButton() const { return m_pDismiss; }

signals:
    // Shown, replaced, added to, dismissed or cleared: the bar's height may have changed.
    void changed();

private:
    void Update();

    struct Paragraph {
        Kind kind;
        QString text;
    };

    Kind m_kind = Kind::Information;
    QList<Paragraph> m_paragraphs;
    QLabel* m_pIcon;
    QLabel* m_pText;
    QToolButton* m_pDismiss;
};
