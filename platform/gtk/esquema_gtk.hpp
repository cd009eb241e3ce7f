#pragma once

#include <webkit2/webkit2.h>

#include "platform/construtor.hpp"

namespace plataforma::gtk {

// The scheme of the program's own pages.
inline constexpr const char* kEsquema = "velkora";

// Serves the local scheme from the program's assets, as a secure, CORS-enabled
// origin. The configuration outlives the context.
void registrar_esquema(WebKitWebContext* contexto, const ConfigPlataforma& config);

}  // namespace plataforma::gtk
