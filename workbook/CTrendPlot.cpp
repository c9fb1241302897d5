// The trend plot pane: which sheet and columns it reads, when it reads them, and how it draws them.
#include "workbook/CTrendPlot.h"

#include "sheet/CellReference.h"
#include "workbook/CSheetModel.h"
#include "workbook/CTrendChart.h"
#include "workbook/CTrendChartView.h"
#include "workbook/PlotExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// New rows are drawn at most this often.
constexpr int kFrameMs = 100;
// Rows read in one turn of the event loop while a large sheet is read anew.
constexpr std::size_t kRowsPerTurn = 200000;
// The range boxes take -1e12 to 1e12; a value set beyond that is cut to the bound.
constexpr double kRange = 1e12;

// The decimal id becomes the object name, by which a control can be looked up; handing the widget
// back lets the call wrap a `new`.
template <class Widget> Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The buddy makes the label's Alt key move the focus to the control, which has no text of its own
// to carry one.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, int id, QWidget* parent)
{
    auto* label = Named(new QLabel(text, parent), id);
    label->setBuddy(buddy);
    return label;
}

QDoubleSpinBox* RangeBox(int id, QWidget* parent)
{
    auto* box = Named(new QDoubleSpinBox(parent), id);
    box->setRange(-kRange, kRange);
    // Values are rounded to six decimals here, so the boxes can differ slightly from the range
    // drawn; m_dShownY0 and m_dShownY1 keep the exact one.
    box->setDecimals(6);
    box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // Only a finished entry counts, not every key on the way to it.
    box->setKeyboardTracking(false);
    return box;
}

// Six significant digits: 12.3456789 is shown as 12.3457, and 1234567 as 1.23457e+06.
QString Number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

CTrendPlot::CTrendPlot(QWidget* parent)
    : QWidget(parent)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("trendPlot"));
    // Each start gives one frame. Frame starts the timer again itself while rows remain to be
    // read.
    m_frame.setSingleShot(true);
    connect(&m_frame, &QTimer::timeout, this, &CTrendPlot::Frame);
    m_chooseFile = [this](const QString& title, const QString& dir, const QString& filter) {
        QString selected;
        QString path = QFileDialog::getSaveFileName(this, title, dir, filter, &selected);
        // A name without either ending gets the one of the filter picked: "run" becomes "run.svg"
        // under the SVG filter and otherwise "run.png". An ending of another kind is kept, so
        // "run.txt" becomes "run.txt.png". A cancelled dialog stays an empty path.
        if (!path.isEmpty() && !path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
            && !path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
            path += selected.contains(QLatin1String("*.svg")) ? QStringLiteral(".svg")
                                                              : QStringLiteral(".png");
        return path;
    };
    // The order matters: BuildControls puts the view made by BuildChart into the layout, and Draw
    // writes to the controls of both.
    BuildChart();
    BuildControls();
    Draw();
}

CTrendPlot::~CTrendPlot() = default;

void CTrendPlot::BuildChart()
{
    m_pChart = new CTrendChart(this);
    m_pView = Named(new CTrendChartView(m_pChart->Chart(), this), kChartId);
    m_pView->setRenderHint(QPainter::Antialiasing);
    m_pView->setAccessibleName(tr("Trend plot"));
    m_pView->setMinimumSize(240, 160);
    connect(m_pView, &CTrendChartView::ZoomRequested, this, &CTrendPlot::Zoom);
    connect(m_pView, &CTrendChartView::PanRequested, this, &CTrendPlot::Pan);
    connect(m_pView, &CTrendChartView::ResetRequested, this, [this] {
        m_viewport.Reset();
        // The box's toggled handler would draw too; with its signals blocked the plot is drawn
        // once, below.
        const QSignalBlocker block(m_pAutoscale);
        m_pAutoscale->setChecked(true);
        Draw();
    });
    connect(m_pView, &CTrendChartView::ResumeRequested, this, &CTrendPlot::OnFollow);
}

void CTrendPlot::BuildControls()
{
    m_pColumns = Named(new QListWidget(this), kColumnsId);
    m_pColumns->setMaximumHeight(110);
    m_pAxis = Named(new QComboBox(this), kAxisId);
    m_pAxis->addItem(tr("Row number"));
    m_pAxis->addItem(tr("Arrival time (column A)"));
    m_pAutoscale = Named(new QCheckBox(tr("&Autoscale y"), this), kAutoscaleId);
    // Set before the signals are connected at the end of this method, as is the upper limit of
    // 100: their handlers draw, and would use labels that do not exist yet.
    m_pAutoscale->setChecked(true);
    m_pBottom = RangeBox(kBottomId, this);
    m_pTop = RangeBox(kTopId, this);
    m_pLimits = Named(new QCheckBox(tr("&Limit lines"), this), kLimitsId);
    m_pLower = RangeBox(kLowerId, this);
    m_pUpper = RangeBox(kUpperId, this);
    m_pUpper->setValue(100);
    m_pFollow = Named(new QPushButton(tr("Follow &newest"), this), kFollowId);
    m_pFollow->setToolTip(tr("Follow the newest rows again (End)"));
    auto* save = Named(new QPushButton(tr("Save &image..."), this), kSaveImageId);
    auto* copy = Named(new QPushButton(tr("Co&py"), this), kCopyId);
    auto* print = Named(new QPushButton(tr("P&rint..."), this), kPrintId);
    m_pStatistics = Named(new QLabel(this), kStatisticsId);
    m_pStatistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pStatistics->setWordWrap(true);
    m_pStatus = Named(new QLabel(this), kStatusId);

    auto* side = new QVBoxLayout;
    side->addWidget(BuddyLabel(tr("&Columns:"), m_pColumns, kColumnsLabelId, this));
    side->addWidget(m_pColumns);
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(tr("&X axis:"), m_pAxis, kAxisLabelId, this), m_pAxis);
    form->addRow(m_pAutoscale);
    form->addRow(BuddyLabel(tr("&Bottom:"), m_pBottom, kBottomLabelId, this), m_pBottom);
    form->addRow(BuddyLabel(tr("&Top:"), m_pTop, kTopLabelId, this), m_pTop);
    form->addRow(m_pLimits);
    form->addRow(BuddyLabel(tr("Lo&wer:"), m_pLower, kLowerLabelId, this), m_pLower);
    form->addRow(BuddyLabel(tr("&Upper:"), m_pUpper, kUpperLabelId, this), m_pUpper);
    side->addLayout(form);
    side->addWidget(m_pFollow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(copy);
    buttons->addWidget(print);
    side->addLayout(buttons);
    side->addStretch(1);

    auto* plot = new QVBoxLayout;
    plot->addWidget(m_pView, 1);
    plot->addWidget(m_pStatistics);
    plot->addWidget(m_pStatus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(side);
    layout->addLayout(plot, 1);

    // Matches the starting state, autoscale on and limit lines off. Later ShowRanges switches the
    // first two boxes and OnLimitsEdited the other two.
    m_pBottom->setEnabled(false);
    m_pTop->setEnabled(false);
    m_pLower->setEnabled(false);
    m_pUpper->setEnabled(false);
    connect(m_pColumns, &QListWidget::itemChanged, this, &CTrendPlot::OnColumnChecked);
    // activated comes only from a choice by the user. ApplyAxis also sets the index, and with
    // currentIndexChanged that would pass for such a choice and set m_bUserAxis.
    connect(m_pAxis, &QComboBox::activated, this, &CTrendPlot::OnAxisChosen);
    connect(m_pAutoscale, &QCheckBox::toggled, this, [this](bool on) {
        // Switching autoscale off freezes the range on the screen: a plot fitted to 11.8 to 12.6
        // keeps just that. The exact shown values are used, not the rounded ones in the boxes.
        if (!on)
            m_viewport.SetYRange(m_dShownY0, m_dShownY1);
        m_viewport.SetAutoY(on);
        Draw();
    });
    connect(m_pBottom, &QDoubleSpinBox::valueChanged, this, &CTrendPlot::OnYRangeEdited);
    connect(m_pTop, &QDoubleSpinBox::valueChanged, this, &CTrendPlot::OnYRangeEdited);
    connect(m_pLimits, &QCheckBox::toggled, this, &CTrendPlot::OnLimitsEdited);
    connect(m_pLower, &QDoubleSpinBox::valueChanged, this, &CTrendPlot::OnLimitsEdited);
    connect(m_pUpper, &QDoubleSpinBox::valueChanged, this, &CTrendPlot::OnLimitsEdited);
    connect(m_pFollow, &QPushButton::clicked, this, &CTrendPlot::OnFollow);
    connect(save, &QPushButton::clicked, this, &CTrendPlot::OnSaveImage);
    connect(copy, &QPushButton::clicked, this, &CTrendPlot::OnCopy);
    connect(print, &QPushButton::clicked, this, &CTrendPlot::OnPrint);
}

void CTrendPlot::SetSheet(CSheetModel* model, const QString& name)
{
    m_strName = name;
    // The same sheet under a new name keeps its points, zoom and connections; only the caption of
    // printouts changes.
    if (model == m_pModel)
        return;
    // Without this the old model's signals would go on marking the new sheet as stale and
    // scheduling frames for it.
    if (m_pModel)
        disconnect(m_pModel, nullptr, this, nullptr);
    m_pModel = model;
    m_data.SetSheet(model ? &model->Cells() : nullptr);
    m_bStale = true;
    // Columns the user chose stay chosen for the next sheet (a continuation sheet, the next workbook of
    // the same instrument); one chosen for them is chosen anew.
    if (!m_bUserChose)
        m_chosen.clear();
    m_viewport.Reset();
    // Signals are not blocked here: if the box was off, its handler switches autoscale on and
    // draws at once. The points are already cleared by then, so nothing of the old sheet is drawn.
    m_pAutoscale->setChecked(true);
    if (model) {
        connect(model, &CSheetModel::Flushed, this, &CTrendPlot::OnFlushed);
        connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                // The top row is enough: if any changed row lies before the tail, the top one
                // does.
                OnDataChanged(topLeft.row(), roles);
            });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_bStale = true;
            ScheduleFrame();
        });
        // By the time destroyed is emitted, m_pModel is already null and the model's cells are
        // gone. The pointer in m_data has to go before SheetLost, so that a listener which redraws
        // or sets another sheet finds no dangling one.
        connect(model, &QObject::destroyed, this, [this] {
            m_data.SetSheet(nullptr);
            m_bStale = true;
            emit SheetLost();
            ScheduleFrame();
        });
    }
    ScheduleFrame();
}

void CTrendPlot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fetches the rows that OnFlushed and Frame passed over while the pane was hidden. The timer
    // runs the frame after this event.
    ScheduleFrame();
}

void CTrendPlot::OnFlushed()
{
    if (isVisible())
        ScheduleFrame();
}

void CTrendPlot::OnDataChanged(int top, const QList<int>& roles)
{
    // A cell rewritten in a row read for good (not the current row's mark): the sheet is read again.
    if ((roles.isEmpty() || roles.contains(Qt::DisplayRole))
        && static_cast<CSheetCells::Index>(top) + 1 < m_data.TailRow())
        m_bStale = true;
}

void CTrendPlot::ScheduleFrame()
{
    // A waiting frame takes in whatever arrives until it runs. Restarting the timer instead would
    // push the frame back with every flush, and a steady stream of rows could keep it from ever
    // coming.
    if (m_frame.isActive())
        return;
    // Waits out the rest of the interval: 30 ms after the last drawing the frame comes in 70 ms,
    // after 250 ms at once. A clock that was never started counts as a full interval.
    const qint64 since = m_sinceDraw.isValid() ? m_sinceDraw.elapsed() : kFrameMs;
    m_frame.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void CTrendPlot::Redraw()
{
    // The waiting frame has nothing left to do, since this reads to the end of the sheet in one
    // go, whether the pane is shown or not.
    m_frame.stop();
    Read(static_cast<std::size_t>(-1));
    Draw();
}

void CTrendPlot::Frame()
{
    // A hidden pane reads nothing; it catches up when it is shown.
    if (!isVisible() && m_pModel)
        return;
    Read(kRowsPerTurn);
    Draw();
    if (!m_bCaughtUp)
        m_frame.start(0);
}

void CTrendPlot::Read(std::size_t maxRows)
{
    // The order counts: the old points go first, then SyncColumns settles the columns and the
    // axis, either of which may also empty the data, and only then does Update read. The other way
    // round, rows would be read and thrown away.
    if (m_bStale) {
        m_data.SetSheet(m_pModel ? &m_pModel->Cells() : nullptr);
        m_bStale = false;
    }
    if (m_pModel)
        SyncColumns();
    m_bCaughtUp = m_data.Update(maxRows);
}

// Brings the list, the choice, the axis and the series in line with the sheet's present columns.
// It needs a model, which Read checks.
void CTrendPlot::SyncColumns()
{
    PlotColumns columns = DescribeColumns(m_pModel->Cells());
    // The list is filled again only when something changed, as that loses its current item.
    if (columns != m_columns) {
        m_columns = std::move(columns);
        FillColumnList();
    }
    // Tried at each read until a column with numbers turns up. A user who unticks every column is
    // left with none, because m_bUserChose is set by then.
    if (!m_bUserChose && m_chosen.empty()) {
        auto first = std::find_if(m_columns.columns.begin(), m_columns.columns.end(),
            [](const PlotColumn& c) { return c.numeric; });
        if (first != m_columns.columns.end()) {
            m_chosen = { first->column };
            FillColumnList();
        }
    }
    // Until the user picks an axis, arrival time is taken whenever the sheet has stamps.
    if (!m_bUserAxis)
        m_bTimeWanted = m_columns.stamps != StampKind::None;
    ApplyAxis();
    std::vector<CSheetCells::Index> current;
    for (std::size_t i = 0; i < m_data.SeriesCount(); ++i)
        current.push_back(m_data.Column(i));
    // SetColumns empties the data, so it is called only for a real change; otherwise every frame
    // would read the sheet from the start.
    if (current != m_chosen)
        m_data.SetColumns(m_chosen);
    SyncSeries();
}

void CTrendPlot::FillColumnList()
{
    // Setting a check state emits itemChanged, which would run OnColumnChecked: the automatic
    // choice would count as the user's, and Redraw would come back into SyncColumns.
    const QSignalBlocker block(m_pColumns);
    m_pColumns->clear();
    for (const PlotColumn& column : m_columns.columns) {
        auto* item = new QListWidgetItem(SeriesName(column.column), m_pColumns);
        // The column number travels with the item, since its place in the list need not follow the
        // sheet's order.
        item->setData(Qt::UserRole, column.column);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const bool chosen = std::find(m_chosen.begin(), m_chosen.end(), column.column) != m_chosen.end();
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        if (!column.numeric)
            item->setToolTip(tr("No numbers in this column so far"));
    }
}

void CTrendPlot::OnColumnChecked(QListWidgetItem*)
{
    m_bUserChose = true;
    std::vector<CSheetCells::Index> chosen;
    for (int i = 0; i < m_pColumns->count(); ++i) {
        const QListWidgetItem* item = m_pColumns->item(i);
        if (item->checkState() == Qt::Checked)
            chosen.push_back(item->data(Qt::UserRole).toUInt());
    }
    // Puts the series in sheet order, whatever the order of the list.
    std::sort(chosen.begin(), chosen.end());
    m_chosen = std::move(chosen);
    Redraw();
}

void CTrendPlot::OnAxisChosen(int index)
{
    m_bUserAxis = true;
    m_bTimeWanted = index == 1;
    // A new x axis shows all the data again.
    m_viewport.Reset();
    m_pAutoscale->setChecked(true);
    Redraw();
}

StampKind CTrendPlot::AxisStamps() const
{
    // The wish for time is kept apart from what the sheet offers: without stamps the plot falls
    // back to row numbers, and returns to time once a sheet has them.
    return m_bTimeWanted ? m_columns.stamps : StampKind::None;
}

void CTrendPlot::ApplyAxis()
{
    auto* items = qobject_cast<QStandardItemModel*>(m_pAxis->model());
    // Item 1 is the arrival time entry. If the box had another kind of model, the entry would just
    // stay enabled.
    if (QStandardItem* time = items ? items->item(1) : nullptr) {
        time->setEnabled(m_columns.stamps != StampKind::None);
        time->setToolTip(m_columns.stamps != StampKind::None
                ? QString()
                : tr("Column A holds no arrival stamps: turn on timestamps with the stamp column in the "
                     "instrument window"));
    }
    const StampKind stamps = AxisStamps();
    m_pAxis->setCurrentIndex(stamps != StampKind::None ? 1 : 0);
    // Has to be compared before SetTimeAxis overwrites the old kind. A range zoomed to rows 100 to
    // 200 would mean nothing in seconds.
    if (stamps != m_data.TimeAxis())
        m_viewport.Reset();
    m_data.SetTimeAxis(stamps);
    m_pChart->SetAxis(stamps);
}

// The names go in the order of m_data's series, which is also the order of m_drawn, so names and
// lines match by index. It runs at every read because a column's name can still change.
void CTrendPlot::SyncSeries()
{
    QStringList names;
    for (std::size_t i = 0; i < m_data.SeriesCount(); ++i)
        names << SeriesName(m_data.Column(i));
    m_pChart->SetSeries(names);
}

bool CTrendPlot::DataExtent(double& lo, double& hi) const
{
    if (m_data.XExtent(lo, hi))
        return true;
    // Replaces the infinities that XExtent leaves when there is no point, so callers may ignore
    // the result and still have a usable range.
    lo = 0;
    hi = 1;
    return false;
}

void CTrendPlot::Draw()
{
    double lo = 0;
    double hi = 1;
    DataExtent(lo, hi);
    double x0 = 0;
    double x1 = 1;
    m_viewport.XRange(lo, hi, x0, x1);
    const int columns = m_pChart->PlotWidth();
    const PlotLimits limits = Limits();
    // The entries are reused from one drawing to the next; the statistics and MemoryBytes read
    // them afterwards.
    m_drawn.resize(m_data.SeriesCount());
    double ylo = std::numeric_limits<double>::infinity();
    double yhi = -ylo;
    for (std::size_t i = 0; i < m_drawn.size(); ++i) {
        DecimateSeries(m_data.Points(i), x0, x1, columns, limits, m_drawn[i]);
        // A series without points in view has no minimum or maximum to add to the y range.
        if (m_drawn[i].stats.n > 0) {
            ylo = std::min(ylo, m_drawn[i].stats.min);
            yhi = std::max(yhi, m_drawn[i].stats.max);
        }
    }
    // Widens the range so that autoscale keeps the limit lines in view: readings from 11 to 13
    // with limits 0 and 100 give 0 to 100.
    if (limits.on) {
        ylo = std::min(ylo, limits.lower);
        yhi = std::max(yhi, limits.upper);
    }
    if (ylo > yhi) {
        ylo = 0;
        yhi = 1;
    }
    double y0 = 0;
    double y1 = 1;
    m_viewport.YRange(ylo, yhi, y0, y1);

    m_pChart->Show(m_drawn, limits, x0, x1, y0, y1);
    // Must come before UpdateStatistics, which judges the drift by the x range stored here.
    ShowRanges(x0, x1, y0, y1);
    UpdateStatistics(limits);
    UpdateStatus();
    // Counted from the end of the drawing, so a slow one is still followed by a pause before the
    // next scheduled frame.
    m_sinceDraw.start();
}

void CTrendPlot::ShowRanges(double x0, double x1, double y0, double y1)
{
    m_dShownX0 = x0;
    m_dShownX1 = x1;
    m_dShownY0 = y0;
    m_dShownY1 = y1;
    m_pView->SetRanges(x0, x1, y0, y1);
    {
        // Unblocked, setValue would run OnYRangeEdited, which switches autoscale off and calls
        // Draw again from within Draw.
        const QSignalBlocker bottom(m_pBottom);
        const QSignalBlocker top(m_pTop);
        m_pBottom->setValue(y0);
        m_pTop->setValue(y1);
    }
    m_pBottom->setEnabled(!m_viewport.AutoY());
    m_pTop->setEnabled(!m_viewport.AutoY());
    // The viewport decides and the box follows, whichever action changed the state.
    if (m_pAutoscale->isChecked() != m_viewport.AutoY()) {
        const QSignalBlocker block(m_pAutoscale);
        m_pAutoscale->setChecked(m_viewport.AutoY());
    }
    m_pFollow->setEnabled(!m_viewport.Following());
}

void CTrendPlot::UpdateStatistics(const PlotLimits& limits)
{
    const bool time = m_data.TimeAxis() != StampKind::None;
    QStringList lines;
    for (std::size_t i = 0; i < m_drawn.size(); ++i) {
        const SeriesStats& s = m_drawn[i].stats;
        QString line = SeriesName(m_data.Column(i)) + QStringLiteral(": ");
        if (s.n == 0) {
            lines << line + tr("no numbers in view");
            continue;
        }
        line += tr("n %1, mean %2, SD %3, min %4, max %5")
                    .arg(QString::number(s.n), Number(s.mean), Number(s.sd), Number(s.min), Number(s.max));
        if (time) {
            // A drift that moves the readings by a billionth of their size over the range shown is
            // rounding, not drift.
            double drift = s.slope * 60;
            const double scale = std::max({ std::abs(s.mean), std::abs(s.min), std::abs(s.max) });
            // Multiplying the drift by the minutes shown gives the change over the whole range.
            // With readings near 100 and 600 s in view, a slope of 1e-11 per second changes them
            // by 6e-9, below the bound of 1e-7, and is shown as +0.
            if (std::abs(drift) * (m_dShownX1 - m_dShownX0) / 60 < scale * 1e-9)
                drift = 0;
            line += tr(", drift %1 per minute").arg(QString::asprintf("%+.4g", drift));
        }
        if (limits.on)
            line += tr(", %n outside the limits", nullptr, static_cast<int>(s.outside));
        lines << line;
    }
    m_pStatistics->setText(lines.join(QLatin1Char('\n')));
}

void CTrendPlot::UpdateStatus()
{
    // The first case that holds wins, a refused entry before all others. When none holds, the
    // empty text clears the line.
    QString text;
    if (!m_strProblem.isEmpty())
        text = m_strProblem;
    else if (!m_pModel)
        text = tr("No worksheet to plot: start or open a workbook.");
    else if (m_chosen.empty())
        text = tr("No column with numbers to plot yet.");
    else if (!m_bCaughtUp)
        text = tr("Reading the sheet...");
    else if (!m_viewport.Following())
        text = tr("Autoscroll paused: press End or Follow newest to resume");
    m_pStatus->setText(text);
}

QString CTrendPlot::StatisticsText() const
{
    return m_pStatistics->text();
}

QString CTrendPlot::StatusText() const
{
    return m_pStatus->text();
}

QString CTrendPlot::SeriesName(CSheetCells::Index column) const
{
    QString name = QString::fromStdString(ColumnName(column));
    for (const PlotColumn& c : m_columns.columns) {
        // A named column reads like "B (Mass)", one without a name just "B".
        if (c.column == column && !c.name.empty())
            return tr("%1 (%2)").arg(name, QString::fromStdString(c.name));
    }
    return name;
}

PlotLimits CTrendPlot::Limits() const
{
    PlotLimits limits;
    // Limits out of order count as switched off, so they neither mark points nor widen the y
    // range. Equal limits are allowed.
    limits.on = m_pLimits->isChecked() && m_pLower->value() <= m_pUpper->value();
    limits.lower = m_pLower->value();
    limits.upper = m_pUpper->value();
    return limits;
}

void CTrendPlot::OnYRangeEdited()
{
    if (m_pBottom->value() >= m_pTop->value()) {
        m_strProblem = tr("The bottom of the y range must be below its top.");
        // Only the status line changes. Draw would write the range shown back over the entry that
        // the user is about to correct.
        UpdateStatus();
        return;
    }
    m_strProblem.clear();
    m_viewport.SetYRange(m_pBottom->value(), m_pTop->value());
    m_viewport.SetAutoY(false);
    Draw();
}

void CTrendPlot::OnLimitsEdited()
{
    m_pLower->setEnabled(m_pLimits->isChecked());
    m_pUpper->setEnabled(m_pLimits->isChecked());
    m_strProblem = m_pLimits->isChecked() && m_pLower->value() > m_pUpper->value()
        ? tr("The lower limit is above the upper limit: no point is marked.")
        : QString();
    Draw();
}

void CTrendPlot::Zoom(Qt::Orientation orientation, double factor, double anchor)
{
    double lo = 0;
    double hi = 1;
    DataExtent(lo, hi);
    // Zooming x is given the extent of all the data, zooming y the range last drawn, which under
    // autoscale is the fitted one.
    if (orientation == Qt::Horizontal)
        m_viewport.ZoomX(factor, anchor, lo, hi);
    else
        m_viewport.ZoomY(factor, anchor, m_dShownY0, m_dShownY1);
    Draw();
}

void CTrendPlot::Pan(double dx, double dy)
{
    double lo = 0;
    double hi = 1;
    DataExtent(lo, hi);
    m_viewport.PanX(dx, lo, hi);
    // Under autoscale y is fitted anew at each drawing, so the vertical part of a drag is ignored.
    if (!m_viewport.AutoY())
        m_viewport.PanY(dy, m_dShownY0, m_dShownY1);
    Draw();
}

void CTrendPlot::OnFollow()
{
    double lo = 0;
    double hi = 1;
    DataExtent(lo, hi);
    m_viewport.Resume(lo, hi);
    Draw();
}

std::size_t CTrendPlot::MemoryBytes() const
{
    std::size_t bytes = m_data.MemoryBytes();
    // Counts the capacity, not the size, because the buffers stay allocated between drawings.
    for (const DecimatedSeries& drawn : m_drawn)
        bytes += (drawn.line.capacity() + drawn.outside.capacity()) * sizeof(CPlotPoints::Point);
    return bytes;
}

bool CTrendPlot::SavePicture(const QString& path, QString& error)
{
    return SaveViewPicture(*m_pView, path, error);
}

void CTrendPlot::CopyPicture()
{
    QApplication::clipboard()->setImage(ViewImage(*m_pView));
}

bool CTrendPlot::Print(QPrinter& printer)
{
    // The sheet's name comes first, then one line of statistics per series as last drawn. Without
    // a name there is no blank line on top.
    QString caption = m_strName;
    if (!caption.isEmpty())
        caption += QLatin1Char('\n');
    caption += StatisticsText();
    return PrintView(*m_pView, caption, printer);
}

void CTrendPlot::OnSaveImage()
{
    const QString dir = QDir::home().filePath(m_strName.isEmpty() ? tr("Trend plot") : m_strName);
    const QString path = m_chooseFile(tr("Save Plot Image"), dir, tr("PNG image (*.png);;SVG image (*.svg)"));
    // An empty path means that the dialog was cancelled, which is not an error.
    if (path.isEmpty())
        return;
    QString error;
    if (!SavePicture(path, error))
        QMessageBox::warning(this, tr("Save Plot Image"), error);
}

void CTrendPlot::OnCopy()
{
    CopyPicture();
}

void CTrendPlot::OnPrint()
{
    // The printer is a member, so what is set in the dialog is still there the next time.
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!Print(m_printer))
        QMessageBox::warning(
            this, tr("Print Plot"), tr("The plot could not be printed: the printer did not start."));
}
