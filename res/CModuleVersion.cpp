// Reading the version block and its string tables.
#include "res/CModuleVersion.h"

#include <cstdio>
#include <cstring>

// Reads version numbers and texts from a version block. GetFileVersionInfo copies the block, fills
// the inherited fixed fields from it and notes the translation; GetValue then uses that copy and
// translation to build its query, so it gives empty texts until a block has been read.
// ProgramVersionText runs both in that order.
CModuleVersion::CModuleVersion(const CVersionBlock* programBlock)
    : m_pProgramBlock(programBlock)
{
}

CModuleVersion::~CModuleVersion() = default;

BOOL CModuleVersion::GetFileVersionInfo(const char* module)
{
    m_translation = Translation { 0, 1252 };
    static_cast<VS_FIXEDFILEINFO&>(*this) = VS_FIXEDFILEINFO {};
    if (module)
        return FALSE;
    if (!m_pProgramBlock)
        return FALSE;
    m_pVersionInfo = std::make_unique<CVersionBlock>(*m_pProgramBlock);

    const std::optional<std::string> fixed = VerQueryValue(*m_pVersionInfo, "\\");
    // The size test must come before the memcpy, which reads the full structure from the returned
    // bytes.
    if (!fixed || fixed->size() < sizeof(VS_FIXEDFILEINFO))
        return FALSE;
    std::memcpy(static_cast<VS_FIXEDFILEINFO*>(this), fixed->data(), sizeof(VS_FIXEDFILEINFO));

    const std::optional<std::string> translation
        = VerQueryValue(*m_pVersionInfo, "\\VarFileInfo\\Translation");
    if (translation && translation->size() >= 4) {
        const auto byte
            = [&](std::size_t i) { return static_cast<WORD>(static_cast<unsigned char>((*translation)[i])); };
        // Low byte first: 09 04 E4 04 gives langID 0x0409 and charset 0x04E4, which is 1252.
        // Without a translation the defaults 0 and 1252 stay.
        m_translation.langID = static_cast<WORD>(byte(0) | byte(1) << 8);
        m_translation.charset = static_cast<WORD>(byte(2) | byte(3) << 8);
    }
    return dwSignature == kFixedFileInfoSignature;
}

std::string CModuleVersion::GetValue(const char* key) const
{
    if (!m_pVersionInfo)
        return {};
    char query[128];
    // Both numbers are written as four hex digits, so the defaults select the table "000004e4".
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", m_translation.langID,
        m_translation.charset, key);
    return VerQueryValue(*m_pVersionInfo, query).value_or(std::string());
}

std::string ProgramVersionText(const char* program)
{
    CModuleVersion version;
    std::string text = program;
    if (!version.GetFileVersionInfo(nullptr))
        return text + " (no version information)\n";
    char number[64];
    // Each 32-bit half holds two numbers, the high word first: 0x00010000 and 0x000C0000 print as
    // 1.0.12.0.
    std::snprintf(number, sizeof number, " %u.%u.%u.%u\n", version.dwFileVersionMS >> 16,
        version.dwFileVersionMS & 0xFFFF, version.dwFileVersionLS >> 16, version.dwFileVersionLS & 0xFFFF);
    text += number;
    text += version.GetValue("LegalCopyright");
    text += '\n';
    return text;
}
