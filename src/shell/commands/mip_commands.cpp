// The protection commands: the page's way to company-protected documents through the helper.
// Work that waits for the helper or for files runs on the blocking pool.
#include <memory>
#include <optional>
#include <utility>

#include "framework/dialogs.h"
#include "framework/thread_pool.h"
#include "mip/account.h"
#include "mip/documents.h"
#include "mip/helper_process.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/files/header_names.h"
#include "shell/windows/windows.h"

namespace shell::cmd {

namespace {

// Runs `work` on the blocking pool and answers the call with its reply; work that ends
// abnormally fails the call with "mip task".
template <class Work>
void answer_from_blocking_pool(fw::IpcCall& call, Work work) {
  fw::blocking_pool().spawn([responder = call.responder, work = std::move(work)]() mutable {
    try {
      responder->json(nlohmann::ordered_json(work()));
    } catch (...) {
      responder->fail("mip task");
    }
  });
}

// The name the original is staged under: the page's file name, "document.pdf" without one.
std::string staged_name(const Headers& headers) {
  auto it = headers.find("x-filename");
  if (it == headers.end() || it->second.empty()) return "document.pdf";
  return header_file_name(headers);
}

// "x-token" is taken only when every byte is visible ASCII or a tab.
std::string header_token(const Headers& headers) {
  auto it = headers.find("x-token");
  return it != headers.end() && header_value_usable(it->second) ? it->second : std::string();
}

}  // namespace

void mip_info(Shell& shell, fw::IpcCall& call) {
  answer_from_blocking_pool(call, [mip = shell.mip] { return mip::mip_info(*mip); });
}

void mip_config(Shell& shell, fw::IpcCall& call) {
  std::string client_id = arg_text(call, "clientId");
  std::string tenant = arg_text(call, "tenant");
  if (auto error = mip::mip_configure(*shell.mip, client_id, tenant); !error.empty()) throw CommandError(error);
  // Stopping waits for a helper start in progress; that wait must not hold the main thread.
  fw::blocking_pool().spawn([mip = shell.mip, responder = call.responder] {
    mip::stop_helper(*mip);
    responder->json(nullptr);
  });
}

void mip_signout(Shell& shell, fw::IpcCall& call) {
  answer_from_blocking_pool(call, [mip = shell.mip] { return mip::mip_signout(*mip); });
}

void mip_open(Shell& shell, fw::IpcCall& call) {
  arg_body(call);  // a JSON body fails here with "expected bytes"
  answer_from_blocking_pool(call, [mip = shell.mip, bytes = std::move(call.body), name = staged_name(call.headers)] {
    return mip::open_protected(*mip, bytes, name);
  });
}

void mip_data(Shell& shell, fw::IpcCall& call) {
  auto bytes = mip::take_decrypted(*shell.mip, arg_text(call, "token"));
  if (!bytes) throw CommandError("no such document");
  call.responder->bytes(std::move(*bytes));
}

void mip_save(Shell& shell, fw::IpcCall& call) {
  arg_body(call);  // a JSON body fails here with "expected bytes"
  auto doc = mip::find_open_doc(*shell.mip, header_token(call.headers));
  if (!doc) {
    call.responder->json(nlohmann::ordered_json(mip::mip_failure_reply("The protected original is no longer open.")));
    return;
  }
  fw::SaveRequest request{call.window_label, header_file_name(call.headers), ""};
  auto target = fw::wait_for_dialog<std::optional<std::string>>(
      [&shell, request](auto done) { shell.layer.dialogs().save_file(request, done); });
  if (!target) {
    call.responder->json({{"canceled", true}});
    return;
  }
  answer_from_blocking_pool(call, [mip = shell.mip, doc = *doc, bytes = std::move(call.body), target = *target] {
    return mip::save_protected(*mip, doc, bytes, target);
  });
}

void mip_close(Shell& shell, fw::IpcCall& call) {
  mip::close_protected(*shell.mip, arg_text(call, "token"));
  call.responder->json(nullptr);
}

void mip_shield(Shell& shell, fw::IpcCall& call) {
  bool on = arg_bool(call, "on");
  auto window = shell.state.tabs.with([&](auto& tabs) -> std::optional<std::string> {
    auto tab = tabs.find(call.webview_label);
    if (tab == tabs.end()) return std::nullopt;
    tab->second.shield = on;
    return tab->second.window_label;
  });
  // A hidden tab keeps its flag until it is selected, which applies it.
  if (window && active_tab_id(shell, *window) == call.webview_label && shell.layer.has_window(*window))
    shell.layer.set_content_protected(*window, on);
  call.responder->json(nullptr);
}

}  // namespace shell::cmd
