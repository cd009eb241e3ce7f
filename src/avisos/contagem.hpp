#pragma once

#include <cstdint>

#include "platform/aplicacao.hpp"

namespace velkora {

// The unread count on the badge and in the tray tooltip.
void mostrar_contagem(plataforma::Aplicacao& app, std::int64_t contagem);

}  // namespace velkora
