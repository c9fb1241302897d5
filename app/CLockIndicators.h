// CLockIndicators: keeps the status bar's CAP, NUM and SCRL panes in step with the lock keys: it reads
// their states (IKeyboardLocks) at start, whenever a lock key is pressed or released in the program and
// whenever the program becomes active again (a lock may have changed in another program meanwhile).
//
// Threads: the GUI thread.
#pragma once

#include "app/KeyboardLocks.h"

#include <QObject>

#include <functional>
#include <memory>

class CLockIndicators : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const KeyboardLockStates&)>;
    // show is called with each new reading; never where the platform gives no way to read the locks.
    CLockIndicators(std::unique_ptr<IKeyboardLocks> locks, Show show, QObject* parent = nullptr);

    // Reads the states and shows them.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<IKeyboardLocks> m_pLocks;
    Show m_show;
};
