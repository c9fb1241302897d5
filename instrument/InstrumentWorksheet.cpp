// The instrument window's worksheet: the workbook window opened at creation or by Options, and the
// cells of the receive pipeline written into it and handed to the publisher.
#include "instrument/CExcel.h"
#include "instrument/CVantrixView.h"
#include "session/IFrameServices.h"

#include <stdexcept>

void CVantrixView::StartExcel()
{
    auto excel = std::make_unique<CExcel>();
    // Without a workbook window the window simply runs without cells; nothing is reported.
    try {
        if (!excel->Open(this))
            return;
        excel->SetVisible(true);
        excel->OpenWorkbook();
    } catch (const std::exception&) {
        return;
    }
    m_pExcel = std::move(excel);
    m_bCellsLost = false;
    // A new workbook begins at its first row, whatever rows a workbook before it took.
    m_pipeline.m_nExcelRow = 1;
    m_pipeline.m_nExcelColumn = 1;
}

// Rows are made for the workbook and for the broker: publishing goes on without a workbook window.
bool CVantrixView::HasCells() const
{
    return (m_pExcel && !m_bCellsLost) || m_publish.Active();
}

void CVantrixView::SetCell(DWORD row, DWORD column, const CString& text)
{
    m_publish.SetCell(row, column, text);
    if (!m_pExcel || m_bCellsLost)
        return;
    try {
        m_pExcel->SetCell(row, column, text);
    } catch (const std::runtime_error&) {
        // The workbook or its window was closed. Said once; the line goes on to the window's text.
        m_bCellsLost = true;
        m_frame.SetPaneText(IFrameServices::kMessagePane,
            QStringLiteral("The workbook of %1 was closed: received lines no longer fill cells. Confirming "
                           "Options starts a new workbook.")
                .arg(m_document.GetTitle()));
    }
}
