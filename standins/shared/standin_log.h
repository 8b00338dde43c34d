// What the test stand-ins share: their settings come from the environment,
// and each call they answer is appended as one line to the file a variable
// names.
#pragma once

#include <string>

// The variable's value; empty when it is unset or too long to be a setting.
std::string StandinEnv(const char* name);

// Appends one formatted line to the file that logVariable names, if it names
// one. Lines from different threads never interleave.
void StandinLog(const char* logVariable, const char* format, ...) __attribute__((format(printf, 2, 3)));
