#pragma once

#include <functional>
#include <vector>

#include "base/resultado.hpp"
#include "platform/aplicacao.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// The tray's two check items, registered only when the tray was built.
struct ItensBandeja {
    std::function<void(bool)> marcar_avisos;
    std::function<void(bool)> marcar_ao_ligar;
};

// The tray menu's ten entries in order, the two switches marked as given.
std::vector<plataforma::ItemMenu> montar_menu_bandeja(Sabor sabor, bool avisos, bool ao_ligar);

// Builds the tray icon and registers ItensBandeja; the caller drops a failure.
Resultado<void> criar_bandeja(plataforma::Aplicacao& app);

// Sets the check mark of the tray item "avisos"; nothing without a tray. Any thread.
void marcar_avisos(plataforma::Aplicacao& app, bool marcado);

}  // namespace velkora
