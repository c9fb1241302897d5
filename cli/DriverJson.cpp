// Driver records to and from JSON, with every value checked against its member's type and the bits the
// file keeps of it.
#include "cli/DriverJson.h"

#include "records/CArchive.h"
#include "records/Cp1252.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace {

// How a member's number is kept on file; what reads back is what the member can be given.
enum class OnFile {
    Word, // low 16 bits, zero-extended on reading
    SignedWord, // low 16 bits, sign-extended on reading
    Dword, // all 32 bits
    Rate, // 0 and up: the low 16 bits in the record, a larger rate whole after the last record
};

// One record's members, in file order, in both directions: visit(name, field, onFile) for a number,
// visit(name, field) for a text or a list.
template <class Visitor> void Members(CDriverParameter& r, Visitor&& visit)
{
    // The visitor gets each field by reference, so this one list serves printing, loading and the
    // error texts. A name changed here changes the JSON that is accepted as well as the JSON that
    // is printed.
    visit("m_strName", r.m_strName);
    visit("m_strFileName", r.m_strFileName);
    visit("m_bExcel", r.m_bExcel, OnFile::Word);
}

template <class Visitor> void Members(CCommParameter& r, Visitor&& visit)
{
    visit("m_nPort", r.m_nPort, OnFile::SignedWord);
    visit("m_nBaudRate", r.m_nBaudRate, OnFile::Rate);
    visit("m_nParity", r.m_nParity, OnFile::Word);
    visit("m_nDataBits", r.m_nDataBits, OnFile::Word);
    visit("m_nStopBits", r.m_nStopBits, OnFile::Word);
    visit("m_nFlowControl", r.m_nFlowControl, OnFile::Word);
    visit("m_strConnector", r.m_strConnector);
}

template <class Visitor> void Members(CTerminalParameter& r, Visitor&& visit)
{
    visit("m_nColumns", r.m_nColumns, OnFile::Word);
    visit("m_nRows", r.m_nRows, OnFile::Word);
    visit("m_nEmulation", r.m_nEmulation, OnFile::Word);
    visit("m_bReceiveCrLf", r.m_bReceiveCrLf, OnFile::Word);
    visit("m_bTransmitCrLf", r.m_bTransmitCrLf, OnFile::Word);
    visit("m_bLocalEcho", r.m_bLocalEcho, OnFile::Word);
    visit("m_bLineWrap", r.m_bLineWrap, OnFile::Word);
    visit("m_bShowControlChars", r.m_bShowControlChars, OnFile::Word);
    visit("m_bBlockCursor", r.m_bBlockCursor, OnFile::Word);
    visit("m_bScrollBar", r.m_bScrollBar, OnFile::Word);
}

template <class Visitor> void Members(CFunctionKeysParameter& r, Visitor&& visit)
{
    // All 32 bits are kept, so --truncate makes no difference to this member.
    visit("m_bShowKeys", r.m_bShowKeys, OnFile::Dword);
    visit("m_arrNames", r.m_arrNames);
    visit("m_arrCommands", r.m_arrCommands);
}

template <class Visitor> void Members(CScriptRecord& r, Visitor&& visit)
{
    visit("m_bRegisteredInputStrings", r.m_bRegisteredInputStrings, OnFile::Dword);
    visit("m_strEndOfString", r.m_strEndOfString);
    visit("m_arrInputStrings", r.m_arrInputStrings);
    visit("m_arrSequences", r.m_arrSequences);
}

// ---- to JSON ----------------------------------------------------------------------------------

DriverJson ToJson(std::int32_t v)
{
    return v;
}
DriverJson ToJson(DWORD v)
{
    return v;
}
DriverJson ToJson(const CString& v)
{
    return Cp1252ToUtf8(v);
}
DriverJson ToJson(const CStringArray& list)
{
    // Made an array explicitly, because a default-constructed value is null and an empty list
    // would then print as null instead of [].
    DriverJson array = DriverJson::array();
    for (const auto& text : list)
        array.push_back(ToJson(text));
    return array;
}
DriverJson ToJson(const std::vector<CScriptRecord::Sequence>& list)
{
    DriverJson array = DriverJson::array();
    // A missing sequence prints as null and an empty one as [], so the two stay distinct when the
    // JSON is loaded again.
    for (const auto& sequence : list)
        array.push_back(sequence ? ToJson(*sequence) : DriverJson(nullptr));
    return array;
}

// ---- from JSON --------------------------------------------------------------------------------

// A JSON value as the message shows it, shortened.
std::string Shown(const DriverJson& j)
{
    // By default dump throws on text that is not valid UTF-8; replacing the bad bytes keeps that
    // from hiding the error being reported.
    std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// Marked noreturn because callers go on without a return of their own: Number dereferences its
// optional right after the check that calls this.
[[noreturn]] void Refuse(const std::string& member, const std::string& why)
{
    throw CDriverJsonError(member + " " + why);
}

// The whole number a JSON number holds, or nothing when it holds a fraction or is no number; one beyond
// 64 bits comes back as the nearest 64-bit value, which is out of every member's range all the same.
std::optional<std::int64_t> WholeNumber(const DriverJson& j)
{
    // The library counts unsigned numbers as integers too, so they are excluded here and handled
    // below, where values above the signed maximum need care.
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    // Clamped before the cast: 2^63 and above would otherwise turn negative and could land inside
    // a member's range.
    if (j.is_number_unsigned())
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(j.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // A float with no fraction is accepted as whole, so 1e3 gives 1000, while 1.5 is refused.
        if (!std::isfinite(d) || d != std::trunc(d))
            return std::nullopt;
        // Casting a double outside the 64-bit range is undefined, so both ends are caught first.
        // The largest 64-bit integer has no exact double, hence the test against 2^63 itself;
        // -2^63 is exact and may pass to the cast.
        if (d >= 0x1p63)
            return std::numeric_limits<std::int64_t>::max();
        if (d < -0x1p63)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// A number for a member of type T kept on file as `onFile`.
template <class T> T Number(const DriverJson& j, const std::string& member, OnFile onFile, bool truncate)
{
    constexpr std::int64_t typeMin = std::numeric_limits<T>::min();
    constexpr std::int64_t typeMax = std::numeric_limits<T>::max();
    const std::int64_t fileMin = onFile == OnFile::Word || onFile == OnFile::Rate ? 0
        : onFile == OnFile::SignedWord                                            ? -32768
                                                                                  : typeMin;
    const std::int64_t fileMax = onFile == OnFile::Word ? 65535
        : onFile == OnFile::SignedWord                  ? 32767
                                                        : typeMax;
    const std::string range
        = "a whole number from " + std::to_string(fileMin) + " to " + std::to_string(fileMax);
    const std::optional<std::int64_t> n = WholeNumber(j);
    if (!n)
        Refuse(member, "must be " + range + ", not " + Shown(j));
    if (*n >= fileMin && *n <= fileMax)
        return static_cast<T>(*n);
    if (*n < typeMin || *n > typeMax)
        Refuse(member,
            "must be " + range + "; " + Shown(j) + " does not even fit the member's "
                + std::to_string(sizeof(T) * 8) + " bits");
    if (onFile == OnFile::Rate)
        Refuse(member, "must be " + range + ", not " + Shown(j));
    // It fits the member but not the 16 bits the file keeps of it.
    const std::int64_t kept = onFile == OnFile::Word
        ? (*n & 0xFFFF)
        : static_cast<std::int16_t>(static_cast<std::uint16_t>(*n & 0xFFFF));
    if (!truncate)
        Refuse(member,
            "must be " + range + ": the file keeps only its low 16 bits, so " + Shown(j)
                + " would read back as " + std::to_string(kept) + " (give --truncate to store it so)");
    return static_cast<T>(kept);
}

CString Text(const DriverJson& j, const std::string& member)
{
    if (!j.is_string())
        Refuse(member, "must be a text, not " + Shown(j));
    const std::string& utf8 = j.get_ref<const std::string&>();
    // A Greek omega turns into a question mark and raises the count from 0 to 1, so it is refused
    // below; a question mark in the input counts on both sides and passes.
    CString text = Utf8ToCp1252(utf8);
    // The conversion puts '?' for what the code page has not; the parser has already refused bad UTF-8.
    if (std::count(text.begin(), text.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
        Refuse(
            member, "must be a text in Windows-1252, the code page of driver files; " + Shown(j) + " is not");
    return text;
}

CStringArray TextList(const DriverJson& j, const std::string& member)
{
    if (!j.is_array())
        Refuse(member, "must be a list of texts, not " + Shown(j));
    // Tested before anything is reserved or converted, so an oversized list costs no further
    // memory.
    if (j.size() > CArchive::kMaxListEntries)
        Refuse(member,
            "must be a list of at most " + std::to_string(CArchive::kMaxListEntries) + " texts, not "
                + std::to_string(j.size()));
    CStringArray list;
    list.reserve(j.size());
    // The position becomes part of the name, so an error points at the entry, counted from 0, as
    // in m_arrNames[3].
    for (std::size_t i = 0; i < j.size(); ++i)
        list.push_back(Text(j[i], member + "[" + std::to_string(i) + "]"));
    return list;
}

// Overload resolution picks the conversion from the field's type: numbers come with an OnFile
// argument, texts and lists without one. A member of a new type needs an overload here and a
// ToJson beside it.
struct Reader {
    bool truncate;

    void operator()(const DriverJson& j, const std::string& member, std::int32_t& v, OnFile onFile) const
    {
        v = Number<std::int32_t>(j, member, onFile, truncate);
    }
    void operator()(const DriverJson& j, const std::string& member, DWORD& v, OnFile onFile) const
    {
        v = Number<DWORD>(j, member, onFile, truncate);
    }
    void operator()(const DriverJson& j, const std::string& member, CString& v) const { v = Text(j, member); }
    void operator()(const DriverJson& j, const std::string& member, CStringArray& v) const
    {
        v = TextList(j, member);
    }
    void operator()(
        const DriverJson& j, const std::string& member, std::vector<CScriptRecord::Sequence>& v) const
    {
        if (!j.is_array())
            Refuse(member, "must be a list of command sequences (lists of texts, or null), not " + Shown(j));
        if (j.size() > CArchive::kMaxListEntries)
            Refuse(member,
                "must be a list of at most " + std::to_string(CArchive::kMaxListEntries)
                    + " command sequences, not " + std::to_string(j.size()));
        // Built apart and moved in at the end, so a refused entry leaves the member as it was.
        std::vector<CScriptRecord::Sequence> list;
        for (std::size_t i = 0; i < j.size(); ++i)
            list.push_back(j[i].is_null()
                    ? nullptr
                    : std::make_shared<CStringArray>(TextList(j[i], member + "[" + std::to_string(i) + "]")));
        v = std::move(list);
    }
};

template <class Record> std::string NamesOf(Record& record)
{
    std::string names;
    // The visitor ignores the fields and takes any trailing argument, so it fits both forms of
    // visit; the record is passed only to select the right Members.
    Members(record, [&](const char* member, auto&, auto...) {
        names += (names.empty() ? "" : ", ") + std::string(member);
    });
    return names;
}

template <class Record>
void Load(const DriverJson& members, const char* name, Record& record, const Reader& read)
{
    if (!members.is_object())
        Refuse(name, "must be an object of members, not " + Shown(members));
    // Not structured bindings: clang 14 cannot capture them in the lambda below.
    for (const auto& item : members.items()) {
        const std::string& key = item.key();
        const DriverJson& value = item.value();
        bool known = false;
        Members(record, [&](const char* member, auto& field, auto... onFile) {
            if (key == member) {
                read(value, std::string(name) + "." + member, field, onFile...);
                known = true;
            }
        });
        if (!known)
            Refuse(name, "has no member \"" + key + "\"; its members are " + NamesOf(record));
    }
}

// A connector is kept in the file only with the port number -1 (the file has no room for it otherwise),
// so one given without a port number gets -1; one given with another port number would be lost.
void KeepConnector(const DriverJson& members, CCommParameter& comm)
{
    if (!members.contains("m_strConnector"))
        return;
    if (!members.contains("m_nPort")) {
        comm.m_nPort = -1;
        return;
    }
    if (comm.m_nPort != -1 && !comm.m_strConnector.empty())
        Refuse("CCommParameter.m_strConnector",
            "is kept in the file only when m_nPort is -1, and m_nPort is " + std::to_string(comm.m_nPort)
                + ": give \"m_nPort\": -1, or leave m_nPort out, to keep the connector");
}

// One object's keys while the text is parsed, so that a key given twice is refused before the parser
// lets the later value replace the earlier one.
struct KeyScope {
    bool object = false;
    std::string path; // "" for the whole text, "CCommParameter" for a record's members
    std::set<std::string> keys;
    std::string lastKey;
};

void CheckKey(const KeyScope& scope, const std::string& key)
{
    if (scope.keys.count(key) == 0)
        return;
    if (scope.path.empty())
        throw CDriverJsonError("the record " + key + " is given twice; give each record once");
    throw CDriverJsonError(scope.path + "." + key + " is given twice; give each member once");
}

} // namespace

const char* DriverKindName(DriverKind kind)
{
    switch (kind) {
    case DriverKind::Instrument:
        // These phrases are worded to complete the message in DriverFromJson, after "is no record
        // of".
        return "an instrument driver (tbb)";
    case DriverKind::Terminal:
        return "a terminal driver (drv)";
    case DriverKind::Printer:
        return "a serial-printer driver (v24)";
    }
    return "a driver";
}

DriverJson DriverToJson(DriverKind kind, DriverRecords& records)
{
    DriverJson out = DriverJson::object();
    records.ForEach(kind, [&](const char* name, auto& record) {
        DriverJson members = DriverJson::object();
        // The number is printed as the record holds it; how the file keeps it matters only on the
        // way back, so the trailing argument is dropped.
        Members(record, [&](const char* member, auto& field, auto...) { members[member] = ToJson(field); });
        out[name] = std::move(members);
    });
    return out;
}

DriverJson ParseDriverJson(std::string_view text)
{
    using Event = DriverJson::parse_event_t;
    std::vector<KeyScope> scopes;
    const auto check = [&scopes](int depth, Event event, DriverJson& parsed) {
        if (depth >= kMaxDriverJsonDepth && (event == Event::object_start || event == Event::array_start))
            throw CDriverJsonError("the JSON is nested more than " + std::to_string(kMaxDriverJsonDepth)
                + " levels deep; a driver needs four");
        if (event == Event::object_start || event == Event::array_start) {
            KeyScope scope;
            scope.object = event == Event::object_start;
            if (!scopes.empty()) {
                const KeyScope& outer = scopes.back();
                scope.path = !outer.object ? outer.path + "[]"
                    : outer.path.empty()   ? outer.lastKey
                                           : outer.path + "." + outer.lastKey;
            }
            scopes.push_back(std::move(scope));
        } else if (event == Event::object_end || event == Event::array_end) {
            if (!scopes.empty())
                scopes.pop_back();
        } else if (event == Event::key && !scopes.empty() && parsed.is_string()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            CheckKey(scopes.back(), key);
            scopes.back().keys.insert(key);
            scopes.back().lastKey = key;
        }
        return true;
    };
    try {
        return DriverJson::parse(text, check);
    } catch (const DriverJson::exception& e) {
        throw CDriverJsonError(std::string("the input is not JSON: ") + e.what());
    }
}

void DriverFromJson(const DriverJson& in, DriverKind kind, DriverRecords& records, bool truncate)
{
    if (!in.is_object())
        throw CDriverJsonError("the input must be a JSON object of records, not " + Shown(in));
    const Reader read { truncate };
    std::string names;
    records.ForEach(
        kind, [&](const char* name, auto&) { names += (names.empty() ? "" : ", ") + std::string(name); });
    for (const auto& item : in.items()) {
        const std::string& key = item.key();
        const DriverJson& value = item.value();
        bool known = false;
        records.ForEach(kind, [&](const char* name, auto& record) {
            if (key == name) {
                Load(value, name, record, read);
                if constexpr (std::is_same_v<std::decay_t<decltype(record)>, CCommParameter>)
                    KeepConnector(value, record);
                known = true;
            }
        });
        if (!known)
            throw CDriverJsonError(
                "\"" + key + "\" is no record of " + DriverKindName(kind) + "; its records are " + names);
    }
}
