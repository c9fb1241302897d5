// Script evaluation speed: a three-command sequence over a million received strings next to a plain
// std::string loop doing the same edit, and input-string selection in a driver with hundreds of entries
// next to decoding every entry at every string start. Prints the ratios at the end.
#include "script/CParse.h"
#include "script/CScript.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr size_t kStrings = 1'000'000;

// Balance output as an instrument sends it: status letter, padded weight with a decimal point, unit, CR LF.
const std::vector<CString>& ReceivedStrings()
{
    static const std::vector<CString> strings = [] {
        std::mt19937 random(12345);
        const char* units[] = { "g", "kg", "mg", "ct" };
        const char status[] = "NSDU";
        std::vector<CString> result;
        result.reserve(kStrings);
        char buffer[64];
        for (size_t i = 0; i < kStrings; ++i) {
            const int lead = static_cast<int>(random() % 4);
            const double value = static_cast<double>(random() % 10'000'000) / 100.0;
            std::snprintf(buffer, sizeof buffer, "%*s%c %10.2f %s\r\n", lead, "", status[random() % 4], value,
                units[random() % 4]);
            result.emplace_back(buffer);
        }
        return result;
    }();
    return strings;
}

// The same edit by hand: TrimLeft(), SkipCharacters(1), ChangeCharacters(., ,).
void PlainEdit(CString& s)
{
    size_t first = 0;
    while (first < s.size() && (s[first] == ' ' || (s[first] >= 9 && s[first] <= 13)))
        ++first;
    s.erase(0, first);
    s.erase(0, std::min<size_t>(1, s.size()));
    std::replace(s.begin(), s.end(), '.', ',');
}

CScript SequenceScript()
{
    CScript script;
    script.m_bRegisteredInputStrings = 1;
    script.m_arrInputStrings = { "~<LF>" };
    script.m_arrSequences = { std::make_shared<CStringArray>(
        CStringArray { "TrimLeft()", "SkipCharacters(1)", "ChangeCharacters(., ,)" }) };
    return script;
}

void BM_PlainLoop(benchmark::State& state)
{
    const auto& strings = ReceivedStrings();
    CString output;
    for (auto _ : state) {
        for (const CString& received : strings) {
            output.assign(received);
            PlainEdit(output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * strings.size()));
}

// What the receive pipeline runs: the selected sequence over the collected string, in place.
void BM_ScriptSequence(benchmark::State& state)
{
    const auto& strings = ReceivedStrings();
    CScript script = SequenceScript();
    CString output;
    for (auto _ : state) {
        for (const CString& received : strings) {
            output.assign(received);
            script.ExecuteSequence(0, output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * strings.size()));
}

// The command-by-command form (GetCommand, a copy of the output as input, ExecuteCommand), for comparison.
void BM_ScriptStepwise(benchmark::State& state)
{
    const auto& strings = ReceivedStrings();
    CScript script = SequenceScript();
    const int commands = static_cast<int>(script.m_arrSequences[0]->size());
    CString output;
    for (auto _ : state) {
        for (const CString& received : strings) {
            output.assign(received);
            for (int k = 0; k < commands; ++k)
                script.ExecuteCommand(script.GetCommand(0, k), output, &output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * strings.size()));
}

// A driver with many input strings; the received strings begin with characters spread over all of them,
// and one in eight matches none (the whole list is searched).
constexpr int kInputStrings = 400;

CScript ManyInputStrings()
{
    CScript script;
    for (int i = 0; i < kInputStrings; ++i) {
        // Distinct first characters from 0x21 on, most in notation with a control-code end.
        const char first = static_cast<char>(0x21 + (i % 200));
        script.m_arrInputStrings.push_back(
            std::string(1, first) + "<STX>field " + std::to_string(i) + "<CR><LF>");
    }
    return script;
}

std::vector<char> FirstCharacters()
{
    std::mt19937 random(777);
    std::vector<char> result(4096);
    for (char& c : result)
        c = (random() % 8 == 0) ? '\x01' : static_cast<char>(0x21 + random() % 200);
    return result;
}

void BM_SelectCached(benchmark::State& state)
{
    const CScript script = ManyInputStrings();
    const auto firsts = FirstCharacters();
    size_t i = 0;
    for (auto _ : state) {
        char end = 0;
        int index = -1;
        benchmark::DoNotOptimize(script.FindInputString(firsts[i++ % firsts.size()], end, index));
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The selection rule with every entry decoded at every string start.
BOOL SelectDecodingEveryTime(const CScript& script, char received, char& end, int& index)
{
    index = -1;
    CParse parse;
    CString endOfString = script.m_strEndOfString;
    parse.DecodeControlCodes(endOfString);
    if (!endOfString.empty())
        end = endOfString.back();
    for (size_t i = 0; i < script.m_arrInputStrings.size(); ++i) {
        CString input = script.m_arrInputStrings[i];
        parse.DecodeControlCodes(input);
        if (input.empty())
            continue;
        if (endOfString.empty())
            end = input.back();
        if (input.front() == received || input.front() == '~') {
            index = static_cast<int>(i);
            return TRUE;
        }
    }
    return FALSE;
}

void BM_SelectDecodingEveryTime(benchmark::State& state)
{
    const CScript script = ManyInputStrings();
    const auto firsts = FirstCharacters();
    size_t i = 0;
    for (auto _ : state) {
        char end = 0;
        int index = -1;
        benchmark::DoNotOptimize(SelectDecodingEveryTime(script, firsts[i++ % firsts.size()], end, index));
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Five repetitions each; the ratios use the medians, which a busy machine disturbs least.
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScriptSequence)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScriptStepwise)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SelectCached)->Repetitions(5);
BENCHMARK(BM_SelectDecodingEveryTime)->Repetitions(5);

// Keeps the items-per-second of every run so main can print the ratios.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end())
                continue;
            // With repetitions the median stands for the benchmark; a single run stands for itself.
            if (run.run_type == Run::RT_Iteration && !m_rates.count(run.run_name.function_name))
                m_rates[run.run_name.function_name] = it->second.value;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Rate(const std::string& name) const
    {
        const auto it = m_rates.find(name);
        return it == m_rates.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_rates;
};

void PrintRatio(const RateReporter& rates, const char* what, const char* measured, const char* baseline)
{
    const double a = rates.Rate(measured), b = rates.Rate(baseline);
    if (a <= 0 || b <= 0)
        return;
    std::printf("%-40s %12.0f / %12.0f per second = %.2f\n", what, a, b, a / b);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (target for the sequence: at least 0.50 of the plain loop)\n");
    PrintRatio(reporter, "ExecuteSequence / plain loop", "BM_ScriptSequence", "BM_PlainLoop");
    PrintRatio(reporter, "ExecuteCommand each / plain loop", "BM_ScriptStepwise", "BM_PlainLoop");
    PrintRatio(
        reporter, "selection cached / decoding every time", "BM_SelectCached", "BM_SelectDecodingEveryTime");
    benchmark::Shutdown();
    return 0;
}
