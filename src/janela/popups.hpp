#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"

namespace velkora {

// Outside sites whose secure pages, and those of their subdomains, may open inside
// the client: sign-in and sharing windows of the networks the service publishes to.
inline constexpr std::array<std::string_view, 6> kHostsExternos = {
    "facebook.com", "instagram.com", "linkedin.com", "tiktok.com", "youtube.com", "google.com",
};

enum class DestinoJanela { Popup, Fora };
// Where a page's request for a new window goes: an in-app pop-up, or the system's
// default application.
// Any thread.
DestinoJanela decidir_pedido_janela(const plataforma::Url& url);

// Labels of pop-up windows are numbered for the life of the process, from 1.
inline std::atomic<std::uint64_t> contador_janelas{1};
// Any thread.
std::string proximo_rotulo_janela();

// The main window's new-window handler: a pop-up window, or none when the address
// went to the default application.
// Main thread.
plataforma::Janela* ao_pedir_janela(plataforma::WebView& webview, const std::string& url,
                                    plataforma::CaracteristicasJanela caracteristicas);
// The pop-up windows' handler: never a window of their own.
// Main thread.
plataforma::Janela* recusar_nova_janela(plataforma::WebView& webview, const std::string& url,
                                        plataforma::CaracteristicasJanela caracteristicas);

}  // namespace velkora
