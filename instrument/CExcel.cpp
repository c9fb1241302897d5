// The instrument window's worksheet on the workbook window.
#include "instrument/CExcel.h"

#include "records/Cp1252.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QApplication>
#include <QThread>

#include <algorithm>

#include <stdexcept>

// Writes cells into a workbook window that the user can close at any time. Open must succeed first
// and OpenWorkbook must follow before any cell is set; SetCell then goes through SelectCell, which
// checks the position. The window and workbook are held in QPointers, which turn null when their
// object is destroyed, so the Require functions can throw instead of following a dead pointer.
bool CExcel::Open(QWidget* parent)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    if (parent && parent->window())
        parent->window()->show();
    m_pApplication = CWorkbookWindow::Running();
    if (!m_pApplication)
        m_pApplication = new CWorkbookWindow();
    m_pParent = parent;
    return true;
}

void CExcel::SetVisible(bool visible)
{
    RequireWindow()->setVisible(visible);
}

void CExcel::OpenWorkbook(const QString& path)
{
    CWorkbookWindow* window = RequireWindow();
    CWorkbookTab* workbook = nullptr;
    // Tests for null, not empty: an empty but non-null path is treated as a file to open.
    if (path.isNull()) {
        workbook = window->NewWorkbook();
    } else {
        QString error;
        workbook = window->OpenWorkbook(path, error);
        if (!workbook)
            throw std::runtime_error(error.toStdString());
    }
    // Reached only on success, so a file that fails to open leaves the earlier workbook and sheet
    // selected.
    m_pWorkbook = workbook;
    // A negative index becomes 0; cast directly, -1 would turn into the largest std::size_t.
    m_nSheet = static_cast<std::size_t>(std::max(0, workbook->CurrentSheet()));
}

void CExcel::SelectCell(std::uint32_t row, std::uint32_t column)
{
    RequireWorkbook();
    if (row == 0 || column == 0 || column > CWorkbookData::kMaxColumns)
        throw std::out_of_range(
            "There is no cell in row " + std::to_string(row) + ", column " + std::to_string(column) + ".");
    m_nRangeRow = row;
    m_nRangeColumn = column;
}

void CExcel::SetCell(std::uint32_t row, std::uint32_t column, const CString& text)
{
    SelectCell(row, column);
    m_pWorkbook->SetCell(m_nSheet, m_nRangeRow, m_nRangeColumn, Cp1252ToUtf8(text));
}

CWorkbookWindow* CExcel::RequireWindow() const
{
    if (!m_pApplication)
        throw std::runtime_error("The workbook window is closed.");
    return m_pApplication;
}

CWorkbookTab* CExcel::RequireWorkbook() const
{
    // Checked first, so a closed window is reported as such and not as a closed workbook.
    RequireWindow();
    if (!m_pWorkbook)
        throw std::runtime_error("The workbook is closed.");
    return m_pWorkbook;
}
