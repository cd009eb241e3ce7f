/*
 * Checks the values compiled into the context returned by gerar_contexto and the helpers around
 * them. The product name, identifier and flavor must agree, and the version string must match its
 * parsed form. The updater plugin is read as an ordered JSON object, so key order is checked as
 * well as content. Every copy of the origin (the base URL, the contact and about pages, the remote
 * permission patterns, the page assets) must derive from config::BASE. A last test covers which
 * semantic version strings analisar accepts.
 */
#include "lib/contexto.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/ativos.hpp"
#include "sabor/sabor.hpp"

namespace velkora {
namespace {

TEST(Contexto, valores_compilados) {
    const Contexto c = gerar_contexto();
    EXPECT_EQ(c.nome_produto, "Velkora Tandrel");
    // The name is compared with the flavor table as well as with a literal, so the context cannot
    // drift from that table.
    EXPECT_EQ(c.nome_produto, dados(Sabor::Tandrel).nome);
    EXPECT_EQ(c.versao, "1.0.3");
    // The two trailing string fields of VersaoSemantica must be empty for a plain three-part
    // version.
    EXPECT_EQ(c.pacote.versao, (VersaoSemantica{1, 0, 3, "", ""}));
    EXPECT_EQ(c.pacote.nome_pacote, "velkora-desktop");
    EXPECT_EQ(c.pacote.descricao,
              "Apps da Velkora para computador: Velkora, Quillory PRO, Quillory IA e Tandrel");
    // Mapping the identifier back to a flavor proves it comes from the same flavor as the product
    // name.
    EXPECT_EQ(sabor_do_identificador(c.identificador), Sabor::Tandrel);
    EXPECT_TRUE(c.api_global);
    EXPECT_TRUE(c.congelar_prototipo);
    EXPECT_EQ(c.icone_padrao.size(), 4096u);
    EXPECT_EQ(c.icones_pacote.size(), 5u);

    // The updater's settings, in their order, with the endpoint stored whole.
    const auto& atualizador = c.plugins.at("updater");
    // items() walks the keys in stored order, and the expected list has exactly three entries, so
    // any extra or moved key fails.
    std::vector<std::string> chaves;
    for (const auto& [k, v] : atualizador.items()) chaves.push_back(k);
    EXPECT_EQ(chaves, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
    EXPECT_EQ(atualizador["endpoints"].size(), 1u);
    // The endpoint is built from config::BASE; the double-braced fields stay literally in the
    // stored string.
    EXPECT_EQ(
        atualizador["endpoints"][0].get<std::string>(),
        std::string(config::BASE) +
            "ajax/"
            "app.php?acao=atualizacao&app=tandrel&alvo={{target}}&arq={{arch}}&versao={{current_version}}");
    // Only the key's length is checked, not its content.
    EXPECT_EQ(atualizador["pubkey"].get<std::string>().size(), 152u);
    // The whole sub-object is compared, so any extra Windows setting also fails.
    EXPECT_EQ(atualizador["windows"], nlohmann::ordered_json({{"installMode", "passive"}}));
}

TEST(Contexto, toda_copia_da_origem_vem_da_mesma_base) {
    const std::string base = config::BASE;
    EXPECT_EQ(url_base().texto(), base);
    EXPECT_EQ(std::string(config::kPaginaContato), base + "contato/");
    // Appending "/" must give the base, so the base ends in a slash and the about link lacks one.
    EXPECT_EQ(std::string(config::kSiteSobre) + "/", base);
    EXPECT_EQ(std::string(config::kRotuloSiteSobre), url_base().host());
    const auto tabela = gerar_contexto().permissoes;
    const auto& estado = tabela.at("estado");
    std::vector<std::string> padroes;
    // Entries with no remote pattern are skipped; the patterns are collected in table order.
    for (const auto& g : estado) {
        if (g.padrao_remoto) padroes.push_back(*g.padrao_remoto);
    }
    const auto www = url_base().esquema() + "://www." + base.substr(base.find("://") + 3) + "*";
    EXPECT_EQ(padroes, (std::vector<std::string>{base + "*", www}));
}

TEST(Contexto, tabela_de_ativos_tem_as_quinze_chaves) {
    // Sorted first, so the test does not depend on the order chaves_ativos returns.
    auto chaves = chaves_ativos();
    std::sort(chaves.begin(), chaves.end());
    const std::vector<std::string> esperadas = {"/auth.css",
                                                "/cena.js",
                                                "/entrada.css",
                                                "/entrada.js",
                                                "/fontes/golos-text-latin-ext.woff2",
                                                "/fontes/golos-text-latin.woff2",
                                                "/fotos/Dalvo.jpg",
                                                "/fotos/Pemi.jpg",
                                                "/fotos/Semra.jpg",
                                                "/fotos/Torvic.jpg",
                                                "/icones/auto.png",
                                                "/icones/painel.png",
                                                "/icones/pro.png",
                                                "/icones/tandrel.png",
                                                "/index.html"};
    EXPECT_EQ(chaves, esperadas);
    // The pages carry the compiled origin, not a placeholder.
    auto script = buscar_ativo("/entrada.js");
    ASSERT_TRUE(script);
    // The placeholder token must be gone, and the base must appear quoted in single quotes, as it
    // was substituted at build time.
    EXPECT_EQ(script->find("@VELKORA_BASE@"), std::string::npos);
    EXPECT_NE(script->find(std::string("'") + config::BASE + "'"), std::string::npos);
}

TEST(Contexto, versao_semantica) {
    EXPECT_EQ(VersaoSemantica::analisar("1.0.3")->texto(), "1.0.3");
    EXPECT_EQ(VersaoSemantica::analisar("2.10.0-beta.1+7")->texto(), "2.10.0-beta.1+7");
    // Rejected inputs are: empty, one or two parts, a non-numeric part, a leading zero, an empty
    // part and a fourth part.
    for (const char* ruim : {"", "1", "1.0", "1.0.x", "01.0.3", "1..3", "1.0.3.4"}) {
        EXPECT_FALSE(VersaoSemantica::analisar(ruim)) << ruim;
    }
}

}  // namespace
}  // namespace velkora
