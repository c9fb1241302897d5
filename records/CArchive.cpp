// The archive primitives: integers, strings, counts, string lists and the tagged object list.
#include "records/CArchive.h"

#include "records/Cp1252.h"

#include <algorithm>

namespace {

// Turns integers, strings and lists into bytes and back, with the larger items built from the
// smaller ones. Storing appends to m_out; loading moves m_pos through m_in, and Need checks the
// bytes left before any are taken. Failures go through Throw, which keeps the first one with its
// offset for the caller to look up. Object lists number classes and objects from one shared
// counter that runs on from list to list within an archive, so the lists must be read back in the
// order in which they were written.
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr char kStringArrayClass[] = "CStringArray";
constexpr WORD kStringArrayClassLength = 12;

} // namespace

void CArchive::Throw(CArchiveException::Cause cause, const std::string& what)
{
    // Only the first error is kept, so a later "closed" error from another record does not hide
    // the real cause. m_pos still stands where the failing read began, because Need throws before
    // it moves.
    if (m_strError.empty()) {
        m_nErrorOffset = m_pos;
        m_strError = what;
    }
    throw CArchiveException(cause, what);
}

void CArchive::CheckOpen()
{
    if (m_bClosed)
        Throw(CArchiveException::Cause::Closed, "the archive was closed after an earlier error");
}

void CArchive::Need(std::size_t bytes)
{
    CheckOpen();
    // m_pos never passes the end, so the subtraction cannot wrap, whereas m_pos + bytes could for
    // a huge count.
    if (m_in.size() - m_pos < bytes)
        Throw(CArchiveException::Cause::EndOfFile,
            "the data ends at byte " + std::to_string(m_in.size()) + " where " + std::to_string(bytes)
                + " more bytes were expected at byte " + std::to_string(m_pos));
}

void CArchive::CheckListSize(DWORD count, std::size_t bytesPerEntry, const char* what)
{
    // Every entry takes at least bytesPerEntry, so a count beyond the bytes left cannot be real.
    if (count > (m_in.size() - m_pos) / bytesPerEntry)
        Throw(CArchiveException::Cause::EndOfFile,
            std::string(what) + " of " + std::to_string(count) + " entries is longer than the "
                + std::to_string(m_in.size() - m_pos) + " bytes left");
    if (count > kMaxListEntries)
        Throw(CArchiveException::Cause::TooLarge,
            std::string(what) + " of " + std::to_string(count) + " entries, more than the "
                + std::to_string(kMaxListEntries) + " a driver may hold");
}

void CArchive::Charge(std::uint64_t entries, std::uint64_t textBytes)
{
    // The totals only grow over the life of the archive, so the limits hold for all its lists
    // together and not for each list alone.
    m_nEntries += entries;
    m_nTextBytes += textBytes;
    if (m_nEntries > kMaxEntries)
        Throw(CArchiveException::Cause::TooLarge,
            "the lists come to more than " + std::to_string(kMaxEntries)
                + " entries with every object reference written out, more than a driver may hold");
    if (m_nTextBytes > kMaxTextBytes)
        Throw(CArchiveException::Cause::TooLarge,
            "the texts come to more than " + std::to_string(kMaxTextBytes >> 20)
                + " MiB with every object reference written out, more than a driver may hold");
}

CString CArchive::ReadBytes(std::size_t count)
{
    Need(count);
    CString text(m_in.substr(m_pos, count));
    m_pos += count;
    return text;
}

// ---- writing ----------------------------------------------------------------------------------

void CArchive::WriteByte(BYTE value)
{
    CheckOpen();
    m_out.push_back(static_cast<char>(value));
}

void CArchive::WriteWord(WORD value)
{
    WriteByte(static_cast<BYTE>(value & 0xFF));
    WriteByte(static_cast<BYTE>(value >> 8));
}

void CArchive::WriteDword(DWORD value)
{
    WriteWord(static_cast<WORD>(value & 0xFFFF));
    WriteWord(static_cast<WORD>(value >> 16));
}

void CArchive::WriteString(const CString& text)
{
    const std::size_t n = text.size();
    // Lengths up to 254 take one byte. 0xFFFE is left out of the WORD form because it marks a wide
    // string when read, so 255 is stored as FF FF 00 and 65534 as FF FF FF FE FF 00 00.
    if (n < 0xFF) {
        WriteByte(static_cast<BYTE>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<WORD>(n));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDword(static_cast<DWORD>(n));
    }
    CheckOpen();
    m_out.append(text);
}

void CArchive::WriteCount(DWORD count)
{
    // Counts have no wide marker, so 0xFFFE still fits the short form here; only 0xFFFF is the
    // escape to a DWORD.
    if (count < 0xFFFF) {
        WriteWord(static_cast<WORD>(count));
    } else {
        WriteWord(0xFFFF);
        WriteDword(count);
    }
}

void CArchive::WriteStringList(const CStringArray& list)
{
    WriteCount(static_cast<DWORD>(list.size()));
    for (const auto& text : list)
        WriteString(text);
}

void CArchive::WriteObjectList(const std::vector<std::shared_ptr<CStringArray>>& list)
{
    WriteCount(static_cast<DWORD>(list.size()));
    for (const auto& object : list) {
        if (!object) {
            WriteWord(kNullTag);
            continue;
        }
        // The class description is written once per archive, before the first object that is not
        // null. That class gets number 1 and its object number 2; the next object starts with the
        // tag 0x8001 and becomes number 3.
        if (m_nStringArrayClass == 0) {
            WriteWord(kNewClassTag);
            WriteWord(0); // schema
            WriteWord(kStringArrayClassLength);
            CheckOpen();
            m_out.append(kStringArrayClass, kStringArrayClassLength);
            m_nStringArrayClass = ++m_nMapCount;
        } else if (m_nStringArrayClass < kBigObjectTag) {
            WriteWord(static_cast<WORD>(kClassTag | m_nStringArrayClass));
        } else {
            WriteWord(kBigObjectTag);
            WriteDword(kBigClassTag | m_nStringArrayClass);
        }
        ++m_nMapCount; // the new object's number; objects are never written as references
        WriteStringList(*object);
    }
}

// ---- reading ----------------------------------------------------------------------------------

BYTE CArchive::ReadByte()
{
    Need(1);
    return static_cast<BYTE>(m_in[m_pos++]);
}

WORD CArchive::ReadWord()
{
    // Asking for both bytes at once means that a lone last byte is not consumed before the error.
    Need(2);
    const WORD low = static_cast<BYTE>(m_in[m_pos]);
    const WORD high = static_cast<BYTE>(m_in[m_pos + 1]);
    m_pos += 2;
    return static_cast<WORD>(low | (high << 8));
}

DWORD CArchive::ReadDword()
{
    // Two statements fix the order of the reads; within a single expression the compiler could
    // read the high half first.
    const DWORD low = ReadWord();
    const DWORD high = ReadWord();
    return low | (high << 16);
}

DWORD CArchive::ReadLengthPrefix(bool allowWide, bool& wide)
{
    const BYTE b = ReadByte();
    if (b < 0xFF)
        return b;
    const WORD w = ReadWord();
    // The bytes FF FE FF announce a wide string, and a second prefix follows with its length in
    // 16-bit units. That second call passes false, so another 0xFFFE is then a plain length of
    // 65534 and the recursion ends after one step.
    if (w == 0xFFFE && allowWide) {
        wide = true;
        bool ignored = false;
        return ReadLengthPrefix(false, ignored);
    }
    if (w < 0xFFFF)
        return w;
    return ReadDword();
}

CString CArchive::ReadString()
{
    bool wide = false;
    const DWORD n = ReadLengthPrefix(true, wide);
    if (!wide) {
        CString text = ReadBytes(n);
        Charge(0, n);
        return text;
    }
    // Each unit takes two bytes, so a larger n would give a byte count beyond 32 bits.
    if (n > 0x7FFFFFFF)
        Throw(CArchiveException::Cause::BadLength, "a wide string's length does not fit in 32 bits");
    const CString raw = ReadBytes(static_cast<std::size_t>(n) * 2);
    CString text;
    text.reserve(n);
    for (std::size_t i = 0; i < raw.size(); i += 2) {
        const char32_t unit
            = static_cast<BYTE>(raw[i]) | (static_cast<char32_t>(static_cast<BYTE>(raw[i + 1])) << 8);
        // Surrogates are not characters by themselves, so each half becomes '?' and a pair gives
        // two of them. The text therefore has exactly n characters, the number charged below.
        const int byte = (unit >= 0xD800 && unit <= 0xDFFF) ? -1 : UnicodeToCp1252(unit);
        text.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    Charge(0, n);
    return text;
}

DWORD CArchive::ReadCount()
{
    const WORD w = ReadWord();
    if (w != 0xFFFF)
        return w;
    return ReadDword();
}

void CArchive::ReadStringList(CStringArray& list)
{
    const DWORD count = ReadCount();
    // An entry takes at least one byte, the length byte of an empty string. In an object list the
    // least is two, the null tag.
    CheckListSize(count, 1, "a list");
    Charge(count, 0);
    // Entries are collected in a local list and moved over at the end, so an exception halfway
    // leaves the caller's list untouched. The capped reserve keeps a large count from claiming
    // memory before its entries have been read.
    CStringArray read;
    read.reserve(std::min<DWORD>(count, 1024));
    for (DWORD i = 0; i < count; ++i)
        read.push_back(ReadString());
    list = std::move(read);
}

void CArchive::ReadObjectList(std::vector<std::shared_ptr<CStringArray>>& list)
{
    const DWORD count = ReadCount();
    CheckListSize(count, 2, "an object list");
    Charge(count, 0);
    std::vector<std::shared_ptr<CStringArray>> read;
    read.reserve(std::min<DWORD>(count, 1024));
    // The filler makes the index equal to the reference number. It is added only once, since the
    // numbers carry on into the next object list of this archive.
    if (m_loadedObjects.empty()) {
        m_loadedObjects.push_back(nullptr); // number 0 is the null entry
        m_isClass.push_back(false);
    }
    auto newObject = [&]() {
        auto object = std::make_shared<CStringArray>();
        // The counter and both vectors must grow together, because the reference checks compare
        // with m_nMapCount and then index the vectors. The object takes its number before its
        // strings are read, just as WriteObjectList counts it before writing them.
        ++m_nMapCount;
        m_loadedObjects.push_back(object);
        m_isClass.push_back(false);
        ReadStringList(*object);
        read.push_back(object);
    };
    auto classReference = [&](DWORD k) {
        // The range is tested first, because m_isClass[k] may only be read for a number already
        // given out.
        if (k == 0 || k > m_nMapCount || !m_isClass[k])
            Throw(CArchiveException::Cause::BadIndex,
                "a class reference to number " + std::to_string(k) + ", which is not a class");
        newObject();
    };
    auto objectReference = [&](DWORD k) {
        if (k == 0 || k > m_nMapCount || m_isClass[k])
            Throw(CArchiveException::Cause::BadIndex,
                "an object reference to number " + std::to_string(k) + ", which was not given out");
        // A reference of two bytes can stand for a long list, so its entries and characters are
        // charged again although the memory is shared. A reference to a list of 1000 entries adds
        // 1000 to the total.
        const CStringArray& object = *m_loadedObjects[k];
        std::uint64_t textBytes = 0;
        for (const auto& text : object)
            textBytes += text.size();
        Charge(object.size(), textBytes);
        read.push_back(m_loadedObjects[k]);
    };
    for (DWORD i = 0; i < count; ++i) {
        const WORD tag = ReadWord();
        if (tag == kNullTag) {
            // A null entry takes no reference number, in reading as in writing.
            read.push_back(nullptr);
        } else if (tag == kNewClassTag) {
            const WORD schema = ReadWord();
            const WORD length = ReadWord();
            const CString name = ReadBytes(length);
            if (name != kStringArrayClass)
                Throw(CArchiveException::Cause::BadClass,
                    "an object of class \"" + name + "\", not CStringArray");
            if (schema != 0)
                Throw(CArchiveException::Cause::BadSchema,
                    "class CStringArray with schema " + std::to_string(schema));
            // The class takes a number of its own ahead of its first object, with an empty slot so
            // that later indexes stay in step.
            ++m_nMapCount;
            m_loadedObjects.push_back(nullptr);
            m_isClass.push_back(true);
            newObject();
        } else if (tag == kBigObjectTag) {
            // Numbers too large for the short tag follow as a DWORD, whose top bit tells a class
            // from an object: 0x80008000 is class 0x8000, and 0x00008000 is object 0x8000.
            const DWORD big = ReadDword();
            if (big & kBigClassTag)
                classReference(big & ~kBigClassTag);
            else
                objectReference(big);
        } else if (tag & kClassTag) {
            classReference(tag & ~kClassTag);
        } else {
            objectReference(tag);
        }
    }
    list = std::move(read);
}
