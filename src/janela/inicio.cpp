/*
 * Builds the addresses and the remember cookie the client starts from, and drives the main window
 * to them. Addresses resolve against either the local scheme's root or the service base. The entry
 * points callable from any thread post their window work with no_principal. That posted work looks
 * up the main window again and does nothing if it is gone. ir_para_inicio picks the entry page
 * when no token is stored. Otherwise it opens the service start page after clearing PHPSESSID and
 * setting the remember cookie.
 */
#include "janela/inicio.hpp"

#include <fmt/format.h>

#include "avisos/contagem.hpp"
#include "comandos/estado.hpp"
#include "comandos/sessao.hpp"
#include "janela/guarda.hpp"

namespace velkora {

plataforma::Url url_local(std::string_view relativo) {
    auto raiz = plataforma::Url::analisar(std::string(kEsquemaLocal) + "://localhost/");
    // The root is built from a constant, so a parse failure here is fatal rather than returned.
    if (!raiz) fatal("url local");
    auto url = raiz->resolver(relativo);
    if (!url) fatal("url local");
    return std::move(*url);
}

plataforma::Url endereco_entrada(std::string_view motivo) {
    return url_local(fmt::format("index.html?motivo={0}", motivo));
}

plataforma::Url endereco_inicio(Sabor sabor) {
    std::string_view caminho = dados(sabor).inicio;
    while (caminho.starts_with('/')) caminho.remove_prefix(1);
    auto url = url_base().resolver(caminho);
    if (!url) fatal("inicio");
    return std::move(*url);
}

std::chrono::system_clock::time_point expiracao_cookie(std::chrono::system_clock::time_point agora) {
    // 3650 days is about ten years.
    return agora + std::chrono::days(3650);
}

plataforma::Cookie cookie_lembrar(const plataforma::Url& inicio, const std::string& token,
                                  std::chrono::system_clock::time_point agora) {
    const bool https = inicio.esquema() == "https";
    const std::string host = inicio.host().empty() ? "localhost" : inicio.host();
    plataforma::Cookie c;
    c.nome = "remember_token";
    c.valor = token;
    // Over https the domain is ".host", so subdomains share the cookie, and the cookie is marked
    // secure. Over http it is a host-only cookie.
    c.dominio = https ? "." + host : host;
    c.caminho = "/";
    c.expira = expiracao_cookie(agora);
    c.seguro = https;
    c.http_only = true;
    c.same_site = plataforma::Cookie::SameSite::Lax;
    return c;
}

void mostrar_entrada(plataforma::Aplicacao& app, std::string_view motivo) {
    auto endereco = endereco_entrada(motivo).texto();
    // The address is captured by value because the lambda runs later on the main thread.
    app.no_principal([&app, endereco] { navegar_principal(app, endereco); });
}

void navegar_principal(plataforma::Aplicacao& app, const std::string& endereco) {
    if (auto* janela = app.janela(plataforma::janela_principal())) janela->webview().navegar(endereco);
}

void voltar_para_entrada(plataforma::Aplicacao& app, std::string_view motivo) {
    auto endereco = endereco_entrada(motivo).texto();
    app.no_principal([&app, endereco] { limpar_e_navegar(app, endereco); });
    // The count is reset on the calling thread straight away, not inside the posted work.
    mostrar_contagem(app, 0);
}

void limpar_e_navegar(plataforma::Aplicacao& app, const std::string& endereco) {
    auto* janela = app.janela(plataforma::janela_principal());
    if (!janela) return;
    // Site data is cleared before navigating, so the entry page starts without the old session.
    janela->webview().limpar_dados();
    janela->definir_contagem(std::nullopt);
    janela->webview().navegar(endereco);
}

void ir_para_inicio(plataforma::Aplicacao& app) {
    auto token = ler_token(app.estado<Estado>());
    if (!token) {
        mostrar_entrada(app, "");
        return;
    }
    auto inicio = endereco_inicio(app.estado<Estado>().sabor);
    app.no_principal([&app, inicio, t = std::move(*token)] { gravar_cookies_e_navegar(app, inicio, t); });
}

void gravar_cookies_e_navegar(plataforma::Aplicacao& app, const plataforma::Url& inicio,
                              const std::string& token) {
    auto* janela = app.janela(plataforma::janela_principal());
    if (!janela) return;
    auto& webview = janela->webview();
    const std::string host = inicio.host().empty() ? "localhost" : inicio.host();
    // PHPSESSID may be stored under the bare host or under the dotted host, so both are deleted.
    for (const auto& dominio : {host, "." + host}) {
        plataforma::Cookie sessao;
        sessao.nome = "PHPSESSID";
        sessao.dominio = dominio;
        sessao.caminho = "/";
        webview.apagar_cookie(sessao);
    }
    auto cookie = cookie_lembrar(inicio, token, std::chrono::system_clock::now());
    auto destino = inicio.texto();
    // The requests finish in the order asked: the set, its one retry, then the navigation.
    webview.gravar_cookie(cookie, [&app, cookie, destino](bool gravou) {
        // Navigation ignores the result, so a failed retry still navigates. If the window is gone
        // at retry time, nothing navigates.
        auto navegar = [&app, destino](bool) {
            if (auto* j = app.janela(plataforma::janela_principal())) j->webview().navegar(destino);
        };
        if (gravou) {
            navegar(true);
        } else if (auto* j = app.janela(plataforma::janela_principal())) {
            j->webview().gravar_cookie(cookie, navegar);
        }
    });
}

}  // namespace velkora
