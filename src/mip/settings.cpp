/*
 * Loads and saves the client id and the tenant. Loading parses the file into one JSON object and
 * then looks each key up separately, so one value can come from the file and the other from the
 * environment. Saving prepares the folder first, because the write needs it, and then replaces the
 * file with the trimmed text.
 */
#include "mip/settings.h"

#include <glib.h>

#include "framework/atomic_write.h"
#include "framework/read_file.h"
#include "mip/paths.h"
#include "shell/files/utf8_lossy.h"

namespace mip {

MipConfig load_mip_config(const Mip& mip) {
  std::vector<std::uint8_t> bytes;
  nlohmann::json object = nlohmann::json::object();
  // An empty answer means the read succeeded; on an error text the object stays empty and both
  // values fall through to the environment.
  if (fw::read_whole_file(mip_config_path(mip), bytes).empty()) {
    // The last argument turns exceptions off, so malformed text gives a discarded value instead of
    // throwing.
    auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!parsed.is_discarded()) object = std::move(parsed);
  }
  const auto& env = mip.settings.env;
  return {config_value(object, "clientId", "TARVO_MIP_CLIENT_ID", env), config_value(object, "tenant", "TARVO_MIP_TENANT", env)};
}

std::string config_value(const nlohmann::json& object, const std::string& key, const std::string& variable,
                         const EnvLookup& env) {
  if (object.is_object()) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  }
  auto value = env(variable);
  if (value && shell::is_utf8(*value)) return *value;
  return {};
}

std::string trim_white_space(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // The character steps below need valid UTF-8, so other text comes back untrimmed.
  if (!g_utf8_validate_len(begin, text.size(), nullptr)) return std::string(text);
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    // Steps back by whole characters: for "ab " the end moves from 3 to 2, then "b" stops the
    // loop.
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

std::string mip_config_text(std::string_view client_id, std::string_view tenant) {
  nlohmann::ordered_json file;
  file["clientId"] = trim_white_space(client_id);
  file["tenant"] = trim_white_space(tenant);
  return file.dump(2);
}

std::string write_mip_config(const Mip& mip, std::string_view client_id, std::string_view tenant) {
  if (auto error = prepare_app_dir(mip.settings.app_dir); !error.empty()) return error;
  std::string text = mip_config_text(client_id, tenant);
  return fw::atomic_write(mip_config_path(mip), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace mip
