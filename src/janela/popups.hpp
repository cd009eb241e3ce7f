#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/janela.hpp"
#include "platform/url.hpp"
#include "platform/webview.hpp"

namespace velkora {

// Outside sites whose secure pages, and those of their subdomains, may open inside
// the client: sign-in and sharing windows of the networks the service publishes to.
inline constexpr std::array<std::string_view, 6> kHostsExternos = {
    "facebook.com", "instagram.com", "linkedin.com", "tiktok.com", "youtube.com", "google.com",
};

enum class DestinoJanela { Popup, Fora, Nenhum };
// Where a page's request for a new window goes: an in-app pop-up, or the system's
// default application.
// Any thread.
DestinoJanela decidir_pedido_janela(const plataforma::Url& url);

// Pop-up windows open at once; a further request opens nothing until one closes.
inline constexpr std::size_t kMaximoPopups = 8;
// What a request gets, as a browser's pop-up blocker answers it: only the page's user
// opens a window or an outside application, and only so many pop-ups at a time. A
// refused request is dropped silently (Nenhum). Fora still takes abrir_fora's launch rule.
// Any thread.
DestinoJanela atender_pedido_janela(const plataforma::Url& url, bool do_usuario, std::size_t popups_abertos);

// Labels of pop-up windows are numbered for the life of the process, from 1.
inline std::atomic<std::uint64_t> contador_janelas{1};
// Any thread.
std::string proximo_rotulo_janela();

// The main window's new-window handler: a pop-up window, or none when the address
// went to the default application.
// Main thread.
plataforma::Janela* ao_pedir_janela(plataforma::WebView& webview, const std::string& url,
                                    plataforma::CaracteristicasJanela caracteristicas);
// The pop-up windows' handler: never a window of their own; a request the user made
// goes to the default application.
// Main thread.
plataforma::Janela* recusar_nova_janela(plataforma::WebView& webview, const std::string& url,
                                        const plataforma::CaracteristicasJanela& caracteristicas);

}  // namespace velkora
