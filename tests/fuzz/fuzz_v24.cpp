// Fuzzes the serial-printer driver reader.
#include "tests/fuzz/FuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords<CDriverParameter, CCommParameter, CTerminalParameter, CScriptRecord>(data, size);
    return 0;
}
