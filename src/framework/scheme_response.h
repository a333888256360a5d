// Answers to requests of the program's own URI schemes.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "framework/ipc.h"

namespace fw {

// Finishes `request` with a status, a content type and a body. A non-empty `allow_origin` lets a
// page of that origin read the answer.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
                           const std::string& allow_origin);

void finish_scheme_text(WebKitURISchemeRequest* request, int status, const std::string& text,
                        const std::string& allow_origin);

}  // namespace fw
