// The terminal control as the port engine and the terminal window see it, without Qt: settings given by
// dispatch id with a typed value, and the text input that shows received text (and, as IEchoSink, the
// local echo) through the active emulation.
//
// Errors: SetProperty returns FALSE for an id the control does not have or a value of the wrong kind
// (text for a number or a number for text), and for an emulation outside 0 to 4; nothing changes then.
//
// Threads: the window's thread only.
#pragma once

#include "comm/EchoSink.h"
#include "records/Types.h"

#include <cstdint>
#include <utility>

using DISPID = std::int32_t;

// The dispatch ids of the control's settings. The same emulation value is given to both emulation ids.
namespace dispid {
constexpr DISPID kColumns = 26; // I2
constexpr DISPID kRows = 27; // I2
constexpr DISPID kFont = 28; // BSTR; "Fixedsys" is the system's fixed font
constexpr DISPID kText = 34; // BSTR; the text input
constexpr DISPID kEmulation = 36; // I4: 0 None, 1 TTY, 2 ANSI, 3 VT52, 4 VT100
constexpr DISPID kScrollBack = 43; // I2: rows kept above the screen; non-zero shows the scroll bar
constexpr DISPID kBlockCursor = 62; // I4: non-zero block, zero underline
constexpr DISPID kEmulation2 = 63; // I4, as kEmulation
constexpr DISPID kEcho = 69; // BOOL: the control's own echo of typed keys
// 32, 33, 37, 38 and 39 are accepted and have no effect.
} // namespace dispid

enum class VarType { I2, I4, Bool, Bstr };

// A property value and its type, as the settings table gives them.
struct CPropertyValue {
    VarType vt = VarType::I4;
    std::int32_t lVal = 0;
    CString bstrVal;

    static CPropertyValue I2(std::int16_t v) { return { VarType::I2, v, {} }; }
    static CPropertyValue I4(std::int32_t v) { return { VarType::I4, v, {} }; }
    static CPropertyValue Bool(BOOL v) { return { VarType::Bool, v ? 1 : 0, {} }; }
    static CPropertyValue Bstr(CString v) { return { VarType::Bstr, 0, std::move(v) }; }
};

class ITerminalControl : public IEchoSink {
public:
    virtual BOOL SetProperty(DISPID id, const CPropertyValue& value) = 0;
};
