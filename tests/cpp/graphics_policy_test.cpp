/*
 * Checks the rule that decides from collected facts whether OpenGL would be drawn by software. The
 * facts are plain data filled in by each test, so the result does not depend on the machine that
 * runs it.
 */
#include <gtest/gtest.h>

#include "framework/graphics_policy.h"

namespace {

using fw::GraphicsFacts;
using fw::gl_is_software;

GraphicsFacts with_driver(const std::string& driver) {
  GraphicsFacts facts;
  facts.render_drivers = {driver};
  return facts;
}

TEST(GraphicsPolicy, OpenGlWithoutAGraphicsDeviceIsSoftware) {
  EXPECT_TRUE(gl_is_software(GraphicsFacts{}));
  // vgem and vkms are virtual kernel drivers: they offer a device but have no graphics hardware
  // behind it.
  EXPECT_TRUE(gl_is_software(with_driver("vgem")));
  EXPECT_TRUE(gl_is_software(with_driver("vkms")));
}

TEST(GraphicsPolicy, ARenderNodeOfARealDriverOrTheProprietaryDriverDraws) {
  EXPECT_FALSE(gl_is_software(with_driver("i915")));
  EXPECT_FALSE(gl_is_software(with_driver("amdgpu")));
  EXPECT_FALSE(gl_is_software(with_driver("")));  // a driver whose link can't be read counts as hardware
  GraphicsFacts nvidia;
  nvidia.nvidia_device = true;
  EXPECT_FALSE(gl_is_software(nvidia));
  // One real driver is enough, even when a virtual one is listed before it.
  GraphicsFacts mixed;
  mixed.render_drivers = {"vgem", "amdgpu"};
  EXPECT_FALSE(gl_is_software(mixed));
}

TEST(GraphicsPolicy, ForcedSoftwareGlWinsOverTheDevice) {
  for (const char* value : {"1", "true", "yes"}) {
    GraphicsFacts facts = with_driver("i915");
    facts.libgl_always_software = value;
    EXPECT_TRUE(gl_is_software(facts)) << value;
  }
  // Being set is not enough: an empty value, 0 and false leave the hardware in use.
  for (const char* value : {"", "0", "false"}) {
    GraphicsFacts facts = with_driver("i915");
    facts.libgl_always_software = value;
    EXPECT_FALSE(gl_is_software(facts)) << value;
  }
  // These name Mesa's software rasterizers, while radeonsi below is a hardware driver and changes
  // nothing.
  for (const char* driver : {"llvmpipe", "softpipe", "swr"}) {
    GraphicsFacts facts = with_driver("amdgpu");
    facts.gallium_driver = driver;
    EXPECT_TRUE(gl_is_software(facts)) << driver;
  }
  GraphicsFacts radeonsi = with_driver("amdgpu");
  radeonsi.gallium_driver = "radeonsi";
  EXPECT_FALSE(gl_is_software(radeonsi));
}

}  // namespace
