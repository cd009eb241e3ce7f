#include "lib/permissoes.hpp"

#include <algorithm>
#include <array>

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"

namespace velkora {
namespace {

// Commands granted to local pages and to the service's pages.
constexpr std::array<std::string_view, 7> kComandosAmbos = {
    "abrir_externo", "atualizacao_instalar", "atualizacao_verificar", "cor_topo", "estado", "prefs_salvar",
    "sair",
};
// Commands only the entry page may call.
constexpr std::array<std::string_view, 2> kComandosSoLocais = {"abrir", "entrar"};

Concessao local() { return {{std::string(plataforma::janela_principal())}, {}, std::nullopt}; }

Concessao remota(std::string padrao) {
    return {{std::string(plataforma::janela_principal())}, {}, std::move(padrao)};
}

// The origin with "www." before its host, e.g. https://www.velkora.com.br/.
std::string com_www(std::string_view base) {
    std::string r(base);
    auto fim_esquema = r.find("://");
    if (fim_esquema != std::string::npos) r.insert(fim_esquema + 3, "www.");
    return r;
}

bool contem(const std::vector<std::string>& padroes, std::string_view rotulo) {
    return std::find(padroes.begin(), padroes.end(), rotulo) != padroes.end();
}

// Scheme, host and port exactly as the pattern writes them (an absent port is the
// scheme's default); the pattern's path may end in "*" for any rest. Query and
// fragment are not constrained.
bool casa_padrao(std::string_view padrao, std::string_view endereco) {
    auto p = plataforma::Url::analisar(padrao);
    auto u = plataforma::Url::analisar(endereco);
    if (!p || !u) return false;
    if (p->esquema() != u->esquema() || p->host() != u->host() || p->porta_efetiva() != u->porta_efetiva()) {
        return false;
    }
    std::string_view caminho = p->caminho();
    if (!caminho.empty() && caminho.back() == '*') {
        caminho.remove_suffix(1);
        return u->caminho().starts_with(caminho);
    }
    return u->caminho() == caminho;
}

bool casa_concessao(const Concessao& c, const Chamador& chamador) {
    if (!contem(c.janelas, chamador.janela) && !contem(c.webviews, chamador.webview)) return false;
    if (!c.padrao_remoto) return chamador.pagina_local;
    return !chamador.pagina_local && casa_padrao(*c.padrao_remoto, chamador.url_pagina);
}

}  // namespace

// Only the shell's event commands are callable by pages besides the client's own
// ten; menu, window, tray and the other core families are not exposed to pages at
// all, so they have no entries (a missing key is refused).
TabelaPermissoes tabela_permissoes(std::string_view base) {
    const std::string servico = std::string(base) + "*";
    const std::string servico_www = com_www(base) + "*";
    const std::vector<Concessao> ambos = {local(), local(), remota(servico), remota(servico_www)};

    TabelaPermissoes t;
    for (auto c : kComandosAmbos) t.emplace(c, ambos);
    for (auto c : kComandosSoLocais) t.emplace(c, std::vector<Concessao>{local()});
    // Not named by the local capability, so only its remote grant covers local pages.
    t.emplace("revelar", std::vector<Concessao>{local(), remota(servico), remota(servico_www)});
    t.emplace(kChaveOuvir, ambos);
    t.emplace(kChaveDeixarDeOuvir, ambos);
    t.emplace(kChaveEmitir, std::vector<Concessao>{local()});
    t.emplace(kChaveEmitirPara, std::vector<Concessao>{local()});
    return t;
}

bool permitido(const TabelaPermissoes& tabela, std::string_view chave, const Chamador& chamador) {
    auto it = tabela.find(std::string(chave));
    if (it == tabela.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Concessao& c) { return casa_concessao(c, chamador); });
}

}  // namespace velkora
