#pragma once

#include <string>

#include "avisos/ciclo.hpp"
#include "platform/aplicacao.hpp"

namespace velkora {

// The system sound of the notices; the platform maps it to its own sound theme.
inline constexpr const char* kSomAviso = "Glass";

// A desktop notification without sound; a failure to show it is ignored.
// Any thread.
void notificar(plataforma::Aplicacao& app, const std::string& titulo, const std::string& corpo);

// A notice of the notices loop, with the sound "Glass" when asked.
// Any thread.
void notificar_aviso(plataforma::Aplicacao& app, const std::string& titulo, const std::string& corpo,
                     Som som);

}  // namespace velkora
