// CTerminalFrame: the child window of a terminal window. It has no caption, no system menu and no sizing
// border (the view draws the thin dialog border), and the user cannot resize it: its size is set by the
// terminal view from the control's screen (CTermView::ApplySettings) and nowhere else.
#pragma once

#include "app/CChildFrame.h"

class CTerminalFrame : public CChildFrame {
    Q_OBJECT
public:
    // The frame takes ownership of viewWidget, which must implement `view`.
    CTerminalFrame(QWidget* viewWidget, IChildView* view, QWidget* parent = nullptr);
};
