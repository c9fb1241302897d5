// The workbook window: tabs of workbooks, the File and Edit commands, the close question.
#include "workbook/CWorkbookWindow.h"

#include "workbook/CSheetView.h"
#include "workbook/CTrendPlot.h"
#include "workbook/CWorkbookTab.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace {

// The open workbook windows, oldest first.
std::vector<CWorkbookWindow*>& OpenWindows()
{
    // Made on the first call and shared by all workbook windows of the process.
    static std::vector<CWorkbookWindow*> windows;
    return windows;
}

// Does nothing for a window that is not in the list, so closeEvent and the destructor can both
// call it.
void Forget(CWorkbookWindow* window)
{
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

const char kSaveFilter[] = "Excel Workbook (*.xlsx);;CSV UTF-8 (*.csv)";
const char kOpenFilter[] = "Workbooks (*.xlsx *.csv);;Excel Workbook (*.xlsx);;CSV (*.csv)";

bool HasWorkbookSuffix(const QString& path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

} // namespace

CWorkbookWindow::CWorkbookWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_pTabs(new QTabWidget(this))
    , m_pFollowing(new QLabel(this))
    , m_pPlot(new CTrendPlot(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("workbookWindow"));
    m_pTabs->setTabsClosable(true);
    m_pTabs->setMovable(true);
    m_pTabs->setDocumentMode(true);
    // The plot below the sheets, hidden until View > Trend Plot.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("workbookSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_pTabs);
    split->addWidget(m_pPlot);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    m_pPlot->hide();
    setCentralWidget(split);
    m_pFollowing->setObjectName(QStringLiteral("workbookFollowing"));
    statusBar()->addPermanentWidget(m_pFollowing);
    resize(820, 520);

    // Tabs can be dragged to another place, so the index is turned into a workbook pointer at
    // once, and the rest of the class works with pointers.
    connect(
        m_pTabs, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseWorkbook(Workbook(index)); });
    // This also runs when the first workbook is added and when the current one is removed, so the
    // title, the label and the plot pass to the next workbook or are cleared with the last.
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this] {
        UpdateTitle();
        UpdateFollowing();
        UpdatePlotSheet();
    });
    // Queued: the sheet may go while its workbook is being torn down.
    connect(m_pPlot, &CTrendPlot::SheetLost, this, &CWorkbookWindow::UpdatePlotSheet, Qt::QueuedConnection);

    m_chooseOpen = [this](const QString& title, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, dir, filter);
    };
    m_chooseSave = [this](const QString& title, const QString& dir, const QString& filter) {
        QString selected;
        QString path = QFileDialog::getSaveFileName(this, title, dir, filter, &selected);
        if (!path.isEmpty() && !HasWorkbookSuffix(path))
            path += selected.contains(QLatin1String("*.csv")) ? QStringLiteral(".csv")
                                                              : QStringLiteral(".xlsx");
        return path;
    };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    // `slot` is auto so that one helper takes member functions as well as lambdas.
    auto add = [this](QMenu* menu, const char* name, const QString& text, QKeySequence key, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        return action;
    };
    add(file, "workbookNew", tr("&New Workbook"), QKeySequence::New, &CWorkbookWindow::OnNew);
    add(file, "workbookOpen", tr("&Open..."), QKeySequence::Open, &CWorkbookWindow::OnOpen);
    add(file, "workbookSave", tr("&Save"), QKeySequence::Save, [this] { OnSave(); });
    add(file, "workbookSaveAs", tr("Save &As..."), QKeySequence::SaveAs, [this] { OnSaveAs(); });
    file->addSeparator();
    add(file, "workbookClose", tr("&Close Workbook"), QKeySequence::Close, &CWorkbookWindow::OnCloseWorkbook);
    // Goes through closeEvent, and so asks about modified workbooks just as the window's own close
    // button does.
    add(file, "workbookCloseWindow", tr("Close &Window"), QKeySequence(), [this] { close(); });
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    add(edit, "workbookCopy", tr("&Copy"), QKeySequence::Copy, &CWorkbookWindow::OnCopy);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    m_pPlotAction = view->addAction(tr("&Trend Plot"));
    m_pPlotAction->setObjectName(QStringLiteral("workbookTrendPlot"));
    m_pPlotAction->setCheckable(true);
    m_pPlotAction->setToolTip(tr("Trend Plot: the numbers of the sheet drawn live"));
    connect(m_pPlotAction, &QAction::toggled, this, &CWorkbookWindow::OnTrendPlot);
    QToolBar* tools = addToolBar(tr("Workbook"));
    tools->setObjectName(QStringLiteral("workbookToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(m_pPlotAction);

    // From here on Running() returns this window, until a newer one is made or this one closes.
    OpenWindows().push_back(this);
    UpdateTitle();
}

CWorkbookWindow::~CWorkbookWindow()
{
    // The plot lets go of its sheet while the models still exist. The child widgets, workbooks
    // included, are deleted later, by the base class destructor.
    m_pPlot->SetSheet(nullptr, QString());
    Forget(this);
}

CWorkbookWindow* CWorkbookWindow::Running()
{
    const auto& windows = OpenWindows();
    return windows.empty() ? nullptr : windows.back();
}

CWorkbookTab* CWorkbookWindow::NewWorkbook()
{
    // The number goes up with each new workbook and is not given out again: after Book1 and Book2,
    // closing Book2 makes the next one Book3.
    return AddWorkbook(new CWorkbookTab(tr("Book%1").arg(m_nNextBook++), m_nRowsPerSheet));
}

CWorkbookTab* CWorkbookWindow::OpenWorkbook(const QString& path, QString& error)
{
    auto* workbook = new CWorkbookTab(QFileInfo(path).fileName(), m_nRowsPerSheet);
    // Loaded before it has a tab or any connection, so a file that cannot be read never shows in
    // the window. With no parent to own it yet, it has to be deleted here.
    if (!workbook->Load(path, error)) {
        delete workbook;
        return nullptr;
    }
    return AddWorkbook(workbook);
}

int CWorkbookWindow::WorkbookCount() const
{
    return m_pTabs->count();
}

CWorkbookTab* CWorkbookWindow::Workbook(int index) const
{
    // Null for an index out of range, since widget() then returns null and the cast passes it on.
    return qobject_cast<CWorkbookTab*>(m_pTabs->widget(index));
}

CWorkbookTab* CWorkbookWindow::CurrentWorkbook() const
{
    return qobject_cast<CWorkbookTab*>(m_pTabs->currentWidget());
}

void CWorkbookWindow::SetCurrentWorkbook(CWorkbookTab* workbook)
{
    m_pTabs->setCurrentWidget(workbook);
}

bool CWorkbookWindow::CloseWorkbook(CWorkbookTab* workbook)
{
    // A null workbook, a cancelled question and a failed save all give false, and the tab stays.
    if (!workbook || !MaySave(workbook))
        return false;
    // Removed before it is deleted: if it was the current tab, currentChanged moves the title,
    // label and plot to another workbook while this one's models are still alive.
    m_pTabs->removeTab(m_pTabs->indexOf(workbook));
    // Deleted at once, so that a writer holding it sees at its next cell that it is gone.
    delete workbook;
    return true;
}

void CWorkbookWindow::OnNew()
{
    NewWorkbook();
}

void CWorkbookWindow::OnOpen()
{
    const QString path
        = m_chooseOpen(tr("Open Workbook"), QDir::homePath(), QString::fromLatin1(kOpenFilter));
    if (path.isEmpty())
        return;
    QString error;
    if (!OpenWorkbook(path, error))
        QMessageBox::warning(this, tr("Open Workbook"), error);
}

// False when there is no workbook, when the user cancels the file dialog, or when writing fails.
bool CWorkbookWindow::OnSave()
{
    CWorkbookTab* workbook = CurrentWorkbook();
    return workbook && Save(workbook, false);
}

bool CWorkbookWindow::OnSaveAs()
{
    CWorkbookTab* workbook = CurrentWorkbook();
    return workbook && Save(workbook, true);
}

void CWorkbookWindow::OnCloseWorkbook()
{
    CloseWorkbook(CurrentWorkbook());
}

void CWorkbookWindow::OnCopy()
{
    CWorkbookTab* workbook = CurrentWorkbook();
    if (CSheetView* view = workbook ? workbook->CurrentView() : nullptr)
        view->CopySelection();
}

void CWorkbookWindow::OnTrendPlot(bool shown)
{
    // A direct call can find the menu item in the other state. setChecked then emits toggled,
    // which runs this function once more, nested, with the states equal. That inner call shows or
    // hides the pane, and the outer one finds the work done.
    if (m_pPlotAction->isChecked() != shown)
        m_pPlotAction->setChecked(shown);
    // Read before setVisible, which changes the answer. A pane already on screen keeps the height
    // the user gave it.
    const bool appears = shown && m_pPlot->isHidden();
    m_pPlot->setVisible(shown);
    auto* split = qobject_cast<QSplitter*>(centralWidget());
    if (appears && split->height() > 0) {
        // The sheet and the plot share the height.
        const int height = split->height();
        // The halves add up to the full height for odd values too: 501 gives 251 for the sheets
        // and 250 for the plot.
        split->setSizes({ height - height / 2, height / 2 });
    }
    UpdatePlotSheet();
}

void CWorkbookWindow::closeEvent(QCloseEvent* event)
{
    // Asks about all workbooks before any is deleted. A Cancel at the third leaves all of them
    // open, including those answered with Discard, though a file saved on the way stays saved.
    for (int i = 0; i < WorkbookCount(); ++i) {
        // Brings the workbook in question to the front, so the user sees what the box is about.
        SetCurrentWorkbook(Workbook(i));
        if (!MaySave(Workbook(i))) {
            event->ignore();
            return;
        }
    }
    // The workbooks go at once, and the window is no longer the one that new workbooks join.
    while (WorkbookCount() > 0) {
        CWorkbookTab* workbook = Workbook(0);
        m_pTabs->removeTab(0);
        delete workbook;
    }
    // With WA_DeleteOnClose the destructor runs only later, from the event loop. Until then
    // Running() would still hand out this emptied window.
    Forget(this);
    event->accept();
}

CWorkbookTab* CWorkbookWindow::AddWorkbook(CWorkbookTab* workbook)
{
    // The captured pointer cannot outlive its workbook here: the workbook is the sender, so the
    // connection ends when it is deleted.
    connect(workbook, &CWorkbookTab::ModifiedChanged, this, [this, workbook] { UpdateTab(workbook); });
    connect(workbook, &CWorkbookTab::TitleChanged, this, [this, workbook] { UpdateTab(workbook); });
    connect(workbook, &CWorkbookTab::Message, this,
        [this](const QString& text) { statusBar()->showMessage(text); });
    // Any workbook may send this, also one behind another tab. The slots read the current workbook
    // themselves, so a background signal just sets again what is already shown.
    connect(workbook, &CWorkbookTab::FollowingChanged, this, &CWorkbookWindow::UpdateFollowing);
    // A sheet tab chosen, a continuation sheet that the grid followed into, a new name for printouts.
    connect(workbook, &CWorkbookTab::FollowingChanged, this, &CWorkbookWindow::UpdatePlotSheet);
    connect(workbook, &CWorkbookTab::TitleChanged, this, &CWorkbookWindow::UpdatePlotSheet);
    // The tab widget becomes the parent and owner of the workbook. For the first workbook this
    // also makes it current.
    m_pTabs->addTab(workbook, workbook->Title());
    // A file's signals went out in Load, before the connections above, so the tab gets its mark
    // and tooltip here. It must follow addTab, as UpdateTab needs the tab's index.
    UpdateTab(workbook);
    m_pTabs->setCurrentWidget(workbook);
    return workbook;
}

// A workbook with a file is written back to it without a question unless askPath is set. One that
// was never saved gets the dialog in either case.
bool CWorkbookWindow::Save(CWorkbookTab* workbook, bool askPath)
{
    QString path = workbook->FilePath();
    if (askPath || path.isEmpty()) {
        // The dialog starts at the present file, or at the title in the home directory, such as
        // Book1.
        const QString dir = path.isEmpty() ? QDir::home().filePath(workbook->Title()) : path;
        path = m_chooseSave(tr("Save Workbook As"), dir, QString::fromLatin1(kSaveFilter));
        if (path.isEmpty())
            return false;
        // A replaced chooser may return a bare name: "run1" becomes "run1.xlsx". The suffix must
        // be settled before the workbook's Save, which picks the format by it.
        if (!HasWorkbookSuffix(path))
            path += QStringLiteral(".xlsx");
    }
    QString error;
    if (!workbook->Save(path, error)) {
        // Stays until the next message, so that it outlasts the box: the workbook keeps its mark and
        // the file on disk is the one from before.
        statusBar()->showMessage(tr("Not saved: %1").arg(error));
        QMessageBox::warning(this, tr("Save Workbook"), error);
        return false;
    }
    statusBar()->showMessage(tr("Saved %1.").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
}

bool CWorkbookWindow::MaySave(CWorkbookTab* workbook)
{
    if (!workbook->IsModified())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Vantrix Workbook"),
        tr("Save the changes to %1?").arg(workbook->Title()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A workbook without a file leads on to the file dialog. Cancelling there gives false as
        // well, so the close is called off and the data kept.
        return Save(workbook, false);
    case QMessageBox::Discard:
        return true;
    // Cancel, and a box closed without a choice.
    default:
        return false;
    }
}

void CWorkbookWindow::UpdateTab(CWorkbookTab* workbook)
{
    // Looked up each time because tabs move. It is -1 for a workbook that has no tab, and then
    // there is nothing to update.
    const int index = m_pTabs->indexOf(workbook);
    if (index < 0)
        return;
    m_pTabs->setTabText(
        index, workbook->Title() + (workbook->IsModified() ? QStringLiteral("*") : QString()));
    m_pTabs->setTabToolTip(index, QDir::toNativeSeparators(workbook->FilePath()));
    if (workbook == CurrentWorkbook())
        UpdateTitle();
}

void CWorkbookWindow::UpdateTitle()
{
    const CWorkbookTab* workbook = CurrentWorkbook();
    // Reached before the first workbook is added and after the last one is closed.
    if (!workbook) {
        setWindowTitle(tr("Vantrix Workbook"));
        setWindowModified(false);
        return;
    }
    // Qt shows its modified mark in place of [*], so the title needs this placeholder before
    // setWindowModified(true) is called.
    setWindowTitle(tr("%1[*] - Vantrix Workbook").arg(workbook->Title()));
    setWindowModified(workbook->IsModified());
}

void CWorkbookWindow::UpdateFollowing()
{
    const CWorkbookTab* workbook = CurrentWorkbook();
    const CSheetView* view = workbook ? workbook->CurrentView() : nullptr;
    // The label is empty both when the grid follows and when there is no grid.
    m_pFollowing->setText(
        view && !view->Following() ? tr("Autoscroll paused: scroll to the newest row to resume") : QString());
}

// Takes the sheet from the current workbook at the time of the call, not from the signal, so a
// queued call that arrives after a workbook has gone still picks a sheet that exists.
void CWorkbookWindow::UpdatePlotSheet()
{
    CWorkbookTab* workbook = CurrentWorkbook();
    const int sheet = workbook ? workbook->CurrentSheet() : -1;
    if (sheet < 0) {
        // With no workbook or no sheet the plot must drop its model, which may be about to be
        // deleted.
        m_pPlot->SetSheet(nullptr, QString());
        return;
    }
    m_pPlot->SetSheet(workbook->Model(sheet),
        tr("%1, %2").arg(workbook->Title(),
            QString::fromStdString(workbook->Data().SheetName(static_cast<std::size_t>(sheet)))));
}
