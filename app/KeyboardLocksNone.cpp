// A build without X11: the lock states cannot be read.
#include "app/KeyboardLocks.h"

std::unique_ptr<IKeyboardLocks> MakeKeyboardLocks()
{
    return std::make_unique<CNoKeyboardLocks>();
}
