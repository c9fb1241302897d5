// CConnectionBar: the slim bar above a window's text that says where the window is connected and how:
// the state in words on a colour of its own, the connector and the device it resolved to when they
// differ ("COM1 → /dev/ttyS0", "QZ000017 → /dev/ttyUSB0"), and the line settings ("9600 8N1 RTS/CTS").
// The words carry the state; the colour only helps to see it at a glance. Further fields follow the line
// settings ("12 strings matched no input string", a publishing window's "broker: away, 312 rows
// waiting"), each while it has something to say.
//
// Threads: the user-interface thread.
#pragma once

#include "session/ConnectionState.h"

#include <QFrame>
#include <QList>

class QHBoxLayout;
class QLabel;

class CConnectionBar : public QFrame {
    Q_OBJECT
public:
    explicit CConnectionBar(QWidget* parent = nullptr);

    // The device is shown only when it is known and differs from the connector.
    void SetConnection(const QString& connector, const QString& device, const QString& settings);
    void SetState(ConnectionState state);
    // The broker's state in words, with why it is away as the tool tip; an empty text hides it.
    void SetBroker(const QString& text, const QString& detail = {});

    ConnectionState State() const { return m_state; }
    // A field after the line settings, made on first use and placed in the order of first use, shown
    // while its text is not empty; `name` is its object name.
    void SetField(const QString& name, const QString& text, const QString& toolTip = {});
    QString FieldText(const QString& name) const;
    // What the bar shows, in one line: "connected · COM1 → /dev/ttyS0 · 9600 8N1 RTS/CTS".
    QString Text() const;

    // "COM1 → /dev/ttyS0", or the one of them that is known, or "no connector".
    static QString ConnectorText(const QString& connector, const QString& device);

private:
    void UpdateAccessibleName();

    ConnectionState m_state = ConnectionState::Disconnected;
    QLabel* m_pState;
    QLabel* m_pConnector;
    QLabel* m_pSettings;
    QList<QLabel*> m_fields;
    QHBoxLayout* m_pLayout = nullptr;
};
