// The broker password: never on the command line, in a driver or in the profile. It comes from the
// environment (VANTRIX_MQTT_PASSWORD) or from a file that only its owner can read, as ssh keeps its keys.
//
// Errors: ReadPasswordFile refuses a file that does not open, is not a regular file, belongs to another
// user or can be read or written by group or others, and says so in `error` with the command that mends
// it. Nothing here logs or prints the password.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* kPasswordVariable = "VANTRIX_MQTT_PASSWORD";

// The password of the environment, when the variable is set.
std::optional<std::string> PasswordFromEnvironment();

// The file's first line (without its line end); false with the reason when the file is refused.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);
