// One workbook of the workbook window.
#include "workbook/CWorkbookTab.h"

#include "sheet/CsvFile.h"
#include "sheet/XlsxWriter.h"
#include "workbook/CSheetView.h"
#include "workbook/XlsxReader.h"

#include <QFileInfo>
#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The suffix alone picks the format for both Load and Save, and the contents are not looked at:
// "RUN.CSV" is CSV, while "run.csv.bak" is handled as .xlsx.
bool IsCsv(const QString& path)
{
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

} // namespace

CWorkbookTab::CWorkbookTab(const QString& title, Index rowsPerSheet, QWidget* parent)
    : QWidget(parent)
    , m_data(rowsPerSheet)
    , m_strTitle(title)
    , m_pSheets(new QTabWidget(this))
{
    m_pSheets->setTabPosition(QTabWidget::South);
    m_pSheets->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pSheets);
    connect(m_pSheets, &QTabWidget::currentChanged, this, &CWorkbookTab::FollowingChanged);
    m_data.AddSheet();
    SyncSheets();
}

// Emits on a change only, so SetCell can call this for each cell that arrives and ModifiedChanged
// goes out once, on the first write after a load or save.
void CWorkbookTab::SetModified(bool modified)
{
    if (modified == m_bModified)
        return;
    m_bModified = modified;
    emit ModifiedChanged(modified);
}

bool CWorkbookTab::Load(const QString& path, QString& error)
{
    // The file is read into a workbook of its own with the same row limit, so a failed read leaves
    // m_data, the tabs and the path untouched.
    CWorkbookData loaded(m_data.RowsPerSheet());
    std::string message;
    // Stays 0 for a .csv, which then opens on its first sheet.
    std::size_t active = 0;
    const bool ok = IsCsv(path) ? LoadCsv(path.toStdString(), loaded, message)
                                : LoadXlsx(path.toStdString(), loaded, message, &active);
    if (!ok) {
        error = QString::fromStdString(message);
        return false;
    }
    if (loaded.SheetCount() == 0)
        loaded.AddSheet();
    Replace(std::move(loaded));
    SetCurrentSheet(static_cast<int>(active));
    // Set before TitleChanged goes out, because a slot on that signal may read FilePath().
    m_strPath = path;
    m_strTitle = QFileInfo(path).fileName();
    emit TitleChanged(m_strTitle);
    SetModified(false);
    return true;
}

bool CWorkbookTab::Save(const QString& path, QString& error)
{
    std::string message;
    std::string notice;
    const bool ok = IsCsv(path) ? SaveCsv(m_data, path.toStdString(), message)
                                : SaveXlsx(m_data, path.toStdString(), message, &notice);
    if (!ok) {
        error = QString::fromStdString(message);
        return false;
    }
    if (!notice.empty())
        emit Message(QString::fromStdString(notice));
    m_strPath = path;
    const QString title = QFileInfo(path).fileName();
    if (title != m_strTitle) {
        m_strTitle = title;
        emit TitleChanged(title);
    }
    SetModified(false);
    return true;
}

int CWorkbookTab::CurrentSheet() const
{
    return m_pSheets->currentIndex();
}

void CWorkbookTab::SetCurrentSheet(int sheet)
{
    if (sheet >= 0 && sheet < SheetCount())
        m_pSheets->setCurrentIndex(sheet);
}

CSheetView* CWorkbookTab::CurrentView() const
{
    const int sheet = CurrentSheet();
    return sheet >= 0 && sheet < SheetCount() ? View(sheet) : nullptr;
}

void CWorkbookTab::SetCell(std::size_t sheet, Index row, Index column, std::string_view text)
{
    // The cell may land in another sheet and row than those passed in, so the steps below use
    // `place`. When this throws, nothing after it has run and the modified mark is unchanged.
    const CWorkbookData::Place place = m_data.SetCell(sheet, row, column, text);
    if (place.added) {
        const QString from = ContinuedFrom(place.sheet);
        // A grid that was following the full sheet goes on following in the new one.
        const bool follow = CurrentView() && CurrentView()->Following()
            && m_data.SheetName(static_cast<std::size_t>(CurrentSheet())) == from.toStdString();
        // Gives the new sheet its model. Without it m_models[place.sheet] below would be out of
        // range.
        SyncSheets();
        if (follow)
            SetCurrentSheet(static_cast<int>(place.sheet));
        emit Message(tr("%1 is full at %2 rows: the rows go on in %3.")
                         .arg(from, QLocale::c().toString(m_data.RowsPerSheet()),
                             QString::fromStdString(m_data.SheetName(place.sheet))));
    }
    m_models[place.sheet]->NoteWrite(place.row, column);
    SetModified(true);
}

// Adds a tab for each sheet that has none yet and leaves the existing ones alone. Sheets, models,
// views and tabs are all in the same order, so one index serves for all four.
void CWorkbookTab::SyncSheets()
{
    while (m_models.size() < m_data.SheetCount()) {
        const std::size_t sheet = m_models.size();
        auto* model = new CSheetModel(m_data.Sheet(sheet), this);
        auto* view = new CSheetView(model);
        // Both vectors are filled before addTab: the first tab added becomes current at once, and
        // slots that run on that change may ask for Model(0).
        m_models.push_back(model);
        m_views.push_back(view);
        connect(view, &CSheetView::FollowingChanged, this, &CWorkbookTab::FollowingChanged);
        m_pSheets->addTab(view, QString::fromStdString(m_data.SheetName(sheet)));
    }
}

void CWorkbookTab::Replace(CWorkbookData&& replacement)
{
    // The grids go first: their models point into the sheets that are about to be replaced.
    while (m_pSheets->count() > 0) {
        QWidget* view = m_pSheets->widget(0);
        m_pSheets->removeTab(0);
        // removeTab only takes the page out of the tab widget and does not delete it.
        delete view;
    }
    for (CSheetModel* model : m_models)
        delete model;
    m_models.clear();
    m_views.clear();
    m_data = std::move(replacement);
    SyncSheets();
}

// Searches backwards along the continuation link: the sheet whose continuation is `sheet`, or an
// empty name when there is none.
QString CWorkbookTab::ContinuedFrom(std::size_t sheet) const
{
    for (std::size_t s = 0; s < m_data.SheetCount(); ++s) {
        if (m_data.Continuation(s) == sheet)
            return QString::fromStdString(m_data.SheetName(s));
    }
    return {};
}
