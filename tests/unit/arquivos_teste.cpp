#include "base/arquivos.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"

namespace velkora {
namespace {

namespace fs = std::filesystem;

using teste::escrever_bytes;
using teste::ler_bytes;
using teste::PastaTemporaria;

mode_t permissoes(const fs::path& caminho) {
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(GravarAtomico, substitui_o_arquivo_e_cria_as_pastas) {
    const struct {
        std::optional<mode_t> modo;
        mode_t mascara;
        bool resto_antigo;
        mode_t esperado;
    } casos[] = {
        {kModoDaMascara, 022, false, 0644},
        {kModoDaMascara, 0, true, 0666},
        // An exact mode holds whatever the mask: a permissive one never widens a private file.
        {kModoSoDono, 0, false, 0600},
        {kModoSoDono, 022, false, 0600},
        // The leftover is deleted, not reused, so its wider bits never reach the new file.
        {kModoSoDono, 0, true, 0600},
        {0644, 077, false, 0644},
        {0644, 0, true, 0644},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(::testing::Message()
                     << std::oct << caso.modo.value_or(0) << " " << caso.mascara << " " << caso.resto_antigo);
        PastaTemporaria pasta;
        const fs::path destino = pasta / "a/b/arquivo";
        const fs::path temporario = pasta / "a/b/arquivo.tmp";
        if (caso.resto_antigo) {
            fs::create_directories(destino.parent_path());
            escrever_bytes(destino, "antigo");
            escrever_bytes(temporario, std::string(5000, 'x'));
            fs::permissions(temporario, fs::perms(0666));
        }
        const mode_t mascara = ::umask(caso.mascara);
        const auto r = gravar_atomico(destino.string(), temporario.string(), "novo", caso.modo);
        ::umask(mascara);
        EXPECT_TRUE(r.ok()) << r.erro();
        EXPECT_EQ(ler_bytes(destino), "novo");
        EXPECT_EQ(permissoes(destino), caso.esperado);
        EXPECT_FALSE(fs::exists(temporario));
    }
}

TEST(GravarAtomico, falha_informada_e_destino_intacto) {
    enum class Bloqueio { Temporario, Destino };
    const struct {
        std::optional<mode_t> modo;
        Bloqueio onde;
    } casos[] = {
        {kModoDaMascara, Bloqueio::Temporario},
        {kModoSoDono, Bloqueio::Temporario},
        {kModoDaMascara, Bloqueio::Destino},
        {kModoSoDono, Bloqueio::Destino},
    };
    for (const auto& caso : casos) {
        PastaTemporaria pasta;
        const fs::path destino = pasta / "arquivo";
        const fs::path temporario = pasta / "arquivo.tmp";
        // A folder that is not empty can be neither opened for writing, unlinked nor renamed over.
        const fs::path bloqueado = caso.onde == Bloqueio::Temporario ? temporario : destino;
        fs::create_directory(bloqueado);
        escrever_bytes(bloqueado / "dentro", "x");
        if (caso.onde == Bloqueio::Temporario) escrever_bytes(destino, "antigo");

        const auto r = gravar_atomico(destino.string(), temporario.string(), "novo", caso.modo);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.erro().empty());
        if (caso.onde == Bloqueio::Temporario)
            EXPECT_EQ(ler_bytes(destino), "antigo");
        else
            EXPECT_EQ(ler_bytes(bloqueado / "dentro"), "x");
    }
}

// A link planted at either name is replaced, never written through: its target keeps its bytes
// and its mode.
TEST(GravarAtomico, link_nunca_e_seguido) {
    enum class Onde { Temporario, Destino };
    const struct {
        std::optional<mode_t> modo;
        Onde onde;
    } casos[] = {
        {kModoDaMascara, Onde::Temporario},
        {kModoSoDono, Onde::Temporario},
        {0644, Onde::Temporario},
        {kModoSoDono, Onde::Destino},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(::testing::Message()
                     << std::oct << caso.modo.value_or(0) << static_cast<int>(caso.onde));
        PastaTemporaria pasta;
        const fs::path destino = pasta / "arquivo";
        const fs::path temporario = pasta / "arquivo.tmp";
        const fs::path alvo = pasta / "alvo";
        escrever_bytes(alvo, "alheio");
        fs::permissions(alvo, fs::perms(0664));
        fs::create_symlink(alvo, caso.onde == Onde::Temporario ? temporario : destino);
        EXPECT_TRUE(gravar_atomico(destino.string(), temporario.string(), "novo", caso.modo).ok());
        EXPECT_EQ(ler_bytes(alvo), "alheio");
        EXPECT_EQ(permissoes(alvo), 0664u);
        EXPECT_EQ(ler_bytes(destino), "novo");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destino)));
    }
}

TEST(LerArquivo, so_um_arquivo_comum_dentro_do_limite) {
    const struct {
        const char* nome;
        std::function<void(const fs::path& caminho, const fs::path& pasta)> plantar;
        std::optional<std::string> esperado;
    } casos[] = {
        {"comum", [](const fs::path& c, const fs::path&) { escrever_bytes(c, "{\"a\":1}"); }, "{\"a\":1}"},
        {"vazio", [](const fs::path& c, const fs::path&) { escrever_bytes(c, ""); }, ""},
        {"no limite",
         [](const fs::path& c, const fs::path&) { escrever_bytes(c, std::string(kLimiteArquivo, 'x')); },
         std::string(kLimiteArquivo, 'x')},
        {"um byte além",
         [](const fs::path& c, const fs::path&) { escrever_bytes(c, std::string(kLimiteArquivo + 1, 'x')); },
         std::nullopt},
        {"não existe", [](const fs::path&, const fs::path&) {}, std::nullopt},
        {"FIFO sem escritor",
         [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, std::nullopt},
        {"link para /dev/zero",
         [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/zero", c); }, std::nullopt},
        {"link para um arquivo comum",
         [](const fs::path& c, const fs::path& p) {
             escrever_bytes(p / "alvo", "x");
             fs::create_symlink(p / "alvo", c);
         },
         std::nullopt},
        {"pasta", [](const fs::path& c, const fs::path&) { fs::create_directory(c); }, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PastaTemporaria pasta;
        const fs::path caminho = pasta / "arquivo";
        c.plantar(caminho, pasta.caminho());
        EXPECT_EQ(ler_arquivo(caminho.string()), c.esperado);
    }
    // A caller may set a tighter cap.
    PastaTemporaria pasta;
    escrever_bytes(pasta / "arquivo", "abcd");
    EXPECT_EQ(ler_arquivo((pasta / "arquivo").string(), 4), "abcd");
    EXPECT_EQ(ler_arquivo((pasta / "arquivo").string(), 3), std::nullopt);
}

}  // namespace
}  // namespace velkora
