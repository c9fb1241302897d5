// libFuzzer target for the driver JSON that `vantrix-cli driver write` reads: any text is refused with
// CDriverJsonError or gives records that write out and read back whole, and whose JSON reads back into
// the same bytes again.
//
// Input layout: the first byte chooses the kind of driver (its value modulo 3) and, in its bit 2,
// --truncate; the rest is the JSON text.
#include "cli/DriverJson.h"
#include "records/DriverFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Store(DriverKind kind, DriverRecords& r)
{
    switch (kind) {
    case DriverKind::Instrument:
        return StoreRecords(r.driver, r.comm, r.terminal, r.keys, r.script);
    case DriverKind::Terminal:
        return StoreRecords(r.comm, r.terminal, r.keys);
    case DriverKind::Printer:
        break;
    }
    return StoreRecords(r.driver, r.comm, r.terminal, r.script);
}

bool Load(DriverKind kind, std::string_view bytes, DriverRecords& r)
{
    switch (kind) {
    case DriverKind::Instrument:
        return LoadRecords(bytes, r.driver, r.comm, r.terminal, r.keys, r.script);
    case DriverKind::Terminal:
        return LoadRecords(bytes, r.comm, r.terminal, r.keys);
    case DriverKind::Printer:
        break;
    }
    return LoadRecords(bytes, r.driver, r.comm, r.terminal, r.script);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const DriverKind kind = static_cast<DriverKind>(data[0] % 3);
    const bool truncate = (data[0] & 4) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    DriverRecords records;
    try {
        DriverFromJson(ParseDriverJson(text), kind, records, truncate);
    } catch (const CDriverJsonError&) {
        return 0; // refused with a message, as it should be; anything else thrown ends the run
    }
    // What was accepted fits the file: it reads back whole, as the records the write left.
    const std::string written = Store(kind, records);
    const std::string left = Store(kind, records);
    DriverRecords readBack;
    if (!Load(kind, written, readBack) || Store(kind, readBack) != left)
        std::abort();
    // And its dump is accepted again, giving the same bytes: dump then write changes nothing.
    DriverRecords again;
    try {
        DriverFromJson(ParseDriverJson(DriverToJson(kind, readBack).dump()), kind, again, false);
    } catch (const CDriverJsonError&) {
        std::abort();
    }
    if (Store(kind, again) != left)
        std::abort();
    return 0;
}
