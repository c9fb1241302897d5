// The object-archive encoding of driver files: little-endian BYTE, WORD and DWORD, length-prefixed
// strings, counted string lists and the tagged object list of the script's command sequences.
//
// Errors: every primitive throws CArchiveException on short or invalid data (or on use after Close);
// the records catch it, close the archive and keep the fields not yet read. A length or count read
// from the data never allocates more than the bytes left in it, and what one loading archive expands
// to is bounded (see kMaxListEntries): an object reference shares the earlier object in memory but
// counts in full, since every writer and every dump writes it out again.
//
// Threads: an archive belongs to the thread that made it.
#pragma once

#include "records/Types.h"

#include <memory>
#include <stdexcept>
#include <string_view>

class CArchiveException : public std::runtime_error {
public:
    enum class Cause { EndOfFile, BadTag, BadClass, BadSchema, BadIndex, BadLength, TooLarge, Closed };
    CArchiveException(Cause cause, const std::string& what)
        : std::runtime_error(what)
        , m_cause(cause)
    {
    }
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};

class CArchive {
public:
    // Loading limits. No driver comes near them; data beyond them is an archive error (TooLarge).
    static constexpr DWORD kMaxListEntries = 65535; // entries of one string list or object list
    static constexpr std::uint64_t kMaxEntries = 1 << 20; // entries of all lists, references in full
    static constexpr std::uint64_t kMaxTextBytes = 64 << 20; // characters of all texts, references in full

    // A loading archive reads from `data`, which must outlive it.
    static CArchive ForLoading(std::string_view data) { return CArchive(data); }
    // A storing archive collects the bytes; Data() returns them.
    static CArchive ForStoring() { return CArchive(); }

    bool IsLoading() const { return m_bLoading; }
    bool IsStoring() const { return !m_bLoading; }

    void WriteByte(BYTE value);
    void WriteWord(WORD value);
    void WriteDword(DWORD value);
    void WriteString(const CString& text);
    void WriteCount(DWORD count);
    void WriteStringList(const CStringArray& list);
    void WriteObjectList(const std::vector<std::shared_ptr<CStringArray>>& list);

    BYTE ReadByte();
    WORD ReadWord();
    DWORD ReadDword();
    CString ReadString();
    DWORD ReadCount();
    // Both list readers replace the whole list; on an error the list is left as it was.
    void ReadStringList(CStringArray& list);
    void ReadObjectList(std::vector<std::shared_ptr<CStringArray>>& list);

    // Ends the archive: every later read or write throws.
    void Close() { m_bClosed = true; }
    bool IsClosed() const { return m_bClosed; }

    // Storing: the bytes written so far. Loading: how many bytes have been consumed.
    const std::string& Data() const { return m_out; }
    std::size_t Position() const { return m_pos; }

    // The first error met: its byte offset and what went wrong. The records close the archive on it.
    bool HasError() const { return !m_strError.empty(); }
    std::size_t ErrorOffset() const { return m_nErrorOffset; }
    const std::string& ErrorText() const { return m_strError; }

private:
    explicit CArchive(std::string_view data)
        : m_bLoading(true)
        , m_in(data)
    {
    }
    CArchive() = default;

    [[noreturn]] void Throw(CArchiveException::Cause cause, const std::string& what);
    void CheckOpen();
    void Need(std::size_t bytes);
    CString ReadBytes(std::size_t count);
    CString ReadWideString(); // after the FF FE FF marker
    DWORD ReadLengthPrefix(bool allowWide, bool& wide);
    void CheckListSize(DWORD count, std::size_t bytesPerEntry, const char* what);
    void Charge(std::uint64_t entries, std::uint64_t textBytes);

    bool m_bLoading = false;
    bool m_bClosed = false;
    std::string_view m_in;
    std::size_t m_pos = 0;
    std::string m_out;
    std::size_t m_nErrorOffset = 0;
    std::string m_strError;
    std::uint64_t m_nEntries = 0; // loaded so far, references counted in full
    std::uint64_t m_nTextBytes = 0;

    // Reference numbers of the object list (shared by classes and objects, from 1 on).
    DWORD m_nMapCount = 0;
    std::vector<std::shared_ptr<CStringArray>> m_loadedObjects; // index = reference number; class slots null
    std::vector<bool> m_isClass;
    DWORD m_nStringArrayClass = 0; // reference number of the "CStringArray" class, 0 before it is seen
};
