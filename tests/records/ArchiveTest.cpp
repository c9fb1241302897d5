// The archive primitives byte by byte, both directions, and what damaged data does to them.
#include "records/CArchive.h"
#include "tests/records/Hex.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives the bytes as hex text in the spacing that the expected strings use, so the two can be
// compared directly.
std::string Stored(const std::function<void(CArchive&)>& write)
{
    CArchive ar = CArchive::ForStoring();
    write(ar);
    return ToHex(ar.Data());
}

TEST(Archive, StringPrefixForms)
{
    struct Case {
        std::size_t length;
        const char* prefix;
    };
    // The lengths sit on both sides of each change of form. Up to 254 the length is one byte; from
    // 255 it is FF and a word, so 300 = 0x012C gives FF 2C 01. From 65534 it is FF FF FF and a
    // double word, because FF followed by the word FE FF would be the mark of a wide string.
    const Case cases[] = {
        { 0, "00" },
        { 5, "05" },
        { 254, "FE" },
        { 255, "FF FF 00" },
        { 300, "FF 2C 01" },
        { 65533, "FF FD FF" },
        { 65534, "FF FF FF FE FF 00 00" },
        { 70000, "FF FF FF 70 11 01 00" },
    };
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        const std::string hex = Stored([&](CArchive& ar) { ar.WriteString(text); });
        const std::string prefix = c.prefix;
        EXPECT_EQ(hex.substr(0, prefix.size()), prefix) << "length " << c.length;
        // Shows that nothing stands between prefix and text or after it: for 300 characters 3 +
        // 300 = 303 bytes.
        EXPECT_EQ(FromHex(hex).size(), FromHex(prefix).size() + c.length);
        const std::string bytes = FromHex(hex);
        CArchive in = CArchive::ForLoading(bytes);
        EXPECT_EQ(in.ReadString(), text) << "length " << c.length;
        // The position must be at the very end, or the next item in a longer archive would be read
        // from the wrong byte.
        EXPECT_EQ(in.Position(), bytes.size());
    }
    // A short string in full, since the loop compares only the prefix of the stored form.
    EXPECT_EQ(Stored([](CArchive& ar) { ar.WriteString("COM1:"); }), "05 43 4F 4D 31 3A");
}

TEST(Archive, IntegersAreLittleEndian)
{
    EXPECT_EQ(Stored([](CArchive& ar) {
        ar.WriteByte(0xAB);
        ar.WriteWord(0x2580);
        ar.WriteDword(0x12345678);
    }),
        "AB 80 25 78 56 34 12");
    const std::string bytes = FromHex("AB 80 25 78 56 34 12");
    CArchive in = CArchive::ForLoading(bytes);
    // The archive holds no type marks, so the values must be read in the order and the widths in
    // which they were written.
    EXPECT_EQ(in.ReadByte(), 0xAB);
    EXPECT_EQ(in.ReadWord(), 0x2580);
    EXPECT_EQ(in.ReadDword(), 0x12345678u);
}

TEST(Archive, CountForms)
{
    // 65534 is the largest count that fits the short form. The word FF FF announces a double word,
    // so 65535 itself already needs the long form.
    EXPECT_EQ(Stored([](CArchive& ar) { ar.WriteCount(65534); }), "FE FF");
    EXPECT_EQ(Stored([](CArchive& ar) { ar.WriteCount(65535); }), "FF FF FF FF 00 00");
    CStringArray list(65535);
    const std::string bytes = FromHex(Stored([&](CArchive& ar) { ar.WriteStringList(list); }));
    EXPECT_EQ(ToHex(bytes.substr(0, 6)), "FF FF FF FF 00 00");
    // Each empty string takes one zero byte for its length: 6 bytes of count and 65535 of entries.
    EXPECT_EQ(bytes.size(), 6u + 65535u);
    // The old entry must be replaced and not added to, or the size below would be 65536.
    CStringArray read { "old" };
    CArchive in = CArchive::ForLoading(bytes);
    in.ReadStringList(read);
    EXPECT_EQ(read.size(), 65535u);
}

TEST(Archive, WideStringsAreConvertedToWindows1252)
{
    // FF FE FF, length 3, then "A", EURO SIGN, and a character Windows-1252 does not have.
    const std::string bytes = FromHex("FF FE FF 03 41 00 AC 20 3A 04");
    CArchive in = CArchive::ForLoading(bytes);
    // The euro sign, 20AC, becomes the single byte 80, and the character without a counterpart
    // becomes a question mark instead of an error.
    EXPECT_EQ(in.ReadString(), std::string("A\x80?"));
    // An odd number of bytes after the length: the data ends inside a character.
    const std::string odd = FromHex("FF FE FF 02 41 00 42");
    CArchive bad = CArchive::ForLoading(odd);
    // Two characters need four bytes and only three are left.
    EXPECT_THROW(bad.ReadString(), CArchiveException);
}

TEST(Archive, ObjectListTags)
{
    // The three entries take different ways through the writer: the first one brings the class
    // description, a null pointer, and a later object that only refers to the class.
    std::vector<std::shared_ptr<CStringArray>> list {
        std::make_shared<CStringArray>(CStringArray { "TrimAll()" }),
        nullptr,
        std::make_shared<CStringArray>(),
    };
    const std::string hex = Stored([&](CArchive& ar) { ar.WriteObjectList(list); });
    // After the count of 3, the class name is written once, with the first sequence. The null
    // entry is just 00 00, and the last sequence has the class reference 01 80 in place of the
    // name, then its own count of 0.
    EXPECT_EQ(hex,
        "03 00 FF FF 00 00 0C 00 43 53 74 72 69 6E 67 41 72 72 61 79 01 00 09 54 72 69 6D 41 6C 6C 28 29 "
        "00 00 01 80 00 00");
    std::vector<std::shared_ptr<CStringArray>> read;
    const std::string bytes = FromHex(hex);
    CArchive in = CArchive::ForLoading(bytes);
    in.ReadObjectList(read);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(*read[0], CStringArray { "TrimAll()" });
    EXPECT_EQ(read[1], nullptr);
    // An empty sequence comes back as an object and not as null; the file keeps the two apart.
    EXPECT_TRUE(read[2]->empty());
}

TEST(Archive, ObjectReferencesShareTheEarlierObject)
{
    // Class 1, object 2 ("A"), then object reference 2, then the long form of class reference 1
    // (object 3, "B") and the long form of object reference 3.
    const std::string bytes
        = FromHex("05 00 FF FF 00 00 0C 00 43 53 74 72 69 6E 67 41 72 72 61 79 01 00 01 41 "
                  "02 00 FF 7F 01 00 00 80 01 00 01 42 FF 7F 03 00 00 00 00 00");
    std::vector<std::shared_ptr<CStringArray>> read;
    CArchive in = CArchive::ForLoading(bytes);
    in.ReadObjectList(read);
    ASSERT_EQ(read.size(), 5u);
    // Comparing shared pointers compares addresses, so this demands one shared object and not two
    // equal copies.
    EXPECT_EQ(read[0], read[1]);
    // Classes and objects draw from one series of numbers: the class is 1, "A" is 2 and "B" is 3.
    // A reference to the class must not use up a number, or the last reference would miss "B".
    EXPECT_EQ(*read[2], CStringArray { "B" });
    EXPECT_EQ(read[2], read[3]);
    EXPECT_EQ(read[4], nullptr);
}

TEST(Archive, BadObjectListsAreArchiveErrors)
{
    struct Case {
        const char* name;
        const char* hex;
        CArchiveException::Cause cause;
    };
    // The wrong class name has the right length of 12, so only its text can give it away. In the
    // row on the class number, 1 was given out, but to the class and not to an object, and that is
    // refused like a number never given out.
    const Case cases[] = {
        { "other class name", "01 00 FF FF 00 00 0C 00 43 53 74 72 69 6E 67 4C 69 73 74 21 00 00",
            CArchiveException::Cause::BadClass },
        { "schema 1", "01 00 FF FF 01 00 0C 00 43 53 74 72 69 6E 67 41 72 72 61 79 00 00",
            CArchiveException::Cause::BadSchema },
        { "class reference before any class", "01 00 01 80 00 00", CArchiveException::Cause::BadIndex },
        { "object reference not given out", "01 00 05 00", CArchiveException::Cause::BadIndex },
        { "object reference to the class number",
            "02 00 FF FF 00 00 0C 00 43 53 74 72 69 6E 67 41 72 72 61 79 00 00 01 00",
            CArchiveException::Cause::BadIndex },
        { "count beyond the data", "FF FF FF FF FF FF 00 00", CArchiveException::Cause::EndOfFile },
        { "ends inside the class name", "01 00 FF FF 00 00 0C 00 43 53",
            CArchiveException::Cause::EndOfFile },
    };
    for (const auto& c : cases) {
        const std::string bytes = FromHex(c.hex);
        // Filled beforehand to show that a failed read leaves the caller's list as it was, even
        // when the error comes after the first entry.
        std::vector<std::shared_ptr<CStringArray>> list { std::make_shared<CStringArray>(
            CStringArray { "kept" }) };
        CArchive in = CArchive::ForLoading(bytes);
        try {
            in.ReadObjectList(list);
            // Reached only when nothing was thrown; the loop goes on, so one bad row does not hide
            // the others.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.name;
        }
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(*list[0], CStringArray { "kept" }) << c.name;
    }
}

TEST(Archive, HugeLengthsDoNotAllocate)
{
    // A string of 4294967294 characters and a list of 4 billion entries in a few bytes of data.
    const std::string longString = FromHex("FF FF FF FE FF FF FF 41 42");
    // The length claims 4294967294 characters and two bytes follow, so it has to be checked
    // against the rest of the data before memory is taken for it.
    CArchive a = CArchive::ForLoading(longString);
    EXPECT_THROW(a.ReadString(), CArchiveException);
    const std::string longList = FromHex("FF FF FF FF FF FF 00 00 00");
    CArchive b = CArchive::ForLoading(longList);
    CStringArray list;
    EXPECT_THROW(b.ReadStringList(list), CArchiveException);
    // The length is 0x7FFFFFFF characters of two bytes each, 4294967294 bytes in all. That no
    // longer fits a signed 32-bit number, so the check must not wrap around.
    const std::string wide = FromHex("FF FE FF FF FF FF FF FF FF 7F 41 00");
    CArchive c = CArchive::ForLoading(wide);
    EXPECT_THROW(c.ReadString(), CArchiveException);
}

// An object list with one sequence of `texts`, then `references` object references to it.
std::string AmplifiedObjectList(const CStringArray& texts, int references)
{
    CArchive ar = CArchive::ForStoring();
    ar.WriteObjectList({ std::make_shared<CStringArray>(texts) });
    std::string bytes = ar.Data();
    // The writer stored a count of 1, and the low byte and then the high byte of the new count go
    // over it: for 1000 references 1001 = 0x03E9, so E9 03. This works only while the count stays
    // in the two-byte form, below 65535.
    bytes[0] = static_cast<char>((1 + references) & 0xFF);
    bytes[1] = static_cast<char>((1 + references) >> 8);
    for (int i = 0; i < references; ++i)
        bytes += FromHex("02 00"); // the sequence is object number 2, after the class
    return bytes;
}

// A reference costs two bytes in the file but counts as a full sequence once loaded, so checking
// lengths against the data is not enough and the totals need limits of their own.
TEST(Archive, WhatLoadingExpandsToIsBounded)
{
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        const char* name;
        bool objectList;
        std::string bytes;
        bool refused;
    };
    // One sequence and 63 references to 1 MiB make exactly 64 MiB, which still loads; one more is
    // refused. The last row has 1001 times 2000 empty strings, so it holds no text at all and is
    // caught by the number of entries. The 65536 sequences are all null and are refused by their
    // count.
    const Case cases[] = {
        { "65535 entries", false, FromHex("FF FF FF FF 00 00") + std::string(65535, '\0'), false },
        { "65536 entries", false, FromHex("FF FF 00 00 01 00") + std::string(65536, '\0'), true },
        { "65536 sequences", true, FromHex("FF FF 00 00 01 00") + std::string(2 * 65536, '\0'), true },
        { "64 MiB of texts through references", true, AmplifiedObjectList({ megabyte }, 63), false },
        { "65 MiB of texts through references", true, AmplifiedObjectList({ megabyte }, 64), true },
        { "2 million entries through references", true, AmplifiedObjectList(CStringArray(2000), 1000), true },
    };
    for (const auto& c : cases) {
        CArchive in = CArchive::ForLoading(c.bytes);
        std::vector<std::shared_ptr<CStringArray>> objects;
        CStringArray list;
        try {
            if (c.objectList)
                in.ReadObjectList(objects);
            else
                in.ReadStringList(list);
            EXPECT_FALSE(c.refused) << c.name;
        } catch (const CArchiveException& e) {
            EXPECT_TRUE(c.refused) << c.name << ": " << e.what();
            // The data in the refused rows is complete, so the cause must be the size and not the
            // end of the file.
            EXPECT_EQ(e.GetCause(), CArchiveException::Cause::TooLarge) << c.name << ": " << e.what();
        }
    }
}

TEST(Archive, ClosedArchiveRefusesEverything)
{
    const std::string bytes = FromHex("01 02 03 04");
    CArchive in = CArchive::ForLoading(bytes);
    in.Close();
    // Four unread bytes are left, so it is the closing that makes the read fail and not the end of
    // the data.
    EXPECT_THROW(in.ReadByte(), CArchiveException);
    CArchive out = CArchive::ForStoring();
    out.Close();
    EXPECT_THROW(out.WriteByte(1), CArchiveException);
    // The refused write must not have left its byte behind.
    EXPECT_TRUE(out.Data().empty());
}

} // namespace
