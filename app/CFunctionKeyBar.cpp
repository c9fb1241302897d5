// The function-key bar: its buttons with their keys, captions and tooltips, its shortcuts and its layout
// rule.
#include "app/CFunctionKeyBar.h"

#include <QAction>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>

// Keeps buttons, captions and command tips in three arrays under one index, the command id less
// kFirstId. A changed caption or tip goes into its array, and ShowKey then rebuilds the button's
// text and tooltip from there. Mouse clicks and shortcuts both end in KeyClicked with the command
// id, so a receiver handles them alike.
CFunctionKeyBar::CFunctionKeyBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(kBarId));
    for (int k = 0; k < kKeyCount; ++k) {
        const unsigned id = kFirstId + static_cast<unsigned>(k);
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(id));
        // Keys must not take the focus away from the window they send for; Ctrl+F1 to Ctrl+F8 reach them
        // from the keyboard.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, id] { emit KeyClicked(id); });
        m_buttons[static_cast<std::size_t>(k)] = button;
        ShowKey(k);
    }
}

QString CFunctionKeyBar::KeyName(int key)
{
    return QStringLiteral("F%1").arg(key + 1);
}

// The range check that the setters and Caption rely on before they index the arrays: 3048 gives
// index 0, 3055 gives 7, and 3056 gives null.
QPushButton* CFunctionKeyBar::Button(unsigned id) const
{
    if (id < kFirstId || id >= kFirstId + kKeyCount)
        return nullptr;
    return m_buttons[id - kFirstId];
}

bool CFunctionKeyBar::SetCaption(unsigned id, const QString& caption)
{
    if (!Button(id))
        return false;
    m_captions[id - kFirstId] = caption;
    ShowKey(static_cast<int>(id - kFirstId));
    return true;
}

QString CFunctionKeyBar::Caption(unsigned id) const
{
    return Button(id) ? m_captions[id - kFirstId] : QString();
}

void CFunctionKeyBar::SetCommandTip(unsigned id, const QString& command)
{
    if (!Button(id))
        return;
    m_commandTips[id - kFirstId] = command;
    ShowKey(static_cast<int>(id - kFirstId));
}

void CFunctionKeyBar::ShowKey(int key)
{
    const auto k = static_cast<std::size_t>(key);
    QPushButton* button = m_buttons[k];
    const QString name = KeyName(key);
    // A caption is a driver's text: an "&" in it is shown, not taken for a mnemonic.
    QString caption = m_captions[k];
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    // With the caption "A&B", key index 1 gets the text "F2 A&&B", which the button displays as
    // "F2 A&B".
    button->setText(caption.isEmpty() ? name : name + QLatin1Char(' ') + caption);
    const QString shortcut = QStringLiteral("Ctrl+") + name;
    // The caption decides first: a command tip set for a key without a caption is stored, but
    // shows only once the key has one.
    if (m_captions[k].isEmpty())
        button->setToolTip(QStringLiteral("%1 (%2): no key set").arg(name, shortcut));
    else if (m_commandTips[k].isEmpty())
        button->setToolTip(QStringLiteral("%1 (%2)").arg(name, shortcut));
    else
        button->setToolTip(QStringLiteral("%1 (%2) sends %3").arg(name, shortcut, m_commandTips[k]));
}

void CFunctionKeyBar::AddShortcuts(QWidget* window)
{
    for (int k = 0; k < kKeyCount; ++k) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + k)), window);
        shortcut->setContext(Qt::WindowShortcut);
        // A key held down sends its command once.
        shortcut->setAutoRepeat(false);
        const unsigned id = kFirstId + static_cast<unsigned>(k);
        connect(shortcut, &QShortcut::activated, this, [this, id] { Press(id); });
    }
}

void CFunctionKeyBar::Press(unsigned id)
{
    // The key goes to the window that is active now; the button shows the press for a moment.
    QPushButton* button = Button(id);
    if (button->isVisible()) {
        button->setDown(true);
        // setDown changes only the look and emits no click, so the command goes out once, by the
        // emit below. With the button as its context, the timer does nothing if the button is
        // deleted within the 100 milliseconds.
        QTimer::singleShot(100, button, [button] { button->setDown(false); });
    }
    emit KeyClicked(id);
}

void CFunctionKeyBar::LeaveKeysFree(QWidget* widget)
{
    for (QAction* action : widget->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        const auto taken = keys.removeIf([](const QKeySequence& key) {
            // Sequences of several strokes are left alone, even if they begin with one of these
            // keys.
            if (key.count() != 1)
                return false;
            const QKeyCombination combination = key[0];
            // The modifiers must be exactly Ctrl, so Ctrl+Shift+F4 keeps its action.
            return combination.keyboardModifiers() == Qt::ControlModifier && combination.key() >= Qt::Key_F1
                && combination.key() < Qt::Key_F1 + kKeyCount;
        });
        if (taken > 0)
            action->setShortcuts(keys);
    }
}

void CFunctionKeyBar::LayoutButtons()
{
    const QRect client = rect();
    // A bar 1023 pixels wide gives buttons of 127 pixels; they cover 1016, and 7 stay empty on the
    // right.
    const int w = client.width() / kKeyCount;
    const int top = client.top() + 2;
    const int height = client.height() - 4;
    for (int k = 0; k < kKeyCount; ++k)
        m_buttons[static_cast<std::size_t>(k)]->setGeometry(client.left() + k * w, top, w, height);
}

QSize CFunctionKeyBar::sizeHint() const
{
    // The 4 added to the button's height is the margin that LayoutButtons takes off again.
    return { 8 * 80, m_buttons[0]->sizeHint().height() + 4 };
}

void CFunctionKeyBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}
