#include "janela/desenho.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace velkora {

namespace {

// WebKit's own switches for compositing; whoever set one keeps what it does.
constexpr std::array<std::string_view, 2> kVariaveisDoUsuario = {"WEBKIT_DISABLE_COMPOSITING_MODE",
                                                                 "WEBKIT_FORCE_COMPOSITING_MODE"};

// Mesa's software rasterisers, as they name themselves in the renderer string.
constexpr std::array<std::string_view, 3> kSoftware = {"llvmpipe", "softpipe", "swrast"};

bool contem_sem_caixa(std::string texto, std::string_view parte) {
    std::ranges::transform(texto, texto.begin(), [](unsigned char c) { return std::tolower(c); });
    return texto.find(parte) != std::string::npos;
}

}  // namespace

plataforma::Aceleracao decidir_aceleracao(const plataforma::SondaDesenho& sonda) {
    using plataforma::Aceleracao;
    for (const auto& v : sonda.variaveis_webkit) {
        if (std::ranges::find(kVariaveisDoUsuario, v) != kVariaveisDoUsuario.end()) return Aceleracao::Padrao;
    }
    if (!sonda.no_de_render) return Aceleracao::Desligada;
    // A renderer that could not be read leaves the GPU's node to WebKit.
    if (!sonda.renderizador) return Aceleracao::Padrao;
    for (auto nome : kSoftware) {
        if (contem_sem_caixa(*sonda.renderizador, nome)) return Aceleracao::Desligada;
    }
    return Aceleracao::Padrao;
}

}  // namespace velkora
