// A stand-in for the protection helper, for tests only: never installed, never shipped. It speaks
// the helper's line protocol and "protects" a file by wrapping it:
//
//   <the original's head, up to and including the marker line>
//   %%TARVO-FAKE-PAYLOAD%%\n
//   <the plain bytes>
//
// The client passes it only its fixed arguments, so a test chooses the behaviour through the
// tenant: comma-separated options such as "hello=fail,open=no-temp,rights=EDIT+PRINT".
//   hello=ok|fail|fail-bare|string-ok|none|exit|noisy   how it greets (default ok)
//   open=ok|no-temp|outside|link|relative|dotdot|nested|no-rights|cancelled   the reply to "open"
//   protect=ok|fail|no-out                               the reply to "protect"
//   rights=A+B…   the rights an open reports (default OWNER)    user=none   no signed-in user
//   order=reverse   answers two requests at a time, the later one first
//   twice=1         answers every request twice and greets a second time after the first reply
//   hang=CMD        never answers CMD          exit=CMD   exits on receiving CMD
//   garble=CMD      answers CMD with a line that is not UTF-8
//   close-output=1  closes its output right after the hello but keeps running
//   close-input=1   closes its input (just before the hello) but keeps running, output open
// In its data folder ("--data") it appends its arguments to "starts.log", every request line
// as read to "requests.log", and writes its process id to "pid".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kPayloadMarker = "%%TARVO-FAKE-PAYLOAD%%\n";

std::map<std::string, std::string> options;
std::string data_dir;

std::string option(const std::string& key, const std::string& fallback = "") {
  auto it = options.find(key);
  return it == options.end() ? fallback : it->second;
}

void parse_options(const std::string& tenant) {
  std::stringstream list(tenant);
  std::string item;
  while (std::getline(list, item, ',')) {
    auto eq = item.find('=');
    if (eq != std::string::npos) options[item.substr(0, eq)] = item.substr(eq + 1);
  }
}

void append(const std::string& name, const std::string& line) {
  std::ofstream(data_dir + "/" + name, std::ios::app) << line << "\n";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void say(const std::string& line) {
  std::cout << line << "\n" << std::flush;
}

[[noreturn]] void wait_to_be_killed() {
  for (;;) ::pause();
}

Json failure(const std::string& code, const std::string& text) { return {{"ok", false}, {"code", code}, {"error", text}}; }

std::vector<std::string> rights() {
  std::vector<std::string> list;
  std::stringstream text(option("rights", "OWNER"));
  std::string right;
  while (std::getline(text, right, '+'))
    if (!right.empty()) list.push_back(right);
  return list;
}

// Where the decrypted copy of `original` goes, as the option asks.
std::string decrypted_path(const std::string& original, std::uint64_t id) {
  fs::path folder = fs::path(original).parent_path();
  std::string name = "decrypted-" + std::to_string(id) + ".pdf";
  std::string how = option("open", "ok");
  if (how == "outside") return data_dir + "/" + name;
  if (how == "nested") {
    fs::create_directories(folder / "inner");
    return (folder / "inner" / name).string();
  }
  return (folder / name).string();
}

Json open_reply(const Json& request, std::uint64_t id) {
  std::string how = option("open", "ok");
  if (how == "no-rights") return failure("no-rights", "You may not open this document.");
  if (how == "cancelled") return failure("cancelled", "Sign-in cancelled.");
  std::string original = request.value("path", "");
  std::string bytes = read_file(original);
  auto at = bytes.find(kPayloadMarker);
  if (at == std::string::npos) return failure("not-protected", "This file is not protected.");
  std::string plain = bytes.substr(at + std::string(kPayloadMarker).size());
  Json reply = {{"ok", true}, {"rights", rights()}, {"label", "Confidential"}, {"owner", "owner@example.com"}};
  if (option("user") != "none") reply["user"] = "user@example.com";
  if (how == "no-temp") return reply;
  std::string copy = decrypted_path(original, id);
  write_file(copy, plain);
  std::string folder = fs::path(original).parent_path().string();
  if (how == "link") {
    std::string outside = data_dir + "/linked-" + std::to_string(id) + ".pdf";
    fs::rename(copy, outside);
    fs::create_symlink(outside, copy);
  } else if (how == "relative") {
    copy = fs::path(copy).filename().string();
  } else if (how == "dotdot") {
    copy = folder + "/../" + fs::path(folder).filename().string() + "/" + fs::path(copy).filename().string();
  }
  reply["temp"] = copy;
  return reply;
}

Json protect_reply(const Json& request) {
  std::string how = option("protect", "ok");
  if (how == "fail") return failure("no-rights", "You may not protect this document.");
  std::string original = read_file(request.value("original", ""));
  auto at = original.find(kPayloadMarker);
  if (at == std::string::npos) return failure("not-protected", "The original is not protected.");
  if (how != "no-out") write_file(request.value("out", ""), original.substr(0, at) + kPayloadMarker + read_file(request.value("plain", "")));
  return {{"ok", true}};
}

Json reply_to(const Json& request) {
  std::uint64_t id = request.value("id", std::uint64_t{0});
  std::string cmd = request.value("cmd", "");
  Json reply;
  if (cmd == "status") {
    reply = {{"ok", true}};
    if (option("user") != "none") reply["user"] = "user@example.com";
  } else if (cmd == "signout") {
    reply = {{"ok", true}};
  } else if (cmd == "open") {
    reply = open_reply(request, id);
  } else if (cmd == "protect") {
    reply = protect_reply(request);
  } else {
    reply = failure("error", "unknown command " + cmd);
  }
  reply["id"] = id;
  return reply;
}

void greet() {
  std::string how = option("hello", "ok");
  if (how == "exit") std::exit(0);
  if (how == "none") wait_to_be_killed();
  if (how == "fail") return say(R"({"id":0,"ok":false,"error":"denied"})");
  if (how == "fail-bare") return say(R"({"id":0,"ok":false})");
  if (how == "string-ok") return say(R"({"id":0,"ok":"true"})");
  if (how == "noisy") {
    // Everything here must be ignored by the client before the real hello.
    say("starting up");
    say("[0, true]");
    say(R"({"id":7,"ok":true})");
    say(R"({"id":0.0,"ok":false,"error":"fraction"})");
    say(R"({"id":-1,"ok":true})");
    say(R"({"ok":true})");
  }
  say("  {\"id\": 0, \"ok\": true}  \r");
}

void answer(const Json& request, bool& greeted_again) {
  std::string cmd = request.value("cmd", "");
  if (option("hang") == cmd) return;
  if (option("exit") == cmd) std::exit(3);
  if (option("garble") == cmd) return say("\xff\xfe not text");
  Json reply = reply_to(request);
  say(reply.dump());
  if (option("twice") == "1") {
    reply["ok"] = false;
    reply["error"] = "a second reply";
    say(reply.dump());
    if (!greeted_again) {
      greeted_again = true;
      say(R"({"id":0,"ok":false,"error":"a second hello"})");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--data") data_dir = args[i + 1];
    if (args[i] == "--tenant") parse_options(args[i + 1]);
  }
  if (data_dir.empty()) return 2;
  fs::create_directories(data_dir);
  append("starts.log", Json(args).dump());
  write_file(data_dir + "/pid", std::to_string(::getpid()));

  // Input is closed before the hello goes out: a client that has read the hello must find it
  // closed, or its first request could slip into the pipe and wait for an answer forever.
  if (option("close-input") == "1") ::close(STDIN_FILENO);
  greet();
  if (option("close-input") == "1") wait_to_be_killed();
  if (option("close-output") == "1") {
    std::fclose(stdout);
    ::close(STDOUT_FILENO);
    wait_to_be_killed();
  }
  bool greeted_again = false;
  std::vector<Json> held;
  std::string line;
  while (std::getline(std::cin, line)) {
    append("requests.log", line);
    Json request = Json::parse(line, nullptr, false);
    if (!request.is_object()) continue;
    if (option("order") != "reverse") {
      answer(request, greeted_again);
      continue;
    }
    held.push_back(request);
    if (held.size() == 2) {
      answer(held[1], greeted_again);
      answer(held[0], greeted_again);
      held.clear();
    }
  }
  return 0;
}
