// Runs the script tables (*.test beside this file): control-code conversions, commands and sequences,
// and the selection of input strings, each failure reported at its file and line.
//
// A table is a list of directives, one per line; lines starting with "!" are comments and blank lines
// are ignored. Quoted texts are byte literals with the escapes \" \\ and \xHH.
//   DECODE "text"            decode the text; the result is its raw bytes
//   ENCODE "bytes"           encode the bytes
//   SCRIPT command text      append a command (the rest of the line, as typed); a SCRIPT after any
//                            other directive starts a new sequence
//   INPUT "notation"         decode the text and run the sequence over it, command by command with
//                            ExecuteCommand and at once with ExecuteSequence (both must agree)
//   INPUTSTRINGS "a" "b"...  set the input strings (in notation, as stored)
//   ENDOFSTRING "notation"   set the end-of-string text
//   SELECT "notation"        FindInputString with the first decoded character
// Expectations, indented, about the directive before them:
//   raw "bytes"              the result is exactly these bytes
//   output "notation"        the result, encoded, is exactly this text
//   error                    the run raised the invalid-argument error (the result is then the input
//                            of the failing command); an unexpected error fails at the INPUT line
//   selected N | none        FindInputString's result and index
//   end "notation" | end unchanged
#include "records/CInvalidArgException.h"
#include "script/CParse.h"
#include "script/CScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

struct Location {
    std::string file;
    int line = 0;
};

// Splits the arguments of a directive into quoted byte literals and bare words.
std::vector<std::string> Arguments(const std::string& text, const Location& at)
{
    std::vector<std::string> args;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
        } else if (text[i] == '"') {
            std::string literal;
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char next = text[i + 1];
                    if (next == 'x' && i + 3 < text.size()) {
                        literal += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                        i += 4;
                    } else {
                        literal += next;
                        i += 2;
                    }
                } else {
                    literal += text[i++];
                }
            }
            if (i >= text.size())
                ADD_FAILURE_AT(at.file.c_str(), at.line) << "unterminated quoted text";
            ++i;
            args.push_back(literal);
        } else {
            const size_t end = text.find_first_of(" \t", i);
            args.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? text.size() : end;
        }
    }
    return args;
}

class TableRunner {
public:
    explicit TableRunner(std::string file)
        : m_file(std::move(file))
    {
    }

    void Run()
    {
        std::ifstream in(m_file);
        ASSERT_TRUE(in) << "cannot read " << m_file;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] == '!')
                continue;
            Location at { m_file, number };
            const bool indented = start > 0;
            const std::string body = line.substr(start);
            const size_t space = body.find(' ');
            const std::string word = body.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : body.substr(space + 1);
            if (indented)
                Expect(word, rest, at);
            else
                Directive(word, rest, at);
        }
        CheckErrorSeen();
    }

private:
    void Fail(const Location& at, const std::string& message)
    {
        ADD_FAILURE_AT(at.file.c_str(), at.line) << message;
    }

    void CheckErrorSeen()
    {
        if (m_error && !m_errorExpected)
            Fail(m_actionAt, "unexpected invalid-argument error: " + m_errorText);
        m_error = m_errorExpected = false;
    }

    void Directive(const std::string& word, const std::string& rest, const Location& at)
    {
        CheckErrorSeen();
        if (word == "SCRIPT") {
            if (!m_lastWasScript)
                m_sequence.clear();
            m_sequence.push_back(rest);
            m_lastWasScript = true;
            return;
        }
        m_lastWasScript = false;
        m_actionAt = at;
        const std::vector<std::string> args = Arguments(rest, at);
        if (word == "DECODE" || word == "ENCODE" || word == "INPUT" || word == "SELECT"
            || word == "ENDOFSTRING") {
            if (args.size() != 1)
                return Fail(at, word + " takes one quoted text");
        }
        if (word == "DECODE") {
            m_result = args[0];
            CParse().DecodeControlCodes(m_result);
        } else if (word == "ENCODE") {
            m_result = args[0];
            CParse().EncodeControlCodes(m_result);
        } else if (word == "INPUT") {
            RunSequence(CParse::Decode(args[0]), at);
        } else if (word == "INPUTSTRINGS") {
            m_script.m_arrInputStrings = args;
        } else if (word == "ENDOFSTRING") {
            m_script.m_strEndOfString = args[0];
        } else if (word == "SELECT") {
            const CString received = CParse::Decode(args[0]);
            m_end = kUnchanged;
            m_index = 1234;
            m_selected = m_script.FindInputString(received.empty() ? '\0' : received[0], m_end, m_index);
        } else {
            Fail(at, "unknown directive " + word);
        }
    }

    void RunSequence(const CString& input, const Location& at)
    {
        // The receive pipeline's form: each command on a copy of the result of the one before, on a
        // script that lives through the whole table like the one below.
        m_result = input;
        const std::size_t limit = CScript::OutputLimit(input.size());
        try {
            for (const CString& command : m_sequence)
                m_stepwise.ExecuteCommand(command, m_result, &m_result, limit);
        } catch (const CInvalidArgException& e) {
            m_error = true;
            m_errorText = e.what();
        }
        // The in-place form, on a script that lives through the whole table, so its cache of parsed
        // commands must follow every change of the sequence.
        m_script.m_arrSequences.assign(1, std::make_shared<CStringArray>(m_sequence));
        CString inPlace = input;
        bool inPlaceError = false;
        try {
            m_script.ExecuteSequence(0, inPlace);
        } catch (const CInvalidArgException&) {
            inPlaceError = true;
        }
        if (inPlace != m_result || inPlaceError != m_error)
            Fail(at,
                "ExecuteSequence gives \"" + CParse::Encode(inPlace) + "\""
                    + (inPlaceError ? " with error" : "") + ", ExecuteCommand \"" + CParse::Encode(m_result)
                    + "\"" + (m_error ? " with error" : ""));
    }

    void Expect(const std::string& word, const std::string& rest, const Location& at)
    {
        const std::vector<std::string> args = Arguments(rest, at);
        if (word == "error") {
            if (!m_error)
                Fail(at, "expected the invalid-argument error, got \"" + CParse::Encode(m_result) + "\"");
            m_errorExpected = true;
        } else if (word == "raw" && args.size() == 1) {
            if (m_result != args[0])
                Fail(at,
                    "expected raw \"" + CParse::Encode(args[0]) + "\", got \"" + CParse::Encode(m_result)
                        + "\"");
        } else if (word == "output" && args.size() == 1) {
            if (CParse::Encode(m_result) != args[0])
                Fail(at, "expected \"" + args[0] + "\", got \"" + CParse::Encode(m_result) + "\"");
        } else if (word == "selected" && args.size() == 1) {
            if (!m_selected || m_index != std::stoi(args[0]))
                Fail(at,
                    "expected input string " + args[0] + ", got " + std::to_string(m_index)
                        + (m_selected ? " (TRUE)" : " (FALSE)"));
        } else if (word == "none" && args.empty()) {
            if (m_selected || m_index != -1)
                Fail(at, "expected no selection, got " + std::to_string(m_index));
        } else if (word == "end" && args.size() == 1) {
            const std::string actual
                = m_end == kUnchanged ? "unchanged" : CParse::Encode(std::string(1, m_end));
            if (actual != args[0])
                Fail(at, "expected end " + args[0] + ", got " + actual);
        } else {
            Fail(at, "unknown expectation " + word);
        }
    }

    // A value FindInputString never sets in these tables, to see that it left the end character alone.
    static constexpr char kUnchanged = '\x7f';

    std::string m_file;
    CScript m_script;
    CScript m_stepwise;
    CStringArray m_sequence;
    bool m_lastWasScript = false;
    CString m_result;
    Location m_actionAt;
    bool m_error = false;
    bool m_errorExpected = false;
    std::string m_errorText;
    BOOL m_selected = FALSE;
    char m_end = 0;
    int m_index = -1;
};

std::vector<std::string> TableFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(VANTRIX_SCRIPT_TABLES)) {
        if (entry.path().extension() == ".test")
            files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ScriptTable : public testing::TestWithParam<std::string> { };

TEST_P(ScriptTable, Runs)
{
    TableRunner(std::string(VANTRIX_SCRIPT_TABLES) + "/" + GetParam()).Run();
}

INSTANTIATE_TEST_SUITE_P(Tables, ScriptTable, testing::ValuesIn(TableFiles()), [](const auto& p) {
    std::string name = p.param.substr(0, p.param.find('.'));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
