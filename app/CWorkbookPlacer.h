// CWorkbookPlacer: the workbook window opens beside the main window, not over it, and without taking the
// focus from the instrument window that started it (the operator goes on typing and using the function
// keys there). It watches for the first showing of each workbook window.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class CWorkbookPlacer : public QObject {
    Q_OBJECT
public:
    // Watches the application's windows for `mainWindow`.
    explicit CWorkbookPlacer(QWidget* mainWindow);
    ~CWorkbookPlacer() override;

    // Where a window of `size` goes beside `main` on a screen whose free area is `screen`: to the right
    // when it fits there, else to the left, else at the screen's right edge.
    static QRect Beside(const QRect& main, const QSize& size, const QRect& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_pMainWindow;
};
