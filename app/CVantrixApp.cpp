// Start-up, command line, profile and exit of the application.
#include "app/CVantrixApp.h"
#include "session/SystemText.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/InstrumentTemplate.h"
#include "app/ProfileFormat.h"
#include "app/RecoveryFiles.h"
#include "app/TerminalTemplate.h"
#include "instrument/CVantrixView.h"
#include "records/DriverDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QString kSettings = QStringLiteral("Settings");

QString Key(const char* name)
{
    return kSettings + QLatin1Char('/') + QLatin1String(name);
}

// Paths are file-system bytes, not driver texts: they pass through the file-name encoding.
CString ToPath(const QString& text)
{
    return QStringToSystem(text);
}

QString FromPath(const CString& path)
{
    return SystemToQString(path);
}

// A profile value as text; a value that the INI reader split at commas is joined again.
QString ProfileText(const QSettings& profile, const QString& key)
{
    const QVariant value = profile.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

CVantrixApp::CVantrixApp()
    : m_pProfile(std::make_unique<QSettings>(ProfilePath(), ProfileFormat()))
{
}

CVantrixApp::~CVantrixApp()
{
    // Windows read the application's values while they close.
    m_pMainWnd.reset();
}

QString CVantrixApp::ProfilePath()
{
    QString dir = qEnvironmentVariable("VANTRIX_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath(QStringLiteral("Vantrix.ini"));
}

bool CVantrixApp::InitInstance(const QStringList& arguments)
{
    // The profile's recent files, and the driver directory when the profile names one.
    m_recentFiles.ReadList(*m_pProfile);
    const QString driverDirectory = ProfileText(*m_pProfile, Key("DriverDirectory"));
    if (!driverDirectory.isEmpty())
        SetDriverDirectoryOverride(ToPath(driverDirectory));

    // The instrument template first: Connect Instrument and File Open find it by that order.
    AddDocTemplate(MakeInstrumentTemplate(*this));
    AddDocTemplate(MakeTerminalTemplate(*this));

    m_rectWindow = ParseWindowRect(ProfileText(*m_pProfile, Key("Window")));
    m_pMainWnd = std::make_unique<CMainFrame>(*this);
    m_pMainWnd->ApplyWindowRect(m_rectWindow);

    m_strLastUsedDriver = ToPath(ProfileText(*m_pProfile, Key("LastUsedDriver")));
    m_strLastTerminalDriver = ToPath(ProfileText(*m_pProfile, Key("LastTerminalDriver")));

    ParseStartOptions(arguments);

    if (m_nCmdShow == ShowState::Minimized)
        m_pMainWnd->showMinimized();
    else
        m_pMainWnd->show();
    if (!m_strLastUsedDriver.empty() && m_bAutoConnect)
        ConnectStartDriver();
    // Option D and a driver opened from the file manager connect at start-up only: Connect Instrument
    // shows its dialog again afterwards.
    m_bAutoConnect = FALSE;
    if (m_bOpenTerminal)
        m_pMainWnd->CreateFromTemplate(CDocTemplate::kTerminal);
    ReopenRecoveredFiles();
    return true;
}

void CVantrixApp::ParseStartOptions(const QStringList& arguments)
{
    m_bAutoConnect = FALSE;
    m_bOpenTerminal = false;
    m_bStartDriverNamed = true;
    for (const QString& argument : arguments) {
        // A driver file by its path, as a file manager passes it: an instrument driver is connected at
        // start-up as with D, a terminal driver is opened in a terminal window.
        if (!argument.startsWith(QLatin1Char('-')) && QFileInfo(argument).isFile()) {
            const QString suffix = QFileInfo(argument).suffix().toLower();
            if (suffix == QLatin1String("tbb")) {
                m_strLastUsedDriver = ToPath(QFileInfo(argument).absoluteFilePath());
                m_bAutoConnect = TRUE;
                continue;
            }
            if (suffix == QLatin1String("drv")) {
                m_strLastTerminalDriver = ToPath(QFileInfo(argument).absoluteFilePath());
                m_bOpenTerminal = true;
                continue;
            }
        }
        QString rest = argument;
        if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        if (rest.isEmpty())
            continue;
        const QChar letter = rest[0];
        rest.remove(0, 1);
        if (letter == QLatin1Char('D')) {
            m_strLastUsedDriver = DriverPath(ToPath(rest));
            m_bAutoConnect = TRUE;
            m_bStartDriverNamed = !rest.isEmpty();
        } else if (letter == QLatin1Char('S')) {
            if (rest == QLatin1String("minimize"))
                m_nCmdShow = ShowState::Minimized;
        }
        // Anything else would go to the automation server switches, which this build leaves out.
    }
}

void CVantrixApp::ReopenRecoveredFiles()
{
    const QStringList files = m_pProfile->value(Key("RecoveredFiles")).toStringList();
    if (files.isEmpty())
        return;
    m_pProfile->remove(Key("RecoveredFiles"));
    m_pProfile->sync();
    QStringList opened;
    QStringList named;
    for (const QString& path : files) {
        if (!QFileInfo::exists(path))
            continue;
        if (!IsReopenedAtStart(path)) {
            named << QFileInfo(path).fileName();
            continue;
        }
        opened << QFileInfo(path).fileName();
        m_pMainWnd->OpenRecoveredFile(path);
    }
    const QString text = RecoveredFilesText(opened, named);
    if (!text.isEmpty())
        m_pMainWnd->SetPaneText(IFrameServices::kMessagePane, text);
}

QString CVantrixApp::RecoveryFilePath(const QString& name)
{
    // Everything one exit keeps carries the same time.
    if (!m_recoveryTime.isValid())
        m_recoveryTime = QDateTime::currentDateTime();
    return RecoveryPath(name, m_recoveryTime);
}

void CVantrixApp::KeepRecoveredFile(const QString& path)
{
    m_recoveredFiles << path;
}

void CVantrixApp::ConnectStartDriver()
{
    // -D without a name gives the driver directory itself, which no window can read or write: the window
    // works without a driver file.
    const QString path = FromPath(m_strLastUsedDriver);
    CChildFrame* child = m_pMainWnd->ConnectDriver(m_bStartDriverNamed ? m_strLastUsedDriver : CString());
    auto* view = child ? qobject_cast<CVantrixView*>(child->widget()) : nullptr;
    if (!view)
        return;
    QString note;
    if (!m_bStartDriverNamed) {
        note = QStringLiteral(
            "-D names no driver file: this window uses default settings and writes no driver "
            "when it closes.");
    } else if (!QFileInfo::exists(path)) {
        const QString name = QFileInfo(path).fileName();
        note
            = QStringLiteral("%1 does not exist: this window uses default settings and saves them as %1 when "
                             "it closes.")
                  .arg(name);
    }
    if (!note.isEmpty())
        view->ConnectionPanel().AddMessage(CMessageBar::Kind::Information, note);
}

CRect CVantrixApp::ParseWindowRect(const QString& text)
{
    CRect rect;
    if (text.isEmpty())
        return rect;
    int values[4] = { 0, 0, 0, 0 };
    const QByteArray bytes = text.toLatin1();
    std::sscanf(bytes.constData(), "%d %d %d %d", &values[0], &values[1], &values[2], &values[3]);
    rect.left = values[0];
    rect.top = values[1];
    rect.right = values[2];
    rect.bottom = values[3];
    return rect;
}

QString CVantrixApp::FormatWindowRect(const CRect& rect)
{
    return QString::asprintf("%d %d %d %d", rect.left, rect.top, rect.right, rect.bottom);
}

void CVantrixApp::ExitInstance()
{
    m_pMainWnd.reset();
    m_pProfile->setValue(Key("Window"), FormatWindowRect(m_rectWindow));
    m_pProfile->setValue(Key("LastUsedDriver"), FromPath(m_strLastUsedDriver));
    m_pProfile->setValue(Key("LastTerminalDriver"), FromPath(m_strLastTerminalDriver));
    if (!m_recoveredFiles.isEmpty())
        m_pProfile->setValue(Key("RecoveredFiles"), m_recoveredFiles);
    m_recentFiles.WriteList(*m_pProfile);
    m_pProfile->sync();
}

void CVantrixApp::AddToRecentFileList(const QString& path)
{
    m_recentFiles.Add(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    m_recentFiles.WriteList(*m_pProfile);
    if (m_pMainWnd)
        m_pMainWnd->UpdateRecentFileMenus();
}

int CVantrixApp::GetProfileInt(const char* section, const char* key, int fallback) const
{
    const QString text
        = ProfileText(*m_pProfile, QLatin1String(section) + QLatin1Char('/') + QLatin1String(key)).trimmed();
    if (text.isEmpty())
        return fallback;
    // Like the Windows profile reader: the leading decimal digits count, anything after them is ignored.
    return std::atoi(text.toLatin1().constData());
}

CString CVantrixApp::GetProfileString(const char* section, const char* key, const CString& fallback) const
{
    const QString text
        = ProfileText(*m_pProfile, QLatin1String(section) + QLatin1Char('/') + QLatin1String(key));
    // The profile's texts are the system's (a printer's name to match), not driver texts.
    return text.isEmpty() ? fallback : QStringToSystem(text);
}

QString CVantrixApp::GetProfileText(const QString& section, const QString& key, const QString& fallback) const
{
    const QString full = section + QLatin1Char('/') + key;
    return m_pProfile->contains(full) ? ProfileText(*m_pProfile, full) : fallback;
}

void CVantrixApp::WriteProfileText(const QString& section, const QString& key, const QString& value)
{
    m_pProfile->setValue(section + QLatin1Char('/') + key, value);
    m_pProfile->sync();
}

PortMap CVantrixApp::GetPortMap() const
{
    PortMap map;
    m_pProfile->beginGroup(QStringLiteral("Ports"));
    for (const QString& key : m_pProfile->childKeys())
        map[key.toStdString()] = ToPath(ProfileText(*m_pProfile, key));
    m_pProfile->endGroup();
    return map;
}

QPrinter& CVantrixApp::SharedPrinter()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}
