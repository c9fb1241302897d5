// A main frame for the terminal window's tests: a private profile and driver directory, a pty for the
// line, and the demo Vt100 driver pointed at it and opened through Terminal Emulation.
#pragma once

#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "session/CConnectionPanel.h"
#include "session/CommandIds.h"
#include "terminal/CPdqcomm.h"
#include "terminal/CTermView.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vtest {

class TerminalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiApp();
        ASSERT_TRUE(m_pty.Ok()) << m_pty.Error();
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
        m_driverPath = m_drivers.filePath("Vt100.drv");
    }
    void TearDown() override
    {
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    // Terminal Emulation with `path` chosen in its dialog; the window that opened.
    CTermView* OpenTerminal(const QString& path)
    {
        m_frame->SetFileChooser([path](const QString&, const QString&, const QString&) { return path; });
        m_frame->OnCommand(cmd::kTerminalEmulation);
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        return child ? qobject_cast<CTermView*>(child->widget()) : nullptr;
    }
    // Writes the demo terminal driver for the pty (changed by `change`) and opens it.
    CTermView* Open(const std::function<void(TerminalRecords&)>& change = {})
    {
        EXPECT_TRUE(WriteVt100Driver(m_driverPath.toStdString(), m_pty.SlavePath(), change));
        return OpenTerminal(m_driverPath);
    }
    static std::string Row(CTermView* view, int row) { return view->Control()->Screen().LineText(row); }
    void CloseAll()
    {
        m_frame->MdiArea()->closeAllSubWindows();
        WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); });
    }
    QString Pane0() const { return m_frame->GetPaneText(IFrameServices::kMessagePane); }
    static QString Message(CTermView* view) { return view->ConnectionPanel().Messages()->Text(); }
    static QString Bar(CTermView* view) { return view->ConnectionPanel().Bar()->Text(); }
    static ConnectionState State(CTermView* view) { return view->ConnectionPanel().State(); }

    ProfileDir m_profile;
    QTemporaryDir m_drivers;
    PtyPair m_pty;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
    QString m_driverPath;
};

} // namespace vtest
