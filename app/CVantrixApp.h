// The application object: start-up and exit, the profile, the document templates, and the values that
// the main frame and the windows share.
#pragma once

#include "app/CDocTemplate.h"
#include "app/CRecentFileList.h"
#include "session/CSharedAppState.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <climits>
#include <memory>
#include <vector>

class CMainFrame;
class QPrinter;
class QSettings;

// A window rectangle as the profile keeps it: left, top, right, bottom.
struct CRect {
    static constexpr int kUseDefault = INT_MIN; // the platform chooses position and size

    int left = kUseDefault;
    int top = kUseDefault;
    int right = 0;
    int bottom = 0;

    bool IsDefault() const { return left == kUseDefault; }
    bool operator==(const CRect&) const = default;
};

class CVantrixApp : public QObject, public CSharedAppState {
    Q_OBJECT
public:
    enum class ShowState { Normal, Minimized, Maximized };

    CVantrixApp();
    ~CVantrixApp() override;

    // The start-up steps; `arguments` are the command-line arguments after the program name. FALSE
    // ends the program.
    bool InitInstance(const QStringList& arguments);
    // Writes "Window", "LastUsedDriver" and "LastTerminalDriver" and lets go of the main frame.
    void ExitInstance();

    // Reads the options D (driver to connect at once) and S ("minimize"), and a driver file given by its
    // path (*.tbb connected at once, *.drv opened in a terminal window at once).
    void ParseStartOptions(const QStringList& arguments);

    // "%d %d %d %d": the numbers from the first one that is missing or does not parse on are 0; an
    // empty text gives the default rectangle.
    static CRect ParseWindowRect(const QString& text);
    static QString FormatWindowRect(const CRect& rect);

    // Vantrix.ini in $VANTRIX_CONFIG_DIR when that is set, else in the user's configuration folder.
    static QString ProfilePath();
    QSettings& Profile() { return *m_pProfile; }

    std::vector<CDocTemplate>& Templates() { return m_templates; }
    void AddDocTemplate(CDocTemplate docTemplate) { m_templates.push_back(std::move(docTemplate)); }
    CRecentFileList& RecentFiles() { return m_recentFiles; }
    void AddToRecentFileList(const QString& path) override;
    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }

    // CSharedAppState
    int GetProfileInt(const char* section, const char* key, int fallback) const override;
    CString GetProfileString(const char* section, const char* key, const CString& fallback) const override;
    QString GetProfileText(
        const QString& section, const QString& key, const QString& fallback) const override;
    void WriteProfileText(const QString& section, const QString& key, const QString& value) override;
    PortMap GetPortMap() const override;
    QPrinter& SharedPrinter() override;
    QString RecoveryFilePath(const QString& name) override;
    void KeepRecoveredFile(const QString& path) override;

    CRect m_rectWindow;
    CString m_strLastTerminalDriver;
    BOOL m_bAutoConnect = FALSE;
    // A terminal driver was given by its path: start-up opens it in a terminal window.
    bool m_bOpenTerminal = false;
    // What an exit that nobody could be asked about kept in the recovery folder; the next start opens it.
    QStringList m_recoveredFiles;
    // Option D named a file (not "-D" alone).
    bool m_bStartDriverNamed = true;
    ShowState m_nCmdShow = ShowState::Normal;

private:
    // The start-up's connect of option D (or of a driver given by its path), and what the window says of
    // a driver that is not there.
    void ConnectStartDriver();
    // What the last exit kept in the recovery folder, opened again and said in pane 0.
    void ReopenRecoveredFiles();

    // The time of the exit that keeps files in the recovery folder, once it has kept one.
    QDateTime m_recoveryTime;
    std::unique_ptr<QSettings> m_pProfile;
    std::vector<CDocTemplate> m_templates;
    CRecentFileList m_recentFiles;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
