// Names for what the client makes: tokens of opened documents and ids of protected saves.
#pragma once

#include <string>

namespace mip {

// Decimal digits only: nanoseconds since 1970 (0 before), immediately followed by the process
// id. Two calls in one clock tick still differ: the time part never repeats within a process,
// it moves on by one past the last value handed out.
std::string unique_id();

}  // namespace mip
