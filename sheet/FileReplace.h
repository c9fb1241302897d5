// Writing a file so that a failure leaves the old one whole: the content goes to a temporary file in
// the same folder, which is renamed over the target only when it was written completely.
#pragma once

#include <functional>
#include <string>

// Calls `write` with the temporary path; it returns false (and sets `error`) when it failed.
bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
    std::string& error);
// Whether ReplaceFile could make its temporary file beside `path` now (one is made and removed again);
// false with the reason in `error`. For callers that write much later and want to know at once.
bool CanReplaceFile(const std::string& path, std::string& error);
