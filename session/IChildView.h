// What the main frame asks of the view in one of its child windows: command routing (menu items,
// toolbar and function-key buttons carry command ids; the active view is asked first, the frame
// handles the rest), activation, and the close sequence (save prompt, the port's output drained, then
// the destruction).
#pragma once

#include <QString>

#include <functional>
#include <optional>

// What an update handler says about a command: whether it is enabled and checked.
struct CCmdUI {
    bool enabled = true;
    std::optional<bool> checked;
};

class IChildView {
public:
    virtual ~IChildView() = default;

    // Carries out command id; false when this view does not handle it.
    virtual bool OnCommand(unsigned id) = 0;
    // Fills ui for command id; false when this view does not handle it.
    virtual bool OnUpdateCommand(unsigned id, CCmdUI& ui) = 0;
    // The window became the active child (true) or stopped being it (false).
    virtual void OnActivateView(bool activate) = 0;

    // Asked before the window closes (save prompt); false keeps it open.
    virtual bool CanCloseFrame() = 0;
    // Asked after CanCloseFrame agreed: true when the window's port is closed and the window may go now;
    // false while what the line took still goes out, and `closeAgain` runs once it has (the window
    // stays responsive meanwhile). Asking again during that wait cuts it short.
    virtual bool FinishTransmission(std::function<void()> closeAgain)
    {
        (void)closeAgain;
        return true;
    }
    // The window is going away: close the port, write the driver back. Called once.
    virtual void OnDestroy() = 0;
    // Title of the window's document ("Vantri1", or the file name once saved).
    virtual QString DocumentTitle() const = 0;
    // The menu resource shown while this window is active: 129 for instrument windows, 130 for
    // terminal windows.
    virtual unsigned MenuId() const { return 129; }
    // The driver the window works with ("Balance"), named after the document in the window's titles;
    // empty for none.
    virtual QString DriverName() const { return {}; }
    // The window's number among the windows on its document (Window > New Window): 1, 2 and so on while
    // there are several, 0 while it is the only one.
    virtual int WindowNumber() const { return 0; }
};

// The title of a child window: the document with the window's number when it has several windows, then
// its driver ("Vantri1 – Balance", "Vantri1:2 – Balance"), so that windows of the same kind can be told
// apart.
inline QString ChildWindowTitle(const IChildView& view)
{
    QString document = view.DocumentTitle();
    if (const int number = view.WindowNumber(); number > 0)
        document += QLatin1Char(':') + QString::number(number);
    const QString driver = view.DriverName();
    return driver.isEmpty() ? document : document + QStringLiteral(" \u2013 ") + driver;
}
