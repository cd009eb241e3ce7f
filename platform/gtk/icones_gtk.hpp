#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/gobjeto.hpp"

// The app's icon as the desktop shows it: by name from the icon theme once installed,
// else from the PNG files compiled in. Main thread.
namespace plataforma::gtk {

// Whether the desktop's icon theme has an icon named after the identifier.
bool icone_no_tema(const std::string& identificador);

// The PNG files decoded, in their order; one that does not decode is left out.
std::vector<Ref<GdkPixbuf>> decodificar_icones(const std::vector<std::string_view>& pngs);

// The smallest icon at least `lado` pixels wide, else the largest; none without icons.
GdkPixbuf* icone_com_lado(const std::vector<Ref<GdkPixbuf>>& icones, int lado);

}  // namespace plataforma::gtk
