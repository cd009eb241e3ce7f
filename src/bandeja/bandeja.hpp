#pragma once

#include <functional>

#include "platform/aplicacao.hpp"

namespace velkora {

// The tray's two check items, registered only when the tray was built.
struct ItensBandeja {
    std::function<void(bool)> marcar_avisos;
    std::function<void(bool)> marcar_ao_ligar;
};

// Sets the check mark of the tray item "avisos"; nothing without a tray.
void marcar_avisos(plataforma::Aplicacao& app, bool marcado);

}  // namespace velkora
