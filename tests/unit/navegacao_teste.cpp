/*
 * Tests quadro_da_navegacao, which decides whether a navigation request belongs to the top
 * document or the shell (Principal) or to another frame (Outro). Each PedidoNavegacao gives, in
 * order, the referer, whether it is a redirect, whether the top document is loading, whether the
 * shell made it, and the top document's address.
 */
#include "platform/navegacao.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using plataforma::PedidoNavegacao;
using plataforma::Quadro;

// A referer counts when its origin matches the top document's scheme, host and effective port. An
// explicit :443 therefore matches, but a subdomain, http, another port or an unparsable referer
// does not. Without a referer only a redirect while the top is loading, or a shell request,
// counts. With no top document yet, only the shell does.
TEST(QuadroDaNavegacao, so_o_documento_do_topo_ou_a_shell_agem) {
    const std::string topo = "https://velkora.com.br/browse/painel";
    const struct {
        const char* caso;
        PedidoNavegacao pedido;
        Quadro esperado;
    } casos[] = {
        {"referer do próprio documento",
         {"https://velkora.com.br/browse/painel", false, false, false, topo},
         Quadro::Principal},
        {"referer só com a origem do topo",
         {"https://velkora.com.br/", false, false, false, topo},
         Quadro::Principal},
        {"porta padrão escrita",
         {"https://velkora.com.br:443/x", false, false, false, topo},
         Quadro::Principal},
        {"moldura de outro site", {"https://anuncios.example/", false, false, false, topo}, Quadro::Outro},
        {"subdomínio", {"https://www.velkora.com.br/", false, false, false, topo}, Quadro::Outro},
        {"outro esquema", {"http://velkora.com.br/", false, false, false, topo}, Quadro::Outro},
        {"outra porta", {"https://velkora.com.br:8443/", false, false, false, topo}, Quadro::Outro},
        {"referer inválido", {"nada", false, false, false, topo}, Quadro::Outro},
        {"sem referer", {std::nullopt, false, false, false, topo}, Quadro::Outro},
        {"sem referer com o topo carregando", {std::nullopt, false, true, false, topo}, Quadro::Outro},
        {"redirecionamento do topo carregando", {std::nullopt, true, true, false, topo}, Quadro::Principal},
        {"redirecionamento com o topo parado", {std::nullopt, true, false, false, topo}, Quadro::Outro},
        {"pedido da shell", {std::nullopt, false, false, true, topo}, Quadro::Principal},
        {"pedido da shell antes do primeiro documento",
         {std::nullopt, false, false, true, ""},
         Quadro::Principal},
        {"nenhum documento ainda", {"https://velkora.com.br/", false, false, false, ""}, Quadro::Outro},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::quadro_da_navegacao(c.pedido), c.esperado) << c.caso;
}

}  // namespace
