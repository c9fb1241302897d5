// CWorkbookWindow: the workbook window, a top-level window with one tab per workbook, in which the
// cells that instruments send fill live. It belongs to no instrument window: it stays open, with its
// data, when they close, and a new instrument window adds its workbook to the window already open
// (Running()). File offers New, Open (.xlsx, .csv), Save, Save As (.xlsx, .csv) and Close; Edit offers
// Copy of the selected cells; View offers the Trend Plot (also on the toolbar), a pane below the sheets
// that plots the sheet shown. A modified workbook has a "*" on its tab, and closing it asks whether to
// save it first.
//
// Errors: a file that cannot be opened or saved is reported in a message box (through the commands)
// or in `error` (through the functions); the workbook stays as it was. A failed save also says "Not
// saved: REASON" in the status bar, keeps the workbook's modified mark and leaves the file on disk as
// it was.
//
// Threads: the GUI thread only.
#pragma once

#include "sheet/CWorkbookData.h"

#include <QMainWindow>

#include <functional>

class CTrendPlot;
class CWorkbookTab;
class QAction;
class QLabel;
class QTabWidget;

class CWorkbookWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window deletes itself when it is closed.
    explicit CWorkbookWindow(QWidget* parent = nullptr);
    ~CWorkbookWindow() override;

    // The workbook window made last that is still open; null when there is none.
    static CWorkbookWindow* Running();

    // A new empty workbook Book1, Book2, ... (counted per window), made the current tab.
    CWorkbookTab* NewWorkbook();
    // A workbook read from an .xlsx or .csv file, made the current tab; null (and `error`) on failure.
    CWorkbookTab* OpenWorkbook(const QString& path, QString& error);
    int WorkbookCount() const;
    CWorkbookTab* Workbook(int index) const;
    CWorkbookTab* CurrentWorkbook() const;
    void SetCurrentWorkbook(CWorkbookTab* workbook);
    // Closes one workbook, asking first to save it when it is modified; false when the user kept it.
    bool CloseWorkbook(CWorkbookTab* workbook);

    // Rows per sheet of the workbooks made from now on (tests of the continuation sheets).
    void SetRowsPerSheet(CWorkbookData::Index rows) { m_nRowsPerSheet = rows; }

    // The file dialogs; tests replace them to answer without a dialog. An empty result cancels.
    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void SetOpenFileChooser(FileChooser chooser) { m_chooseOpen = std::move(chooser); }
    void SetSaveFileChooser(FileChooser chooser) { m_chooseSave = std::move(chooser); }

    // The commands of the menus.
    void OnNew();
    void OnOpen();
    bool OnSave();
    bool OnSaveAs();
    void OnCloseWorkbook();
    void OnCopy();
    void OnTrendPlot(bool shown);

    // The trend plot pane (hidden until View > Trend Plot) and its command.
    CTrendPlot* TrendPlot() const { return m_pPlot; }
    QAction* TrendPlotAction() const { return m_pPlotAction; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CWorkbookTab* AddWorkbook(CWorkbookTab* workbook);
    bool Save(CWorkbookTab* workbook, bool askPath);
    // Asks whether to save a modified workbook; false when the user cancelled (or saving failed).
    bool MaySave(CWorkbookTab* workbook);
    void UpdateTab(CWorkbookTab* workbook);
    void UpdateTitle();
    void UpdateFollowing();
    void UpdatePlotSheet();

    QTabWidget* m_pTabs;
    QLabel* m_pFollowing;
    CTrendPlot* m_pPlot;
    QAction* m_pPlotAction = nullptr;
    int m_nNextBook = 1;
    CWorkbookData::Index m_nRowsPerSheet = CWorkbookData::kMaxSheetRows;
    FileChooser m_chooseOpen;
    FileChooser m_chooseSave;
};
