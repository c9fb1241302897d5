// The 33 control-code names (<NUL> to <US>, and <SPC>) indexed by character code.
#pragma once

#include "records/Types.h"

#include <string_view>

class CArchive;

class CControlCode {
public:
    static constexpr int kSize = 33;

    // Name of a code from 0 to 32; an empty text for every other code.
    static CString GetCodeName(int code);
    // The code whose name equals `name` exactly (with case); -1 if none.
    static int FindCode(std::string_view name);

    // Control codes are never stored; this writes and reads nothing.
    void Serialize(CArchive&) { }
};
