#pragma once

#include <webkit2/webkit2.h>

namespace plataforma::gtk {

class AplicacaoGtk;

// Hands every download started in a window's web view to that window's handler.
void conectar_downloads(AplicacaoGtk& app, WebKitWebContext* contexto);

}  // namespace plataforma::gtk
