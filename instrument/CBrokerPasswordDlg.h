// CBrokerPasswordDlg: the broker's password of the user that a driver's publishing settings name, asked
// for when the window connects to the broker. What is typed is shown as dots, goes nowhere but into the
// window's memory and is never written down.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

class QLineEdit;

class CBrokerPasswordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 3235;
    static constexpr int kPasswordId = 3236;

    // user and broker name the login ("bench3", "broker.lab:1883").
    CBrokerPasswordDlg(const QString& user, const QString& broker, QWidget* parent = nullptr);

    QString Password() const;

private:
    QLineEdit* m_pPassword;
};
