#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"
#include "platform/webview.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// Local page addresses, resolved against the local scheme's root.
// Any thread.
plataforma::Url url_local(std::string_view relativo);
// Any thread.
plataforma::Url endereco_entrada(std::string_view motivo);
// BASE with the flavour's start path, its leading "/" removed.
// Any thread.
plataforma::Url endereco_inicio(Sabor sabor);

// 3650 whole days later, same time of day.
// Any thread.
std::chrono::system_clock::time_point expiracao_cookie(std::chrono::system_clock::time_point agora);
// Any thread.
plataforma::Cookie cookie_lembrar(const plataforma::Url& inicio, const std::string& token,
                                  std::chrono::system_clock::time_point agora);

// Any thread: the navigation is handed to the main thread.
void mostrar_entrada(plataforma::Aplicacao& app, std::string_view motivo);
// Main thread.
void navegar_principal(plataforma::Aplicacao& app, const std::string& endereco);
// Any thread: the window work is handed to the main thread.
void voltar_para_entrada(plataforma::Aplicacao& app, std::string_view motivo);
// Main thread.
void limpar_e_navegar(plataforma::Aplicacao& app, const std::string& endereco);
// Any thread: the cookies and the navigation are handed to the main thread.
void ir_para_inicio(plataforma::Aplicacao& app);
// Main thread.
void gravar_cookies_e_navegar(plataforma::Aplicacao& app, const plataforma::Url& inicio,
                              const std::string& token);

}  // namespace velkora
