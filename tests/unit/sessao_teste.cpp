#include "comandos/sessao.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "base/arquivos.hpp"
#include "base/texto.hpp"
#include "comandos/estado.hpp"
#include "comandos/perfil.hpp"

namespace velkora {
namespace {

namespace fs = std::filesystem;

using teste::escrever_bytes;
using teste::ler_bytes;
using teste::PastaTemporaria;

const std::string kHex = "0123456789abcdef0123456789abcdef";
const std::string kToken = "1234567_42_" + kHex;

TEST(Token, formato_valido) {
    const struct {
        std::string texto;
        bool valido;
    } casos[] = {
        {kToken, true},
        {"1_1_" + kHex, true},
        {std::string(20, '9') + "_" + std::string(12, '9') + "_" + kHex, true},
        {std::string(21, '9') + "_1_" + kHex, false},
        {"1_" + std::string(13, '9') + "_" + kHex, false},
        {"1_1_" + kHex.substr(1), false},
        {"1_1_" + kHex + "a", false},
        {"1_1_0123456789ABCDEF0123456789abcdef", false},
        {"1_1_0123456789abcdeg0123456789abcdef", false},
        {kToken + "_1", false},
        {"1__1_" + kHex, false},
        {"1__" + kHex, false},
        {"_1_" + kHex, false},
        {"1_1_", false},
        {"1_1" + kHex, false},
        {" " + kToken, false},
        {kToken + "\n", false},
        {"1 _1_" + kHex, false},
        {"a_1_" + kHex, false},
        {"\xD9\xA1_1_" + kHex, false},  // ARABIC-INDIC DIGIT ONE is not an ASCII digit
        {"", false},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(token_valido(caso.texto), caso.valido) << caso.texto;
    }
}

TEST(SessaoTexto, aparar_espacos_unicode) {
    const struct {
        std::string entrada;
        std::string saida;
    } casos[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  a b  ", "a b"},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         "a"},
        {"\xC2\x85\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A"
         "a\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F",
         "a"},
        {"\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a"},  // ZERO WIDTH SPACE is not white space
        {"a\xC2\xA0", "a"},
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(aparar_espacos(caso.entrada), caso.saida) << caso.entrada;
    }
}

TEST(SessaoTexto, utf8_valido_recusa_formas_erradas) {
    EXPECT_TRUE(utf8_valido(""));
    EXPECT_TRUE(utf8_valido("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
    for (const char* ruim : {"\xFF", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                             "\xC3", "\xE4\xB8", "\xC3\x28"}) {
        EXPECT_FALSE(utf8_valido(ruim)) << ruim;
    }
}

// Each length's first and last scalar value.
TEST(SessaoTexto, anexar_utf8_nas_fronteiras_de_tamanho) {
    const struct {
        char32_t cp;
        std::string_view bytes;
    } casos[] = {
        {0x0, std::string_view("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& caso : casos) {
        std::string s = "a";
        anexar_utf8(s, caso.cp);
        EXPECT_EQ(s, "a" + std::string(caso.bytes)) << static_cast<unsigned>(caso.cp);
        EXPECT_TRUE(utf8_valido(s));
    }
}

class SessaoArquivo : public ::testing::Test {
protected:
    PastaTemporaria pasta;
    const fs::path sessao = pasta / "sessao";
};

TEST_F(SessaoArquivo, leitura_na_partida) {
    const struct {
        std::string conteudo;
        std::optional<std::string> token;
    } casos[] = {
        {kToken, kToken},
        {kToken + "\n", kToken},
        {"\r\n\t " + kToken + " \r\n", kToken},
        {"\xC2\xA0" + kToken + "\xE3\x80\x80", kToken},
        {"\xE2\x80\x8B" + kToken, std::nullopt},
        {kToken + "x", std::nullopt},
        {"", std::nullopt},
        {"\xFF" + kToken, std::nullopt},
        {kToken + "\n\xC3", std::nullopt},
    };
    for (const auto& caso : casos) {
        escrever_bytes(sessao, caso.conteudo);
        EXPECT_EQ(ler_sessao(sessao.string()), caso.token) << caso.conteudo;
        EXPECT_EQ(ler_bytes(sessao), caso.conteudo) << "the file is never changed";
    }
    fs::remove(sessao);
    EXPECT_EQ(ler_sessao(sessao.string()), std::nullopt);
}

// Only a regular file within the cap holds a session, whatever else at the name would say.
TEST_F(SessaoArquivo, so_um_arquivo_comum_guarda_a_sessao) {
    const struct {
        const char* nome;
        std::function<void(const fs::path& caminho)> plantar;
    } casos[] = {
        {"FIFO", [](const fs::path& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }},
        {"link para um token",
         [](const fs::path& c) {
             escrever_bytes(c.parent_path() / "alvo", kToken);
             fs::create_symlink(c.parent_path() / "alvo", c);
         }},
        {"token alem do limite",
         [](const fs::path& c) { escrever_bytes(c, kToken + std::string(kLimiteArquivo, ' ')); }},
        {"pasta", [](const fs::path& c) { fs::create_directory(c); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PastaTemporaria pasta_caso;
        const fs::path caminho = pasta_caso / "sessao";
        c.plantar(caminho);
        EXPECT_EQ(ler_sessao(caminho.string()), std::nullopt);
    }
}

TEST_F(SessaoArquivo, gravar_cria_arquivo_so_do_dono) {
    const fs::path caminho = pasta / "dados/app/sessao";
    const mode_t antiga = ::umask(022);
    gravar_sessao(caminho.string(), kToken);
    ::umask(antiga);
    EXPECT_EQ(ler_bytes(caminho), kToken);
    struct stat st {};
    ASSERT_EQ(::stat(caminho.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(pasta / "dados/app/sessao.tmp"));
    EXPECT_EQ(ler_sessao(caminho.string()), kToken);
}

TEST_F(SessaoArquivo, temporario_antigo_e_removido) {
    const fs::path temporario = pasta / "sessao.tmp";
    escrever_bytes(temporario,
                   "resto de uma escrita antiga, mais longo que o token " + std::string(100, 'x'));
    fs::permissions(temporario, fs::perms(0644));
    escrever_bytes(sessao, "velho");
    gravar_sessao(sessao.string(), kToken);
    EXPECT_EQ(ler_bytes(sessao), kToken);
    EXPECT_FALSE(fs::exists(temporario));
    struct stat st {};
    ASSERT_EQ(::stat(sessao.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SessaoArquivo, apagar_sem_arquivo_nao_faz_nada) {
    gravar_sessao(sessao.string(), std::nullopt);
    EXPECT_FALSE(fs::exists(sessao));
    EXPECT_TRUE(fs::is_empty(sessao.parent_path()));
    escrever_bytes(sessao, kToken);
    gravar_sessao(sessao.string(), std::nullopt);
    EXPECT_FALSE(fs::exists(sessao));
}

TEST_F(SessaoArquivo, definir_token_em_paralelo_deixa_arquivo_igual_a_memoria) {
    Estado estado;
    estado.caminho_sessao = sessao.string();
    for (int rodada = 0; rodada < 20; ++rodada) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&estado, t, rodada] {
                for (int i = 0; i < 10; ++i) {
                    if ((t + i + rodada) % 4 == 0) {
                        definir_token(estado, std::nullopt);
                    } else {
                        definir_token(estado, std::to_string(t) + "_" + std::to_string(i) + "_" + kHex);
                    }
                }
            });
        }
        for (auto& th : threads) th.join();
        const auto memoria = ler_token(estado);
        if (memoria) {
            EXPECT_EQ(ler_bytes(sessao), *memoria);
        } else {
            EXPECT_FALSE(fs::exists(sessao));
        }
        EXPECT_FALSE(fs::exists(pasta / "sessao.tmp"));
    }
}

TEST_F(SessaoArquivo, limpar_sessao_mantem_ultimo_email) {
    Estado estado;
    estado.caminho_sessao = sessao.string();
    estado.caminho_perfil = (pasta / "config/perfil.json").string();
    estado.perfil.com([](Perfil& p) {
        p.usuario = Usuario{7, "Ana", "ana@x", ""};
        p.ultimo_email = "ana@x";
        p.prefs.som = false;
    });
    definir_token(estado, kToken);
    ASSERT_EQ(ler_bytes(sessao), kToken);

    limpar_sessao(estado);

    EXPECT_EQ(ler_token(estado), std::nullopt);
    EXPECT_FALSE(fs::exists(sessao));
    Perfil esperado;
    esperado.ultimo_email = "ana@x";
    esperado.prefs.som = false;
    EXPECT_EQ(estado.perfil.copia(), esperado);
    EXPECT_EQ(ler_perfil(estado.caminho_perfil), esperado);
}

}  // namespace
}  // namespace velkora
