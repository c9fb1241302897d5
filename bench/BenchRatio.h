// The console reporter of the pty benchmarks: keeps each benchmark's time and, at the end, gives the
// throughput of the plain baseline and of the engine from the same run, for the benchmark to print.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // medians: keep the median of repeated runs; otherwise each benchmark's (single) iteration run.
    explicit RatioReporter(bool medians)
        : m_bMedians(medians)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool wanted = m_bMedians
                ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                : run.run_type == Run::RT_Iteration;
            if (wanted && !run.error_occurred)
                m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // MB/s of the two benchmarks for `bytes` each; empty when one of them did not report.
    std::optional<std::pair<double, double>> Rates(
        const std::string& plain, const std::string& engine, std::size_t bytes) const
    {
        auto p = m_seconds.find(plain);
        auto e = m_seconds.find(engine);
        if (p == m_seconds.end() || e == m_seconds.end() || e->second <= 0 || p->second <= 0)
            return std::nullopt;
        const double mb = static_cast<double>(bytes) / 1e6;
        // Adjusted times are in the benchmark's unit (ms).
        return std::make_pair(mb / (p->second / 1e3), mb / (e->second / 1e3));
    }

private:
    bool m_bMedians;
    std::map<std::string, double> m_seconds;
};

} // namespace bench
