/*
 * Decides whether OpenGL would be drawn by the processor. read_graphics_facts gathers environment
 * variables and device nodes without judging them; gl_is_software then decides from those facts
 * alone and does not touch the machine.
 */
#include "framework/graphics_policy.h"

#include <cstdlib>
#include <filesystem>

namespace fw {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool truthy(const std::string& value) { return !value.empty() && value != "0" && value != "false"; }

// Kernel drivers that offer a render node without any hardware to draw with.
bool draws_in_software(const std::string& driver) { return driver == "vgem" || driver == "vkms"; }

}  // namespace

GraphicsFacts read_graphics_facts() {
  namespace fs = std::filesystem;
  GraphicsFacts facts;
  facts.libgl_always_software = env("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = env("GALLIUM_DRIVER");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) != 0) continue;
    const fs::path driver = fs::path("/sys/class/drm") / name / "device/driver";
    std::error_code link_ec;
    // A link that cannot be read adds an empty name, which gl_is_software counts as hardware.
    facts.render_drivers.push_back(fs::read_symlink(driver, link_ec).filename().string());
  }
  facts.nvidia_device = fs::exists("/dev/nvidiactl", ec);
  return facts;
}

bool gl_is_software(const GraphicsFacts& facts) {
  if (truthy(facts.libgl_always_software)) return true;
  const std::string& gallium = facts.gallium_driver;
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr") return true;
  // Checked after the variables, so software forced by them wins even with this device present.
  if (facts.nvidia_device) return false;
  // One hardware driver is enough: "vgem" with "i915" answers false, while "vgem" alone or no node
  // answers true.
  for (const auto& driver : facts.render_drivers) {
    if (!draws_in_software(driver)) return false;
  }
  return true;
}

}  // namespace fw
