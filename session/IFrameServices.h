// The main frame's services that the windows on a port use: the function-key bar, the status-bar panes,
// the received-bytes count and the text of the Connect menu item.
//
// Threads: every call belongs to the user-interface thread, except PostReceivedCount, which only queues.
#pragma once

#include "records/Types.h"

#include <QString>

#include <cstdint>

class QWidget;

class IFrameServices {
public:
    static constexpr unsigned kFirstKeyId = 3048; // F1
    static constexpr unsigned kLastKeyId = 3055; // F8

    // Status-bar panes the windows write to: the message pane, the count / progress pane, and the pane
    // that a file transfer borrows for its elapsed time.
    static constexpr int kMessagePane = 0;
    static constexpr int kCountPane = 1;
    static constexpr int kTimePane = 4;

    virtual ~IFrameServices() = default;

    // Caption of button id (3048 to 3055); FALSE for any other id.
    virtual BOOL SetFunctionKeyText(unsigned id, const CString& text) = 0;
    // Copies the caption of button id into text and returns its length; -1 for any other id.
    virtual int GetFunctionKeyText(unsigned id, CString& text) const = 0;
    // What button id sends, in control-code notation, for its tooltip; empty when it sends nothing.
    virtual void SetFunctionKeyTip(unsigned id, const QString& command)
    {
        (void)id;
        (void)command;
    }
    virtual void ShowFunctionKeyBar(BOOL show) = 0;

    virtual void SetPaneText(int pane, const QString& text) = 0;
    virtual QString GetPaneText(int pane) const = 0;
    // Queues the count for pane 1, where the frame shows it as "%8d".
    virtual void PostReceivedCount(std::intptr_t count) = 0;
    // The file-send progress bar, placed in pane 1; percent in 0..100.
    virtual void ShowProgress(int percent) = 0;
    virtual void HideProgress() = 0;

    // Text of command item `id` in the "&Connect" pop-up of the menu shown now.
    virtual void SetConnectMenuText(unsigned id, const QString& text) = 0;

    // Parent for dialogs and message boxes.
    virtual QWidget* FrameWidget() = 0;
};
