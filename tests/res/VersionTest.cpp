// The version block and CModuleVersion: the build's block, the query form, and the blocks that cannot
// be read or lack a translation.
#include "res/CModuleVersion.h"
#include "tests/res/VersionBlocks.h"

#include <gtest/gtest.h>

// The tests load a CModuleVersion from a version block and then read its fixed fields, its
// translation and its texts. The default constructor uses the program's own block, while a pointer
// passed in selects an altered copy. GetFileVersionInfo has to succeed before the values mean
// anything, since it settles the language and code page that GetValue uses to find a string table.
// VerQueryValue is also tested directly, with the paths on which such lookups rest.
TEST(Version, ProgramBlockCarriesTheVersionAndAllEightKeys)
{
    CModuleVersion version;
    ASSERT_TRUE(version.GetFileVersionInfo(nullptr));
    EXPECT_EQ(version.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(version.dwFileVersionMS, 0x00010000u); // 1.0
    EXPECT_EQ(version.dwFileVersionLS, 0x000C0000u); // 12.0
    EXPECT_EQ(version.dwProductVersionMS, version.dwFileVersionMS);
    EXPECT_EQ(version.dwProductVersionLS, version.dwFileVersionLS);
    EXPECT_EQ(version.m_translation.langID, 0x0409);
    // 1200 is 0x04B0, which together with language 0x0409 names the table.
    EXPECT_EQ(version.m_translation.charset, 1200); // the table 040904b0
    EXPECT_EQ(version.GetValue("ProductVersion"), "1, 0, 12, 0");
    EXPECT_EQ(version.GetValue("FileVersion"), "1, 0, 12, 0");
    EXPECT_NE(version.GetValue("LegalCopyright").find('&'), std::string::npos);
    for (const char* key : CModuleVersion::kKeys)
        EXPECT_FALSE(version.GetValue(key).empty()) << key;
    // A key the table lacks gives empty text, not an error.
    EXPECT_EQ(version.GetValue("Comments"), "");
}

TEST(Version, QueriesNamesWithoutRegardToCase)
{
    const CVersionBlock block = ProgramVersionBlock();
    EXPECT_EQ(VerQueryValue(block, "\\stringfileinfo\\040904B0\\productversion"), "1, 0, 12, 0");
    EXPECT_EQ(VerQueryValue(block, "\\VarFileInfo\\Translation"), TranslationBytes(0x0409, 0x04b0));
    // The root path returns the fixed information as raw bytes: 13 fields of 4 bytes make 52.
    EXPECT_EQ(VerQueryValue(block, "\\")->size(), 52u);
    // A path that stops at a table names no value, so the result is empty, as it is for a table
    // that does not exist.
    EXPECT_FALSE(VerQueryValue(block, "\\StringFileInfo\\040904b0"));
    EXPECT_FALSE(VerQueryValue(block, "\\StringFileInfo\\040704b0\\ProductVersion"));
}

TEST(Version, BlockWithoutTranslationIsReadWithLanguageZeroAndCodePage1252)
{
    // The query becomes \StringFileInfo\000004e4\<key>: a table of that name is found, 040904b0 is not.
    const CVersionBlock western = vtest::BlockWithoutTranslation("000004e4");
    // 1252 is 0x04E4, so language 0 and that code page give the table name 000004e4.
    CModuleVersion version(&western);
    ASSERT_TRUE(version.GetFileVersionInfo(nullptr));
    EXPECT_EQ(version.m_translation.langID, 0);
    EXPECT_EQ(version.m_translation.charset, 1252);
    EXPECT_EQ(version.GetValue("ProductVersion"), "1, 0, 12, 0");

    const CVersionBlock english = vtest::BlockWithoutTranslation("040904b0");
    CModuleVersion other(&english);
    // Loading succeeds even though the table name does not match. The mismatch shows only in the
    // empty texts below.
    ASSERT_TRUE(other.GetFileVersionInfo(nullptr));
    for (const char* key : CModuleVersion::kKeys)
        EXPECT_EQ(other.GetValue(key), "") << key;

    // A translation entry shorter than one pair counts as none.
    CVersionBlock shortEntry = ProgramVersionBlock();
    // These two bytes hold a language but no code page. A full pair takes four bytes, so the
    // defaults apply.
    shortEntry.translation = std::string("\x09\x04", 2);
    CModuleVersion third(&shortEntry);
    ASSERT_TRUE(third.GetFileVersionInfo(nullptr));
    EXPECT_EQ(third.m_translation.charset, 1252);
}

TEST(Version, UnreadableBlocksGiveFalse)
{
    CVersionBlock noFixed = ProgramVersionBlock();
    noFixed.fixed.reset();
    CVersionBlock badSignature = ProgramVersionBlock();
    badSignature.fixed->dwSignature = 0x12345678;
    // This block is valid, so in the last case only the module name can make the call fail.
    const CVersionBlock program = ProgramVersionBlock();
    struct Case {
        const char* name;
        const CVersionBlock* block;
        const char* module;
    };
    for (const Case& c :
        { Case { "no block at all", nullptr, nullptr }, Case { "no fixed information", &noFixed, nullptr },
            Case { "wrong signature", &badSignature, nullptr },
            Case { "a named module", &program, "libother.so" } }) {
        // An explicit null pointer means no block, which differs from the default constructor and
        // its program block.
        CModuleVersion version(c.block);
        EXPECT_FALSE(version.GetFileVersionInfo(c.module)) << c.name;
    }
    CModuleVersion none(nullptr);
    // The result is ignored on purpose: after a failed load, texts must read as empty and the
    // signature as 0.
    none.GetFileVersionInfo(nullptr);
    EXPECT_EQ(none.GetValue("ProductVersion"), "");
    EXPECT_EQ(none.dwSignature, 0u);
}

TEST(Version, VersionTextComesFromTheBlock)
{
    CModuleVersion version;
    ASSERT_TRUE(version.GetFileVersionInfo(nullptr));
    EXPECT_EQ(ProgramVersionText("vantrix-cli"),
        "vantrix-cli 1.0.12.0\n" + version.GetValue("LegalCopyright") + "\n");
}
