// The render program's registry: each file of this folder registers the windows
// and pictures it draws, and the program runs every registration (or those named
// on its command line) into a subfolder of the output folder named after it.
//
//   RYN_RENDER(control_panel) {      // folder is <output>/control_panel/, created
//       ...save PNGs into folder...
//       return ok;
//   }
#pragma once

#include <QString>

namespace render {

using RenderFunction = bool (*)(const QString& folder);

struct Registration {
    Registration(const char* name, RenderFunction function);
};

}  // namespace render

#define RYN_RENDER(name)                                                          \
    static bool ryn_render_##name(const QString& folder);                         \
    static const render::Registration ryn_render_reg_##name(#name, ryn_render_##name); \
    static bool ryn_render_##name(const QString& folder)
