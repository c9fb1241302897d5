// Helpers of the widget tests: one offscreen QApplication for the process, a private profile folder,
// waiting with the event loop running, and answering the message boxes a test provokes.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace vtest {

// The QApplication of the test process, made on first use with the offscreen platform; the cache folder
// (where the windows spool their text) is a temporary folder of the process.
inline QApplication& GuiApp()
{
    static QTemporaryDir cache;
    [[maybe_unused]] static const bool cacheSet = qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    // Instrument windows ask the print service whether the serial-printer mode can be offered: a socket
    // that is not there keeps the machine's own print service out of the tests (a test that starts its
    // own cupsd points the process at that one).
    [[maybe_unused]] static const bool cupsSet
        = qputenv("CUPS_SERVER", (cache.path() + QStringLiteral("/no-print-service")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "vantrix-test";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until pred holds or the timeout elapses; returns pred's last value.
inline bool WaitUntil(
    const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeout.count())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void Spin(std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A profile folder of the test's own (VANTRIX_CONFIG_DIR), removed at the end.
class ProfileDir {
public:
    ProfileDir() { qputenv("VANTRIX_CONFIG_DIR", m_dir.path().toLocal8Bit()); }
    ~ProfileDir() { qunsetenv("VANTRIX_CONFIG_DIR"); }
    QString Path() const { return m_dir.path(); }
    QString Ini() const { return QDir(m_dir.path()).filePath(QStringLiteral("Vantrix.ini")); }

private:
    QTemporaryDir m_dir;
};

// Answers every message box that opens while it exists with its default button, and keeps the texts.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    m_texts << box->text();
                    if (QPushButton* button = box->defaultButton())
                        button->click();
                    else
                        box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start();
    }
    const QStringList& Texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

// Answers each modal message box with `button` (the default button when the box has no such button)
// while it exists, and keeps the texts.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_texts << box->text();
                QAbstractButton* choice = box->button(button);
                if (!choice)
                    choice = box->defaultButton();
                if (choice)
                    choice->click();
                else
                    box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    const QStringList& Texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

} // namespace vtest
