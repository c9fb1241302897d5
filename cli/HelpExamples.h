// The one example that ends the --help of each sub-command of vantrix-cli (and of vantrix-cli itself).
#pragma once

#include <string_view>
#include <vector>

namespace cli {

struct HelpExample {
    std::string_view command; // the sub-command path, "" for the tool itself: "driver dump"
    std::string_view example; // a whole command line
};

const std::vector<HelpExample>& HelpExamples();

} // namespace cli
