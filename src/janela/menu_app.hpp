#pragma once

#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "platform/aplicacao.hpp"
#include "platform/menu.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// The six submenus of the application menu, in order, for the flavour and version.
// Any thread.
std::vector<plataforma::ItemMenu> montar_menu_app(Sabor sabor, const std::string& versao);

// Builds the menu and installs it as the application's menu; the first failure fails
// the setup step.
// Main thread.
Resultado<void> criar_menu_app(plataforma::Aplicacao& app);

}  // namespace velkora
