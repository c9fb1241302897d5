// The connection bar: state, connector and device, line settings.
#include "session/CConnectionBar.h"

#include <QHBoxLayout>
#include <QLabel>

// Shows a connection as a row of labels and keeps one spoken sentence in step with them.
// ConnectionStateText and StateStyle turn a state into its word and colours, which SetState puts
// on the first label. SetConnection fills the two fixed labels after it, and SetField creates
// further ones on demand, found again by object name. Each of these setters ends in
// UpdateAccessibleName, which rebuilds the accessible name from the label texts through Text.
QString ConnectionStateText(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Connected:
        return QStringLiteral("connected");
    case ConnectionState::ConnectionLost:
        return QStringLiteral("connection lost");
    case ConnectionState::SettingsRefused:
        return QStringLiteral("settings refused");
    case ConnectionState::WaitingForDevice:
        return QStringLiteral("waiting for the device");
    case ConnectionState::Disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

namespace {

// Background and text colour of the state's word: green, grey, red, orange and amber, each dark or
// light enough for its text to read.
QString StateStyle(ConnectionState state)
{
    // These starting values are the Disconnected look. Only WaitingForDevice changes the text
    // colour too, because its amber is too light for white.
    const char* background = "#6b6b6b";
    const char* text = "#ffffff";
    switch (state) {
    case ConnectionState::Connected:
        background = "#2e7d32";
        break;
    case ConnectionState::ConnectionLost:
        background = "#c62828";
        break;
    case ConnectionState::SettingsRefused:
        background = "#d84315";
        break;
    case ConnectionState::WaitingForDevice:
        background = "#f9a825";
        text = "#000000";
        break;
    case ConnectionState::Disconnected:
        break;
    }
    return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; padding: 0px 6px; }")
        .arg(QLatin1String(background), QLatin1String(text));
}

} // namespace

// The labels are children of the bar, so Qt deletes them with it and no destructor is needed.
CConnectionBar::CConnectionBar(QWidget* parent)
    : QFrame(parent)
    , m_pState(new QLabel(this))
    , m_pConnector(new QLabel(this))
    , m_pSettings(new QLabel(this))
{
    setObjectName(QStringLiteral("ConnectionBar"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    m_pState->setObjectName(QStringLiteral("ConnectionState"));
    m_pConnector->setObjectName(QStringLiteral("ConnectionDevice"));
    m_pSettings->setObjectName(QStringLiteral("ConnectionSettings"));
    for (QLabel* label : { m_pConnector, m_pSettings })
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(12);
    layout->addWidget(m_pState);
    layout->addWidget(m_pConnector);
    layout->addWidget(m_pSettings);
    // The stretch has to stay the last item, since SetField counts back from the end to place new
    // fields.
    layout->addStretch(1);
    m_pLayout = layout;
    // The member's default alone would leave the state label blank; this call gives it word and
    // style. It needs all three labels to exist, because the accessible name reads them.
    SetState(ConnectionState::Disconnected);
}

// An arrow appears only when both names are known and differ: "COM1" with "/dev/ttyS0" gives both,
// "/dev/ttyS0" with itself gives it once. Without a connector the device stands alone.
QString CConnectionBar::ConnectorText(const QString& connector, const QString& device)
{
    if (connector.isEmpty())
        return device.isEmpty() ? QStringLiteral("no connector") : device;
    if (device.isEmpty() || device == connector)
        return connector;
    return connector + QStringLiteral(" \u2192 ") + device;
}

void CConnectionBar::SetConnection(const QString& connector, const QString& device, const QString& settings)
{
    m_pConnector->setText(ConnectorText(connector, device));
    m_pSettings->setText(settings);
    UpdateAccessibleName();
}

void CConnectionBar::SetState(ConnectionState state)
{
    m_state = state;
    m_pState->setText(ConnectionStateText(state));
    m_pState->setStyleSheet(StateStyle(state));
    UpdateAccessibleName();
}

// A name that has never had text creates no label. Clearing the text later hides the label but
// keeps it, so the field returns to its old place when it has text again.
void CConnectionBar::SetField(const QString& name, const QString& text, const QString& toolTip)
{
    QLabel* field = nullptr;
    for (QLabel* label : m_fields)
        if (label->objectName() == name)
            field = label;
    if (!field) {
        if (text.isEmpty())
            return;
        field = new QLabel(this);
        field->setObjectName(name);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Before the stretch that keeps the fields on the left.
        m_pLayout->insertWidget(m_pLayout->count() - 1, field);
        m_fields << field;
    }
    // Repeated calls with the same values stop here and leave the accessible name alone. A label
    // just created gets past this test, as its text is still empty and the new one is not.
    if (field->text() == text && field->toolTip() == toolTip)
        return;
    field->setText(text);
    field->setToolTip(toolTip);
    field->setVisible(!text.isEmpty());
    UpdateAccessibleName();
}

void CConnectionBar::SetBroker(const QString& text, const QString& detail)
{
    SetField(QStringLiteral("ConnectionBroker"), text, detail);
}

// An unknown name and a field that is hidden both give an empty string, so callers cannot tell
// them apart.
QString CConnectionBar::FieldText(const QString& name) const
{
    for (QLabel* label : m_fields)
        if (label->objectName() == name)
            return label->text();
    return {};
}

// Goes by the label texts, not by visibility, so the result is right even before the bar is on
// screen. Empty parts are skipped and leave no doubled separator.
QString CConnectionBar::Text() const
{
    QStringList parts { m_pState->text() };
    for (QLabel* label : { m_pConnector, m_pSettings })
        if (!label->text().isEmpty())
            parts << label->text();
    for (QLabel* label : m_fields)
        if (!label->text().isEmpty())
            parts << label->text();
    return parts.join(QStringLiteral(" \u00b7 "));
}

// Has to run after a label's text changes, since the name is a copy that does not follow the
// labels by itself.
void CConnectionBar::UpdateAccessibleName()
{
    setAccessibleName(QStringLiteral("Connection: ") + Text());
}
