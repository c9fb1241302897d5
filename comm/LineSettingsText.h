// The line settings of a communication record in the short form users know from their instruments'
// manuals: "9600 8N1 RTS/CTS", "1200 7E1 Xon/Xoff", "19200 8N2" (no flow control: nothing after it).
//
// Errors: none; a value outside the usual set is shown as it is ("8?1" for an unknown parity).
//
// Threads: any thread.
#pragma once

#include <string>

class CCommParameter;

std::string LineSettingsText(const CCommParameter& parameter);
