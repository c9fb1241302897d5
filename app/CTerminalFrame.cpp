// Child frame of a terminal window.
#include "app/CTerminalFrame.h"

CTerminalFrame::CTerminalFrame(QWidget* viewWidget, IChildView* view, QWidget* parent)
    : CChildFrame(viewWidget, view, parent)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("CTerminalFrame"));
}
