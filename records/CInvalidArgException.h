// The invalid-argument error of the core: raised by script commands and by record accessors
// given an index outside their list. GUI handlers and the command-line tool catch it at their edge.
#pragma once

#include <stdexcept>

class CInvalidArgException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
