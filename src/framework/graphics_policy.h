// Whether the web views may composite their pages through OpenGL. Compositing through an OpenGL
// that is drawn in software (Mesa's llvmpipe, on machines without a graphics device or when
// software GL is forced) makes every frame of a long document cost a tenth of a second or more;
// painting without compositing is several times faster there.
#pragma once

#include <string>
#include <vector>

namespace fw {

// What decides it, as read from the machine.
struct GraphicsFacts {
  std::string libgl_always_software;       // LIBGL_ALWAYS_SOFTWARE
  std::string gallium_driver;              // GALLIUM_DRIVER
  std::vector<std::string> render_drivers;  // kernel drivers of /dev/dri/renderD* nodes
  bool nvidia_device = false;              // /dev/nvidiactl (the proprietary driver has no render node)
};

GraphicsFacts read_graphics_facts();

// True when OpenGL here can only be drawn in software.
bool gl_is_software(const GraphicsFacts& facts);

}  // namespace fw
