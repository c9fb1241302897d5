// The developer trace switched on by VANTRIX_DEBUG.
#include "records/Trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Prints trace lines to standard error for the areas named in a comma-separated setting. TraceLine
// asks TraceEnabled before it takes its lock. The setting is read once, at the first call, so
// later changes to the environment have no effect.
bool TraceEnabled(std::string_view area)
{
    static const std::string setting = [] {
        const char* env = std::getenv("VANTRIX_DEBUG");
        return std::string(env ? env : "");
    }();
    if (setting.empty())
        return false;
    if (setting == "all" || setting == "1")
        return true;
    // Names must match whole: "comm,script" is compared as "comm", then as "script".
    std::size_t start = 0;
    while (start <= setting.size()) {
        const std::size_t end = std::min(setting.find(',', start), setting.size());
        if (std::string_view(setting).substr(start, end - start) == area)
            return true;
        start = end + 1;
    }
    return false;
}

void TraceLine(std::string_view area, const std::string& text)
{
    if (!TraceEnabled(area))
        return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "vantrix[%.*s] %s\n", static_cast<int>(area.size()), area.data(), text.c_str());
}
