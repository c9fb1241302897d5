// Fuzzes the terminal driver reader.
#include "tests/fuzz/FuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords<CCommParameter, CTerminalParameter, CFunctionKeysParameter>(data, size);
    return 0;
}
