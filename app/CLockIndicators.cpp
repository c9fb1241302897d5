// The lock panes follow the lock keys.
#include "app/CLockIndicators.h"

#include <QCoreApplication>
#include <QKeyEvent>

// Filters the events of the whole application, so the application object must exist before this
// one. The first Update runs inside the constructor: whatever the callback writes to must be ready
// by then.
CLockIndicators::CLockIndicators(std::unique_ptr<IKeyboardLocks> locks, Show show, QObject* parent)
    : QObject(parent)
    , m_pLocks(std::move(locks))
    , m_show(std::move(show))
{
    QCoreApplication::instance()->installEventFilter(this);
    Update();
}

void CLockIndicators::Update()
{
    // No reading means no call, so the panes keep what they showed last.
    if (const std::optional<KeyboardLockStates> states = m_pLocks->Read())
        m_show(*states);
}

bool CLockIndicators::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            Update();
            break;
        default:
            break;
        }
        break;
    case QEvent::ApplicationActivate:
        Update();
        break;
    default:
        break;
    }
    // The filter just watches; returning true would swallow the key for the rest of the program.
    return false;
}
