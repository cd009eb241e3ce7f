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
        Temporario modo;
        bool resto_antigo;
        mode_t esperado;
    } casos[] = {
        {Temporario::Comum, false, 0644},
        {Temporario::Comum, true, 0644},
        {Temporario::Novo, false, 0644},
        {Temporario::Novo, true, 0644},
        {Temporario::Privado, false, 0600},
        // The leftover is deleted, not reused, so its wider bits never reach the new file.
        {Temporario::Privado, true, 0600},
    };
    for (const auto& caso : casos) {
        PastaTemporaria pasta;
        const fs::path destino = pasta / "a/b/arquivo";
        const fs::path temporario = pasta / "a/b/arquivo.tmp";
        if (caso.resto_antigo) {
            fs::create_directories(destino.parent_path());
            escrever_bytes(destino, "antigo");
            escrever_bytes(temporario, std::string(5000, 'x'));
            fs::permissions(temporario, fs::perms(0644));
        }
        const mode_t mascara = ::umask(022);
        const auto r = gravar_atomico(destino.string(), temporario.string(), "novo", caso.modo);
        ::umask(mascara);
        EXPECT_TRUE(r.ok()) << r.erro();
        EXPECT_EQ(ler_bytes(destino), "novo");
        EXPECT_EQ(permissoes(destino), caso.esperado) << static_cast<int>(caso.modo) << caso.resto_antigo;
        EXPECT_FALSE(fs::exists(temporario));
    }
}

TEST(GravarAtomico, falha_informada_e_destino_intacto) {
    enum class Bloqueio { Temporario, Destino };
    const struct {
        Temporario modo;
        Bloqueio onde;
    } casos[] = {
        {Temporario::Comum, Bloqueio::Temporario},   {Temporario::Novo, Bloqueio::Temporario},
        {Temporario::Privado, Bloqueio::Temporario}, {Temporario::Comum, Bloqueio::Destino},
        {Temporario::Novo, Bloqueio::Destino},       {Temporario::Privado, Bloqueio::Destino},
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

TEST(GravarAtomico, link_no_temporario_nao_e_seguido) {
    for (const Temporario modo : {Temporario::Novo, Temporario::Privado}) {
        SCOPED_TRACE(static_cast<int>(modo));
        PastaTemporaria pasta;
        const fs::path destino = pasta / "arquivo";
        const fs::path temporario = pasta / "arquivo.tmp";
        escrever_bytes(pasta / "alvo", "alheio");
        fs::create_symlink(pasta / "alvo", temporario);
        EXPECT_TRUE(gravar_atomico(destino.string(), temporario.string(), "novo", modo).ok());
        EXPECT_EQ(ler_bytes(pasta / "alvo"), "alheio");
        EXPECT_EQ(ler_bytes(destino), "novo");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destino)));
    }
}

TEST(LerArquivoRegular, so_um_arquivo_comum_dentro_do_limite) {
    constexpr std::size_t kLimite = 64;
    const struct {
        const char* nome;
        std::function<void(const fs::path& caminho, const fs::path& pasta)> plantar;
        std::optional<std::string> esperado;
    } casos[] = {
        {"comum", [](const fs::path& c, const fs::path&) { escrever_bytes(c, "{\"a\":1}"); }, "{\"a\":1}"},
        {"vazio", [](const fs::path& c, const fs::path&) { escrever_bytes(c, ""); }, ""},
        {"no limite",
         [](const fs::path& c, const fs::path&) { escrever_bytes(c, std::string(kLimite, 'x')); },
         std::string(kLimite, 'x')},
        {"um byte além",
         [](const fs::path& c, const fs::path&) { escrever_bytes(c, std::string(kLimite + 1, 'x')); },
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
        EXPECT_EQ(ler_arquivo_regular(caminho.string(), kLimite), c.esperado);
    }
}

}  // namespace
}  // namespace velkora
