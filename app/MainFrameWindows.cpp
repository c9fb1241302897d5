// The main frame's commands that open windows: Connect Instrument and Terminal Emulation with their file
// dialogs, windows made from a template, their place in the workspace, File New and Print Setup.
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CTextView.h"
#include "app/InstrumentTemplate.h"
#include "instrument/CNewWindowView.h"
#include "instrument/CVantrixView.h"
#include "records/DriverDirectory.h"
#include "res/Strings.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/SystemText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QStyle>

#include <algorithm>

QString CMainFrame::ChooseOpenFile(unsigned filterId, const QString& title)
{
    // "ext\nDescription (*.ext)|*.ext||": the default extension, then the filter.
    const QStringList parts = StringTableText(filterId).split(QLatin1Char('\n'));
    const QStringList filters = FileDialogFilters(parts.value(1));
    const QString dir = SystemToQString(DriverDirectory());
    if (m_chooseFile)
        return m_chooseFile(title, dir, filters.join(QStringLiteral(";;")));
    QFileDialog dialog(this, title, dir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(parts.value(0) == QLatin1String("*") ? QString() : parts.value(0));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

void CMainFrame::OnConnectInstrument(bool ask)
{
    m_app.m_bConnectRequested = TRUE;
    if (ask || !m_app.m_bAutoConnect) {
        const QString path
            = ChooseOpenFile(strid::kInstrumentDriverFilter, QStringLiteral("Connect Instrument"));
        if (path.isEmpty())
            return;
        m_app.m_strLastUsedDriver = QStringToSystem(path);
    }
    ConnectDriver(m_app.m_strLastUsedDriver);
}

CChildFrame* CMainFrame::ConnectDriver(const CString& driverPath)
{
    // The window gets the driver and the request it was made for; the application keeps its copy of
    // the path for the profile.
    m_app.m_bConnectRequested = TRUE;
    return CreateInstrumentWindow(m_app, *this, driverPath, true);
}

void CMainFrame::OnTerminalEmulation()
{
    const QString path = ChooseOpenFile(strid::kTerminalDriverFilter, QStringLiteral("Terminal Emulation"));
    if (path.isEmpty())
        return;
    m_app.m_strLastTerminalDriver = QStringToSystem(path);
    CreateFromTemplate(CDocTemplate::kTerminal);
}

CChildFrame* CMainFrame::CreateFromTemplate(unsigned resourceId, const QString& path)
{
    auto& templates = m_app.Templates();
    if (templates.empty())
        return nullptr;
    const QString name = DocStringField(LoadString(resourceId), 2);
    CDocTemplate* chosen = &templates.back();
    for (CDocTemplate& t : templates) {
        if (t.FileNewName() == name) {
            chosen = &t;
            break;
        }
    }
    return chosen->OpenDocumentFile(*this, path);
}

namespace {

// What Shift+F1 says of a window's main control.
void DescribeForWhatsThis(QWidget* view)
{
    // The terminal window describes its screen itself once it has made it.
    if (qobject_cast<CTextView*>(view)) {
        view->setWhatsThis(QStringLiteral("A text file on no port: edit it, save it and print it."));
    } else if (qobject_cast<CVantrixView*>(view)) {
        view->setWhatsThis(QStringLiteral("What the instrument sends, rewritten by the driver's script. "
                                          "Read-only while connected; Connect > "
                                          "Disconnect Instrument makes it editable."));
    } else if (qobject_cast<CNewWindowView*>(view)) {
        view->setWhatsThis(QStringLiteral("Another window on an instrument window's text: the same lines as "
                                          "they arrive, read-only; the port and the commands are the first "
                                          "window's."));
    }
}

} // namespace

void CMainFrame::AddChild(CChildFrame* child)
{
    DescribeForWhatsThis(child->widget());
    m_pMdiArea->addSubWindow(child);
    // A new window takes three quarters of the workspace, as the platform's default child size would,
    // and opens one title bar below and right of the window opened before it; one that would reach
    // past the workspace starts again at its top left.
    const QSize area = m_pMdiArea->viewport()->size();
    const QSize size(std::min(area.width(), std::max(420, area.width() * 3 / 4)),
        std::min(area.height(), std::max(260, area.height() * 3 / 4)));
    child->resize(size);
    const int step = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child);
    if (m_pMdiArea->subWindowList().size() <= 1)
        m_ptNextChild = QPoint(0, 0);
    if (m_ptNextChild.x() + size.width() > area.width() || m_ptNextChild.y() + size.height() > area.height())
        m_ptNextChild = QPoint(0, 0);
    // Moved before it shows, so that the workspace's own placement leaves it there.
    child->move(m_ptNextChild);
    m_ptNextChild += QPoint(step, step);
    child->show();
    // When the last window is gone the frame's own menu comes back, whatever the workspace reports.
    connect(child, &QObject::destroyed, this, [this] {
        if (m_pMdiArea->subWindowList().isEmpty())
            OnSubWindowActivated(nullptr);
    });
    // A document saved under a new name shows it in the frame's title too.
    connect(child, &QWidget::windowTitleChanged, this, [this, child](const QString& title) {
        if (child == m_pActiveChild)
            setWindowTitle(StringTableText(strid::kMainFrameTitle) + QStringLiteral(" - ") + title);
    });
    m_pMdiArea->setActiveSubWindow(child);
    // Activation may be reported late on some platforms; make the menus follow at once.
    OnSubWindowActivated(child);
}

CVantrixView* CMainFrame::ActiveInstrumentView() const
{
    QWidget* widget = m_pActiveChild ? m_pActiveChild->widget() : nullptr;
    if (auto* view = qobject_cast<CVantrixView*>(widget))
        return view;
    auto* window = qobject_cast<CNewWindowView*>(widget);
    return window ? window->Source() : nullptr;
}

CChildFrame* CMainFrame::OnWindowNew()
{
    CVantrixView* source = ActiveInstrumentView();
    if (!source)
        return nullptr;
    auto* view = new CNewWindowView(*source);
    auto* child = new CChildFrame(view, view);
    AddChild(child);
    // The first window is ":1" now.
    source->UpdateWindowTitles();
    return child;
}

void CMainFrame::OnFileNew()
{
    QStringList names;
    std::vector<CDocTemplate*> creatable;
    for (CDocTemplate& t : m_app.Templates()) {
        if (t.CanCreate()) {
            names << t.FileNewName();
            creatable.push_back(&t);
        }
    }
    if (creatable.empty())
        return;
    CDocTemplate* chosen = creatable.front();
    if (creatable.size() > 1) {
        bool ok = false;
        const QString name = QInputDialog::getItem(
            this, QStringLiteral("New"), QStringLiteral("&New"), names, 0, false, &ok);
        if (!ok)
            return;
        chosen = creatable[static_cast<std::size_t>(names.indexOf(name))];
    }
    chosen->OpenDocumentFile(*this, QString());
}

void CMainFrame::OnPrintSetup()
{
    QPageSetupDialog dialog(&m_app.SharedPrinter(), this);
    dialog.exec();
}
