// Placing the workbook window beside the main window without taking the focus.
#include "app/CWorkbookPlacer.h"

#include "workbook/CWorkbookWindow.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kNarrowest = 400; // narrower than this, a workbook window is of no use beside the main one
const char* const kPlaced = "vantrixPlaced";

} // namespace

CWorkbookPlacer::CWorkbookPlacer(QWidget* mainWindow)
    : QObject(mainWindow)
    , m_pMainWindow(mainWindow)
{
    qApp->installEventFilter(this);
}

CWorkbookPlacer::~CWorkbookPlacer()
{
    qApp->removeEventFilter(this);
}

QRect CWorkbookPlacer::Beside(const QRect& main, const QSize& size, const QRect& screen)
{
    const int height = std::min(size.height(), screen.height());
    const int top = std::clamp(main.top(), screen.top(), screen.bottom() + 1 - height);
    const int right = screen.right() - main.right();
    const int left = main.left() - screen.left();
    if (right >= kNarrowest || right >= size.width()) {
        const int width = std::min(size.width(), right);
        return { main.right() + 1, top, width, height };
    }
    if (left >= kNarrowest || left >= size.width()) {
        const int width = std::min(size.width(), left);
        return { main.left() - width, top, width, height };
    }
    const int width = std::min(size.width(), screen.width());
    return { screen.right() + 1 - width, top, width, height };
}

bool CWorkbookPlacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !m_pMainWindow)
        return false;
    auto* window = qobject_cast<CWorkbookWindow*>(watched);
    if (!window || window->property(kPlaced).toBool())
        return false;
    window->setProperty(kPlaced, true);
    // Shown without being activated; where the window system activates it all the same, the window that
    // had the focus gets it back.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QScreen* screen = m_pMainWindow->screen() ? m_pMainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect frame = m_pMainWindow->frameGeometry();
        const QRect place = Beside(frame, window->size(), screen->availableGeometry());
        window->move(place.topLeft());
        window->resize(place.size());
    }
    QWidget* active = QApplication::activeWindow();
    if (active && active != window) {
        // The window system reports the activation later; the first one of the workbook window in the
        // next moments hands the focus back.
        auto* watch = new QObject(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, watch,
            [watch, window = QPointer<QWidget>(window), active = QPointer<QWidget>(active)](QWindow* focus) {
                if (!window || !active || focus != window->windowHandle())
                    return;
                active->activateWindow();
                watch->deleteLater();
            });
        QTimer::singleShot(2000, watch, [watch] { watch->deleteLater(); });
    }
    return false;
}
