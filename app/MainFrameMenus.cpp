// The main frame's menus: the three menu sets switched by the active window, their items with prompts
// and tooltips from the string table, the accelerators, and the items' state when a menu opens.
#include "app/CMainFrame.h"

#include "res/Strings.h"
#include "session/CommandIds.h"
#include "session/Cp1252Text.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace {

// Status-bar prompt and tooltip ("prompt\ntooltip") of the standard commands, which have no entry in the
// program's string table.
QString StandardPrompt(unsigned id)
{
    // An id that matches no case and no recent-file id gives an empty string, which MakeAction
    // turns into an empty status tip and no tooltip of its own.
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
        return QStringLiteral("Display help for clicked on buttons, menus and windows\nHelp");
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
    case cmd::kWindowNew:
        return QStringLiteral("Open another window for the active document\nNew Window");
    case cmd::kWindowCascade:
        return QStringLiteral("Arrange windows so they overlap\nCascade Windows");
    case cmd::kWindowTileHorz:
        return QStringLiteral("Arrange windows as non-overlapping tiles\nTile Windows");
    case cmd::kWindowArrange:
        return QStringLiteral("Arrange icons at the bottom of the window\nArrange Icons");
    case cmd::kEditSelectAll:
        return QStringLiteral("Select the entire document\nSelect All");
    case cmd::kConnectAnother:
        return QStringLiteral("Connect another instrument in a window of its own\nConnect Another");
    case cmd::kOpenTerminal:
        return QStringLiteral("Open a terminal window on another line\nTerminal Emulation");
    default:
        // The recent-file ids form one run of kSize values from kFileMruFirst, with the upper end
        // excluded. Their shared prompt has no newline, so these actions get a status tip but no
        // separate tooltip.
        if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + CRecentFileList::kSize)
            return QStringLiteral("Open this document");
        return {};
    }
}

// The prompt of command id: the program's string table first, then the standard texts.
QString Prompt(unsigned id)
{
    // An empty result counts as no entry, so a text in the string table wins over a standard text
    // for the same id. Table texts are in code page 1252 and need converting; the standard ones
    // are already QString.
    const CString text = LoadString(id);
    return text.empty() ? StandardPrompt(id) : Cp1252ToQString(text);
}

} // namespace

// Builds an action that carries its command id twice: as data, for UpdateMenuState to look up, and
// captured in the triggered handler, for OnCommand. The owner is the QObject parent and deletes
// the action with itself. With a null set the action is registered nowhere, so MenuAction cannot
// find it.
QAction* CMainFrame::MakeAction(MenuSet* set, unsigned id, const QString& text, QObject* owner)
{
    auto* action = new QAction(text, owner);
    action->setData(id);
    // For kFileSave the text "Save the active document\nSave" splits into the status tip "Save the
    // active document" and the tooltip "Save". Splitting an empty prompt still gives one empty
    // part.
    const QStringList prompt = Prompt(id).split(QLatin1Char('\n'));
    action->setStatusTip(prompt.value(0));
    action->setWhatsThis(prompt.value(0));
    // Without a second part the tooltip stays unset, and Qt then derives one from the action's
    // text.
    if (prompt.size() > 1)
        action->setToolTip(prompt[1]);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    // Inserting an id a second time replaces the first action in the map, so a command should
    // appear once in a set; otherwise MenuAction reaches just the later item.
    if (set)
        set->actions.insert(id, action);
    return action;
}

// The menu belongs to the frame and is not put on the bar here. SwitchMenu does that later, in the
// order of set.menus, so the order of the AddMenu calls is the order on the bar.
QMenu* CMainFrame::AddMenu(MenuSet& set, const QString& title)
{
    auto* menu = new QMenu(title, this);
    // The states are asked for anew at each opening, so nothing has to update the items while the
    // menu is closed.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuState(menu); });
    set.menus.append(menu);
    return menu;
}

// The menu is the action's owner, so the item goes when the menu is deleted.
void CMainFrame::AddItem(MenuSet& set, QMenu* menu, unsigned id, const QString& text)
{
    menu->addAction(MakeAction(&set, id, text, menu));
}

// The order matters: the four sets must be filled before the loop looks up their View items,
// before the recent-file entries get their texts, and before SwitchMenu puts a set on the bar.
void CMainFrame::CreateMenus()
{
    CreateFrameMenu(m_menuSets[kMenuFrame]);
    CreateInstrumentMenu(m_menuSets[kMenuInstrument]);
    CreateTerminalMenu(m_menuSets[kMenuTerminal]);
    CreateTextMenu(m_menuSets[kMenuText]);
    for (MenuSet& set : m_menuSets) {
        // A missing id would give a null pointer here, so each set needs both View items. The four
        // builders get them by calling AddViewMenu.
        for (QAction* action :
            { set.actions.value(cmd::kViewToolbar), set.actions.value(cmd::kViewStatusBar) })
            action->setCheckable(true);
    }
    // The recent-file entries were made with empty texts; this gives them their paths, or the
    // placeholder. The terminal set has no such entries and is passed over.
    UpdateRecentFileMenus();
    // SwitchMenu returns at once when the menu is already the current one, so m_nCurrentMenu must
    // hold another value before this call for the bar to be filled.
    SwitchMenu(kMenuFrame);
}

// Menu 128: no child window active.
void CMainFrame::CreateFrameMenu(MenuSet& set)
{
    QMenu* file = AddMenu(set, QStringLiteral("&File"));
    // The part after the tab is just shown beside the item and sets no shortcut. The key works
    // through m_accelerators, so a key changed there has to be changed in these texts as well.
    AddItem(set, file, cmd::kFileOpen, QStringLiteral("&Open...\tCtrl+O"));
    AddItem(set, file, cmd::kFilePrintSetup, QStringLiteral("P&rint Setup..."));
    AddFileMenuEnd(set, file);
    AddViewMenu(set);
    QMenu* connectMenu = AddMenu(set, QStringLiteral("&Connect"));
    AddItem(set, connectMenu, cmd::kConnectInstrument, QStringLiteral("&Connect Instrument..."));
    QMenu* terminalMenu = AddMenu(set, QStringLiteral("&Terminal"));
    AddItem(set, terminalMenu, cmd::kTerminalEmulation, QStringLiteral("&Terminal Emulation..."));
    AddDriverCommandItems(set, connectMenu, terminalMenu);
    AddHelpMenu(set);
}

// Menu 129: an instrument window active. Its Connect pop-up keeps the window's Connect/Disconnect and
// opens other windows beside it.
void CMainFrame::CreateInstrumentMenu(MenuSet& set)
{
    QMenu* file = AddMenu(set, QStringLiteral("&File"));
    AddDocumentFileItems(set, file);
    AddFileMenuEnd(set, file);
    // The Edit menu comes back from the helper so that Select All can follow the shared items; the
    // text menu leaves it out.
    QMenu* edit = AddEditMenu(set, QStringLiteral("&Copy\tCtrl+C"), QStringLiteral("&Paste\tCtrl+V"));
    edit->addSeparator();
    AddItem(set, edit, cmd::kEditSelectAll, QStringLiteral("Select &All"));
    AddViewMenu(set);
    QMenu* connectMenu = AddMenu(set, QStringLiteral("&Connect"));
    // This is the same command id as the frame menu's "Connect Instrument...", with a text for the
    // other direction. SetConnectMenuText can change it while this menu is shown.
    AddItem(set, connectMenu, cmd::kConnectInstrument, QStringLiteral("&Disconnect Instrument..."));
    connectMenu->addSeparator();
    QMenu* terminalMenu = AddMenu(set, QStringLiteral("&Terminal"));
    AddItem(set, terminalMenu, cmd::kTerminalEmulation, QStringLiteral("&Terminal Emulation..."));
    AddOtherWindowItems(set, connectMenu, terminalMenu);
    QMenu* extras = AddExtrasMenu(set);
    extras->addSeparator();
    AddItem(set, extras, cmd::kV24Printer, QStringLiteral("V24 &Printer"));
    AddItem(set, extras, cmd::kReceiveLog, QStringLiteral("Ti&mestamps and Raw Log..."));
    AddItem(set, extras, cmd::kPublish, QStringLiteral("Publish &Readings..."));
    AddItem(set, extras, cmd::kShowUnmatched, QStringLiteral("Show &Unmatched Strings"));
    AddWindowMenu(set, true);
    AddHelpMenu(set);
}

// Menu 130: a terminal window active. Print and Print Preview print its screen and scroll-back. The
// frame's keys that are control characters on the line take Shift here, as in desktop terminals, and the
// items show the key that works.
void CMainFrame::CreateTerminalMenu(MenuSet& set)
{
    QMenu* file = AddMenu(set, QStringLiteral("&File"));
    AddItem(set, file, cmd::kFileOpen, QStringLiteral("&Open...\tCtrl+Shift+O"));
    file->addSeparator();
    AddItem(set, file, cmd::kFilePrint, QStringLiteral("&Print...\tCtrl+Shift+P"));
    AddItem(set, file, cmd::kFilePrintPreview, QStringLiteral("Print Pre&view"));
    file->addSeparator();
    AddItem(set, file, cmd::kAppExit, QStringLiteral("E&xit"));
    QMenu* edit
        = AddEditMenu(set, QStringLiteral("&Copy\tCtrl+Shift+C"), QStringLiteral("&Paste\tCtrl+Shift+V"));
    edit->addSeparator();
    AddItem(set, edit, cmd::kEditSelectAll, QStringLiteral("Select &All"));
    AddViewMenu(set);
    // The Connect menu is created while still empty to keep its place before Terminal on the bar;
    // AddOtherWindowItems fills it once both menus exist.
    QMenu* connectMenu = AddMenu(set, QStringLiteral("&Connect"));
    QMenu* terminalMenu = AddMenu(set, QStringLiteral("&Terminal"));
    // In this set kTerminalEmulation stands for closing the active terminal, so opening a further
    // one needs an id of its own, kOpenTerminal.
    AddItem(set, terminalMenu, cmd::kTerminalEmulation, QStringLiteral("&Close Terminal"));
    terminalMenu->addSeparator();
    AddItem(set, terminalMenu, cmd::kOpenTerminal, QStringLiteral("&Terminal Emulation..."));
    AddOtherWindowItems(set, connectMenu, terminalMenu);
    AddExtrasMenu(set);
    AddHelpMenu(set);
}

// Menu 131: a window that shows a text file, on no port. It saves and prints its text; the Connect and
// Terminal pop-ups are those of the frame.
void CMainFrame::CreateTextMenu(MenuSet& set)
{
    QMenu* file = AddMenu(set, QStringLiteral("&File"));
    AddDocumentFileItems(set, file);
    AddFileMenuEnd(set, file);
    AddEditMenu(set, QStringLiteral("&Copy\tCtrl+C"), QStringLiteral("&Paste\tCtrl+V"));
    AddViewMenu(set);
    QMenu* connectMenu = AddMenu(set, QStringLiteral("&Connect"));
    AddItem(set, connectMenu, cmd::kConnectInstrument, QStringLiteral("&Connect Instrument..."));
    QMenu* terminalMenu = AddMenu(set, QStringLiteral("&Terminal"));
    AddItem(set, terminalMenu, cmd::kTerminalEmulation, QStringLiteral("&Terminal Emulation..."));
    AddDriverCommandItems(set, connectMenu, terminalMenu);
    // New Window is left out because OnWindowNew needs an instrument view behind the active window
    // and does nothing for a text file.
    AddWindowMenu(set, false);
    AddHelpMenu(set);
}

// Open to Print Setup of the File menu of a window with a text.
void CMainFrame::AddDocumentFileItems(MenuSet& set, QMenu* file)
{
    AddItem(set, file, cmd::kFileOpen, QStringLiteral("&Open...\tCtrl+O"));
    AddItem(set, file, cmd::kFileClose, QStringLiteral("&Close"));
    AddItem(set, file, cmd::kFileSave, QStringLiteral("&Save\tCtrl+S"));
    AddItem(set, file, cmd::kFileSaveAs, QStringLiteral("Save &As..."));
    file->addSeparator();
    AddItem(set, file, cmd::kFilePrint, QStringLiteral("&Print...\tCtrl+P"));
    AddItem(set, file, cmd::kFilePrintPreview, QStringLiteral("Print Pre&view"));
    AddItem(set, file, cmd::kFilePrintSetup, QStringLiteral("P&rint Setup..."));
}

// What a window on a port offers to open beside it: another instrument through the Connect Instrument
// dialog, a terminal, and the four driver commands.
void CMainFrame::AddOtherWindowItems(MenuSet& set, QMenu* connectMenu, QMenu* terminalMenu)
{
    // In the instrument menu kConnectInstrument is already taken by Disconnect, hence the separate
    // id for another instrument.
    AddItem(set, connectMenu, cmd::kConnectAnother, QStringLiteral("Connect A&nother Instrument..."));
    AddDriverCommandItems(set, connectMenu, terminalMenu);
}

// The recent files and Exit at the end of a File menu.
void CMainFrame::AddFileMenuEnd(MenuSet& set, QMenu* file)
{
    // Both separators enclose a group that is never empty: with no recent files,
    // UpdateRecentFileMenus keeps the first entry visible as a placeholder.
    file->addSeparator();
    AddRecentFileEntries(set, file);
    file->addSeparator();
    AddItem(set, file, cmd::kAppExit, QStringLiteral("E&xit"));
}

// The caller passes the Copy and Paste texts because their keys differ in a terminal window. The
// menu is returned so that the caller can append to it.
QMenu* CMainFrame::AddEditMenu(MenuSet& set, const QString& copy, const QString& paste)
{
    QMenu* edit = AddMenu(set, QStringLiteral("&Edit"));
    AddItem(set, edit, cmd::kEditUndo, QStringLiteral("&Undo\tCtrl+Z"));
    edit->addSeparator();
    AddItem(set, edit, cmd::kEditCut, QStringLiteral("Cu&t\tCtrl+X"));
    AddItem(set, edit, cmd::kEditCopy, copy);
    AddItem(set, edit, cmd::kEditPaste, paste);
    return edit;
}

// The items are made as plain actions; CreateMenus makes them checkable after the sets are built.
void CMainFrame::AddViewMenu(MenuSet& set)
{
    QMenu* view = AddMenu(set, QStringLiteral("&View"));
    AddItem(set, view, cmd::kViewToolbar, QStringLiteral("&Toolbar"));
    AddItem(set, view, cmd::kViewStatusBar, QStringLiteral("&Status Bar"));
}

// Extras of the windows on a port: Options, Send File, Stop Transmission.
QMenu* CMainFrame::AddExtrasMenu(MenuSet& set)
{
    QMenu* extras = AddMenu(set, QStringLiteral("E&xtras"));
    AddItem(set, extras, cmd::kOptions, QStringLiteral("&Options..."));
    extras->addSeparator();
    AddItem(set, extras, cmd::kSendFile, QStringLiteral("&Send File..."));
    AddItem(set, extras, cmd::kStopTransmission, QStringLiteral("Stop &Transmission"));
    return extras;
}

// New Window (`newWindow`: a window on the active window's text), the arrangement of the windows, and
// below them one entry per open window ("&1 Vantri1 – Balance", "&2 Vantri1:2 – Balance"), filled when
// the menu opens.
void CMainFrame::AddWindowMenu(MenuSet& set, bool newWindow)
{
    QMenu* window = AddMenu(set, QStringLiteral("&Window"));
    if (newWindow)
        AddItem(set, window, cmd::kWindowNew, QStringLiteral("&New Window"));
    AddItem(set, window, cmd::kWindowCascade, QStringLiteral("&Cascade"));
    AddItem(set, window, cmd::kWindowTileHorz, QStringLiteral("&Tile"));
    AddItem(set, window, cmd::kWindowArrange, QStringLiteral("&Arrange Icons"));
    // AddMenu connected UpdateMenuState to the same signal earlier, so that runs first, then this.
    // The window entries carry no command id, and UpdateMenuState passes over those left from the
    // last opening.
    connect(window, &QMenu::aboutToShow, this, [this, window] { FillWindowList(window); });
}

void CMainFrame::AddHelpMenu(MenuSet& set)
{
    QMenu* help = AddMenu(set, QStringLiteral("&Help"));
    AddItem(set, help, cmd::kHelpFinder, QStringLiteral("&Help Topics"));
    AddItem(set, help, cmd::kContextHelp, QStringLiteral("&What's This?\tShift+F1"));
    help->addSeparator();
    AddItem(set, help, cmd::kAppAbout, QStringLiteral("&About Vantrix..."));
}

// Rebuilds the list at each opening: it deletes the entries marked "windowEntry" from the last
// time, then appends new ones for the windows open now. The fixed items lack the mark and stay.
void CMainFrame::FillWindowList(QMenu* menu)
{
    // actions() returns a copy of the list, so deleting an action, which also takes it out of the
    // menu, does not disturb the loop.
    for (QAction* action : menu->actions()) {
        if (action->property("windowEntry").toBool())
            delete action;
    }
    // The default order is that of creation, so activating another window does not renumber the
    // entries.
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    QAction* separator = menu->addSeparator();
    // The separator is marked too; otherwise one more would pile up at each opening.
    separator->setProperty("windowEntry", true);
    for (int i = 0; i < windows.size() && i < kWindowListSize; ++i) {
        QMdiSubWindow* window = windows[i];
        QString title = window->windowTitle();
        // A single ampersand would be taken as a mnemonic mark. The third window, titled "A&B",
        // becomes "&3 A&&B" and shows as "3 A&B" with the 3 underlined.
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title), menu);
        action->setProperty("windowEntry", true);
        action->setCheckable(true);
        action->setChecked(window == m_pActiveChild);
        // The window can be closed while its entry still exists, since entries last until the next
        // opening. The QPointer is null by then and the click does nothing.
        connect(action, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (target)
                m_pMdiArea->setActiveSubWindow(target);
        });
        menu->addAction(action);
    }
}

// The shortcuts sit on actions of the frame, apart from the menu items, so they work whichever set
// is on the bar. Disabling a menu item therefore does not disable its key: OnCommand is still
// called.
void CMainFrame::CreateAccelerators()
{
    // The keys that are control characters on a terminal's line move to Ctrl+Shift while a terminal
    // window is active; Alt+Backspace (undo) is the line's there too.
    const Accelerator accelerators[] = {
        { cmd::kFileNew, QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) },
        { cmd::kFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) },
        { cmd::kFileSave, QKeySequence(Qt::CTRL | Qt::Key_S),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) },
        { cmd::kFilePrint, QKeySequence(Qt::CTRL | Qt::Key_P),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) },
        { cmd::kEditUndo, QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence() },
        { cmd::kHelp, QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_F1) },
        { cmd::kContextHelp, QKeySequence(Qt::SHIFT | Qt::Key_F1), QKeySequence(Qt::SHIFT | Qt::Key_F1) },
    };
    // The text view handles the other editing keys (Ctrl+Z, cut, copy, paste) itself while it has the
    // focus.
    for (const Accelerator& a : accelerators) {
        auto* action = new QAction(this);
        // The ordinary key applies at first; SwitchMenu exchanges it when a terminal menu comes up
        // or goes.
        action->setShortcut(a.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const unsigned id = a.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // A shortcut works only once its action is added to a widget; being a child of the frame
        // is not enough.
        addAction(action);
        // Both keys are kept with the action so that SwitchMenu can choose between them later.
        m_accelerators.push_back({ action, a });
    }
}

// Changes the bar and the accelerators together, so that the keys match what the shown items say.
void CMainFrame::SwitchMenu(unsigned menuId)
{
    // Moving between two windows with the same menu leaves the bar and the keys untouched.
    if (menuId == m_nCurrentMenu)
        return;
    m_nCurrentMenu = menuId;
    // An empty terminalKey removes the shortcut: while a terminal is active, Alt+Backspace no
    // longer triggers Undo and reaches the window.
    for (const auto& [action, keys] : m_accelerators)
        action->setShortcut(menuId == kMenuTerminal ? keys.terminalKey : keys.key);
    QMenuBar* bar = menuBar();
    // removeAction takes a menu off the bar without deleting it; the frame still owns it and the
    // set can be shown again.
    for (QAction* action : bar->actions())
        bar->removeAction(action);
    for (QMenu* menu : m_menuSets[menuId].menus)
        bar->addMenu(menu);
}

// Returns null both for an unknown menu and for a command the menu lacks, so callers must test the
// result.
QAction* CMainFrame::MenuAction(unsigned menuId, unsigned commandId) const
{
    auto it = m_menuSets.find(menuId);
    return it == m_menuSets.end() ? nullptr : it->actions.value(commandId);
}

// The reference needs an object that outlives the call, so an unknown menu gets the one static
// empty list.
const QList<QMenu*>& CMainFrame::Menus(unsigned menuId) const
{
    static const QList<QMenu*> none;
    auto it = m_menuSets.find(menuId);
    return it == m_menuSets.end() ? none : it->menus;
}

// Just the current set is changed. The other sets keep their texts, so the caller has to set the
// text again after a switch of menu. A menu without the item is left alone.
void CMainFrame::SetConnectMenuText(unsigned id, const QString& text)
{
    // The item in the "&Connect" pop-up of the menu shown now, where the menus keep a trailing "...".
    if (QAction* action = MenuAction(m_nCurrentMenu, id))
        action->setText(text);
}

void CMainFrame::UpdateMenuState(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        // Actions without data have no command to ask about; the entries of the window list are of
        // this kind.
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const unsigned id = action->data().toUInt();
        // UpdateRecentFileMenus decides the state of these entries. Setting it here as well could
        // enable the placeholder of an empty list.
        if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + CRecentFileList::kSize)
            continue;
        const CCmdUI ui = UpdateCommand(id);
        action->setEnabled(ui.enabled);
        // An unset value means the command has no check mark, and the item stays as it is. A value
        // of false still makes the item checkable and clears its mark.
        if (ui.checked) {
            action->setCheckable(true);
            action->setChecked(*ui.checked);
        }
    }
}

// Sets just the enabled state, from the same UpdateCommand the menus use. The tool buttons have no
// opening signal to hang this on, so it must be called when a state may have changed.
void CMainFrame::UpdateToolBarState()
{
    for (auto it = m_toolActions.begin(); it != m_toolActions.end(); ++it)
        it.value()->setEnabled(UpdateCommand(it.key()).enabled);
}
