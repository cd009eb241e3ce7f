#include "avisos/notificar.hpp"

namespace velkora {

void notificar(plataforma::Aplicacao& app, const std::string& titulo, const std::string& corpo) {
    app.notificar(titulo, corpo, std::nullopt);
}

}  // namespace velkora
