// The broker password dialog.
#include "instrument/CBrokerPasswordDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Asks for one user's password at one broker and hands the typed text to the caller. OK and Cancel
// only end the dialog as accepted or rejected; neither checks or clears the field. The caller
// therefore has to look at the dialog's result before it takes the text from Password().
CBrokerPasswordDlg::CBrokerPasswordDlg(const QString& user, const QString& broker, QWidget* parent)
    : QDialog(parent)
    , m_pPassword(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Broker Password"));
    m_pPassword->setObjectName(QString::number(kPasswordId));
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Both names go into one arg call, which replaces the markers in a single pass; with chained
    // calls a "%2" inside the broker's name would be filled in too.
    auto* intro = new QLabel(
        QStringLiteral("The broker %1 asks for the password of the user %2. It is kept only while this "
                       "window is open.")
            .arg(broker, user),
        this);
    intro->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("&Password:"), this);
    label->setBuddy(m_pPassword);
    auto* form = new QFormLayout;
    form->addRow(label, m_pPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The text as typed, not trimmed, and empty when nothing was entered.
QString CBrokerPasswordDlg::Password() const
{
    return m_pPassword->text();
}
