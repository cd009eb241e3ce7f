#pragma once

#include <string>

#include "comandos/perfil.hpp"

namespace teste::queda {

// The two versions the saver alternates between; the second is much longer, so a torn or
// half-written file can never pass for either.
inline velkora::Perfil perfil_versao(int versao) {
    velkora::Perfil p;
    if (versao == 0) {
        p.ultimo_email = "a@exemplo.com";
        return p;
    }
    p.usuario =
        velkora::Usuario{42, std::string(48 * 1024, 'n'), "b@exemplo.com", "https://exemplo.com/f.png"};
    p.prefs.som = false;
    p.zoom = 1.25;
    p.avisou_bandeja = true;
    p.ultimo_email = "b@exemplo.com";
    return p;
}

inline std::string token_versao(int versao) {
    return versao == 0 ? "1_1_0123456789abcdef0123456789abcdef"
                       : "98765432109876543210_123456789012_fedcba9876543210fedcba9876543210";
}

}  // namespace teste::queda
