#pragma once

#include "platform/desenho.hpp"

namespace velkora {

// Any thread. GL drawn in software costs many cores for any page with motion, and
// drawing without acceleration far less: acceleration goes off where no GPU can be
// used, and stays WebKit's default elsewhere or where the person chose through
// WebKit's own variables.
plataforma::Aceleracao decidir_aceleracao(const plataforma::SondaDesenho& sonda);

}  // namespace velkora
