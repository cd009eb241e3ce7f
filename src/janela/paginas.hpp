#pragma once

#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// Page handlers, the user agent and outside addresses.
std::string montar_user_agent(Sabor sabor, std::string_view versao);
void abrir_fora(plataforma::Aplicacao& app, const plataforma::Url& url);
void ao_carregar_pagina(plataforma::WebView& webview, plataforma::EventoCarga evento, const std::string& url);
// Camera and microphone without a prompt only for a service document.
plataforma::RespostaMidia decidir_midia(plataforma::TipoMidia tipo, const std::string& documento);
plataforma::RespostaMidia ao_pedir_midia(plataforma::WebView& webview, plataforma::TipoMidia tipo);
void ao_mudar_titulo(plataforma::WebView& webview, const std::string& titulo);

}  // namespace velkora
