// The instrument window's worksheet: the workbook window opened at creation or by Options, the cells of
// the receive pipeline written into it and handed to the publisher, and a closed workbook said in the
// message bar while it holds.
#include "instrument/CExcel.h"
#include "instrument/CVantrixView.h"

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
    if (m_bCellsLost) {
        m_bCellsLost = false;
        m_pPanel->Messages()->RemoveMessage(m_strCellsLost);
    }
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
        // The workbook or its window was closed. Said in the message bar while it holds; the line goes
        // on to the window's text.
        m_bCellsLost = true;
        m_strCellsLost = QStringLiteral("The workbook of %1 was closed: received lines no longer fill "
                                        "cells. Confirming Options starts a new workbook.")
                             .arg(m_document.GetTitle());
        ShowCellsLost();
    }
}

void CVantrixView::ShowCellsLost()
{
    // A new state of the connection clears the bar; the workbook is still closed.
    if (m_bCellsLost && !m_pPanel->Messages()->Shows(m_strCellsLost))
        m_pPanel->AddMessage(CMessageBar::Kind::Warning, m_strCellsLost);
}
