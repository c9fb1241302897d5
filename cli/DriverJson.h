// Driver records as JSON, keyed by record and member names in file order, in both directions: what
// `vantrix-cli driver dump` prints and `driver write` reads.
//
// Errors: ParseDriverJson and DriverFromJson throw CDriverJsonError with a sentence that names the
// record and member at fault and the values it takes. JSON nested deeper than kMaxDepth is refused
// while it is parsed, before any of it is built. A value that does not fit its member is refused,
// never coerced; a whole number that fits the member but not the bits the file keeps of it (data bits
// of 65544 in a 16-bit field) is stored as the file would keep it only when `truncate` is set. The baud
// rate is kept whole at any size (CCommParameter::RateTrailer).
// After an error the records may hold some of the values read; the caller writes nothing then.
//
// Threads: no state; any thread.
#pragma once

#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CScriptRecord.h"
#include "records/CTerminalParameter.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

using DriverJson = nlohmann::ordered_json;

enum class DriverKind { Instrument, Terminal, Printer };

// "an instrument driver (tbb)", "a terminal driver (drv)", "a serial-printer driver (v24)".
const char* DriverKindName(DriverKind kind);

class CDriverJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The records of every kind of driver file; each kind uses those of its layout.
struct DriverRecords {
    CDriverParameter driver;
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    CScriptRecord script;

    // Calls f(name, record) for every record of the kind, in file order.
    template <class F> void ForEach(DriverKind kind, F&& f)
    {
        if (kind != DriverKind::Terminal)
            f("CDriverParameter", driver);
        f("CCommParameter", comm);
        f("CTerminalParameter", terminal);
        if (kind != DriverKind::Printer)
            f("CFunctionKeysParameter", keys);
        if (kind != DriverKind::Terminal)
            f("CScript", script);
    }
};

// Nesting that no driver needs: its JSON goes four levels deep (records, members, sequences, commands).
constexpr int kMaxDriverJsonDepth = 16;

DriverJson DriverToJson(DriverKind kind, DriverRecords& records);

// Parses text as JSON, refusing nesting beyond kMaxDriverJsonDepth.
DriverJson ParseDriverJson(std::string_view text);

// Sets the members that `in` names; members left out keep their values. `in` must be an object of the
// kind's records, each an object of that record's members.
void DriverFromJson(const DriverJson& in, DriverKind kind, DriverRecords& records, bool truncate);
