// The lock states through XKB's named indicators, on the X display of the running application.
#include "app/KeyboardLocks.h"

#include <QGuiApplication>

// After Qt: Xlib defines macros (None, Bool, KeyPress) that Qt's headers use as names.
#include <X11/XKBlib.h>

namespace {

class CXkbKeyboardLocks final : public IKeyboardLocks {
public:
    explicit CXkbKeyboardLocks(Display* display)
        : m_pDisplay(display)
        , m_atoms { XInternAtom(display, "Caps Lock", False), XInternAtom(display, "Num Lock", False),
            XInternAtom(display, "Scroll Lock", False) }
    {
    }

    std::optional<KeyboardLockStates> Read() override
    {
        // The indicators are the keyboard's lights: what they show is what the panes show. A keymap
        // without one of them reads it as off.
        bool on[3] = {};
        for (int i = 0; i < 3; ++i) {
            Bool state = False;
            if (XkbGetNamedIndicator(m_pDisplay, m_atoms[i], nullptr, &state, nullptr, nullptr))
                on[i] = state != False;
        }
        return KeyboardLockStates { on[0], on[1], on[2] };
    }

private:
    Display* m_pDisplay;
    Atom m_atoms[3];
};

} // namespace

std::unique_ptr<IKeyboardLocks> MakeKeyboardLocks()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!display || !XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
        return std::make_unique<CNoKeyboardLocks>();
    return std::make_unique<CXkbKeyboardLocks>(display);
}
