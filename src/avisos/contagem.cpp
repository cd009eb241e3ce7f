#include "avisos/contagem.hpp"

namespace velkora {

void mostrar_contagem(plataforma::Aplicacao& app, std::int64_t contagem) {
    app.no_principal([&app, contagem] {
        if (auto* janela = app.janela("main")) {
            janela->definir_contagem(contagem > 0 ? std::optional<std::int64_t>(contagem) : std::nullopt);
        }
    });
}

}  // namespace velkora
