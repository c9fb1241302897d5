// The main window: the workspace of instrument windows, the menus switched by the active window, the
// toolbar, the five status-bar panes and the function-key bar, and the frame's own commands.
#pragma once

#include "app/CVantrixApp.h"
#include "session/IChildView.h"
#include "session/IFrameServices.h"

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <utility>
#include <vector>

class CChildFrame;
class CFunctionKeyBar;
class CLockIndicators;
class CVantrixView;
class CWorkbookTab;
class CWorkbookWindow;
struct KeyboardLockStates;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QToolBar;

class CMainFrame : public QMainWindow, public IFrameServices {
    Q_OBJECT
public:
    // Menu resources: no child window active, an instrument window active, a terminal window active.
    static constexpr unsigned kMenuFrame = 128;
    static constexpr unsigned kMenuInstrument = 129;
    static constexpr unsigned kMenuTerminal = 130;
    // A window that shows a text file and touches no port.
    static constexpr unsigned kMenuText = 131;
    // The Window menu lists at most this many windows.
    static constexpr int kWindowListSize = 9;
    static constexpr int kCountPaneWidth = 300;

    explicit CMainFrame(CVantrixApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Position and size from the application's rectangle before the window is shown.
    void ApplyWindowRect(const CRect& rect);

    // IFrameServices
    BOOL SetFunctionKeyText(unsigned id, const CString& text) override;
    int GetFunctionKeyText(unsigned id, CString& text) const override;
    void SetFunctionKeyTip(unsigned id, const QString& command) override;
    void ShowFunctionKeyBar(BOOL show) override;
    void SetPaneText(int pane, const QString& text) override;
    QString GetPaneText(int pane) const override;
    void PostReceivedCount(std::intptr_t count) override;
    void ShowProgress(int percent) override;
    void HideProgress() override;
    void SetConnectMenuText(unsigned id, const QString& text) override;
    QWidget* FrameWidget() override { return this; }

    // The count of WM_USER + 1 as pane 1 shows it: "%8d".
    static QString FormatCount(std::intptr_t count);

    // Commands: routed to the active window first, then to the frame. Disabled commands do nothing.
    void OnCommand(unsigned id);
    CCmdUI UpdateCommand(unsigned id);
    // Connect Instrument: the driver chosen in its dialog (the one of option D, without a dialog, at
    // start-up), in a new connected window. `ask`: the dialog whatever the start options said.
    void OnConnectInstrument(bool ask = false);
    void OnTerminalEmulation();
    // A connected instrument window on the driver at `driverPath` (empty: a window without a driver).
    CChildFrame* ConnectDriver(const CString& driverPath);

    // Creates a window from the template whose file-new name equals that of resource `resourceId`
    // (the last template when none does); with a path, the window opens that file.
    CChildFrame* CreateFromTemplate(unsigned resourceId, const QString& path = {});
    // Adds a created child window to the workspace and shows it.
    void AddChild(CChildFrame* child);
    // Window > New Window: another window on the text of the active instrument window (or of the
    // window that one is on), with the same document, port, worksheet and driver. Null when the active
    // window has no such text.
    CChildFrame* OnWindowNew();

    // The chosen full path, or empty on Cancel. `filterId` is a string "ext\nfilter" (1003, 1007, 1008).
    QString ChooseOpenFile(unsigned filterId, const QString& title);
    // The same with the save dialog, starting at `suggestion` (else the driver directory).
    QString ChooseSaveFile(unsigned filterId, const QString& title, const QString& suggestion = {});

    // The driver commands of menu 128: Add Instrument, Modify Instrument, Add Terminal, Modify Terminal.
    // The result's text goes to pane 0.
    void OnDriverCommand(unsigned id);
    // Closes every workbook window, each asking about its modified workbooks; false when one stays.
    static bool CloseWorkbookWindows();
    // SIGINT: the exit with its questions. SIGTERM, or SIGINT a second time: the exit without them, what
    // is unsaved kept in the recovery folder first.
    void OnTerminationSignal(int signal);
    // A file of the recovery folder: a workbook into the workbook window, a text into a text window.
    void OpenRecoveredFile(const QString& path);

    unsigned CurrentMenuId() const { return m_nCurrentMenu; }
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CFunctionKeyBar* KeyBar() const { return m_pKeyBar; }
    IChildView* ActiveView() const;
    QAction* MenuAction(unsigned menuId, unsigned commandId) const;
    const QList<QMenu*>& Menus(unsigned menuId) const;
    void UpdateRecentFileMenus();

    // The file dialogs of the frame; tests replace it to answer without a dialog.
    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A frame key, and the one it moves to while a terminal window is active (none: the line's there).
    struct Accelerator {
        unsigned id;
        QKeySequence key;
        QKeySequence terminalKey;
    };
    struct MenuSet {
        QList<QMenu*> menus;
        QHash<unsigned, QAction*> actions;
        QMenu* recentMenu = nullptr;
        std::vector<QAction*> recentActions;
    };

    // What the exit does with a workbook once the windows have closed.
    struct WorkbookAnswer {
        enum Answer { Unasked, Save, Discard };
        QPointer<CWorkbookWindow> window;
        QPointer<CWorkbookTab> workbook;
        Answer answer;
    };

    // The exit waits for windows that finish their transmission: after each one's end, the exit goes on
    // once none is left waiting.
    void ResumeExit();
    // Every window's question, then every modified workbook's (none when `ask` is false); false when one
    // was cancelled, and then nothing is agreed.
    bool AskExitQuestions(bool ask);
    bool CloseWorkbooksAsAnswered();
    // The unsaved window texts and workbooks into the recovery folder.
    void KeepUnsavedWork();
    // A workbook still modified at the end of an exit that nobody can be asked about, saved without a
    // question.
    void KeepUnattended(CWorkbookTab& workbook);

    void CreateStatusBar();
    void ShowLockStates(const KeyboardLockStates& states);
    void CreateToolBar();
    void CreateMenus();
    void CreateFrameMenu(MenuSet& set);
    void CreateInstrumentMenu(MenuSet& set);
    void CreateTerminalMenu(MenuSet& set);
    void CreateTextMenu(MenuSet& set);
    QMenu* AddMenu(MenuSet& set, const QString& title);
    void AddItem(MenuSet& set, QMenu* menu, unsigned id, const QString& text);
    void AddDocumentFileItems(MenuSet& set, QMenu* file);
    void AddFileMenuEnd(MenuSet& set, QMenu* file);
    QMenu* AddEditMenu(MenuSet& set, const QString& copy, const QString& paste);
    void AddViewMenu(MenuSet& set);
    QMenu* AddExtrasMenu(MenuSet& set);
    void AddWindowMenu(MenuSet& set, bool newWindow);
    void FillWindowList(QMenu* menu);
    void AddOtherWindowItems(MenuSet& set, QMenu* connectMenu, QMenu* terminalMenu);
    void AddDriverCommandItems(MenuSet& set, QMenu* connectMenu, QMenu* terminalMenu);
    void CreateAccelerators();
    void AddHelpMenu(MenuSet& set);
    QAction* MakeAction(MenuSet* set, unsigned id, const QString& text, QObject* owner);
    void AddRecentFileEntries(MenuSet& set, QMenu* file);
    void UpdateMenuState(QMenu* menu);
    void UpdateToolBarState();
    void SwitchMenu(unsigned menuId);
    void OnSubWindowActivated(QMdiSubWindow* window);
    // The instrument window whose text the active window shows; null for none.
    CVantrixView* ActiveInstrumentView() const;
    bool OnFrameCommand(unsigned id);
    bool OnFrameUpdate(unsigned id, CCmdUI& ui);
    void OnFileNew();
    void OnFileOpen();
    void OpenDocument(const QString& path);
    void OnPrintSetup();
    void OnRecentFile(int index);

    CVantrixApp& m_app;
    QMdiArea* m_pMdiArea = nullptr;
    CFunctionKeyBar* m_pKeyBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QString m_strRestingMessage; // pane 0 when no prompt is shown: the idle prompt or a window's message
    QWidget* m_pCountPane = nullptr;
    QLabel* m_pCountLabel = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pIndicator[3] = { nullptr, nullptr, nullptr };
    CLockIndicators* m_pLockIndicators = nullptr;
    QString m_strLockText[3]; // "CAP", "NUM", "SCRL" while the lock is on
    bool m_bExitPending = false; // an exit waits for windows that finish their transmission
    bool m_bExitAgreed = false; // the exit's questions were answered
    int m_nInterrupts = 0; // SIGINTs since the last cancelled exit
    std::vector<WorkbookAnswer> m_workbookAnswers;
    bool m_bPaneBorrowed[3] = {}; // a window's text (the elapsed time) holds the pane
    QHash<unsigned, MenuSet> m_menuSets;
    std::vector<std::pair<QAction*, Accelerator>> m_accelerators;
    QHash<unsigned, QAction*> m_toolActions;
    unsigned m_nCurrentMenu = 0;
    QPointer<QMdiSubWindow> m_pActiveChild;
    QPoint m_ptNextChild; // where the next child window opens in the workspace
    FileChooser m_chooseFile;
};
