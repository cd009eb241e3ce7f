#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"
#include "platform/webview.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

using Instante = std::chrono::steady_clock::time_point;

// Page handlers, the user agent and outside addresses.
// Any thread.
std::string montar_user_agent(Sabor sabor, std::string_view versao);

// A page's request to hand an address to the desktop (the browser, the mail client). Every
// road a page has to the desktop asks this one rule; a refusal is silent.
enum class Lancamento {
    Abrir,
    SemGesto,    // no press of the person behind the request, or none of late
    GestoGasto,  // that press has launched an application already
    Demais,      // kMaximoLancamentos launches in the last kJanelaLancamentos
};
// Launches for pages: a click launches at most one, and a few clicks only so many.
inline constexpr std::size_t kMaximoLancamentos = 3;
inline constexpr std::chrono::seconds kJanelaLancamentos{10};
// How long a press counts as the person's answer, about as long as a browser keeps a
// click's activation.
inline constexpr std::chrono::seconds kGestoRecente{5};
// What pages have launched: main thread, in the state registry.
struct Lancamentos {
    // Presses are numbered in order: this one and any before it are spent.
    std::uint64_t serial_gasto = 0;
    // When the launches came, oldest first.
    std::deque<Instante> vezes;
};
// The request needs the toolkit's word that the person is behind it (a page command, which
// has none, gives true) and a recent press of the person that no launch has spent.
// Any thread.
Lancamento decidir_lancamento(const plataforma::Gesto& gesto, const Lancamentos& feitos, Instante agora);

// Hands an http, https or mailto address to the desktop when decidir_lancamento lets it;
// any other address opens nothing and spends nothing.
// Main thread.
void abrir_fora(plataforma::Aplicacao& app, const plataforma::Url& url, const plataforma::Gesto& gesto);
// A mailto address rebuilt from its mail fields alone (to, cc, bcc, subject, body,
// in-reply-to, their names in any case, percent-encoded or not), in their order: each value
// decoded and encoded again, so nothing in it reads as a separator; line breaks dropped
// from the header fields and written as CR LF in the body. Every other parameter and the
// fragment go. None when the address before "?" decodes to a "?", CR or LF.
// Any thread.
std::optional<std::string> mailto_so_campos(std::string_view texto);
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
inline constexpr std::chrono::seconds kJanelaQuedas{60};
inline constexpr std::size_t kMaximoQuedas = 3;
// quedas: the deaths of the last minute, oldest first; this one is added and older ones dropped.
// Any thread.
Recuperacao decidir_recuperacao(std::deque<Instante>& quedas, Instante agora);
// Main thread; the main window's record of deaths lives in the state registry.
void ao_cair_processo(plataforma::WebView& webview);

}  // namespace velkora
