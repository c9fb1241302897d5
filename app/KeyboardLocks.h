// The states of the lock keys (Caps Lock, Num Lock, Scroll Lock) that the status bar's CAP, NUM and SCRL
// panes show. Only the window system knows them: on X11 they are read through XKB on the display that
// Qt's native X11 interface gives (KeyboardLocksX11.cpp); on a display of another kind (Wayland,
// offscreen) there is no way to read them, and a build without X11 has none (KeyboardLocksNone.cpp).
//
// Errors: none; a display that cannot tell gives no states.
//
// Threads: the GUI thread.
#pragma once

#include <memory>
#include <optional>

struct KeyboardLockStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

class IKeyboardLocks {
public:
    virtual ~IKeyboardLocks() = default;
    // The states now; empty where the platform gives no way to read them.
    virtual std::optional<KeyboardLockStates> Read() = 0;
};

class CNoKeyboardLocks final : public IKeyboardLocks {
public:
    std::optional<KeyboardLockStates> Read() override { return std::nullopt; }
};

// The reader for the display that the application runs on.
std::unique_ptr<IKeyboardLocks> MakeKeyboardLocks();
