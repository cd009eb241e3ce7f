#pragma once

#include <string>
#include <string_view>

#include "platform/navegacao.hpp"
#include "platform/url.hpp"
#include "platform/webview.hpp"

namespace velkora {

// The local scheme that serves the embedded pages.
inline constexpr std::string_view kEsquemaLocal = "velkora";

// Whether a service path is one of the pages kept out of the client (home,
// sign-in, sign-up).
// Any thread.
bool caminho_bloqueado(std::string_view caminho);

enum class Decisao { Sim, Nao, Correio, Bloqueado };
// The pure part of the guard: what a URL gets, before side effects.
// Any thread.
Decisao decidir_navegacao(const plataforma::Url& url);

// The answer is the same for every frame; the mail client, the session check and the
// closing of a pop-up follow only the top frame's own navigations, and the mail client
// also the navigation's gesture.
// Main thread.
bool ao_navegar(plataforma::WebView& webview, const std::string& url,
                plataforma::Quadro quadro = plataforma::Quadro::Principal,
                const plataforma::Gesto& gesto = {});

}  // namespace velkora
