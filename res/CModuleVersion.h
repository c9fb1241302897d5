// CModuleVersion: the version information of the program file, read from its version block, and the
// texts of its string table by key.
//
// Errors: GetFileVersionInfo returns FALSE when there is no block, the block has no fixed information or
// its signature is wrong; GetValue gives an empty text for a key the chosen string table lacks.
//
// Threads: one object per caller; the program's block is only read.
#pragma once

#include "res/VersionBlock.h"

#include <memory>

class CModuleVersion : public VS_FIXEDFILEINFO {
public:
    // The eight string keys a version block offers.
    static constexpr const char* kKeys[8] = { "CompanyName", "FileDescription", "FileVersion", "InternalName",
        "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion" };

    // `programBlock` is the block of the program file: the build's own, or null for a file without one
    // (tests hand in other blocks).
    explicit CModuleVersion(const CVersionBlock* programBlock = &ProgramVersionBlock());
    virtual ~CModuleVersion();

    // Reads the version information of the program itself (`module` null); a named module is never
    // loaded here, so it gives FALSE.
    BOOL GetFileVersionInfo(const char* module);
    // "\StringFileInfo\<language><code page>\<key>" of the translation read, or an empty text.
    std::string GetValue(const char* key) const;

    struct Translation {
        WORD langID = 0;
        WORD charset = 1252;
    } m_translation;

private:
    const CVersionBlock* m_pProgramBlock;
    std::unique_ptr<CVersionBlock> m_pVersionInfo; // the block as read, owned; null until read
};

// "vantrix 1.0.12.0" and the copyright line, as --version prints them for `program`.
std::string ProgramVersionText(const char* program);
