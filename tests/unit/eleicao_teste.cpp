/*
 * Tests eleger_avisador, which decides through a shared file whether this process should send
 * notices. The file is velkora-avisos.json, in the parent of the app's data folder, and holds a
 * compact JSON record of the claiming flavor's id and a time in seconds. A process yields only to
 * a readable record from another flavor that outranks it and is less than 75 seconds old.
 * Otherwise it claims the role by writing its own record to a per-flavor temporary name and
 * renaming it over the shared one. A missing data folder, or a failed write or rename, still
 * leaves the caller elected. Links, FIFOs, folders and oversized files at either name count as
 * unreadable and are never followed.
 */
#include "avisos/eleicao.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fixture_app.hpp"

namespace velkora {
namespace {

namespace fs = std::filesystem;
using teste::escrever_bytes;
using teste::ler_bytes;
using unidade::AppTeste;

// Passing a fixed time makes the 75-second window exact in every case.
constexpr std::uint64_t kAgora = 1'800'000'000;

std::string registro(const char* app, std::uint64_t ts) { return registro_avisador(app, ts); }

TEST(Eleicao, registro_compacto_na_ordem_app_ts) {
    // The record puts app before ts and has no spaces.
    EXPECT_EQ(registro_avisador("painel", 1700000000), R"({"app":"painel","ts":1700000000})");
}

// From the rows, a record aged 74 s holds others back and one aged 75 s does not, so age 75
// already counts as silent. A future ts is treated as now. Auto yields to any flavor, and both
// Tandrel and Painel outrank Pro. Any record that fails to parse, or that lacks a known lowercase
// app, counts as no record.
TEST(Eleicao, decide_pelo_arquivo_numa_pasta_de_verdade) {
    enum class Arquivo { Novo, Intacto };
    const struct {
        const char* nome;
        Sabor proprio;
        std::optional<std::string> conteudo;
        bool avisador;
        Arquivo depois;
    } casos[] = {
        {"sem arquivo", Sabor::Painel, std::nullopt, true, Arquivo::Novo},
        {"o próprio, fresco", Sabor::Tandrel, registro("tandrel", kAgora - 10), true, Arquivo::Novo},
        {"outro de prioridade menor, fresco", Sabor::Painel, registro("pro", kAgora - 10), true,
         Arquivo::Novo},
        {"outro de prioridade maior, fresco", Sabor::Pro, registro("painel", kAgora - 10), false,
         Arquivo::Intacto},
        {"tandrel ganha de pro", Sabor::Pro, registro("tandrel", kAgora), false, Arquivo::Intacto},
        {"auto cede a todos", Sabor::Auto, registro("pro", kAgora - 74), false, Arquivo::Intacto},
        {"outro calado há 80 s", Sabor::Auto, registro("painel", kAgora - 80), true, Arquivo::Novo},
        {"outro calado há exatamente 75 s", Sabor::Auto, registro("painel", kAgora - 75), true,
         Arquivo::Novo},
        {"ts no futuro conta como agora", Sabor::Pro, registro("painel", kAgora + 500), false,
         Arquivo::Intacto},
        {"ts no futuro e prioridade maior", Sabor::Painel, registro("pro", kAgora + 500), true,
         Arquivo::Novo},
        {"app aparado", Sabor::Pro, R"({"app":" painel\n","ts":)" + std::to_string(kAgora) + "}", false,
         Arquivo::Intacto},
        {"app com outras maiúsculas não é um sabor", Sabor::Auto, registro("Painel", kAgora), true,
         Arquivo::Novo},
        {"app desconhecido", Sabor::Auto, registro("outro", kAgora), true, Arquivo::Novo},
        {"app ausente", Sabor::Auto, R"({"ts":)" + std::to_string(kAgora) + "}", true, Arquivo::Novo},
        {"app que não é texto", Sabor::Auto, R"({"app":0,"ts":)" + std::to_string(kAgora) + "}", true,
         Arquivo::Novo},
        {"ts ausente é velho", Sabor::Auto, R"({"app":"painel"})", true, Arquivo::Novo},
        {"ts em texto vale", Sabor::Pro, R"({"app":"painel","ts":")" + std::to_string(kAgora) + "\"}", false,
         Arquivo::Intacto},
        {"não é JSON", Sabor::Auto, "isto não é json", true, Arquivo::Novo},
        {"vazio", Sabor::Auto, "", true, Arquivo::Novo},
        {"JSON que não é objeto", Sabor::Auto, "[\"painel\"]", true, Arquivo::Novo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh fixture per row keeps each row's file separate.
        AppTeste f;
        f.estado->sabor = c.proprio;
        const fs::path arquivo = f.pasta / "velkora-avisos.json";
        if (c.conteudo) escrever_bytes(arquivo, *c.conteudo);

        EXPECT_EQ(eleger_avisador(f.app, kAgora), c.avisador);
        // Novo means the file now holds this flavor's own record stamped with kAgora; Intacto
        // means the planted content is unchanged.
        const std::string esperado = c.depois == Arquivo::Novo ? registro(dados(c.proprio).id.data(), kAgora)
                                                               : c.conteudo.value_or("");
        EXPECT_EQ(ler_bytes(arquivo), esperado);
        // Only the shared file is left behind, next to the data folder.
        std::vector<std::string> nomes;
        // The listing must be exactly config, dados and the shared file, so no temporary file
        // survives a claim.
        for (const auto& e : fs::directory_iterator(f.pasta.caminho())) nomes.push_back(e.path().filename());
        std::sort(nomes.begin(), nomes.end());
        EXPECT_EQ(nomes, (std::vector<std::string>{"config", "dados", "velkora-avisos.json"}));
    }
}

TEST(Eleicao, quem_cede_passa_a_reivindicar_quando_o_outro_se_cala) {
    AppTeste painel;
    painel.estado->sabor = Sabor::Painel;
    AppTeste pro;
    pro.estado->sabor = Sabor::Pro;
    // Both share the parent of their data folders.
    pro.app.dados = painel.app.dados;

    // Trace: pro claims an empty file at t0. Painel outranks it and claims at +5. Pro sees a
    // record 25 s old at +30 and yields. Painel refreshes at +35. Pro sees an age of 74 at +109
    // and yields, then sees 75 at +110 and claims.
    EXPECT_TRUE(eleger_avisador(pro.app, kAgora));
    EXPECT_TRUE(eleger_avisador(painel.app, kAgora + 5));
    EXPECT_FALSE(eleger_avisador(pro.app, kAgora + 30));
    EXPECT_TRUE(eleger_avisador(painel.app, kAgora + 35));
    EXPECT_FALSE(eleger_avisador(pro.app, kAgora + 35 + 74));
    EXPECT_TRUE(eleger_avisador(pro.app, kAgora + 35 + 75));
    // The last claim overwrote painel's record with pro's.
    EXPECT_EQ(ler_bytes(painel.pasta / "velkora-avisos.json"), registro("pro", kAgora + 35 + 75));
}

// Each row leaves no usable parent folder, so the process is elected without any file being
// written.
TEST(Eleicao, sem_pasta_de_dados_e_avisador_sem_tocar_em_arquivo) {
    const struct {
        const char* nome;
        std::optional<std::string> dados;
    } casos[] = {
        {"sem pasta", std::nullopt},
        {"pasta vazia", ""},
        {"pasta sem pai", "dados"},
        {"a raiz", "/"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AppTeste f;
        f.app.dados = c.dados;
        EXPECT_TRUE(eleger_avisador(f.app, kAgora));
        // A relative path checks the working directory, since a relative data folder's parent
        // would be there.
        EXPECT_FALSE(fs::exists("velkora-avisos.json"));
        EXPECT_FALSE(fs::exists("/velkora-avisos.json"));
        EXPECT_FALSE(fs::exists(f.pasta / "velkora-avisos.json"));
    }
}

TEST(Eleicao, barra_no_fim_da_pasta_de_dados_nao_muda_o_pai) {
    AppTeste f;
    // With "/x/dados/" the parent is still "/x", not the data folder itself.
    f.app.dados = (f.pasta / "dados").string() + "/";
    EXPECT_TRUE(eleger_avisador(f.app, kAgora));
    EXPECT_EQ(ler_bytes(f.pasta / "velkora-avisos.json"), registro("tandrel", kAgora));
}

TEST(Eleicao, falha_ao_escrever_ainda_e_avisador) {
    AppTeste f;
    // The temporary name taken by a folder: the write fails and no rename is tried.
    fs::create_directory(f.pasta / "velkora-avisos.tandrel.tmp");
    escrever_bytes(f.pasta / "velkora-avisos.json", "lixo");
    EXPECT_TRUE(eleger_avisador(f.app, kAgora));
    // Unparseable content is overwritten only on a successful claim, so here it stays.
    EXPECT_EQ(ler_bytes(f.pasta / "velkora-avisos.json"), "lixo");

    // The shared name taken by a folder: unreadable, claimed, and the failed rename is ignored.
    AppTeste g;
    fs::create_directory(g.pasta / "velkora-avisos.json");
    EXPECT_TRUE(eleger_avisador(g.app, kAgora));
    // The rename cannot replace a folder, and the process is still elected.
    EXPECT_TRUE(fs::is_directory(g.pasta / "velkora-avisos.json"));
}

// What another process of the user may leave at the shared names. None of it holds the
// loop up or swells it, and nothing is written through a link.
TEST(Eleicao, arquivo_que_nao_e_um_registro_comum_conta_como_ilegivel) {
    enum class Depois { Registro, Pasta };
    const std::string do_painel = registro("painel", kAgora);
    const struct {
        const char* nome;
        std::function<void(const fs::path& pasta)> plantar;
        Depois depois;
    } casos[] = {
        {"um FIFO sem escritor",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo((p / "velkora-avisos.json").c_str(), 0600), 0); },
         Depois::Registro},
        {"link para /dev/zero",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p / "velkora-avisos.json"); },
         Depois::Registro},
        // A link is not followed even to a record that would win.
        {"link para um registro do painel",
         [&](const fs::path& p) {
             escrever_bytes(p / "outro.json", do_painel);
             fs::create_symlink(p / "outro.json", p / "velkora-avisos.json");
         },
         Depois::Registro},
        {"registro do painel grande demais",
         [&](const fs::path& p) {
             // Padding by the whole limit pushes a record that would win past
             // kLimiteArquivoAvisador, so it is not read.
             escrever_bytes(p / "velkora-avisos.json", do_painel + std::string(kLimiteArquivoAvisador, ' '));
         },
         Depois::Registro},
        {"uma pasta", [](const fs::path& p) { fs::create_directory(p / "velkora-avisos.json"); },
         Depois::Pasta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AppTeste f;
        f.estado->sabor = Sabor::Pro;
        c.plantar(f.pasta.caminho());
        EXPECT_TRUE(eleger_avisador(f.app, kAgora));
        const fs::path arquivo = f.pasta / "velkora-avisos.json";
        if (c.depois == Depois::Registro) {
            // The rename replaced whatever stood there, never what it pointed to.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(arquivo)));
            EXPECT_EQ(ler_bytes(arquivo), registro("pro", kAgora));
            // After the rename, nothing is left at the temporary name.
            EXPECT_FALSE(fs::exists(fs::symlink_status(f.pasta / "velkora-avisos.pro.tmp")));
        } else {
            EXPECT_TRUE(fs::is_directory(arquivo));
        }
    }
    // Painel's record with room to spare is still read: the limit is not what decided above.
    AppTeste f;
    f.estado->sabor = Sabor::Pro;
    // The JSON parser accepts trailing spaces, so this record still wins and Pro yields.
    escrever_bytes(f.pasta / "velkora-avisos.json", do_painel + std::string(1000, ' '));
    EXPECT_FALSE(eleger_avisador(f.app, kAgora));
}

TEST(Eleicao, link_plantado_no_temporario_nao_e_seguido) {
    AppTeste f;
    const fs::path alvo = f.pasta / "alvo";
    escrever_bytes(alvo, "de outra pessoa");
    fs::create_symlink(alvo, f.pasta / "velkora-avisos.tandrel.tmp");
    EXPECT_TRUE(eleger_avisador(f.app, kAgora));
    // The link's target keeps its content, so the write did not go through the link.
    EXPECT_EQ(ler_bytes(alvo), "de outra pessoa");
    EXPECT_EQ(ler_bytes(f.pasta / "velkora-avisos.json"), registro("tandrel", kAgora));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.pasta / "velkora-avisos.json")));
    // The link planted at the temporary name was replaced and then renamed away.
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.pasta / "velkora-avisos.tandrel.tmp")));
}

TEST(Eleicao, usa_o_relogio_do_sistema) {
    AppTeste f;
    const auto antes =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The overload without a time reads the system clock.
    EXPECT_TRUE(eleger_avisador(f.app));
    const auto registro_lido = nlohmann::json::parse(ler_bytes(f.pasta / "velkora-avisos.json"));
    EXPECT_EQ(registro_lido["app"], "tandrel");
    // The stamped ts must fall within five seconds after the moment read just before the call.
    EXPECT_GE(registro_lido["ts"].get<std::int64_t>(), antes);
    EXPECT_LE(registro_lido["ts"].get<std::int64_t>(), antes + 5);
}

}  // namespace
}  // namespace velkora
