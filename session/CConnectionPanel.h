// CConnectionPanel: the connection bar over the message bar, as a window shows them above its text,
// and the rules that fill them from the port engine: the state after a Configure (connected, with the
// warnings of ConnectWarnings; settings refused; disconnected, with the reason and its next step), a
// message that stays until the state changes or the user dismisses it. The instrument window places
// it above its text; any window with a CComm can put it in a layout.
//
// Threads: the user-interface thread.
#pragma once

#include "session/CConnectionBar.h"
#include "session/CMessageBar.h"

#include <QWidget>

#include <string>

class CComm;
class CCommParameter;

class CConnectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit CConnectionPanel(QWidget* parent = nullptr);

    CConnectionBar* Bar() const { return m_pBar; }
    CMessageBar* Messages() const { return m_pMessages; }

    // A new state clears the message of the state before.
    void SetState(ConnectionState state);
    ConnectionState State() const { return m_pBar->State(); }

    // The connector of parameter, the device it resolved to, and the line settings.
    void ShowConnection(const CCommParameter& parameter, const std::string& devicePath);
    // What the Configure just made of the port: connected (and what it warns of), settings refused or
    // disconnected (and why). The message before goes in either case.
    void ShowConfigureResult(const CComm& comm, const CCommParameter& parameter);

    void ShowMessage(CMessageBar::Kind kind, const QString& text) { m_pMessages->ShowMessage(kind, text); }
    void AddMessage(CMessageBar::Kind kind, const QString& text) { m_pMessages->AddMessage(kind, text); }

    // The height the panel takes at `width`.
    int HeightFor(int width) const;

signals:
    void heightChanged();

private:
    CConnectionBar* m_pBar;
    CMessageBar* m_pMessages;
};
