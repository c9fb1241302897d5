// CSheetView: the grid of one sheet. It follows the newest row as rows arrive; scrolling away from it
// pauses that, and scrolling back to it (or to the end) resumes. Copy puts the selected cells on the
// clipboard as tab-separated text, one line per row.
#pragma once

#include "workbook/CSheetModel.h"

#include <QTableView>

class CSheetView : public QTableView {
    Q_OBJECT
public:
    explicit CSheetView(CSheetModel* model, QWidget* parent = nullptr);

    CSheetModel* SheetModel() const { return m_pModel; }
    // Whether the grid follows the newest row.
    bool Following() const { return m_bFollow; }
    void SetFollowing(bool follow);
    // The selected cells as tab-separated text: the rectangle around the selection, cells outside it
    // empty; a cell with a tab, a line end or a quote is quoted as spreadsheets paste it.
    QString SelectionText() const;
    void CopySelection();

signals:
    void FollowingChanged(bool following);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowNewestRow();
    void OnScrolled();
    bool NewestRowVisible() const;

    CSheetModel* m_pModel;
    bool m_bFollow = true;
    bool m_bScrolling = false; // our own scrolling, which says nothing about the user's wish
};
