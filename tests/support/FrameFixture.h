// A main frame for the tests of Options, the driver commands and the worksheet: a private profile, a
// private folder with the driver directory and a /dev of its own whose ttyUSB0 is the test's
// pseudo-terminal (so the Communication page offers it), and the workbook windows closed afterwards.
#pragma once

#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "session/CommandIds.h"
#include "tests/editors/SheetTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vtest {

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiApp();
        ASSERT_TRUE(m_pty.Ok()) << m_pty.Error();
        // Connector names holding "FT" or "QZ" select the USB converters: the folder must not.
        do {
            m_pRoot = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vantrix-frame-XXXXXX"));
        } while (
            m_pRoot->path().contains(QLatin1String("FT")) || m_pRoot->path().contains(QLatin1String("QZ")));
        m_root = m_pRoot->path().toStdString();
        namespace fs = std::filesystem;
        fs::create_directories(Drivers());
        fs::create_directories(m_root / "dev");
        fs::create_directories(m_root / "sys" / "class" / "tty");
        fs::create_symlink(m_pty.SlavePath(), Device());
        ::setenv("VANTRIX_DRIVER_DIR", Drivers().c_str(), 1);
        ::setenv("VANTRIX_DEV_ROOT", (m_root / "dev").c_str(), 1);
        ::setenv("VANTRIX_SYSFS_ROOT", (m_root / "sys").c_str(), 1);
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
        m_driverPath = QString::fromStdString((Drivers() / "Balance.tbb").string());
    }
    void TearDown() override
    {
        // Whatever a failed test left in the windows and workbooks is not asked about. A test that ended
        // the application already has no frame left.
        for (QMdiSubWindow* child : m_frame ? m_frame->MdiArea()->subWindowList() : QList<QMdiSubWindow*>()) {
            if (auto* view = qobject_cast<CVantrixView*>(child->widget())) {
                view->FlushDisplay();
                view->GetDocument().SetModifiedFlag(FALSE);
            }
        }
        for (CWorkbookWindow* window : WorkbookWindows()) {
            for (int i = 0; i < window->WorkbookCount(); ++i)
                window->Workbook(i)->SetModified(false);
        }
        if (m_frame)
            m_frame->close();
        for (CWorkbookWindow* window : WorkbookWindows())
            delete window;
        ::unsetenv("VANTRIX_DRIVER_DIR");
        ::unsetenv("VANTRIX_DEV_ROOT");
        ::unsetenv("VANTRIX_SYSFS_ROOT");
    }

    std::filesystem::path Root() const { return m_root; }
    std::filesystem::path Drivers() const { return m_root / "drivers"; }
    // The pseudo-terminal as the Communication page lists it.
    std::filesystem::path Device() const { return m_root / "dev" / "ttyUSB0"; }

    // Writes the Balance driver for the pty (worksheet off unless `change` sets it) and connects it
    // through Connect Instrument.
    CVantrixView* Connect(const std::function<void(InstrumentRecords&)>& change = {})
    {
        EXPECT_TRUE(WriteBalanceDriver(m_driverPath.toStdString(), m_pty.SlavePath(), change));
        return ConnectDriver(m_driverPath);
    }
    CVantrixView* ConnectDriver(const QString& path)
    {
        m_frame->SetFileChooser([path](const QString&, const QString&, const QString&) { return path; });
        m_frame->OnCommand(cmd::kConnectInstrument);
        return ActiveView();
    }

    CVantrixView* ActiveView() const
    {
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        return child ? qobject_cast<CVantrixView*>(child->widget()) : nullptr;
    }

    QString ConnectMenuText() const
    {
        return m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectInstrument)->text();
    }

    // Closes the active window without the save question of its text.
    void CloseWindow(CVantrixView* view)
    {
        view->GetDocument().SetModifiedFlag(FALSE);
        view->FlushDisplay();
        m_frame->MdiArea()->currentSubWindow()->close();
        WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); });
    }

    static QList<CWorkbookWindow*> WorkbookWindows()
    {
        QList<CWorkbookWindow*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<CWorkbookWindow*>(widget))
                windows << window;
        }
        return windows;
    }

    static QString Cell(CWorkbookTab* workbook, CWorkbookData::Index row, CWorkbookData::Index column)
    {
        const std::string_view text = workbook->Data().Sheet(0).Get(row, column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    ProfileDir m_profile;
    std::unique_ptr<QTemporaryDir> m_pRoot;
    std::filesystem::path m_root;
    PtyPair m_pty;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
    QString m_driverPath;
};

} // namespace vtest
