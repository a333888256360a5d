// Percent-decoding of URL paths and header values, shared by the asset server and file names.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// Decodes %XX escapes (either case); any other "%" stays as it is. The bytes come back as they
// decode; callers that need text repair invalid UTF-8 themselves.
std::string percent_decode_bytes(std::string_view text);

}  // namespace fw
