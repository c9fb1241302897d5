// The main frame: bars, panes, command routing, the frame's own commands and closing; its menus, recent
// files, windows and driver commands are in MainFrame*.cpp and DriverMenu.cpp.
#include "app/CMainFrame.h"

#include "app/CAboutDlg.h"
#include "app/CChildFrame.h"
#include "app/CFunctionKeyBar.h"
#include "app/CHelpManual.h"
#include "app/CLockIndicators.h"
#include "app/CWorkbookPlacer.h"
#include "res/Strings.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/IChildView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>

CMainFrame::CMainFrame(CVantrixApp& app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setWindowTitle(StringTableText(strid::kMainFrameTitle));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pMdiArea = new QMdiArea(central);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_pMdiArea, 1);
    // The function-key bar sits at the bottom of the frame, above the status bar.
    m_pKeyBar = new CFunctionKeyBar(central);
    layout->addWidget(m_pKeyBar);
    setCentralWidget(central);
    connect(m_pKeyBar, &CFunctionKeyBar::KeyClicked, this, [this](unsigned id) { OnCommand(id); });
    m_pKeyBar->AddShortcuts(this);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    CreateToolBar();
    CreateStatusBar();
    CreateMenus();
    CreateAccelerators();
    // Shift+F1 (What's This?) and a click name what a control is for.
    m_pMdiArea->setWhatsThis(QStringLiteral(
        "The workspace: one window per instrument (its received text), terminal (its screen) or text file. "
        "Connect Instrument and Terminal Emulation open them."));
    m_pKeyBar->setWhatsThis(
        QStringLiteral("The function keys F1 to F8 of the active window's driver: each sends "
                       "its command to the line. Extras > Options sets them."));
    m_pMessagePane->setWhatsThis(QStringLiteral("Prompts, and what a command just did or could not do."));
    m_pCountPane->setWhatsThis(QStringLiteral(
        "The bytes received, when the profile asks for them, or the progress of a file being sent."));
    for (QLabel* indicator : m_pIndicator)
        indicator->setWhatsThis(QStringLiteral(
            "Caps Lock, Num Lock and Scroll Lock; while a file is sent, its elapsed time in the last pane."));

    ShowFunctionKeyBar(FALSE);
    SetPaneText(kCountPane, QString());

    // The workbook window opens beside this one and leaves the focus where it was.
    new CWorkbookPlacer(this);

    // The toolbar follows the state of the commands, as the menus do when they open.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateToolBarState);
    idle->start(250);
}

CMainFrame::~CMainFrame()
{
    // Close what is left (the normal exit has closed every window already) while the frame still works.
    // Windows closed already may still wait for their deferred deletion; none may call back into a frame
    // that is being destroyed.
    for (CChildFrame* child : m_pMdiArea->findChildren<CChildFrame*>()) {
        // Cuts the title and destroyed connections made in AddChild, which would otherwise call
        // into the frame while it is being taken down.
        disconnect(child, nullptr, this, nullptr);
        child->close();
        // Deletes at once instead of waiting for the deferred deletion that closing requests, and
        // does so even if the view refused to close.
        delete child;
    }
}

// Restores a stored placement. A rectangle from 100 to 900 across and 50 to 650 down gives 800 by
// 600 pixels at (100, 50); one from 100 to 100 has no width, so the window moves to its corner and
// gets the default size.
void CMainFrame::ApplyWindowRect(const CRect& rect)
{
    const QSize defaultSize(1024, 720);
    // Without a stored placement just the size is set, and the position is left to the window
    // system.
    if (rect.IsDefault()) {
        resize(defaultSize);
        return;
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A rectangle without area would give an unusable window: keep its place, take the default size.
    if (width > 0 && height > 0)
        setGeometry(rect.left, rect.top, width, height);
    else {
        move(rect.left, rect.top);
        resize(defaultSize);
    }
}

// ---- Bars ------------------------------------------------------------------------------------------

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Toolbar"));
    m_pToolBar->setObjectName(QStringLiteral("128"));
    m_pToolBar->setIconSize(QSize(16, 15));
    struct Button {
        unsigned id;
        const char* theme;
        QStyle::StandardPixmap fallback;
        const char* text;
    };
    const Button buttons[] = {
        { cmd::kFileOpen, "document-open", QStyle::SP_DialogOpenButton, "Open" },
        { cmd::kFileSave, "document-save", QStyle::SP_DialogSaveButton, "Save" },
        { 0, nullptr, QStyle::SP_CustomBase, nullptr },
        { cmd::kEditCut, "edit-cut", QStyle::SP_CustomBase, "Cut" },
        { cmd::kEditCopy, "edit-copy", QStyle::SP_CustomBase, "Copy" },
        { cmd::kEditPaste, "edit-paste", QStyle::SP_CustomBase, "Paste" },
        { 0, nullptr, QStyle::SP_CustomBase, nullptr },
        { cmd::kFilePrint, "document-print", QStyle::SP_CustomBase, "Print" },
        { cmd::kAppAbout, "help-about", QStyle::SP_MessageBoxInformation, "About" },
        { cmd::kContextHelp, "help-contextual", QStyle::SP_TitleBarContextHelpButton, "Help" },
    };
    for (const Button& b : buttons) {
        // An id of 0 marks a separator in the table, so no real command in it may have that id.
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QIcon icon = QIcon::fromTheme(QLatin1String(b.theme));
        // SP_CustomBase in the table means "no fallback": without a theme icon such a button has
        // just its text.
        if (icon.isNull() && b.fallback != QStyle::SP_CustomBase)
            icon = style()->standardIcon(b.fallback);
        // These actions belong to no menu set, hence the null; m_toolActions keeps them by command
        // id for UpdateToolBarState.
        QAction* action = MakeAction(nullptr, b.id, QLatin1String(b.text), m_pToolBar);
        action->setIcon(icon);
        m_pToolBar->addAction(action);
        m_toolActions.insert(b.id, action);
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_pMessagePane = new QLabel(bar);
    m_pMessagePane->setObjectName(QStringLiteral("pane0"));
    m_strRestingMessage = StringTableText(strid::kIdleMessage);
    m_pMessagePane->setText(m_strRestingMessage);
    bar->addWidget(m_pMessagePane, 1);

    // Pane 1 shows counts and, during a file transfer, the progress bar.
    m_pCountPane = new QWidget(bar);
    m_pCountPane->setObjectName(QStringLiteral("pane1"));
    m_pCountPane->setFixedWidth(kCountPaneWidth);
    auto* paneLayout = new QHBoxLayout(m_pCountPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_pCountLabel = new QLabel(m_pCountPane);
    m_pCountLabel->setObjectName(QStringLiteral("pane1Text"));
    // "%8d" right-aligns in eight characters; a fixed-pitch font keeps that visible.
    m_pCountLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pProgress = new QProgressBar(m_pCountPane);
    m_pProgress->setRange(0, 100);
    m_pProgress->hide();
    paneLayout->addWidget(m_pCountLabel);
    paneLayout->addWidget(m_pProgress);
    bar->addPermanentWidget(m_pCountPane);

    // CAP, NUM and SCRL show the lock keys where the window system tells their states, and stay empty
    // where it does not; pane 4 shows the elapsed time of a file transfer instead while a window has it.
    const unsigned ids[3] = { strid::kIndicatorCaps, strid::kIndicatorNum, strid::kIndicatorScrl };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(i + 2));
        const QString sample = StringTableText(ids[i]);
        label->setMinimumWidth(
            label->fontMetrics().horizontalAdvance(i == 2 ? QStringLiteral("00:00:00") : sample) + 8);
        label->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(label);
        m_pIndicator[i] = label;
    }
    m_pLockIndicators = new CLockIndicators(
        MakeKeyboardLocks(), [this](const KeyboardLockStates& states) { ShowLockStates(states); }, this);
}

void CMainFrame::ShowLockStates(const KeyboardLockStates& states)
{
    const bool on[3] = { states.caps, states.num, states.scroll };
    const unsigned ids[3] = { strid::kIndicatorCaps, strid::kIndicatorNum, strid::kIndicatorScrl };
    for (int i = 0; i < 3; ++i) {
        m_strLockText[i] = on[i] ? StringTableText(ids[i]) : QString();
        if (!m_bPaneBorrowed[i])
            m_pIndicator[i]->setText(m_strLockText[i]);
    }
}

BOOL CMainFrame::SetFunctionKeyText(unsigned id, const CString& text)
{
    return m_pKeyBar->SetCaption(id, Cp1252ToQString(text)) ? TRUE : FALSE;
}

int CMainFrame::GetFunctionKeyText(unsigned id, CString& text) const
{
    if (!m_pKeyBar->Button(id))
        return -1;
    text = QStringToCp1252(m_pKeyBar->Caption(id));
    return static_cast<int>(text.size());
}

void CMainFrame::SetFunctionKeyTip(unsigned id, const QString& command)
{
    m_pKeyBar->SetCommandTip(id, command);
}

void CMainFrame::ShowFunctionKeyBar(BOOL show)
{
    m_pKeyBar->setVisible(show != FALSE);
    // Showing or hiding only schedules a new layout. Activating it now gives the bar its final
    // size, which LayoutButtons reads on the next step.
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    m_pKeyBar->LayoutButtons();
}

// Writes a pane for a window. Panes 2 to 4 are shared with the lock keys: text borrows the pane,
// and empty text returns it to the lock indicator. Other numbers are ignored.
void CMainFrame::SetPaneText(int pane, const QString& text)
{
    switch (pane) {
    case kMessagePane:
        // What a window writes here stays after a fly-by prompt, so a failure is not wiped by the mouse.
        m_strRestingMessage = text;
        m_pMessagePane->setText(text);
        break;
    case kCountPane:
        m_pCountLabel->setText(text);
        break;
    case 2:
    case 3:
    case 4:
        // A window's text holds the pane until the window empties it again.
        m_bPaneBorrowed[pane - 2] = !text.isEmpty();
        m_pIndicator[pane - 2]->setText(text.isEmpty() ? m_strLockText[pane - 2] : text);
        break;
    default:
        break;
    }
}

QString CMainFrame::GetPaneText(int pane) const
{
    switch (pane) {
    case kMessagePane:
        return m_pMessagePane->text();
    case kCountPane:
        return m_pCountLabel->text();
    case 2:
    case 3:
    case 4:
        return m_pIndicator[pane - 2]->text();
    default:
        return {};
    }
}

QString CMainFrame::FormatCount(std::intptr_t count)
{
    // Pads to eight characters, so 1234 becomes four spaces and "1234"; a longer number is not
    // cut.
    return QString::asprintf("%8d", static_cast<int>(count));
}

void CMainFrame::PostReceivedCount(std::intptr_t count)
{
    // Queued, so the caller returns at once and the label is changed later in the frame's own
    // thread, as Qt requires for widgets. With the frame as context, a call still waiting when the
    // frame is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this, count] { SetPaneText(kCountPane, FormatCount(count)); }, Qt::QueuedConnection);
}

void CMainFrame::ShowProgress(int percent)
{
    m_pCountLabel->hide();
    // Values outside the range are pulled in, so 130 shows as 100 and -5 as 0; QProgressBar would
    // ignore them and keep its old value.
    m_pProgress->setValue(std::clamp(percent, 0, 100));
    m_pProgress->show();
}

void CMainFrame::HideProgress()
{
    // The progress bar and the count label share one pane, so each must be hidden when the other
    // is shown.
    m_pProgress->hide();
    m_pCountLabel->show();
}

// ---- Command routing -------------------------------------------------------------------------------

IChildView* CMainFrame::ActiveView() const
{
    // Gives null when no child is active, and also when the active window is not a CChildFrame, so
    // callers have to check the result.
    auto* child = qobject_cast<CChildFrame*>(m_pActiveChild.data());
    return child ? child->View() : nullptr;
}

// Asks the active view first, then the frame, in the same order in which OnCommand carries
// commands out. The two must agree, or an item would show the state of one handler and run the
// other.
CCmdUI CMainFrame::UpdateCommand(unsigned id)
{
    CCmdUI ui;
    if (IChildView* view = ActiveView(); view && view->OnUpdateCommand(id, ui))
        return ui;
    // Starts afresh, because a view that declined the command may have altered the state already.
    ui = CCmdUI {};
    if (OnFrameUpdate(id, ui))
        return ui;
    // A command that nobody handles is disabled.
    ui.enabled = false;
    return ui;
}

// Single entry point for menus, toolbar, accelerators and function keys. The view may take the
// command by returning true; what it declines goes to the frame.
void CMainFrame::OnCommand(unsigned id)
{
    // Asked again at the moment of use: accelerators and function keys are not greyed out, and a
    // toolbar button may lag behind by one timer interval.
    if (!UpdateCommand(id).enabled)
        return;
    if (IChildView* view = ActiveView(); view && view->OnCommand(id))
        return;
    OnFrameCommand(id);
}

bool CMainFrame::OnFrameUpdate(unsigned id, CCmdUI& ui)
{
    switch (id) {
    case cmd::kConnectInstrument:
    case cmd::kConnectAnother:
    case cmd::kTerminalEmulation:
    case cmd::kOpenTerminal:
    case cmd::kAddInstrument:
    case cmd::kModifyInstrument:
    case cmd::kAddTerminal:
    case cmd::kModifyTerminal:
    case cmd::kFileNew:
    case cmd::kFileOpen:
    case cmd::kFilePrintSetup:
    case cmd::kAppExit:
    case cmd::kAppAbout:
    case cmd::kHelpFinder:
    case cmd::kContextHelp:
    case cmd::kHelp:
    case cmd::kDefaultHelp:
        return true;
    case cmd::kViewToolbar:
        ui.checked = m_pToolBar->isVisible();
        return true;
    case cmd::kViewStatusBar:
        ui.checked = statusBar()->isVisible();
        return true;
    case cmd::kWindowNew:
        ui.enabled = ActiveInstrumentView() != nullptr;
        return true;
    case cmd::kFileClose:
    case cmd::kWindowCascade:
    case cmd::kWindowTileHorz:
    case cmd::kWindowArrange:
        ui.enabled = m_pActiveChild != nullptr;
        return true;

    default:
        if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + CRecentFileList::kSize)
            return true;
        return false;
    }
}

bool CMainFrame::OnFrameCommand(unsigned id)
{
    switch (id) {
    case cmd::kConnectInstrument:
        OnConnectInstrument();
        return true;
    case cmd::kConnectAnother:
        OnConnectInstrument(true);
        return true;
    case cmd::kTerminalEmulation:
    case cmd::kOpenTerminal:
        OnTerminalEmulation();
        return true;
    case cmd::kAddInstrument:
    case cmd::kModifyInstrument:
    case cmd::kAddTerminal:
    case cmd::kModifyTerminal:
        OnDriverCommand(id);
        return true;
    case cmd::kFileNew:
        OnFileNew();
        return true;
    case cmd::kFileOpen:
        OnFileOpen();
        return true;
    case cmd::kFilePrintSetup:
        OnPrintSetup();
        return true;
    case cmd::kAppExit:
        close();
        return true;
    case cmd::kAppAbout: {
        CAboutDlg about(this);
        about.exec();
        return true;
    }
    case cmd::kHelpFinder:
    case cmd::kDefaultHelp:
        CHelpManual::Open(QLatin1String(CHelpManual::kContentsPage), this);
        return true;
    case cmd::kHelp:
        CHelpManual::Open(CHelpManual::PageFor(m_pActiveChild), this);
        return true;
    case cmd::kContextHelp:
        // The pointer becomes a question mark; the next click shows the text of what it clicks on.
        QWhatsThis::enterWhatsThisMode();
        return true;
    case cmd::kViewToolbar:
        m_pToolBar->setVisible(!m_pToolBar->isVisible());
        return true;
    case cmd::kViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        return true;
    case cmd::kFileClose:
        if (m_pActiveChild)
            m_pActiveChild->close();
        return true;
    case cmd::kWindowNew:
        OnWindowNew();
        return true;
    case cmd::kWindowCascade:
        m_pMdiArea->cascadeSubWindows();
        return true;
    case cmd::kWindowTileHorz:
        m_pMdiArea->tileSubWindows();
        return true;
    case cmd::kWindowArrange:
        // Minimised windows line up again along the bottom when the workspace re-tiles its icons.
        for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
            if (window->isMinimized())
                window->showMinimized();
        }
        return true;
    default:
        if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + CRecentFileList::kSize) {
            OnRecentFile(static_cast<int>(id - cmd::kFileMruFirst));
            return true;
        }
        return false;
    }
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    // The workspace reports "none" while the whole frame is inactive (a dialog is open); the current
    // child stays the active one for the menus then.
    if (!window)
        window = m_pMdiArea->currentSubWindow();
    // A window that is going away no longer counts.
    if (window && !m_pMdiArea->subWindowList().contains(window))
        window = nullptr;
    if (window && window == m_pActiveChild)
        return;
    if (IChildView* old = ActiveView())
        old->OnActivateView(false);
    m_pActiveChild = window;
    const QString title = StringTableText(strid::kMainFrameTitle);
    if (IChildView* view = ActiveView()) {
        SwitchMenu(view->MenuId());
        view->OnActivateView(true);
        setWindowTitle(title + QStringLiteral(" - ") + ChildWindowTitle(*view));
    } else {
        SwitchMenu(kMenuFrame);
        setWindowTitle(title);
    }
}

// ---- Events ----------------------------------------------------------------------------------------

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Fly-by prompts go to pane 0; leaving an item brings back the idle prompt.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        m_pMessagePane->setText(tip.isEmpty() ? m_strRestingMessage : tip);
        // Handled here completely. QMainWindow would show the tip as a temporary status-bar
        // message, which covers the panes on the left.
        return true;
    }
    return QMainWindow::event(event);
}
