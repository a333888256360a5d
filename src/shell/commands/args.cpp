/*
 * Checks and converts the arguments of a call for the command bodies. The named readers go through
 * one lookup, which fails for a call without a JSON object, and then test the type strictly, with
 * no conversion between text, numbers and booleans. The two body readers serve calls that carry
 * raw bytes instead.
 */
#include "shell/commands/args.h"

namespace shell {
namespace {

// Null means only that the key is absent; a key holding JSON null is found and returned as a
// value. The pointer leads into the call's own arguments, so it is valid no longer than they are.
const nlohmann::json* find(const fw::IpcCall& call, const std::string& key) {
  if (!call.is_json || !call.args.is_object()) throw ArgError(call.command, key);
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

const nlohmann::json& require(const fw::IpcCall& call, const std::string& key) {
  const auto* value = find(call, key);
  if (!value) throw ArgError(call.command, key);
  return *value;
}

}  // namespace

std::string arg_text(const fw::IpcCall& call, const std::string& key) {
  const auto& v = require(call, key);
  if (!v.is_string()) throw ArgError(call.command, key);
  return v.get<std::string>();
}

std::optional<std::string> arg_text_or_null(const fw::IpcCall& call, const std::string& key) {
  const auto* v = find(call, key);
  // An absent key and an explicit null count the same, but a value of another type is still an
  // error.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw ArgError(call.command, key);
  return v->get<std::string>();
}

bool arg_bool(const fw::IpcCall& call, const std::string& key) {
  const auto& v = require(call, key);
  if (!v.is_boolean()) throw ArgError(call.command, key);
  return v.get<bool>();
}

std::int64_t arg_int(const fw::IpcCall& call, const std::string& key) {
  const auto& v = require(call, key);
  // Judged by how the number is stored: 3 passes, 3.0 does not.
  if (!v.is_number_integer()) throw ArgError(call.command, key);
  return v.get<std::int64_t>();
}

std::uint64_t arg_uint(const fw::IpcCall& call, const std::string& key) {
  const auto& v = require(call, key);
  // The JSON parser stores integers without a minus sign as unsigned, so 5 passes while -5 and 5.0
  // fail.
  if (!v.is_number_unsigned()) throw ArgError(call.command, key);
  return v.get<std::uint64_t>();
}

std::optional<double> arg_number_or_null(const fw::IpcCall& call, const std::string& key) {
  const auto* v = find(call, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) throw ArgError(call.command, key);
  return v->get<double>();
}

std::vector<std::string> arg_text_list(const fw::IpcCall& call, const std::string& key) {
  const auto& v = require(call, key);
  if (!v.is_array()) throw ArgError(call.command, key);
  std::vector<std::string> out;
  for (const auto& item : v) {
    // One item that is not a string fails the whole list, so no partial list is returned.
    if (!item.is_string()) throw ArgError(call.command, key);
    out.push_back(item.get<std::string>());
  }
  return out;
}

const fw::Bytes& arg_body(const fw::IpcCall& call) {
  if (call.is_json) throw CommandError("expected bytes");
  return call.body;
}

const fw::BodyFile& arg_body_file(const fw::IpcCall& call) {
  // A raw body that has no file fails with the same text as a JSON body.
  if (call.is_json || !call.body_file) throw CommandError("expected bytes");
  return *call.body_file;
}

}  // namespace shell
