/*
 * Tests the command permission table built for one service origin. A key is allowed only from the
 * window labelled exactly "main", and only for the page kinds its group admits: the local entry
 * page, the service origin, or neither. The first test checks permitido over every key, page and
 * window label. Others show that the local flag, not the address, makes a page local, that a test
 * origin must match its scheme and port, and that the resolved table has the expected shape.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/permissoes.hpp"

namespace velkora {
namespace {

// The kind each sample address should be treated as. Outra covers every address that is neither
// the local page nor the service origin.
enum class Tipo { Local, Servico, Outra };

struct Pagina {
    std::string_view nome;
    std::string_view url;
    Tipo tipo;
};

// Page kinds for the production origin.
const Pagina kPaginas[] = {
    {"entrada local", "velkora://localhost/index.html", Tipo::Local},
    {"servico", "https://velkora.com.br/tandro/?a=1#topo", Tipo::Servico},
    {"servico raiz", "https://velkora.com.br", Tipo::Servico},
    {"servico www", "https://www.velkora.com.br/browse/", Tipo::Servico},
    {"servico porta padrao", "https://velkora.com.br:443/x", Tipo::Servico},
    {"servico maiusculas", "HTTPS://VELKORA.com.br/x", Tipo::Servico},
    {"servico na 8443", "https://velkora.com.br:8443/x", Tipo::Outra},
    {"servico por http", "http://velkora.com.br/x", Tipo::Outra},
    {"www por http", "http://www.velkora.com.br/x", Tipo::Outra},
    {"outro subdominio", "https://app.velkora.com.br/x", Tipo::Outra},
    {"www duplo", "https://www.www.velkora.com.br/x", Tipo::Outra},
    {"outro site", "https://exemplo.com/", Tipo::Outra},
    {"sufixo enganoso", "https://velkora.com.br.exemplo.com/", Tipo::Outra},
    {"usuario enganoso", "https://velkora.com.br@exemplo.com/", Tipo::Outra},
    {"caminho com o servico", "https://exemplo.com/https://velkora.com.br/", Tipo::Outra},
    {"endereco invalido", "nao e url", Tipo::Outra},
};

struct Grupo {
    std::vector<std::string_view> chaves;
    bool local;
    bool servico;
};

// Which page kinds each group of keys admits. The last group lists keys not in the table, which
// must be refused everywhere, including case and whitespace variants of real keys.
const Grupo kGrupos[] = {
    {{"abrir", "entrar"}, true, false},
    {{"abrir_externo", "atualizacao_instalar", "atualizacao_verificar", "cor_topo", "estado", "prefs_salvar",
      "sair", "revelar"},
     true,
     true},
    {{kChaveOuvir, kChaveDeixarDeOuvir}, true, true},
    {{kChaveEmitir, kChaveEmitirPara}, true, false},
    // Not in the table: a facility's command, a core family without page use, other spellings.
    {{"plugin:opener|open_url", "core:window|close", "core:menu|new", "ABRIR", "estado ", "", "ao_comando"},
     false,
     false},
};

TEST(Permissoes, comando_por_pagina_e_janela) {
    const auto tabela = tabela_permissoes("https://velkora.com.br/");
    for (const auto& g : kGrupos) {
        for (auto chave : g.chaves) {
            for (const auto& p : kPaginas) {
                // Only the exact label "main" passes; "Main" and the empty label are refused like
                // any other window.
                for (std::string_view janela : {"main", "janela-1", "Main", ""}) {
                    // Example: "entrar" from the service page in "main" is false, because that
                    // group allows local pages only.
                    const bool esperado = janela == "main" && ((p.tipo == Tipo::Local && g.local) ||
                                                               (p.tipo == Tipo::Servico && g.servico));
                    // The local flag comes from the page kind, so the row for the local entry page
                    // is the only one that claims to be local.
                    Chamador c{janela, janela, p.url, p.tipo == Tipo::Local};
                    EXPECT_EQ(permitido(tabela, chave, c), esperado)
                        << "chave=" << chave << " pagina=" << p.nome << " janela=" << janela;
                }
            }
        }
    }
}

TEST(Permissoes, pagina_remota_nunca_conta_como_local) {
    const auto tabela = tabela_permissoes("https://velkora.com.br/");
    // A service address reported as a network page does not get the local-only commands,
    // and a local page's flag is what admits it, not its address.
    EXPECT_FALSE(permitido(tabela, "entrar", {"main", "main", "https://velkora.com.br/", false}));
    // An empty address with the local flag set is still admitted.
    EXPECT_TRUE(permitido(tabela, "entrar", {"main", "main", "", true}));
    // The local page's own address without the flag is refused.
    EXPECT_FALSE(permitido(tabela, "entrar", {"main", "main", "velkora://localhost/index.html", false}));
}

TEST(Permissoes, origem_de_teste_com_porta) {
    const auto tabela = tabela_permissoes("http://127.0.0.1:18931/");
    struct Caso {
        std::string_view url;
        bool servico;
    };
    const Caso casos[] = {
        {"http://127.0.0.1:18931/tandro/", true}, {"http://127.0.0.1:18931", true},
        {"http://127.0.0.1/tandro/", false},      {"http://127.0.0.1:18932/", false},
        {"https://127.0.0.1:18931/", false},      {"http://localhost:18931/", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(permitido(tabela, "estado", {"main", "main", c.url, false}), c.servico) << c.url;
        EXPECT_FALSE(permitido(tabela, "abrir", {"main", "main", c.url, false})) << c.url;
    }
}

TEST(Permissoes, tabela_resolvida) {
    const auto tabela = tabela_permissoes("https://velkora.com.br/");
    // 14 is the count of keys across the four allowed groups: 2 + 8 + 2 + 2.
    EXPECT_EQ(tabela.size(), 14u);
    const std::set<std::string> remotos = {"https://velkora.com.br/*", "https://www.velkora.com.br/*"};
    for (const auto& [chave, concessoes] : tabela) {
        std::set<std::string> padroes;
        size_t locais = 0;
        for (const auto& c : concessoes) {
            // Every grant is limited to the "main" window and carries no webview list.
            EXPECT_EQ(c.janelas, std::vector<std::string>{"main"}) << chave;
            EXPECT_TRUE(c.webviews.empty()) << chave;
            if (c.padrao_remoto)
                padroes.insert(*c.padrao_remoto);
            else
                ++locais;
        }
        // "revelar" has one local grant plus both remote patterns. Local-only keys have a single
        // grant, and every other key has two local grants plus the service origin and its www
        // form.
        if (chave == "revelar") {
            EXPECT_EQ(locais, 1u);
            EXPECT_EQ(padroes, remotos);
        } else if (padroes.empty()) {
            EXPECT_EQ(concessoes.size(), 1u) << chave;
        } else {
            EXPECT_EQ(locais, 2u) << chave;
            EXPECT_EQ(padroes, remotos) << chave;
        }
    }
}

}  // namespace
}  // namespace velkora
