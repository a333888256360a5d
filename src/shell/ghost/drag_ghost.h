// The drag ghost: a picture of the dragged document (the card, HTML from the page) in a window
// of its own that follows the pointer, also outside the program's windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "framework/window_layer.h"

namespace shell {

inline constexpr const char* kGhostLabel = "ghost";
inline constexpr fw::Size kGhostDefaultSize{150, 200};
// The card sits right of and below the pointer (physical pixels), clear of where the tab drops.
inline constexpr std::int32_t kGhostOffsetX = 14, kGhostOffsetY = 18;
// How often the follower looks at the pointer: smooth to the eye, one query per cycle.
inline constexpr std::chrono::milliseconds kGhostFollowInterval{15};

// The card page as a data URL: a fixed head that makes the page transparent and unscrolled,
// then the card, percent-encoded byte by byte.
std::string ghost_card_url(const std::string& html);

// A window coordinate from a pointer coordinate: truncated toward zero, saturated at the 32-bit
// limits, 0 for not-a-number.
std::int32_t saturating_int32(double value);

struct GhostSpot {
  std::int32_t x, y;
  bool operator==(const GhostSpot&) const = default;
};
GhostSpot ghost_spot(fw::Point pointer);

// Shows the card at the pointer (the window made on first use) and starts the follower; the
// card and size replace those of a ghost already shown. From a worker thread.
void drag_ghost_on(fw::WindowLayer& layer, const std::string& html, fw::Size size);
// Stops the follower and hides the ghost. From a worker thread.
void drag_ghost_off(fw::WindowLayer& layer);

}  // namespace shell
