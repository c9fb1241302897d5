// The Publish Readings dialog: its controls, what they enable, and the check at OK.
#include "instrument/CPublishDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the widget its id in decimal as object name, so kBrokerId makes "3222". It hands the same
// pointer back in its own type, which lets the constructor's initialiser list create, name and
// store a control in one expression.
template <class Widget> Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The buddy makes the & letter work: Alt+T on "&Topic:" moves the focus to m_pTopic. It is set by
// hand because the form gets finished labels, and the CA file row holds a layout, not a single
// field.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The text can be selected with the mouse, so the user can copy the outbox path out of the
// password note.
QLabel* Note(int id, const QString& text, QWidget* parent)
{
    auto* note = Named(new QLabel(text, parent), id);
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return note;
}

} // namespace

// Every control is a child of the dialog, which deletes it. They are created in the order of the
// members, and Qt's default tab order follows creation, so moving a member also moves its place in
// the tab order.
CPublishDlg::CPublishDlg(
    const PublishSettings& settings, bool worksheet, const QString& outboxDir, QWidget* parent)
    : QDialog(parent)
    , m_pPublish(Named(
          new QCheckBox(QStringLiteral("&Publish every worksheet row to the broker"), this), kPublishId))
    , m_pBroker(Named(new QLineEdit(this), kBrokerId))
    , m_pTopic(Named(new QLineEdit(this), kTopicId))
    , m_pQos(Named(new QComboBox(this), kQosId))
    , m_pCaFile(Named(new QLineEdit(this), kCaFileId))
    , m_pBrowse(Named(new QPushButton(QStringLiteral("B&rowse..."), this), kBrowseId))
    , m_pUser(Named(new QLineEdit(this), kUserId))
    , m_pOutboxLimit(Named(new QSpinBox(this), kOutboxLimitId))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Publish Readings"));
    m_pBroker->setPlaceholderText(QStringLiteral("mqtt://broker.lab or mqtts://broker.lab:8883"));
    m_pTopic->setPlaceholderText(QStringLiteral("lab/bench3/balance"));
    // An item's position is its value: the index is set from settings.qos below and read back as
    // qos in Settings(). Sorting the list or putting an entry in front would change what is
    // stored.
    m_pQos->addItem(QStringLiteral("0: at most once"));
    m_pQos->addItem(QStringLiteral("1: at least once"));
    m_pQos->addItem(QStringLiteral("2: exactly once"));
    m_pCaFile->setPlaceholderText(QStringLiteral("mqtts only; empty: the system's certificates"));
    m_pUser->setPlaceholderText(QStringLiteral("empty: no login"));
    // The range has to come before setValue below: a spin box starts with 0 to 99, so a limit of
    // 256 set first would be cut to 99. A stored limit outside the range shows as the nearest
    // bound, and OK returns that bound.
    m_pOutboxLimit->setRange(1, PublishSettings::kMaxOutboxLimitMb);
    m_pOutboxLimit->setSuffix(QStringLiteral(" MiB"));

    auto* caFile = new QHBoxLayout;
    caFile->addWidget(m_pCaFile, 1);
    caFile->addWidget(m_pBrowse);
    auto* form = new QFormLayout;
    form->addRow(Label(QStringLiteral("&Broker:"), m_pBroker, this), m_pBroker);
    form->addRow(Label(QStringLiteral("&Topic:"), m_pTopic, this), m_pTopic);
    form->addRow(Label(QStringLiteral("&Quality of service:"), m_pQos, this), m_pQos);
    form->addRow(Label(QStringLiteral("&CA file:"), m_pCaFile, this), caFile);
    form->addRow(Label(QStringLiteral("&User:"), m_pUser, this), m_pUser);
    form->addRow(Label(QStringLiteral("&Outbox limit:"), m_pOutboxLimit, this), m_pOutboxLimit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box makes these two itself, so they cannot go through Named and get their numbers
    // here.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // The box only signals; the dialog closes when accept() gets as far as QDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &CPublishDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPublish);
    // The note is only information: the fields work without a worksheet too, so the settings can
    // be entered beforehand.
    if (!worksheet) {
        layout->addWidget(Note(kWorksheetNoteId,
            QStringLiteral("The driver does not feed the worksheet, so there are no rows to publish: switch "
                           "its worksheet on in Options (General page) for rows to go to the broker."),
            this));
    }
    layout->addLayout(form);
    layout->addWidget(Note(kPasswordNoteId,
        QStringLiteral("With a user, the window asks for the password when it connects to the broker and "
                       "keeps it only while it is open. While the broker is away the rows wait in the "
                       "outbox %1, up to the limit; beyond it they go to the worksheet only.")
            .arg(outboxDir),
        this));
    layout->addWidget(buttons);

    // The values go in before toggled is connected. The UpdateEnabled call at the end is needed in
    // any case: setting an unchecked box to unchecked emits nothing, and the fields would stay
    // enabled with publishing off.
    m_pPublish->setChecked(settings.publish);
    m_pBroker->setText(settings.broker);
    m_pTopic->setText(settings.topic);
    // A stored value out of range still selects an entry: 7 shows as 2, -1 as 0.
    m_pQos->setCurrentIndex(std::clamp(settings.qos, 0, 2));
    m_pCaFile->setText(settings.caFile);
    m_pUser->setText(settings.user);
    m_pOutboxLimit->setValue(settings.outboxLimitMb);
    connect(m_pPublish, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    UpdateEnabled();
}

// Disabling a field leaves its content, and Settings() reads it all the same, so switching
// publishing off and on again loses no entry.
void CPublishDlg::UpdateEnabled()
{
    const bool on = m_pPublish->isChecked();
    for (QWidget* field : std::initializer_list<QWidget*> {
             m_pBroker, m_pTopic, m_pQos, m_pCaFile, m_pBrowse, m_pUser, m_pOutboxLimit })
        field->setEnabled(on);
}

void CPublishDlg::OnBrowse()
{
    // The present entry is where the file dialog starts. Cancel returns an empty string, which
    // leaves the field as it was.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("CA Certificate"),
        m_pCaFile->text(), QStringLiteral("Certificates (*.crt *.pem);;All Files (*)"));
    if (!chosen.isEmpty())
        m_pCaFile->setText(chosen);
}

// Built afresh from the controls at each call, so accept() checks exactly what a caller reads
// afterwards. Blanks around the broker, the topic and the CA file are dropped.
PublishSettings CPublishDlg::Settings() const
{
    PublishSettings settings;
    settings.publish = m_pPublish->isChecked();
    settings.broker = m_pBroker->text().trimmed();
    settings.topic = m_pTopic->text().trimmed();
    // A combo box without a selection reports -1, which becomes 0 here.
    settings.qos = std::max(0, m_pQos->currentIndex());
    settings.caFile = m_pCaFile->text().trimmed();
    // Not trimmed, unlike the other texts: a blank in front or behind counts as part of the user
    // name.
    settings.user = m_pUser->text();
    settings.outboxLimitMb = m_pOutboxLimit->value();
    return settings;
}

// With publishing off nothing is checked, so half-filled fields can be kept for later.
void CPublishDlg::accept()
{
    QString message;
    // The broker field is the fallback, here and at the end of the choice below, for a refusal
    // that names none of the other three fields.
    PublishSettings::Field field = PublishSettings::Field::Broker;
    if (m_pPublish->isChecked() && !Settings().Broker(message, &field)) {
        // Emitted before the message box, which blocks in its own event loop until the user closes
        // it.
        emit EntryRefused(message);
        QMessageBox::warning(this, windowTitle(), message);
        QLineEdit* edit = field == PublishSettings::Field::Topic ? m_pTopic
            : field == PublishSettings::Field::User              ? m_pUser
            : field == PublishSettings::Field::CaFile            ? m_pCaFile
                                                                 : m_pBroker;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    QDialog::accept();
}
