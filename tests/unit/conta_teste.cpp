/*
 * Tests the sign-in pieces that need no service. validar_entrada checks e-mail and password
 * lengths in bytes. entrar trims the e-mail before validating and rejects without changing the
 * token or profile. contar_sucesso counts successes within a 30-second window kept in an optional
 * GuardaSessao. Each case calls the function directly, and the window tests pass explicit
 * steady_clock times.
 */
#include "comandos/conta.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fixture_app.hpp"

namespace velkora {
namespace {

using namespace std::chrono_literals;

// The exact rejection texts validar_entrada returns for a bad e-mail and a bad password.
const std::string kEmail = "Digite o seu e-mail.";
const std::string kSenha = "Digite a sua senha.";

std::string repetir(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The e-mail must be 6 to 190 bytes and contain an @ anywhere. "é" is 2 bytes, so 94 of them plus
// "@x" makes 190 and passes, while 95 plus "@" makes 191 and fails. The password must be 1 to 256
// bytes, so 128 "ã" pass and one more byte fails. The e-mail is checked first.
TEST(ValidarEntrada, limites_em_bytes) {
    const struct {
        std::string email;
        std::string senha;
        std::optional<std::string> rejeicao;
    } casos[] = {
        {"a@b.cd", "x", std::nullopt},
        {"a@b.c", "x", kEmail},
        {"a@" + std::string(188, 'b'), "x", std::nullopt},
        {"a@" + std::string(189, 'b'), "x", kEmail},
        // 96 letters, but 191 bytes in UTF-8
        {repetir("é", 95) + "@", "x", kEmail},
        {repetir("é", 96) + "@", "x", kEmail},
        {repetir("é", 94) + "@x", "x", std::nullopt},
        {"abcdefgh", "x", kEmail},
        {"@abcde", "x", std::nullopt},
        {"abcde@", "x", std::nullopt},
        {"a@@bcd", "x", std::nullopt},
        {"a@b.cd", "", kSenha},
        {"a@b.cd", "   ", std::nullopt},
        {"a@b.cd", std::string(256, 's'), std::nullopt},
        {"a@b.cd", std::string(257, 's'), kSenha},
        {"a@b.cd", repetir("ã", 128), std::nullopt},
        {"a@b.cd", repetir("ã", 128) + "x", kSenha},
        {"", "", kEmail},
        {"x", std::string(300, 's'), kEmail},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(validar_entrada(c.email, c.senha), c.rejeicao)
            << c.email.size() << " bytes de e-mail, " << c.senha.size() << " de senha";
    }
}

TEST(Entrar, o_email_e_aparado_antes_da_verificacao) {
    // Rejected before any request: the fixture has no HTTP client.
    unidade::AppTeste f;
    for (const std::string email : {"  a@b.c  ", "\n\ta@b.c\r\n",
                                    "\xC2\xA0"
                                    "a@b.c"
                                    "\xE3\x80\x80",
                                    "      "}) {
        auto r = entrar(f.app, email, "senha");
        ASSERT_FALSE(r) << email;
        EXPECT_EQ(r.erro(), kEmail);
    }
    // This e-mail is valid once trimmed, so the password check is reached.
    auto r = entrar(f.app, "  a@b.cd  ", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.erro(), kSenha);
    EXPECT_FALSE(f.estado->token.copia().has_value());
    EXPECT_EQ(f.estado->perfil.copia(), Perfil{});
}

// The window opens at the first call. A call exactly 30.0 s after it starts a new window at 1,
// while 29.9 s still counts on. Two calls at the same instant both count.
TEST(ContarSucesso, janela_de_30_segundos) {
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<GuardaSessao> guarda;
    const struct {
        std::chrono::duration<double> quando;
        int contagem;
    } passos[] = {
        {0s, 1},          {5s, 2},          {10s, 3},           {20s, 4},
        {25s, 5},         {31s, 1},  // a new window from here
        {31s + 29.9s, 2}, {31s + 30.0s, 1}, {61s + 29.999s, 2}, {61s + 29.999s, 3},
    };
    for (const auto& p : passos) {
        const auto agora = t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(p.quando);
        EXPECT_EQ(contar_sucesso(guarda, agora), p.contagem) << p.quando.count() << " s";
        ASSERT_TRUE(guarda);
        EXPECT_EQ(guarda->contagem, p.contagem);
    }
}

// 300 calls within 300 ms never reset the count, which stays at 4 or more, and desde stays at the
// first call.
TEST(ContarSucesso, nao_volta_a_zero_dentro_da_janela) {
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<GuardaSessao> guarda;
    int ultima = 0;
    for (int i = 0; i < 300; ++i) ultima = contar_sucesso(guarda, t0 + std::chrono::milliseconds(i));
    EXPECT_GE(ultima, 4);
    EXPECT_EQ(guarda->desde, t0);
}

}  // namespace
}  // namespace velkora
