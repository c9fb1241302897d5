// Version blocks for the tests: the program's own with one text changed, and one without a translation.
#pragma once

#include "res/VersionBlock.h"

#include <string>

namespace vtest {

// The program's block with `key` of its string table set to `value`.
inline CVersionBlock ProgramBlockWith(const std::string& key, const std::string& value)
{
    CVersionBlock block = ProgramVersionBlock();
    block.stringTables.begin()->second[key] = value;
    return block;
}

// The program's block without \VarFileInfo\Translation, its string table stored under `table`.
inline CVersionBlock BlockWithoutTranslation(const std::string& table)
{
    CVersionBlock block = ProgramVersionBlock();
    auto strings = block.stringTables.begin()->second;
    block.translation.reset();
    block.stringTables.clear();
    block.stringTables[table] = strings;
    return block;
}

} // namespace vtest
