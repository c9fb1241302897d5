// CPublishDlg: "Publish Readings" of Extras: whether the driver's worksheet rows go to the lab network's
// MQTT broker, and where: the broker (mqtt:// or mqtts://), the topic, the quality of service, the CA
// file of a TLS broker, the user, and the largest size of the outbox on disk. The password is not asked
// here: the window asks for it when it connects to the broker. A driver without the worksheet has no
// rows to publish; the dialog says so.
//
// Errors: OK with publishing on checks the fields (PublishSettings::Broker) and, when one is not valid,
// says what is wrong in a message box and stays open with that field focused.
//
// Threads: the user-interface thread.
#pragma once

#include "instrument/PublishSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CPublishDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 3220;
    static constexpr int kPublishId = 3221;
    static constexpr int kBrokerId = 3222;
    static constexpr int kTopicId = 3223;
    static constexpr int kQosId = 3224;
    static constexpr int kCaFileId = 3225;
    static constexpr int kBrowseId = 3226;
    static constexpr int kUserId = 3227;
    static constexpr int kOutboxLimitId = 3228;
    static constexpr int kWorksheetNoteId = 3229;
    static constexpr int kPasswordNoteId = 3230;

    // worksheet: the driver feeds the worksheet (else there are no rows, which the dialog says).
    // outboxDir is where the rows wait while the broker is away.
    CPublishDlg(
        const PublishSettings& settings, bool worksheet, const QString& outboxDir, QWidget* parent = nullptr);

    PublishSettings Settings() const;

    // OK: takes the fields when publishing is off or they are valid; otherwise says why and stays open.
    void accept() override;

signals:
    // OK was refused with this message (shown in a message box as well).
    void EntryRefused(const QString& message);

private:
    void UpdateEnabled();
    void OnBrowse();

    QCheckBox* m_pPublish;
    QLineEdit* m_pBroker;
    QLineEdit* m_pTopic;
    QComboBox* m_pQos;
    QLineEdit* m_pCaFile;
    QPushButton* m_pBrowse;
    QLineEdit* m_pUser;
    QSpinBox* m_pOutboxLimit;
};
