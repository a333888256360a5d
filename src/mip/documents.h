// Protected documents: opening one through the helper, handing its decrypted bytes to the page
// once, saving a plain PDF with the original's protection, and forgetting it.
#pragma once

#include <optional>
#include <string>

#include "mip/mip.h"

namespace mip {

// Stages `bytes` as `name` in a new working folder and asks the helper to open it. On success
// the decrypted copy waits in `data` and the document in `docs`, and the answer is the helper's
// reply without "temp" and "id", with "token" added. A failed open leaves no folder behind.
Json open_protected(Mip& mip, const Bytes& bytes, const std::string& name);

// The decrypted bytes of an opened document, handed out once.
std::optional<Bytes> take_decrypted(Mip& mip, const std::string& token);

// The open document of `token`, if it is still open.
std::optional<OpenDoc> find_open_doc(Mip& mip, const std::string& token);

// Has the helper protect `plain` like the original of `doc` and writes the result to `target`
// (atomically: a failed write keeps the old file). Answers {"ok": true, "path"} or a failure
// reply; the temporary plain and protected files are removed in every case.
Json save_protected(Mip& mip, const OpenDoc& doc, const Bytes& plain, const std::string& target);

// Forgets the token and removes its working folder; an unknown token changes nothing.
void close_protected(Mip& mip, const std::string& token);

// Reads the helper's decrypted copy and removes it. Only an absolute path below `folder`, made
// of plain names, naming a regular file reached without following any link, is read; anything
// else counts as unreadable and is left where it is.
std::optional<Bytes> take_decrypted_copy(const std::string& folder, const std::string& temp);

}  // namespace mip
