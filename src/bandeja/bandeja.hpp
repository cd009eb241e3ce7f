#pragma once

#include <vector>

#include "base/resultado.hpp"
#include "comandos/ganchos.hpp"
#include "platform/aplicacao.hpp"
#include "platform/menu.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// The tray menu's ten entries in order, the two switches marked as given.
// Any thread.
std::vector<plataforma::ItemMenu> montar_menu_bandeja(Sabor sabor, bool avisos, bool ao_ligar);

// Builds the tray icon and registers ItensBandeja; the caller drops a failure.
// Main thread.
Resultado<void> criar_bandeja(plataforma::Aplicacao& app);

}  // namespace velkora
