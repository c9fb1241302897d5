// libFuzzer target for the script language: control-code decoding and encoding, command parsing and
// evaluation, and input-string selection on arbitrary bytes.
//
// Input layout: the bytes up to the first line feed are a command text, the rest is the output string
// (in control-code notation, as the command-line tool takes it); it is also used as a list of input
// strings split at code 1.
#include "records/CInvalidArgException.h"
#include "script/CParse.h"
#include "script/CScript.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\n');
    const std::string_view command = bytes.substr(0, split);
    const std::string_view rest
        = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

    // Decoding never lengthens a text and ends before code 0.
    const CString decoded = CParse::Decode(rest);
    if (decoded.size() > rest.size() || decoded.find('\0') != CString::npos)
        std::abort();
    // Encoding then decoding gives back a text without code 0 and without "<".
    if (decoded.find('<') == CString::npos && CParse::Decode(CParse::Encode(decoded)) != decoded)
        std::abort();

    // One command both ways: stepwise with copies and in place from the cache must agree.
    CScript script;
    CString stepwise = decoded;
    bool stepwiseError = false;
    try {
        script.ExecuteCommand(CString(command), stepwise, &stepwise);
    } catch (const CInvalidArgException&) {
        stepwiseError = true;
    }
    script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { CString(command) }) };
    CString inPlace = decoded;
    bool inPlaceError = false;
    try {
        script.ExecuteSequence(0, inPlace);
    } catch (const CInvalidArgException&) {
        inPlaceError = true;
    }
    if (stepwise != inPlace || stepwiseError != inPlaceError)
        std::abort();

    // Selection over input strings taken from the same bytes.
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('\x01', start), rest.size());
        script.m_arrInputStrings.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    script.m_strEndOfString = CString(command.substr(0, 4));
    char chEnd = 0;
    int index = -1;
    const BOOL selected = script.FindInputString(command.empty() ? 'A' : command[0], chEnd, index);
    if ((selected != FALSE) != (index >= 0) || index >= static_cast<int>(script.m_arrInputStrings.size()))
        std::abort();
    return 0;
}
