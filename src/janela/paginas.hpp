#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"
#include "platform/webview.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// Page handlers, the user agent and outside addresses.
// Any thread.
std::string montar_user_agent(Sabor sabor, std::string_view versao);
// Any thread.
void abrir_fora(plataforma::Aplicacao& app, const plataforma::Url& url);
// A mailto address without its attach and attachment parameters (names in any case,
// percent-encoded or not); the others stay as they were, in their order.
// Any thread.
std::string mailto_sem_anexos(std::string_view texto);
// Main thread.
void ao_carregar_pagina(plataforma::WebView& webview, plataforma::EventoCarga evento, const std::string& url);
// Camera and microphone without a prompt only for a service document.
// Any thread.
plataforma::RespostaMidia decidir_midia(plataforma::TipoMidia tipo, const std::string& documento);
// Main thread.
plataforma::RespostaMidia ao_pedir_midia(plataforma::WebView& webview, plataforma::TipoMidia tipo);
// Main thread.
void ao_mudar_titulo(plataforma::WebView& webview, const std::string& titulo);

// The main window after its page's process died.
enum class Recuperacao {
    Recarregar,  // the page it showed
    Entrada,     // the entry page, which opens the service when signed in, as at start
    Desistir,    // too many deaths this minute: a page that kills its process must not loop
};
using Instante = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::seconds kJanelaQuedas{60};
inline constexpr std::size_t kMaximoQuedas = 3;
// quedas: the deaths of the last minute, oldest first; this one is added and older ones dropped.
// Any thread.
Recuperacao decidir_recuperacao(std::deque<Instante>& quedas, Instante agora);
// Main thread; the main window's record of deaths lives in the state registry.
void ao_cair_processo(plataforma::WebView& webview);

}  // namespace velkora
