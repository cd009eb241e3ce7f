/*
 * Thin wrappers over the platform notifier: notificar never plays a sound, and notificar_aviso
 * attaches kSomAviso only for Som::Tocar.
 */
#include "avisos/notificar.hpp"

namespace velkora {

void notificar(plataforma::Aplicacao& app, const std::string& titulo, const std::string& corpo) {
    app.notificar(titulo, corpo, std::nullopt);
}

void notificar_aviso(plataforma::Aplicacao& app, const std::string& titulo, const std::string& corpo,
                     Som som) {
    app.notificar(titulo, corpo, som == Som::Tocar ? std::optional<std::string>(kSomAviso) : std::nullopt);
}

}  // namespace velkora
