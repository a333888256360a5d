// Keyboard accelerators as the page writes them ("Shift+CmdOrCtrl+S", "F4", "CmdOrCtrl+="):
// modifiers joined by "+" and one key last.
#pragma once

#include <stdexcept>
#include <string>

namespace shell {

struct Accelerator {
  enum Modifier : unsigned { Ctrl = 1, Shift = 2, Alt = 4, Super = 8 };
  unsigned modifiers = 0;
  std::string key;  // a letter in upper case, a digit, a punctuation mark or a key name ("F4", "Space")

  bool operator==(const Accelerator&) const = default;
};

// An accelerator text that names no key, an unknown key or an unknown modifier.
struct AcceleratorError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Modifier names are read without regard to case; CmdOrCtrl is Ctrl on this desktop.
Accelerator parse_accelerator(const std::string& text);

}  // namespace shell
