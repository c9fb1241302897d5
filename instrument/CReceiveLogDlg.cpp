// The Timestamps and Raw Log dialog: its controls and what they enable.
#include "instrument/CReceiveLogDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a dialog that edits a copy of the timestamp and raw-log settings. The constructor creates
// the controls, lays them out, fills them from the settings passed in and only then connects the
// signals that lead to UpdateEnabled and OnBrowse. Nothing is written back to the caller:
// Settings() makes a new record from the controls, whether or not the dialog was accepted. A
// format's position in kFormats links the combo box to the setting, on the way in and on the way
// out.
template <class Widget> Widget* Named(Widget* widget, int id)
{
    // The id becomes the object name as decimal text, so findChild with "3201" reaches the format
    // box.
    widget->setObjectName(QString::number(id));
    return widget;
}

// Same order as the addItem calls in the constructor, because the combo index is used directly as
// the index here: index 1 is Iso8601 in both.
constexpr StampFormat kFormats[]
    = { StampFormat::TimeOfDay, StampFormat::Iso8601, StampFormat::SinceConnect };

} // namespace

CReceiveLogDlg::CReceiveLogDlg(
    const ReceiveLogSettings& settings, bool worksheet, const QString& defaultFile, QWidget* parent)
    : QDialog(parent)
    , m_bWorksheet(worksheet)
    , m_pTimestamps(
          Named(new QCheckBox(QStringLiteral("Time&stamps at the start of each line"), this), kTimestampsId))
    , m_pFormat(Named(new QComboBox(this), kFormatId))
    , m_pColumn(Named(
          new QCheckBox(QStringLiteral("Stamp in an extra first &column of the worksheet"), this), kColumnId))
    , m_pColumnNote(Named(new QLabel(this), kColumnNoteId))
    , m_pRawLog(
          Named(new QCheckBox(QStringLiteral("&Raw log: every received byte, exactly as received"), this),
              kRawLogId))
    , m_pFile(Named(new QLineEdit(this), kFileId))
    , m_pBrowse(Named(new QPushButton(QStringLiteral("&Browse..."), this), kBrowseId))
{
    setWindowTitle(QStringLiteral("Timestamps and Raw Log"));
    m_pFormat->addItem(QStringLiteral("Time of day (14:03:07.123)"));
    m_pFormat->addItem(QStringLiteral("ISO 8601 date and time (2025-01-31T14:03:07.123+01:00)"));
    m_pFormat->addItem(QStringLiteral("Seconds since connect (12.345)"));
    m_pColumnNote->setText(worksheet ? QStringLiteral("The worksheet's cells move one column to the right.")
                                     : QStringLiteral("The driver does not feed the worksheet."));
    auto* fileNote = Named(new QLabel(this), kFileNoteId);
    fileNote->setWordWrap(true);
    fileNote->setText(
        QStringLiteral("YYYYMMDD in the name becomes the date: a new file each day. Left empty: %1")
            .arg(defaultFile));

    auto* formatLabel = new QLabel(QStringLiteral("&Format:"), this);
    formatLabel->setBuddy(m_pFormat);
    auto* fileLabel = new QLabel(QStringLiteral("&File:"), this);
    fileLabel->setBuddy(m_pFile);

    auto* stamps = new QFormLayout;
    stamps->addRow(formatLabel, m_pFormat);
    auto* file = new QHBoxLayout;
    file->addWidget(m_pFile, 1);
    file->addWidget(m_pBrowse);
    auto* log = new QFormLayout;
    log->addRow(fileLabel, file);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTimestamps);
    layout->addLayout(stamps);
    layout->addWidget(m_pColumn);
    layout->addWidget(m_pColumnNote);
    layout->addSpacing(8);
    layout->addWidget(m_pRawLog);
    layout->addLayout(log);
    layout->addWidget(fileNote);
    layout->addWidget(buttons);

    m_pTimestamps->setChecked(settings.timestamps);
    // A format that is not in the table leaves the first entry selected, which the combo box chose
    // when that item was added.
    for (int i = 0; i < 3; ++i)
        if (kFormats[i] == settings.format)
            m_pFormat->setCurrentIndex(i);
    m_pColumn->setChecked(settings.stampColumn);
    m_pRawLog->setChecked(settings.rawLog);
    m_pFile->setText(settings.rawLogFile);
    // Besides showing the default, the placeholder is where OnBrowse starts while the edit is
    // empty.
    m_pFile->setPlaceholderText(defaultFile);
    connect(m_pTimestamps, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_pRawLog, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // The setChecked calls ran before the connections were made, so the first enabling has to be
    // done by hand.
    UpdateEnabled();
}

void CReceiveLogDlg::UpdateEnabled()
{
    const bool stamps = m_pTimestamps->isChecked();
    m_pFormat->setEnabled(stamps);
    m_pColumn->setEnabled(stamps && m_bWorksheet);
    m_pColumnNote->setEnabled(stamps && m_bWorksheet);
    const bool log = m_pRawLog->isChecked();
    m_pFile->setEnabled(log);
    m_pBrowse->setEnabled(log);
}

void CReceiveLogDlg::OnBrowse()
{
    const QString start = m_pFile->text().isEmpty() ? m_pFile->placeholderText() : m_pFile->text();
    // No overwrite question is needed, since choosing a name writes nothing; it only fills the
    // edit.
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Raw Log File"), start,
        QStringLiteral("Log Files (*.log);;All Files (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled file dialog returns an empty string, and the entry then stays as it was.
    if (!chosen.isEmpty())
        m_pFile->setText(chosen);
}

ReceiveLogSettings CReceiveLogDlg::Settings() const
{
    ReceiveLogSettings settings;
    settings.timestamps = m_pTimestamps->isChecked();
    // An empty selection has index -1, which would read before the table; it counts as the first
    // format.
    settings.format = kFormats[std::max(0, m_pFormat->currentIndex())];
    // Read even while the box is disabled, so the choice survives switching timestamps off; it can
    // be true although timestamps is false.
    settings.stampColumn = m_pColumn->isChecked();
    settings.rawLog = m_pRawLog->isChecked();
    // An entry of blanks alone becomes empty and so means the default file.
    settings.rawLogFile = m_pFile->text().trimmed();
    return settings;
}
