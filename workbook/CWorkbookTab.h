// CWorkbookTab: one workbook in the workbook window: its sheets (CWorkbookData), a grid per sheet on
// tabs of its own, the file it came from or was saved to, and its modified mark.
//
// SetCell is the way in for live data: it writes into a given sheet whatever sheet the user looks at,
// and a sheet that is full goes on in its continuation sheet, which appears as a new tab and is
// announced through Message.
//
// Errors: Load and Save return false with a message for the user and change nothing else (a failed
// load leaves the workbook as it was, a failed save the file on disk); SetCell throws
// std::out_of_range for a cell outside a worksheet.
//
// Threads: the GUI thread only.
#pragma once

#include "sheet/CWorkbookData.h"
#include "workbook/CSheetModel.h"

#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

class CSheetView;
class QTabWidget;

class CWorkbookTab : public QWidget {
    Q_OBJECT
public:
    using Index = CWorkbookData::Index;

    // A workbook with one empty sheet, "Sheet1". rowsPerSheet is for tests of the continuation.
    explicit CWorkbookTab(
        const QString& title, Index rowsPerSheet = CWorkbookData::kMaxSheetRows, QWidget* parent = nullptr);

    QString Title() const { return m_strTitle; }
    QString FilePath() const { return m_strPath; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified);

    // Reads an .xlsx or .csv file (by its suffix) in place of the workbook's sheets; the title becomes
    // the file's name.
    bool Load(const QString& path, QString& error);
    // Saves as .csv when the path ends in .csv, else as .xlsx; the workbook then belongs to that file
    // and is unmodified. A notice (a cell cut to the .xlsx length) goes out through Message.
    bool Save(const QString& path, QString& error);

    const CWorkbookData& Data() const { return m_data; }
    int SheetCount() const { return static_cast<int>(m_models.size()); }
    int CurrentSheet() const;
    void SetCurrentSheet(int sheet);
    CSheetModel* Model(int sheet) const { return m_models[static_cast<std::size_t>(sheet)]; }
    CSheetView* View(int sheet) const { return m_views[static_cast<std::size_t>(sheet)]; }
    CSheetView* CurrentView() const;

    // Writes UTF-8 text into (row, column) of `sheet`, both counted from 1, rows without limit.
    void SetCell(std::size_t sheet, Index row, Index column, std::string_view text);

signals:
    void ModifiedChanged(bool modified);
    void TitleChanged(const QString& title);
    // Something the status bar should say.
    void Message(const QString& text);
    // The grid shown may have started or stopped following the newest row.
    void FollowingChanged();

private:
    void SyncSheets();
    void Replace(CWorkbookData&& replacement);
    QString ContinuedFrom(std::size_t sheet) const;

    CWorkbookData m_data;
    QString m_strTitle;
    QString m_strPath;
    bool m_bModified = false;
    QTabWidget* m_pSheets;
    std::vector<CSheetModel*> m_models;
    std::vector<CSheetView*> m_views;
};
