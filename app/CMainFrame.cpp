// The main frame: bars, panes, menus, command routing and the frame's own commands.
#include "app/CMainFrame.h"

#include "app/CAboutDlg.h"
#include "app/CChildFrame.h"
#include "app/CFunctionKeyBar.h"
#include "app/CHelpManual.h"
#include "app/CLockIndicators.h"
#include "app/InstrumentTemplate.h"
#include "app/TerminalTemplate.h"
#include "records/DriverDirectory.h"
#include "res/Strings.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"
#include "session/FileDialogFilter.h"
#include "session/IChildView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Status-bar prompt and tooltip ("prompt\ntooltip") of the standard commands, which have no entry in the
// program's string table.
QString StandardPrompt(unsigned id)
{
    switch (id) {
    case cmd::kFileNew:
        return QStringLiteral("Create a new document\nNew");
    case cmd::kFileOpen:
        return QStringLiteral("Open an existing document\nOpen");
    case cmd::kFileClose:
        return QStringLiteral("Close the active document\nClose");
    case cmd::kFileSave:
        return QStringLiteral("Save the active document\nSave");
    case cmd::kFileSaveAs:
        return QStringLiteral("Save the active document with a new name\nSave As");
    case cmd::kFilePrintSetup:
        return QStringLiteral("Change the printer and printing options\nPrint Setup");
    case cmd::kFilePrint:
        return QStringLiteral("Print the active document\nPrint");
    case cmd::kFilePrintPreview:
        return QStringLiteral("Display full pages\nPrint Preview");
    case cmd::kAppExit:
        return QStringLiteral("Quit the application; prompts to save documents\nExit");
    case cmd::kAppAbout:
        return QStringLiteral("Display program information, version number and copyright\nAbout");
    case cmd::kHelpFinder:
        return QStringLiteral("List Help topics\nHelp Topics");
    case cmd::kContextHelp:
        return QStringLiteral("Display help for the window under the pointer\nHelp");
    case cmd::kHelp:
        return QStringLiteral("Display help for current task or command\nHelp");
    case cmd::kEditUndo:
        return QStringLiteral("Undo the last action\nUndo");
    case cmd::kEditCut:
        return QStringLiteral("Cut the selection and put it on the Clipboard\nCut");
    case cmd::kEditCopy:
        return QStringLiteral("Copy the selection and put it on the Clipboard\nCopy");
    case cmd::kEditPaste:
        return QStringLiteral("Insert Clipboard contents\nPaste");
    case cmd::kViewToolbar:
        return QStringLiteral("Show or hide the toolbar\nToggle ToolBar");
    case cmd::kViewStatusBar:
        return QStringLiteral("Show or hide the status bar\nToggle StatusBar");
    case cmd::kWindowCascade:
        return QStringLiteral("Arrange windows so they overlap\nCascade Windows");
    case cmd::kWindowTileHorz:
        return QStringLiteral("Arrange windows as non-overlapping tiles\nTile Windows");
    case cmd::kWindowArrange:
        return QStringLiteral("Arrange icons at the bottom of the window\nArrange Icons");
    default:
        if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + CRecentFileList::kSize)
            return QStringLiteral("Open this document");
        return {};
    }
}

// The prompt of command id: the program's string table first, then the standard texts.
QString Prompt(unsigned id)
{
    const CString text = LoadString(id);
    return text.empty() ? StandardPrompt(id) : Cp1252ToQString(text);
}

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

CMainFrame::CMainFrame(CVantrixApp& app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setWindowTitle(Cp1252ToQString(LoadString(strid::kMainFrameTitle)));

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
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    CreateToolBar();
    CreateStatusBar();
    CreateMenus();
    CreateAccelerators();

    ShowFunctionKeyBar(FALSE);
    SetPaneText(kCountPane, QString());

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
        disconnect(child, nullptr, this, nullptr);
        child->close();
        delete child;
    }
}

void CMainFrame::ApplyWindowRect(const CRect& rect)
{
    const QSize defaultSize(1024, 720);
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
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QIcon icon = QIcon::fromTheme(QLatin1String(b.theme));
        if (icon.isNull() && b.fallback != QStyle::SP_CustomBase)
            icon = style()->standardIcon(b.fallback);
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
    m_strRestingMessage = Cp1252ToQString(LoadString(strid::kIdleMessage));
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
        const QString sample = Cp1252ToQString(LoadString(ids[i]));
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
        m_strLockText[i] = on[i] ? Cp1252ToQString(LoadString(ids[i])) : QString();
        if (!m_bPaneBorrowed[i])
            m_pIndicator[i]->setText(m_strLockText[i]);
    }
}

BOOL CMainFrame::SetFunctionKeyText(unsigned id, const CString& text)
{
    QPushButton* button = m_pKeyBar->Button(id);
    if (!button)
        return FALSE;
    button->setText(Cp1252ToQString(text));
    return TRUE;
}

int CMainFrame::GetFunctionKeyText(unsigned id, CString& text) const
{
    QPushButton* button = m_pKeyBar->Button(id);
    if (!button)
        return -1;
    text = QStringToCp1252(button->text());
    return static_cast<int>(text.size());
}

void CMainFrame::ShowFunctionKeyBar(BOOL show)
{
    m_pKeyBar->setVisible(show != FALSE);
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    m_pKeyBar->LayoutButtons();
}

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
    return QString::asprintf("%8d", static_cast<int>(count));
}

void CMainFrame::PostReceivedCount(std::intptr_t count)
{
    QMetaObject::invokeMethod(
        this, [this, count] { SetPaneText(kCountPane, FormatCount(count)); }, Qt::QueuedConnection);
}

void CMainFrame::ShowProgress(int percent)
{
    m_pCountLabel->hide();
    m_pProgress->setValue(std::clamp(percent, 0, 100));
    m_pProgress->show();
}

void CMainFrame::HideProgress()
{
    m_pProgress->hide();
    m_pCountLabel->show();
}

// ---- Menus -----------------------------------------------------------------------------------------

QAction* CMainFrame::MakeAction(MenuSet* set, unsigned id, const QString& text, QObject* owner)
{
    auto* action = new QAction(text, owner);
    action->setData(id);
    const QStringList prompt = Prompt(id).split(QLatin1Char('\n'));
    action->setStatusTip(prompt.value(0));
    if (prompt.size() > 1)
        action->setToolTip(prompt[1]);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    if (set)
        set->actions.insert(id, action);
    return action;
}

void CMainFrame::AddRecentFileEntries(MenuSet& set, QMenu* file)
{
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        QAction* action = MakeAction(&set, cmd::kFileMruFirst + static_cast<unsigned>(i), QString(), file);
        file->addAction(action);
        set.recentActions.push_back(action);
    }
    set.recentMenu = file;
}

void CMainFrame::CreateMenus()
{
    auto addMenu = [this](MenuSet& set, const QString& title) {
        auto* menu = new QMenu(title, this);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuState(menu); });
        set.menus.append(menu);
        return menu;
    };
    auto add = [this](MenuSet& set, QMenu* menu, unsigned id, const QString& text) {
        menu->addAction(MakeAction(&set, id, text, menu));
    };

    // Menu 128: no child window active. Terminal and driver entries come with their windows.
    {
        MenuSet& set = m_menuSets[kMenuFrame];
        QMenu* file = addMenu(set, QStringLiteral("&File"));
        add(set, file, cmd::kFileOpen, QStringLiteral("&Open...\tCtrl+O"));
        add(set, file, cmd::kFilePrintSetup, QStringLiteral("P&rint Setup..."));
        file->addSeparator();
        AddRecentFileEntries(set, file);
        file->addSeparator();
        add(set, file, cmd::kAppExit, QStringLiteral("E&xit"));
        QMenu* view = addMenu(set, QStringLiteral("&View"));
        add(set, view, cmd::kViewToolbar, QStringLiteral("&Toolbar"));
        add(set, view, cmd::kViewStatusBar, QStringLiteral("&Status Bar"));
        QMenu* connectMenu = addMenu(set, QStringLiteral("&Connect"));
        add(set, connectMenu, cmd::kConnectInstrument, QStringLiteral("&Connect Instrument..."));
        QMenu* terminalMenu = addMenu(set, QStringLiteral("&Terminal"));
        add(set, terminalMenu, cmd::kTerminalEmulation, QStringLiteral("&Terminal Emulation..."));
        AddDriverCommandItems(set, connectMenu, terminalMenu);
        AddHelpMenu(set);
    }
    // Menu 129: an instrument window active.
    {
        MenuSet& set = m_menuSets[kMenuInstrument];
        QMenu* file = addMenu(set, QStringLiteral("&File"));
        add(set, file, cmd::kFileOpen, QStringLiteral("&Open...\tCtrl+O"));
        add(set, file, cmd::kFileClose, QStringLiteral("&Close"));
        add(set, file, cmd::kFileSave, QStringLiteral("&Save\tCtrl+S"));
        add(set, file, cmd::kFileSaveAs, QStringLiteral("Save &As..."));
        file->addSeparator();
        add(set, file, cmd::kFilePrint, QStringLiteral("&Print...\tCtrl+P"));
        add(set, file, cmd::kFilePrintPreview, QStringLiteral("Print Pre&view"));
        add(set, file, cmd::kFilePrintSetup, QStringLiteral("P&rint Setup..."));
        file->addSeparator();
        AddRecentFileEntries(set, file);
        file->addSeparator();
        add(set, file, cmd::kAppExit, QStringLiteral("E&xit"));
        QMenu* edit = addMenu(set, QStringLiteral("&Edit"));
        add(set, edit, cmd::kEditUndo, QStringLiteral("&Undo\tCtrl+Z"));
        edit->addSeparator();
        add(set, edit, cmd::kEditCut, QStringLiteral("Cu&t\tCtrl+X"));
        add(set, edit, cmd::kEditCopy, QStringLiteral("&Copy\tCtrl+C"));
        add(set, edit, cmd::kEditPaste, QStringLiteral("&Paste\tCtrl+V"));
        QMenu* view = addMenu(set, QStringLiteral("&View"));
        add(set, view, cmd::kViewToolbar, QStringLiteral("&Toolbar"));
        add(set, view, cmd::kViewStatusBar, QStringLiteral("&Status Bar"));
        QMenu* connectMenu = addMenu(set, QStringLiteral("&Connect"));
        add(set, connectMenu, cmd::kConnectInstrument, QStringLiteral("&Disconnect Instrument..."));
        QMenu* extras = addMenu(set, QStringLiteral("&Extras"));
        add(set, extras, cmd::kOptions, QStringLiteral("&Options..."));
        extras->addSeparator();
        add(set, extras, cmd::kSendFile, QStringLiteral("&Send File..."));
        add(set, extras, cmd::kStopTransmission, QStringLiteral("Stop &Transmission"));
        extras->addSeparator();
        add(set, extras, cmd::kV24Printer, QStringLiteral("V24 &Printer"));
        add(set, extras, cmd::kReceiveLog, QStringLiteral("Time&stamps and Raw Log..."));
        QMenu* window = addMenu(set, QStringLiteral("&Window"));
        add(set, window, cmd::kWindowCascade, QStringLiteral("&Cascade"));
        add(set, window, cmd::kWindowTileHorz, QStringLiteral("&Tile"));
        add(set, window, cmd::kWindowArrange, QStringLiteral("&Arrange Icons"));
        AddHelpMenu(set);
    }
    // Menu 130: a terminal window active. Print and Print Preview print its screen and scroll-back.
    {
        MenuSet& set = m_menuSets[kMenuTerminal];
        QMenu* file = addMenu(set, QStringLiteral("&File"));
        add(set, file, cmd::kFilePrint, QStringLiteral("&Print...\tCtrl+P"));
        add(set, file, cmd::kFilePrintPreview, QStringLiteral("Print Pre&view"));
        file->addSeparator();
        add(set, file, cmd::kAppExit, QStringLiteral("E&xit"));
        QMenu* edit = addMenu(set, QStringLiteral("&Edit"));
        add(set, edit, cmd::kEditUndo, QStringLiteral("&Undo\tCtrl+Z"));
        edit->addSeparator();
        add(set, edit, cmd::kEditCut, QStringLiteral("Cu&t\tCtrl+X"));
        add(set, edit, cmd::kEditCopy, QStringLiteral("&Copy\tCtrl+Shift+C"));
        add(set, edit, cmd::kEditPaste, QStringLiteral("&Paste\tCtrl+Shift+V"));
        QMenu* view = addMenu(set, QStringLiteral("&View"));
        add(set, view, cmd::kViewToolbar, QStringLiteral("&Toolbar"));
        add(set, view, cmd::kViewStatusBar, QStringLiteral("&Status Bar"));
        QMenu* terminal = addMenu(set, QStringLiteral("&Terminal"));
        add(set, terminal, cmd::kTerminalEmulation, QStringLiteral("&Close Terminal"));
        QMenu* extras = addMenu(set, QStringLiteral("&Extras"));
        add(set, extras, cmd::kOptions, QStringLiteral("&Options..."));
        extras->addSeparator();
        add(set, extras, cmd::kSendFile, QStringLiteral("&Send File..."));
        add(set, extras, cmd::kStopTransmission, QStringLiteral("Stop &Transmission"));
        AddHelpMenu(set);
    }
    for (MenuSet& set : m_menuSets) {
        for (QAction* action :
            { set.actions.value(cmd::kViewToolbar), set.actions.value(cmd::kViewStatusBar) })
            action->setCheckable(true);
    }
    UpdateRecentFileMenus();
    SwitchMenu(kMenuFrame);
}

void CMainFrame::AddHelpMenu(MenuSet& set)
{
    auto* help = new QMenu(QStringLiteral("&Help"), this);
    connect(help, &QMenu::aboutToShow, this, [this, help] { UpdateMenuState(help); });
    set.menus.append(help);
    help->addAction(MakeAction(&set, cmd::kHelpFinder, QStringLiteral("&Help Topics"), help));
    help->addSeparator();
    help->addAction(MakeAction(&set, cmd::kAppAbout, QStringLiteral("&About Vantrix..."), help));
}

void CMainFrame::CreateAccelerators()
{
    struct Accelerator {
        unsigned id;
        QList<QKeySequence> keys;
    };
    const Accelerator accelerators[] = {
        { cmd::kFileNew, { QKeySequence(Qt::CTRL | Qt::Key_N) } },
        { cmd::kFileOpen, { QKeySequence(Qt::CTRL | Qt::Key_O) } },
        { cmd::kFileSave, { QKeySequence(Qt::CTRL | Qt::Key_S) } },
        { cmd::kFilePrint, { QKeySequence(Qt::CTRL | Qt::Key_P) } },
        { cmd::kHelp, { QKeySequence(Qt::Key_F1) } },
        { cmd::kContextHelp, { QKeySequence(Qt::SHIFT | Qt::Key_F1) } },
    };
    // The text view handles the editing keys (undo, cut, copy, paste) itself while it has the focus.
    for (const Accelerator& a : accelerators) {
        auto* action = new QAction(this);
        action->setShortcuts(a.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const unsigned id = a.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);
    }
}

void CMainFrame::UpdateRecentFileMenus()
{
    const QStringList& entries = m_app.RecentFiles().Entries();
    for (MenuSet& set : m_menuSets) {
        for (int i = 0; i < static_cast<int>(set.recentActions.size()); ++i) {
            QAction* action = set.recentActions[static_cast<std::size_t>(i)];
            if (i < entries.size()) {
                QString shown = entries[i];
                shown.replace(QLatin1Char('&'), QLatin1String("&&"));
                action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
                action->setVisible(true);
                action->setEnabled(true);
            } else if (i == 0) {
                // An empty list shows one disabled placeholder.
                action->setText(QStringLiteral("Recent File"));
                action->setVisible(true);
                action->setEnabled(false);
            } else {
                action->setVisible(false);
            }
        }
    }
}

void CMainFrame::SwitchMenu(unsigned menuId)
{
    if (menuId == m_nCurrentMenu)
        return;
    m_nCurrentMenu = menuId;
    QMenuBar* bar = menuBar();
    for (QAction* action : bar->actions())
        bar->removeAction(action);
    for (QMenu* menu : m_menuSets[menuId].menus)
        bar->addMenu(menu);
}

QAction* CMainFrame::MenuAction(unsigned menuId, unsigned commandId) const
{
    auto it = m_menuSets.find(menuId);
    return it == m_menuSets.end() ? nullptr : it->actions.value(commandId);
}

const QList<QMenu*>& CMainFrame::Menus(unsigned menuId) const
{
    static const QList<QMenu*> none;
    auto it = m_menuSets.find(menuId);
    return it == m_menuSets.end() ? none : it->menus;
}

void CMainFrame::SetConnectMenuText(unsigned id, const QString& text)
{
    // The item in the "&Connect" pop-up of the menu shown now, where the menus keep a trailing "...".
    if (QAction* action = MenuAction(m_nCurrentMenu, id))
        action->setText(text);
}

void CMainFrame::UpdateMenuState(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const unsigned id = action->data().toUInt();
        if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + CRecentFileList::kSize)
            continue;
        const CCmdUI ui = UpdateCommand(id);
        action->setEnabled(ui.enabled);
        if (ui.checked) {
            action->setCheckable(true);
            action->setChecked(*ui.checked);
        }
    }
}

void CMainFrame::UpdateToolBarState()
{
    for (auto it = m_toolActions.begin(); it != m_toolActions.end(); ++it)
        it.value()->setEnabled(UpdateCommand(it.key()).enabled);
}

// ---- Command routing -------------------------------------------------------------------------------

IChildView* CMainFrame::ActiveView() const
{
    auto* child = qobject_cast<CChildFrame*>(m_pActiveChild.data());
    return child ? child->View() : nullptr;
}

CCmdUI CMainFrame::UpdateCommand(unsigned id)
{
    CCmdUI ui;
    if (IChildView* view = ActiveView(); view && view->OnUpdateCommand(id, ui))
        return ui;
    ui = CCmdUI {};
    if (OnFrameUpdate(id, ui))
        return ui;
    // A command that nobody handles is disabled.
    ui.enabled = false;
    return ui;
}

void CMainFrame::OnCommand(unsigned id)
{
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
    case cmd::kTerminalEmulation:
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
    case cmd::kTerminalEmulation:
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
        CHelpManual::Open(CHelpManual::PageFor(QApplication::widgetAt(QCursor::pos())), this);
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
    const QString title = Cp1252ToQString(LoadString(strid::kMainFrameTitle));
    if (IChildView* view = ActiveView()) {
        SwitchMenu(view->MenuId());
        view->OnActivateView(true);
        setWindowTitle(title + QStringLiteral(" - ") + view->DocumentTitle());
    } else {
        SwitchMenu(kMenuFrame);
        setWindowTitle(title);
    }
}

// ---- The frame's own commands ----------------------------------------------------------------------

QString CMainFrame::ChooseOpenFile(unsigned filterId, const QString& title)
{
    // "ext\nDescription (*.ext)|*.ext||": the default extension, then the filter.
    const QStringList parts = Cp1252ToQString(LoadString(filterId)).split(QLatin1Char('\n'));
    const QStringList filters = FileDialogFilters(parts.value(1));
    const QString dir = PathText(DriverDirectory());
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

void CMainFrame::OnConnectInstrument()
{
    m_app.m_bConnectRequested = TRUE;
    if (!m_app.m_bAutoConnect) {
        const QString path
            = ChooseOpenFile(strid::kInstrumentDriverFilter, QStringLiteral("Connect Instrument"));
        if (path.isEmpty())
            return;
        m_app.m_strLastUsedDriver = QFile::encodeName(path).toStdString();
    }
    // The window gets the driver and the request it was made for; the application keeps its copy of
    // the path for the profile and the next Connect Instrument with option D.
    CreateInstrumentWindow(m_app, *this, m_app.m_strLastUsedDriver, true);
}

void CMainFrame::OnTerminalEmulation()
{
    const QString path = ChooseOpenFile(strid::kTerminalDriverFilter, QStringLiteral("Terminal Emulation"));
    if (path.isEmpty())
        return;
    m_app.m_strLastTerminalDriver = QFile::encodeName(path).toStdString();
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

void CMainFrame::AddChild(CChildFrame* child)
{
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
            setWindowTitle(
                Cp1252ToQString(LoadString(strid::kMainFrameTitle)) + QStringLiteral(" - ") + title);
    });
    m_pMdiArea->setActiveSubWindow(child);
    // Activation may be reported late on some platforms; make the menus follow at once.
    OnSubWindowActivated(child);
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

void CMainFrame::OnFileOpen()
{
    QString path;
    if (m_chooseFile)
        path = m_chooseFile(QStringLiteral("Open"), QString(), QStringLiteral("All Files (*)"));
    else
        path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), QString(), QStringLiteral("All Files (*)"));
    if (!path.isEmpty())
        OpenDocument(path);
}

void CMainFrame::OpenDocument(const QString& path)
{
    // Documents open through the instrument template, the first one registered.
    if (m_app.Templates().empty())
        return;
    if (m_app.Templates().front().OpenDocumentFile(*this, path))
        m_app.AddToRecentFileList(path);
}

void CMainFrame::OnRecentFile(int index)
{
    const QStringList& entries = m_app.RecentFiles().Entries();
    if (index < 0 || index >= entries.size())
        return;
    const QString path = entries[index];
    if (!QFileInfo::exists(path)) {
        // A file that went away leaves the list, as it would after a failed open.
        m_app.RecentFiles().Remove(index);
        UpdateRecentFileMenus();
        return;
    }
    OpenDocument(path);
}

void CMainFrame::OnPrintSetup()
{
    QPageSetupDialog dialog(&m_app.SharedPrinter(), this);
    dialog.exec();
}

// ---- Events ----------------------------------------------------------------------------------------

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Fly-by prompts go to pane 0; leaving an item brings back the idle prompt.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        m_pMessagePane->setText(tip.isEmpty() ? m_strRestingMessage : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::ResumeExit()
{
    if (!m_bExitPending)
        return;
    // Another close now would cut a window's wait short.
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        auto* child = qobject_cast<CChildFrame*>(window);
        if (child && child->IsFinishingTransmission())
            return;
    }
    m_bExitPending = false;
    close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The placement first: the restored rectangle, and the show state of the moment.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    m_app.m_rectWindow = CRect { normal.left(), normal.top(), normal.left() + normal.width(),
        normal.top() + normal.height() };
    m_app.m_nCmdShow = isMinimized() ? CVantrixApp::ShowState::Minimized
        : isMaximized()              ? CVantrixApp::ShowState::Maximized
                                     : CVantrixApp::ShowState::Normal;
    m_pMdiArea->closeAllSubWindows();
    const QList<QMdiSubWindow*> left = m_pMdiArea->subWindowList();
    if (!left.isEmpty()) {
        // Windows whose port still sends what it took close by themselves, and the exit goes on after the
        // last of them; a window that refused to close (the save question) ends the exit here.
        m_bExitPending = std::all_of(left.begin(), left.end(), [](QMdiSubWindow* window) {
            auto* child = qobject_cast<CChildFrame*>(window);
            return child && child->IsFinishingTransmission();
        });
        if (m_bExitPending) {
            for (QMdiSubWindow* window : left)
                connect(window, &QObject::destroyed, this,
                    [this] { QTimer::singleShot(0, this, [this] { ResumeExit(); }); });
        }
        event->ignore();
        return;
    }
    m_bExitPending = false;
    // After the instrument windows, so that no cell arrives after a workbook's save question.
    if (!CloseWorkbookWindows()) {
        event->ignore();
        return;
    }
    event->accept();
}
