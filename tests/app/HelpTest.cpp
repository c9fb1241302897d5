// The help commands: each opens a page of the manual that exists (the page of the active window's kind
// for F1), and without a browser the user is told where the file is.
#include "app/CHelpManual.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "records/DriverFiles.h"
#include "session/CommandIds.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

#include <gtest/gtest.h>

// Takes the place of the browser for "file" URLs: real QDesktopServices, with the URL kept.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> m_urls;
public slots:
    void Open(const QUrl& url) { m_urls << url; }
};

namespace {

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    // Opens an instrument window on a pty with a driver of default records.
    void OpenInstrumentWindow(const vtest::PtyPair& pty)
    {
        const QString path = m_drivers.filePath(QStringLiteral("Plain.tbb"));
        CDriverParameter driver;
        CCommParameter comm;
        comm.m_strConnector = pty.SlavePath();
        CTerminalParameter terminal;
        CFunctionKeysParameter keys;
        CScriptRecord script;
        ASSERT_TRUE(WriteInstrumentDriver(path.toStdString(), driver, comm, terminal, keys, script));
        m_frame->SetFileChooser([path](const QString&, const QString&, const QString&) { return path; });
        m_frame->OnCommand(cmd::kConnectInstrument);
        ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    }

    // The page that command id opens, as a file name; the file must exist.
    QString PageOpenedBy(unsigned id)
    {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
        m_frame->OnCommand(id);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (recorder.m_urls.size() != 1)
            return QStringLiteral("%1 pages opened").arg(recorder.m_urls.size());
        const QString file = recorder.m_urls.first().toLocalFile();
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(CHelpManual::Directory()).absoluteFilePath());
        return QFileInfo(file).fileName();
    }

    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(HelpTest, EachHelpCommandOpensAnExistingPage)
{
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuFrame, cmd::kHelpFinder)->text(),
        QStringLiteral("&Help Topics"));
    struct Case {
        unsigned id;
        const char* page;
    };
    for (const Case& c : { Case { cmd::kHelpFinder, "index.html" }, Case { cmd::kDefaultHelp, "index.html" },
             Case { cmd::kHelp, "index.html" } })
        EXPECT_EQ(PageOpenedBy(c.id), QLatin1String(c.page)) << c.id;

    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    OpenInstrumentWindow(pty);
    EXPECT_EQ(PageOpenedBy(cmd::kHelp), QStringLiteral("instrument-window.html"));
    EXPECT_EQ(PageOpenedBy(cmd::kHelpFinder), QStringLiteral("index.html"));
    // Context help takes the window under the pointer; a widget inside the window counts as the window.
    QMdiSubWindow* child = m_frame->MdiArea()->subWindowList().first();
    EXPECT_EQ(CHelpManual::PageFor(child->widget()), QLatin1String(CHelpManual::kInstrumentPage));
    EXPECT_EQ(CHelpManual::PageFor(m_frame), QLatin1String(CHelpManual::kContentsPage));
    EXPECT_EQ(CHelpManual::PageFor(nullptr), QLatin1String(CHelpManual::kContentsPage));
    EXPECT_TRUE(QFileInfo(CHelpManual::PagePath(QLatin1String(CHelpManual::kTerminalPage))).isFile());
    m_frame->MdiArea()->closeAllSubWindows();
}

TEST_F(HelpTest, WithoutABrowserTheMessageSaysWhereTheManualIs)
{
    // The offscreen platform has no browser to hand the file to.
    vtest::MessageBoxAnswerer answerer;
    m_frame->OnCommand(cmd::kHelpFinder);
    ASSERT_TRUE(vtest::WaitUntil([&] { return !answerer.Texts().isEmpty(); }));
    EXPECT_TRUE(answerer.Texts().first().contains(CHelpManual::PagePath(QStringLiteral("index.html"))))
        << answerer.Texts().first().toStdString();
}

} // namespace

#include "HelpTest.moc"
