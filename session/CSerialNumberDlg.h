// CSerialNumberDlg: the small modal dialog in which the operator enters the serial number that "^$S"
// sends (dialog 209; edit 3080; whole numbers 0 to 9999).
#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

class CSerialNumberDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 209;
    static constexpr int kEditId = 3080;
    static constexpr int kMin = 0;
    static constexpr int kMax = 9999;

    explicit CSerialNumberDlg(QWidget* parent = nullptr);

    void GetSerialNumber(std::uint32_t& number) const
    {
        number = static_cast<std::uint32_t>(m_nSerialNumber);
    }
    QLineEdit* Edit() const { return m_pEdit; }

    // The number in text when it is a whole number from 0 to 9999; otherwise false and the message the
    // dialog shows.
    static bool ParseEntry(const QString& text, int& number, QString& message);

    // OK: takes the entry when it is valid; otherwise shows why and stays open.
    void accept() override;

signals:
    // The entry was refused with this message (shown in a message box as well).
    void EntryRefused(const QString& message);

private:
    QLineEdit* m_pEdit;
    int m_nSerialNumber = 0;
};
