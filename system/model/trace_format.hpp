// How the machine writes arguments and results into its trace.
#pragma once

#include <cstdint>
#include <string>

#include "system/dos.hpp"

namespace model {

// Two upper-case hex digits.
std::string hex(uint8_t byte);
// Between double quotes, with C escapes for every byte outside 20h..7Eh.
std::string quoted(const std::string& bytes);
// "5" for a result, "error 6" for a failure.
std::string outcome(const dos::Result& result);

}  // namespace model
