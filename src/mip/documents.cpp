/*
 * Takes a protected document through its life: its bytes are staged in a folder named after a
 * fresh token, the helper decrypts them below that folder, and the result waits in memory until it
 * is fetched. The token is the key of two maps, one for the decrypted bytes and one for the
 * folder, so a document can still be saved after its bytes were taken. Closing it drops both
 * entries, then the folder.
 */
#include "mip/documents.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <span>
#include <vector>

#include "framework/atomic_write.h"
#include "framework/fd_io.h"
#include "framework/read_file.h"
#include "framework/unique_fd.h"
#include "mip/paths.h"
#include "mip/remove_path.h"
#include "mip/unique_id.h"

namespace mip {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// A new file only we can read; an existing one (or a link in its place) is refused.
std::string write_private_file(const std::string& path, const Bytes& bytes) {
  fw::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
  if (!fd) return g_strerror(errno);
  int error = fw::write_all(fd.get(), bytes);
  // Closing can report a write error that came late, so its result counts too, but the first error
  // is the one kept.
  if (int close_error = fd.close_checked(); error == 0) error = close_error;
  return error == 0 ? std::string() : g_strerror(error);
}

// The working folder of a new document, made by us alone (never one that already exists).
std::string make_working_folder(const Mip& mip, const std::string& folder) {
  if (auto error = prepare_temp_root(mip); !error.empty()) return error;
  if (::mkdir(folder.c_str(), kPrivateFolder) != 0) return g_strerror(errno);
  return {};
}

// The reply as the page gets it: without the helper's temporary path and the request id.
Json opened_reply(Json reply, const std::string& token) {
  reply.erase("temp");
  reply.erase("id");
  reply["token"] = token;
  return reply;
}

// Only the JSON value true passes: 1 or "true" counts as a failure. The object test comes first
// because value() throws on anything else.
bool reads_ok(const Json& reply) { return reply.is_object() && reply.value("ok", Json()) == Json(true); }

// The plain names that lead from `folder` down to `path`; none when `path` is not absolute, is
// not below `folder`, or needs "." or ".." to say where it leads.
std::optional<std::vector<std::string>> names_below(const std::string& folder, const std::string& path) {
  fs::path target(path);
  if (!target.is_absolute()) return std::nullopt;
  // The whole path is checked, because the relative part computed below would not show a ".."
  // inside the prefix it shares with `folder`.
  for (const auto& part : target.relative_path())
    if (part == "." || part == "..") return std::nullopt;
  std::vector<std::string> names;
  // The comparison is by text alone. With `folder` "/d/t", the path "/d/t/sub/a.pdf" gives "sub"
  // and "a.pdf"; "/d/other" gives "../other" and is refused, as is the folder itself, which gives
  // ".".
  for (const auto& part : target.lexically_relative(fs::path(folder))) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    names.push_back(part.string());
  }
  if (names.empty()) return std::nullopt;
  return names;
}

}  // namespace

std::optional<Bytes> take_decrypted_copy(const std::string& folder, const std::string& temp) {
  auto names = names_below(folder, temp);
  if (!names) return std::nullopt;
  fw::UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Goes down one folder at a time, because O_NOFOLLOW guards only the last name of a path. For
  // "sub", "a.pdf" the loop opens "sub" and leaves "a.pdf" to the open below; a failed step
  // empties `parent` and ends the loop.
  for (std::size_t i = 0; parent && i + 1 < names->size(); ++i)
    parent = fw::UniqueFd(::openat(parent.get(), (*names)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!parent) return std::nullopt;
  const std::string& name = names->back();
  // O_NONBLOCK: a FIFO in its place must not hang us; it is refused below as not a regular file.
  fw::UniqueFd file(::openat(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return std::nullopt;
  struct stat st {};
  // Asks the open descriptor, not the name, so the file checked is the file read.
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  Bytes bytes;
  std::string error = fw::read_all(file.get(), bytes);
  ::unlinkat(parent.get(), name.c_str(), 0);
  // Looked at only after the unlink, so a failed read does not keep the decrypted copy from being
  // removed.
  if (!error.empty()) return std::nullopt;
  return bytes;
}

Json open_protected(Mip& mip, const Bytes& bytes, const std::string& name) {
  std::string token = unique_id();
  std::string folder = mip_temp_root(mip) + "/" + token;
  if (auto error = make_working_folder(mip, folder); !error.empty()) return mip_failure_reply(error);
  std::string original = folder + "/" + name;
  if (auto error = write_private_file(original, bytes); !error.empty()) {
    remove_path(folder);
    return mip_failure_reply(error);
  }
  Json reply = ask_helper(mip, {{"cmd", "open"}, {"path", original}});
  if (!reads_ok(reply)) {
    remove_path(folder);
    return reply;
  }
  auto temp = reply.find("temp");
  auto decrypted = take_decrypted_copy(folder, temp != reply.end() && temp->is_string() ? temp->get<std::string>() : "");
  if (!decrypted) {
    remove_path(folder);
    return mip_failure_reply("The decrypted copy could not be read.");
  }
  // The page learns the token only from the reply below, so the two maps need not be filled under
  // one lock.
  mip.data.with([&](auto& data) { data[token] = std::move(*decrypted); });
  mip.docs.with([&](auto& docs) { docs[token] = OpenDoc{folder, original}; });
  return opened_reply(std::move(reply), token);
}

std::optional<Bytes> take_decrypted(Mip& mip, const std::string& token) {
  // Looked up, moved out and erased under one lock, so of two calls at the same time just one gets
  // the bytes.
  return mip.data.with([&](auto& data) -> std::optional<Bytes> {
    auto it = data.find(token);
    if (it == data.end()) return std::nullopt;
    Bytes bytes = std::move(it->second);
    data.erase(it);
    return bytes;
  });
}

std::optional<OpenDoc> find_open_doc(Mip& mip, const std::string& token) {
  // Hands out a copy, because a reference into the map could dangle once the lock is gone and
  // close_protected erases the entry.
  return mip.docs.with([&](auto& docs) -> std::optional<OpenDoc> {
    auto it = docs.find(token);
    if (it == docs.end()) return std::nullopt;
    return it->second;
  });
}

Json save_protected(Mip& mip, const OpenDoc& doc, const Bytes& plain, const std::string& target) {
  // A fresh id for each save keeps its files apart from those of another save of the same
  // document; write_private_file refuses a name already in use.
  std::string id = unique_id();
  std::string plain_path = doc.dir + "/plain-" + id + ".pdf";
  std::string out_path = doc.dir + "/out-" + id + ".pdf";
  // Runs as a lambda so that every early return still reaches the two unlinks after it. Their
  // errors are ignored, since after a failure either file may not exist.
  auto answer = [&]() -> Json {
    if (auto error = write_private_file(plain_path, plain); !error.empty()) return mip_failure_reply(error);
    Json reply = ask_helper(mip, {{"cmd", "protect"}, {"original", doc.path}, {"plain", plain_path}, {"out", out_path}});
    if (!reads_ok(reply)) return reply;
    Bytes protected_copy;
    if (auto error = fw::read_whole_file(out_path, protected_copy); !error.empty()) return mip_failure_reply(error);
    // The user's file is replaced only by a complete copy.
    if (auto error = fw::atomic_write(target, protected_copy); !error.empty()) return mip_failure_reply(error);
    return {{"ok", true}, {"path", target}};
  }();
  ::unlink(plain_path.c_str());
  ::unlink(out_path.c_str());
  return answer;
}

void close_protected(Mip& mip, const std::string& token) {
  mip.data.with([&](auto& data) { data.erase(token); });
  // The entry is taken out under the lock and the folder removed after it, so file work holds up
  // no other document.
  auto doc = mip.docs.with([&](auto& docs) -> std::optional<OpenDoc> {
    auto it = docs.find(token);
    if (it == docs.end()) return std::nullopt;
    OpenDoc found = it->second;
    docs.erase(it);
    return found;
  });
  if (doc) remove_path(doc->dir);
}

}  // namespace mip
