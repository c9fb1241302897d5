// Readers and writers of the three kinds of driver file. A driver file is nothing but its records in
// a fixed order:
// - instrument *.tbb: CDriverParameter, CCommParameter, CTerminalParameter, CFunctionKeysParameter, CScript;
// - terminal *.drv: CCommParameter, CTerminalParameter, CFunctionKeysParameter;
// - serial printer (read only): CDriverParameter, CCommParameter, CTerminalParameter, CScript.
// A baud rate above 65535 is kept whole after the last record, which no reader of the records reaches
// (CCommParameter::RateTrailer); a file whose rate fits 16 bits ends with its last record.
//
// Errors: reading a file that does not open leaves every record as it was (CannotOpen); damaged data
// stops reading and keeps the fields not yet read (Damaged). Writing goes to a temporary file beside
// the target (".NAME.tmp-XXXXXX", where stale ones of killed writes are removed first) that is read back
// and renamed into place only when it holds exactly the bytes meant and they read back as the very
// records the write left, so a failed write leaves the old driver whole (WriteFailed) and records that would
// not read back are never written (Unreadable); the result says why.
//
// Threads: called from one thread at a time per file.
#pragma once

#include "records/CArchive.h"
#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CScriptRecord.h"
#include "records/CTerminalParameter.h"

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>

enum class DriverFileStatus { Ok, CannotOpen, Damaged, WriteFailed, Unreadable };

struct DriverFileResult {
    DriverFileStatus status = DriverFileStatus::Ok;
    std::string message; // empty when Ok; else a sentence naming the file and the reason
    std::string reason; // the reason alone, for a caller that names the file its own way
    std::size_t errorOffset = 0; // Damaged by an archive error: the byte where reading stopped
    explicit operator bool() const { return status == DriverFileStatus::Ok; }
};

namespace driver_files {

// The communication record among `records`, or null: its rate trailer follows the last record.
template <class... Records> CCommParameter* CommRecordOf(Records&... records)
{
    CCommParameter* comm = nullptr;
    (
        [&] {
            if constexpr (std::is_same_v<Records, CCommParameter>)
                comm = &records;
        }(),
        ...);
    return comm;
}

// Reads the records from `ar`, which loads `bytes`, and then what follows the last record (the
// communication record's rate trailer). True when every record was read whole.
template <class... Records> bool LoadFrom(CArchive& ar, std::string_view bytes, Records&... records)
{
    (records.Serialize(ar), ...);
    if (ar.IsClosed())
        return false;
    if (CCommParameter* comm = CommRecordOf(records...))
        comm->ReadRateTrailer(bytes.substr(ar.Position()));
    return true;
}

} // namespace driver_files

// In-memory forms: the records in the order given, read from or written to bytes, the rate trailer of
// a communication record after the last one (see CCommParameter::RateTrailer).
// Reading stops at the first archive error; later records are not touched. Returns true when every
// record was read whole.
template <class... Records> bool LoadRecords(std::string_view bytes, Records&... records)
{
    CArchive ar = CArchive::ForLoading(bytes);
    return driver_files::LoadFrom(ar, bytes, records...);
}

template <class... Records> std::string StoreRecords(Records&... records)
{
    CArchive ar = CArchive::ForStoring();
    (records.Serialize(ar), ...);
    std::string bytes = ar.Data();
    if (CCommParameter* comm = driver_files::CommRecordOf(records...))
        bytes += comm->RateTrailer();
    return bytes;
}

// Why bytes read back from a file are not the records meant; empty when they are.
using ReadBackCheck = std::function<std::string(std::string_view bytes)>;

// Whole files. `path` is used as given. WriteFileBytes checks what it reads back with `check`, if any.
DriverFileResult ReadFileBytes(const std::string& path, std::string& bytes);
DriverFileResult WriteFileBytes(
    const std::string& path, const std::string& bytes, const ReadBackCheck& check = ReadBackCheck());

// Writes the records in the order given; the file must read back whole as the records that the write
// leaves. Storing may change a record as reading would (a script's sequence list whose first entry is
// null is emptied after it is written), so what reads back is compared with the records after the
// write, not before.
template <class... Records> DriverFileResult WriteRecords(const std::string& path, Records&... records)
{
    const std::string bytes = StoreRecords(records...);
    const std::string left = StoreRecords(records...);
    return WriteFileBytes(path, bytes, [&left](std::string_view readBack) -> std::string {
        CArchive ar = CArchive::ForLoading(readBack);
        auto fresh = std::tuple<Records...> {};
        const bool whole
            = std::apply([&](auto&... r) { return driver_files::LoadFrom(ar, readBack, r...); }, fresh);
        if (ar.HasError())
            return "reading stopped at byte " + std::to_string(ar.ErrorOffset()) + ": " + ar.ErrorText();
        if (!whole || std::apply([](auto&... r) { return StoreRecords(r...); }, fresh) != left)
            return "its records read back as other values";
        return {};
    });
}

DriverFileResult ReadInstrumentDriver(const std::string& path, CDriverParameter& driver, CCommParameter& comm,
    CTerminalParameter& terminal, CFunctionKeysParameter& keys, CScriptRecord& script);
DriverFileResult WriteInstrumentDriver(const std::string& path, CDriverParameter& driver,
    CCommParameter& comm, CTerminalParameter& terminal, CFunctionKeysParameter& keys, CScriptRecord& script);

DriverFileResult ReadTerminalDriver(const std::string& path, CCommParameter& comm,
    CTerminalParameter& terminal, CFunctionKeysParameter& keys);
DriverFileResult WriteTerminalDriver(const std::string& path, CCommParameter& comm,
    CTerminalParameter& terminal, CFunctionKeysParameter& keys);

DriverFileResult ReadPrinterDriver(const std::string& path, CDriverParameter& driver, CCommParameter& comm,
    CTerminalParameter& terminal, CScriptRecord& script);
