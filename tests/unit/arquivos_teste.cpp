#include "base/arquivos.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "apoio/chamadas_arquivo.hpp"
#include "apoio/pasta_temporaria.hpp"

namespace velkora {
namespace {

namespace fs = std::filesystem;

using teste::Chamadas;
using teste::escrever_bytes;
using teste::ler_bytes;
using teste::PastaTemporaria;

// While one lives, this program's files may grow to `bytes` at most, as on a full disk: a write
// past it fails with EFBIG instead of ending the process.
class LimiteDeTamanho {
public:
    explicit LimiteDeTamanho(rlim_t bytes) {
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_antes);
        const rlimit novo{bytes, m_antes.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &novo);
    }
    ~LimiteDeTamanho() {
        ::setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    LimiteDeTamanho(const LimiteDeTamanho&) = delete;
    LimiteDeTamanho& operator=(const LimiteDeTamanho&) = delete;

private:
    rlimit m_antes{};
    void (*m_sinal)(int) = SIG_DFL;
};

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

// Every way a write fails leaves the old file whole and no temporary file of the writer's, and
// says once on standard error which file could not be saved and why.
TEST(GravarAtomico, falha_deixa_o_antigo_inteiro_e_diz_qual_arquivo) {
    enum class Falha { TemporarioOcupado, DestinoPasta, DiscoCheio, DescargaFalha };
    const struct {
        const char* nome;
        std::optional<mode_t> modo;
        Falha falha;
        const char* motivo;
    } casos[] = {
        // A folder that is not empty can be neither opened for writing, unlinked nor renamed over.
        {"temporário ocupado", kModoDaMascara, Falha::TemporarioOcupado, "cannot create"},
        {"temporário ocupado, só do dono", kModoSoDono, Falha::TemporarioOcupado, "cannot create"},
        {"pasta no destino", kModoDaMascara, Falha::DestinoPasta, "cannot rename"},
        {"pasta no destino, só do dono", kModoSoDono, Falha::DestinoPasta, "cannot rename"},
        // A file that may grow no more, as on a full disk: the write stops part way.
        {"disco cheio", kModoSoDono, Falha::DiscoCheio, "cannot write"},
        {"descarga que falha", kModoDaMascara, Falha::DescargaFalha, "cannot flush"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PastaTemporaria pasta;
        const fs::path destino = pasta / "arquivo";
        const fs::path temporario = pasta / "arquivo.tmp";
        // A folder where the case wants one in the way, put back after a good write took it.
        const auto bloquear = [&] {
            if (caso.falha == Falha::DestinoPasta) {
                fs::remove_all(destino);
                fs::create_directory(destino);
                escrever_bytes(destino / "dentro", "antigo");
            }
            if (caso.falha == Falha::TemporarioOcupado) {
                fs::create_directory(temporario);
                escrever_bytes(temporario / "dentro", "x");
            }
        };
        if (caso.falha != Falha::DestinoPasta) escrever_bytes(destino, "antigo");
        bloquear();
        const auto gravar = [&] {
            std::optional<LimiteDeTamanho> limite;
            std::optional<Chamadas> chamadas;
            // Room for the line on standard error (a file while it is captured), not for the bytes.
            if (caso.falha == Falha::DiscoCheio) limite.emplace(1024);
            if (caso.falha == Falha::DescargaFalha) chamadas.emplace(EIO);
            return gravar_atomico(destino.string(), temporario.string(), std::string(4096, 'n'), caso.modo);
        };

        ::testing::internal::CaptureStderr();
        const auto r = gravar();
        const std::string dito = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.erro().find(caso.motivo), std::string::npos) << r.erro();
        EXPECT_EQ(dito, "não foi possível salvar " + destino.string() + " (" + r.erro() + ")\n");
        if (caso.falha == Falha::DestinoPasta)
            EXPECT_EQ(ler_bytes(destino / "dentro"), "antigo");
        else
            EXPECT_EQ(ler_bytes(destino), "antigo");
        if (caso.falha == Falha::TemporarioOcupado)
            EXPECT_EQ(ler_bytes(temporario / "dentro"), "x");
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporario)));

        // Said once while the file keeps failing, and again after a write of it succeeded.
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(gravar().ok());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        fs::remove_all(destino);
        fs::remove_all(temporario);
        EXPECT_TRUE(gravar_atomico(destino.string(), temporario.string(), "bom", caso.modo).ok());
        EXPECT_EQ(ler_bytes(destino), "bom");
        bloquear();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(gravar().ok());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(destino.string()), std::string::npos);
    }
}

// The bytes are on disk before they take the name, and the name is on disk after.
TEST(GravarAtomico, descarrega_antes_de_renomear_e_a_pasta_depois) {
    PastaTemporaria pasta;
    const fs::path destino = pasta / "arquivo";
    const fs::path temporario = pasta / "arquivo.tmp";
    escrever_bytes(destino, "antigo");
    std::vector<std::string> feitas;
    {
        const Chamadas chamadas;
        ASSERT_TRUE(gravar_atomico(destino.string(), temporario.string(), "novo", kModoSoDono).ok());
        feitas = chamadas.feitas();
    }
    EXPECT_EQ(feitas, (std::vector<std::string>{"fsync " + temporario.string(),
                                                "rename " + temporario.string() + " " + destino.string(),
                                                "fsync " + pasta.caminho().string()}));
    EXPECT_EQ(ler_bytes(destino), "novo");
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
