// CExcel: the worksheet that an instrument window fills, on Vantrix's own workbook window. The five
// operations keep their order of use: Open (finds the workbook window that is already open, or makes
// one), SetVisible, OpenWorkbook (a new workbook Book1, Book2, ... or one read from a file), then any
// number of SetCell. From OpenWorkbook on every cell goes into the sheet that was active then, whatever
// the user activates later. Destroying the CExcel leaves the window, the workbook and its data open.
//
// Errors: Open returns false, and says nothing, when no window can be made (no QApplication, or not on
// its thread); the window then runs without cells. The other operations throw std::runtime_error when
// there is no workbook window or workbook any more (the user closed it) or a file does not open, and
// std::out_of_range for a cell outside a worksheet (row or column 0, a column beyond 16,384). Rows count
// in 32 bits: a sheet that is full goes on in a continuation sheet, so no row is refused.
//
// Threads: the GUI thread only.
#pragma once

#include "records/Types.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>

class CExcel {
public:
    CExcel() = default;
    ~CExcel() = default;
    CExcel(const CExcel&) = delete;
    CExcel& operator=(const CExcel&) = delete;

    // Shows the parent's top-level window and connects to the running workbook window, or makes a new
    // (hidden) one.
    bool Open(QWidget* parent);
    void SetVisible(bool visible);
    // A null path adds a new workbook; any other opens that .xlsx or .csv file. The new workbook
    // becomes the current tab.
    void OpenWorkbook(const QString& path = QString());
    void SelectCell(std::uint32_t row, std::uint32_t column);
    // Writes the text (Windows-1252, as received) into the cell; row and column count from 1.
    void SetCell(std::uint32_t row, std::uint32_t column, const CString& text);

    CWorkbookWindow* Window() const { return m_pApplication; }
    CWorkbookTab* Workbook() const { return m_pWorkbook; }
    std::size_t Sheet() const { return m_nSheet; }

private:
    CWorkbookWindow* RequireWindow() const;
    CWorkbookTab* RequireWorkbook() const;

    QPointer<QWidget> m_pParent;
    QPointer<CWorkbookWindow> m_pApplication;
    QPointer<CWorkbookTab> m_pWorkbook;
    std::size_t m_nSheet = 0;
    std::uint32_t m_nRangeRow = 0;
    std::uint32_t m_nRangeColumn = 0;
};
