// Reading a command's named arguments. A missing or mistyped key fails the call with an error
// that names the command and the key, before the command's body changes anything.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ipc.h"

namespace shell {

// A failure whose text goes to the page as the rejection of its promise.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ArgError : CommandError {
  ArgError(const std::string& command, const std::string& key)
      : CommandError("invalid args `" + key + "` for command `" + command + "`") {}
};

std::string arg_text(const fw::IpcCall& call, const std::string& key);
std::optional<std::string> arg_text_or_null(const fw::IpcCall& call, const std::string& key);
bool arg_bool(const fw::IpcCall& call, const std::string& key);
std::int64_t arg_int(const fw::IpcCall& call, const std::string& key);
std::uint64_t arg_uint(const fw::IpcCall& call, const std::string& key);
std::optional<double> arg_number_or_null(const fw::IpcCall& call, const std::string& key);
std::vector<std::string> arg_text_list(const fw::IpcCall& call, const std::string& key);

// The raw body of a bytes command; a JSON body fails with "expected bytes".
const fw::Bytes& arg_body(const fw::IpcCall& call);
// The raw body of a command that takes it in a file (RawBody::InFile); a JSON body fails with
// "expected bytes".
const fw::BodyFile& arg_body_file(const fw::IpcCall& call);

}  // namespace shell
