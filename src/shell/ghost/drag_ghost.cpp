#include "shell/ghost/drag_ghost.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "framework/main_thread.h"

namespace shell {

namespace {

constexpr const char* kCardHead =
    "<!doctype html><meta charset=utf-8><style>html,body{margin:0;background:transparent;overflow:hidden}</style>";

// True while a ghost is meant to be shown; the follower runs while it is.
std::atomic<bool> ghost_active{false};

bool stays_unencoded(unsigned char c) {
  static constexpr std::string_view kKept = "-_.~:/;,=+()'!*";
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

void place_at_pointer(fw::WindowLayer& layer, GhostSpot* last) {
  fw::PointerPosition pointer = layer.pointer_position();
  if (!pointer.point || !layer.has_window(kGhostLabel)) return;
  GhostSpot spot = ghost_spot(*pointer.point);
  if (last && spot == *last) return;  // a resting pointer costs no window traffic
  layer.set_position(kGhostLabel, {static_cast<double>(spot.x), static_cast<double>(spot.y)});
  if (last) *last = spot;
}

// Main thread.
void show_ghost(fw::WindowLayer& layer, const std::string& html, fw::Size size) {
  if (!layer.has_window(kGhostLabel)) {
    std::string error = layer.create_overlay_window({kGhostLabel, "about:blank", kGhostDefaultSize});
    if (!error.empty()) {
      std::fprintf(stderr, "ghost: %s\n", error.c_str());
      return;
    }
  }
  layer.set_size(kGhostLabel, size);
  // The drop happens beneath the ghost: it must never catch the pointer.
  layer.set_ignore_pointer(kGhostLabel, true);
  layer.navigate_webview(kGhostLabel, ghost_card_url(html));
  place_at_pointer(layer, nullptr);
  layer.show(kGhostLabel);
}

// Main thread.
void hide_ghost(fw::WindowLayer& layer) {
  if (layer.has_window(kGhostLabel)) layer.hide(kGhostLabel);
}

void follow_drag_ghost(fw::WindowLayer& layer) {
  GhostSpot last{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  while (ghost_active.load()) {
    try {
      fw::run_on_main([&] {
        // Turned off while this step waited: the drag is over and its window may be gone.
        if (ghost_active.load()) place_at_pointer(layer, &last);
      });
    } catch (const fw::ClosedChannel&) {
      return;  // the main loop has ended
    }
    std::this_thread::sleep_for(kGhostFollowInterval);
  }
}

}  // namespace

std::string ghost_card_url(const std::string& html) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string page = std::string(kCardHead) + html;
  std::string url = "data:text/html;charset=utf-8,";
  url.reserve(url.size() + page.size() * 3);
  for (unsigned char c : page) {
    if (stays_unencoded(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::int32_t saturating_int32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
  if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

GhostSpot ghost_spot(fw::Point pointer) {
  return {saturating_int32(pointer.x + kGhostOffsetX), saturating_int32(pointer.y + kGhostOffsetY)};
}

void drag_ghost_on(fw::WindowLayer& layer, const std::string& html, fw::Size size) {
  fw::run_on_main([&] { show_ghost(layer, html, size); });
  // Set only once the ghost is placed, so the follower never races the first placement; a
  // follower still running from an earlier drag goes on serving this one.
  if (!ghost_active.exchange(true)) std::thread(follow_drag_ghost, std::ref(layer)).detach();
}

void drag_ghost_off(fw::WindowLayer& layer) {
  ghost_active.store(false);
  fw::run_on_main([&] { hide_ghost(layer); });
}

}  // namespace shell
