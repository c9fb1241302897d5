// CTrendPlot: the trend plot pane of the workbook window: the numbers of one or more columns of the sheet
// shown, drawn against the row number or the arrival time (the stamp column of a window that stamps
// lines), following new rows as the grid does. Beside the drawing: the columns to draw (those with
// numbers first, each named by its first row), the x axis, autoscale or a y range of the user's, limit
// lines that mark the points outside them, and Follow newest; below it, the statistics of the points in
// view for each column (n, mean, standard deviation, min, max, and with a time axis the drift per
// minute). The drawing can be saved as PNG or SVG, copied and printed.
//
// The pane belongs to the window, not to a workbook: SetSheet points it at the sheet shown (or at none,
// when the workbook closes). New rows are read and drawn at most ten times a second however fast they
// arrive, and only while the pane is shown; a large sheet is read in pieces, a turn of the event loop
// each.
//
// Errors: a picture that cannot be saved and a printer that does not start come back as false (with a
// message); values out of order (a lower limit above the upper) are said in the pane's status line and
// not used.
//
// Threads: the GUI thread only.
#pragma once

#include "workbook/CTrendData.h"
#include "workbook/PlotColumns.h"
#include "workbook/PlotDecimation.h"
#include "workbook/PlotViewport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CSheetModel;
class CTrendChart;
class CTrendChartView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CTrendPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnsLabelId = 3600;
    static constexpr int kColumnsId = 3601;
    static constexpr int kAxisLabelId = 3602;
    static constexpr int kAxisId = 3603;
    static constexpr int kAutoscaleId = 3604;
    static constexpr int kBottomLabelId = 3605;
    static constexpr int kBottomId = 3606;
    static constexpr int kTopLabelId = 3607;
    static constexpr int kTopId = 3608;
    static constexpr int kLimitsId = 3609;
    static constexpr int kLowerLabelId = 3610;
    static constexpr int kLowerId = 3611;
    static constexpr int kUpperLabelId = 3612;
    static constexpr int kUpperId = 3613;
    static constexpr int kFollowId = 3614;
    static constexpr int kSaveImageId = 3615;
    static constexpr int kCopyId = 3616;
    static constexpr int kPrintId = 3617;
    static constexpr int kChartId = 3618;
    static constexpr int kStatisticsId = 3619;
    static constexpr int kStatusId = 3620;

    explicit CTrendPlot(QWidget* parent = nullptr);
    ~CTrendPlot() override;

    // The sheet to draw, named `name` in printouts; null for none.
    void SetSheet(CSheetModel* model, const QString& name);
    CSheetModel* Sheet() const { return m_pModel; }

    // Reads what was written and draws now, instead of at the next frame.
    void Redraw();
    bool Following() const { return m_viewport.Following(); }
    const CTrendData& Data() const { return m_data; }
    // What was drawn last of each series, with its statistics.
    const std::vector<DecimatedSeries>& Drawn() const { return m_drawn; }
    CTrendChartView* View() const { return m_pView; }
    QString StatisticsText() const;
    QString StatusText() const;
    // The plot's own memory: its points and what was drawn last.
    std::size_t MemoryBytes() const;

    bool SavePicture(const QString& path, QString& error);
    void CopyPicture();
    bool Print(QPrinter& printer);

    // The file dialog of Save Image; tests replace it. An empty result cancels.
    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The buttons.
    void OnFollow();
    void OnSaveImage();
    void OnCopy();
    void OnPrint();

signals:
    // The sheet drawn went away (its workbook closed or was read anew).
    void SheetLost();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildChart();
    void OnFlushed();
    void OnDataChanged(int top, const QList<int>& roles);
    void ScheduleFrame();
    void Frame();
    void Read(std::size_t maxRows);
    void SyncColumns();
    void FillColumnList();
    void OnColumnChecked(QListWidgetItem* item);
    void OnAxisChosen(int index);
    void ApplyAxis();
    void SyncSeries();
    void Draw();
    void ShowRanges(double x0, double x1, double y0, double y1);
    void UpdateStatistics(const PlotLimits& limits);
    bool DataExtent(double& lo, double& hi) const;
    StampKind AxisStamps() const;
    void OnYRangeEdited();
    void OnLimitsEdited();
    void Zoom(Qt::Orientation orientation, double factor, double anchor);
    void Pan(double dx, double dy);
    void UpdateStatus();
    QString SeriesName(CSheetCells::Index column) const;
    PlotLimits Limits() const;

    QPointer<CSheetModel> m_pModel;
    QString m_strName;
    CTrendData m_data;
    PlotColumns m_columns;
    std::vector<CSheetCells::Index> m_chosen;
    bool m_bUserChose = false;
    bool m_bUserAxis = false;
    bool m_bTimeWanted = false;
    bool m_bStale = true; // read everything again at the next frame
    bool m_bCaughtUp = true;
    QString m_strProblem;
    CPlotViewport m_viewport;
    std::vector<DecimatedSeries> m_drawn;
    QTimer m_frame;
    QElapsedTimer m_sinceDraw;
    double m_dShownX0 = 0; // the ranges drawn last
    double m_dShownX1 = 1;
    double m_dShownY0 = 0;
    double m_dShownY1 = 1;

    QListWidget* m_pColumns;
    QComboBox* m_pAxis;
    QCheckBox* m_pAutoscale;
    QDoubleSpinBox* m_pBottom;
    QDoubleSpinBox* m_pTop;
    QCheckBox* m_pLimits;
    QDoubleSpinBox* m_pLower;
    QDoubleSpinBox* m_pUpper;
    QPushButton* m_pFollow;
    QLabel* m_pStatistics;
    QLabel* m_pStatus;
    CTrendChart* m_pChart;
    CTrendChartView* m_pView;
    QPrinter m_printer;
    FileChooser m_chooseFile;
};
