#pragma once

#include <optional>
#include <string>

#include "platform/desenho.hpp"

namespace plataforma::gtk {

// Main thread, once GTK holds its display. Reads the environment and opens the render
// nodes (microseconds); only where a node opened does it ask the display's GL for its
// renderer, which loads the GL driver.
SondaDesenho sondar_desenho();

// The GL renderer the default display offers, through a context of no surface; none
// when EGL cannot make one there.
std::optional<std::string> renderizador_gl();

}  // namespace plataforma::gtk
