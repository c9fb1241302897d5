// Readers and writers of the three kinds of driver file. A driver file is nothing but its records in
// a fixed order:
//   instrument *.tbb:       CDriverParameter, CCommParameter, CTerminalParameter, CFunctionKeysParameter,
//   CScript terminal *.drv:         CCommParameter, CTerminalParameter, CFunctionKeysParameter serial printer
//   (read):  CDriverParameter, CCommParameter, CTerminalParameter, CScript
//
// Errors: reading a file that does not open leaves every record as it was (CannotOpen); damaged data
// stops reading and keeps the fields not yet read (Damaged). Writing goes to a temporary file beside
// the target that is renamed into place, so a failed write leaves the old driver whole; the result says
// why it failed.
//
// Threads: called from one thread at a time per file.
#pragma once

#include "records/CArchive.h"
#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CFunctionKeysParameter.h"
#include "records/CScriptRecord.h"
#include "records/CTerminalParameter.h"

#include <string>

enum class DriverFileStatus { Ok, CannotOpen, Damaged, WriteFailed };

struct DriverFileResult {
    DriverFileStatus status = DriverFileStatus::Ok;
    std::string message; // empty when Ok; else a sentence naming the file and the reason
    explicit operator bool() const { return status == DriverFileStatus::Ok; }
};

// In-memory forms: the records in the order given, read from or written to bytes.
// Reading stops at the first archive error; later records are not touched. Returns true when every
// record was read whole.
template <class... Records> bool LoadRecords(std::string_view bytes, Records&... records)
{
    CArchive ar = CArchive::ForLoading(bytes);
    (records.Serialize(ar), ...);
    return !ar.IsClosed();
}

template <class... Records> std::string StoreRecords(Records&... records)
{
    CArchive ar = CArchive::ForStoring();
    (records.Serialize(ar), ...);
    return ar.Data();
}

// Whole files. `path` is used as given.
DriverFileResult ReadFileBytes(const std::string& path, std::string& bytes);
DriverFileResult WriteFileBytes(const std::string& path, const std::string& bytes);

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
