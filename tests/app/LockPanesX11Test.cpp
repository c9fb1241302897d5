// The CAP, NUM and SCRL panes on a real X server (run under xvfb-run): the lock states read through XKB
// after a lock key and after the program becomes active again, and pane 4 lent to the elapsed time of a
// file transfer.
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "tests/support/GuiTestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

// After Qt: Xlib's macros clash with names in Qt's headers.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#undef KeyRelease

namespace {

class LockPanesX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_pDisplay = x11 ? x11->display() : nullptr;
        if (!m_pDisplay)
            GTEST_SKIP() << "not on an X server (run this test under xvfb-run with QT_QPA_PLATFORM=xcb)";
        m_nNumLock = XkbKeysymToModifiers(m_pDisplay, XK_Num_Lock);
        SetLocks(false);
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        if (!m_pDisplay)
            return;
        SetLocks(false);
        m_frame->close();
    }

    void SetLocks(bool on)
    {
        const unsigned mods = LockMask | m_nNumLock;
        XkbLockModifiers(m_pDisplay, XkbUseCoreKbd, mods, on ? mods : 0);
        XkbSetNamedIndicator(m_pDisplay, XInternAtom(m_pDisplay, "Scroll Lock", False), True,
            on ? True : False, False, nullptr);
        XSync(m_pDisplay, False);
    }

    QStringList Panes() const
    {
        return { m_frame->GetPaneText(2), m_frame->GetPaneText(3), m_frame->GetPaneText(4) };
    }

    vtest::ProfileDir m_profile;
    Display* m_pDisplay = nullptr;
    unsigned m_nNumLock = 0;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(LockPanesX11Test, PanesFollowTheLocksAndLendPaneFourToTheElapsedTime)
{
    EXPECT_EQ(Panes(), (QStringList { "", "", "" }));

    // Caps Lock pressed in the program.
    SetLocks(true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
    QCoreApplication::sendEvent(m_frame, &release);
    EXPECT_EQ(Panes(), (QStringList { "CAP", "NUM", "SCRL" }));

    // A transfer's elapsed time holds pane 4 against the lock until the window gives it back.
    m_frame->SetPaneText(4, QStringLiteral("00:00:05"));
    SetLocks(false);
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &activate);
    EXPECT_EQ(Panes(), (QStringList { "", "", "00:00:05" }));
    SetLocks(true);
    QCoreApplication::sendEvent(qApp, &activate);
    m_frame->SetPaneText(4, QString());
    EXPECT_EQ(Panes(), (QStringList { "CAP", "NUM", "SCRL" }));
}

} // namespace
