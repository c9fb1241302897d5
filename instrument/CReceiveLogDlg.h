// CReceiveLogDlg: "Timestamps and Raw Log" of Extras: the driver's timestamps (on or off, one of three
// formats, the extra first column of the worksheet) and its raw log (on or off, the file).
//
// Threads: the user-interface thread.
#pragma once

#include "instrument/ReceiveLogSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CReceiveLogDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimestampsId = 3200;
    static constexpr int kFormatId = 3201;
    static constexpr int kColumnId = 3202;
    static constexpr int kColumnNoteId = 3203;
    static constexpr int kRawLogId = 3204;
    static constexpr int kFileId = 3205;
    static constexpr int kBrowseId = 3206;
    static constexpr int kFileNoteId = 3207;

    // worksheet: the driver feeds the worksheet (the extra column is offered only then). defaultFile
    // is the file the raw log writes to when the file is left empty.
    CReceiveLogDlg(const ReceiveLogSettings& settings, bool worksheet, const QString& defaultFile,
        QWidget* parent = nullptr);

    ReceiveLogSettings Settings() const;

private:
    void UpdateEnabled();
    void OnBrowse();

    bool m_bWorksheet;
    QCheckBox* m_pTimestamps;
    QComboBox* m_pFormat;
    QCheckBox* m_pColumn;
    QLabel* m_pColumnNote;
    QCheckBox* m_pRawLog;
    QLineEdit* m_pFile;
    QPushButton* m_pBrowse;
};
