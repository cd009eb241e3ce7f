#pragma once

#include <string_view>

namespace plataforma {

// Whether a login entry (an XDG autostart desktop entry, as text) starts the program:
// the desktop skips one that says Hidden=true or X-GNOME-Autostart-enabled=false, and
// one it cannot read as a desktop entry.
bool entrada_inicio_ligada(std::string_view conteudo);

}  // namespace plataforma
