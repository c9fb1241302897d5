// The states a window's connection is shown in, and their words.
#pragma once

#include <QString>

enum class ConnectionState {
    Disconnected, // closed by the user, or never opened (the message bar says why)
    Connected,
    ConnectionLost, // the device went away; Connect Instrument opens it again
    SettingsRefused, // the device is there but refused the line settings
    WaitingForDevice, // the device went away; the window connects again by itself when it returns
};

// "connected", "disconnected", "connection lost", "settings refused", "waiting for the device".
QString ConnectionStateText(ConnectionState state);
