/*
 * Unit tests for ao_comando, the handler that receives commands from the page by name, with JSON
 * arguments. The chamar helper builds an invocation on an AppTeste app and, if the name is
 * claimed, waits for the single reply recorded by RespostaTeste, which either resolves with a
 * value or rejects with an error string. The tests cover exact name matching, argument checks, the
 * estado snapshot, saving preferences, opening external links only after a recent user press,
 * revealing files only inside Downloads, the top bar color and installing a downloaded update.
 * Effects posted to the main thread are checked after f.app.processar().
 */
#include "comandos/comandos.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comandos/perfil.hpp"
#include "fixture_app.hpp"
#include "lib/contexto.hpp"

namespace velkora {
namespace {

using Json = nlohmann::json;
using unidade::AppTeste;
using unidade::JanelaInicial;
using unidade::RespostaTeste;
namespace fs = std::filesystem;

// The result of one call: whether ao_comando claimed the name, plus the reply object shared with
// the invocation, through which the handler answers.
struct Chamada {
    bool tratada = false;
    std::shared_ptr<RespostaTeste> resposta = std::make_shared<RespostaTeste>();
    bool resolvida() const { return resposta->resolvida(); }
    Json valor() const { return resposta->valor(); }
};

// Hands one command to the handler and, when handled, waits for its one answer.
Chamada chamar(AppTeste& f, const std::string& nome, Json args = Json::object(),
               const std::string& rotulo = "main", plataforma::Entrada entrada = {}) {
    Chamada c;
    // The invocation carries the window label (main by default) and the input event; abrir_externo
    // uses that event to tell a user press from a script call.
    c.tratada = ao_comando(unidade::invocacao(f.app, nome, std::move(args), c.resposta, rotulo, entrada));
    if (c.tratada) {
        // Waits only when the name is claimed, because unclaimed names never answer.
        EXPECT_TRUE(c.resposta->esperar()) << nome << " não respondeu";
    }
    return c;
}

// The error for an e-mail that fails validation. The value x is used so that entrar refuses before
// any network request.
const Json kErroEmail = "Digite o seu e-mail.";

TEST(AoComando, casa_o_nome_inteiro_e_exato) {
    AppTeste f(JanelaInicial::Principal);
    // Only exact names are dispatched. Different case, surrounding spaces, an embedded NUL (sair
    // built with an explicit length of five), near spellings and a hyphen are all refused. An
    // empty resolvida skips the resolve check, and a discarded valor skips the value check, for
    // answers that depend on the machine.
    const struct {
        std::string nome;
        Json args;
        bool tratada;
        std::optional<bool> resolvida;
        Json valor;  // compared when not discarded
    } casos[] = {
        // task commands whose tasks stay off the network: no token, a bad e-mail
        {"sair", Json::object(), true, true, nullptr},
        {"abrir", Json::object(), true, false, "login"},
        {"entrar", {{"email", "x"}, {"senha", "s"}}, true, false, kErroEmail},
        {"atualizacao_verificar", Json::object(), true, {}, Json::value_t::discarded},
        {"estado", Json::object(), true, true, Json::value_t::discarded},
        {"revelar", {{"caminho", "/nao/existe"}}, true, false, "Pasta Downloads não encontrada."},
        {"cor_topo", {{"r", 1}, {"g", 2}, {"b", 3}}, true, true, nullptr},
        {"prefs_salvar", {{"prefs", Json::object()}}, true, true, nullptr},
        {"abrir_externo", {{"url", "tel:1"}}, true, false, "Endereço inválido."},
        {"atualizacao_instalar", Json::object(), true, false, "Nenhuma atualização baixada."},
        {"Estado", Json::object(), false, {}, {}},
        {"estado ", Json::object(), false, {}, {}},
        {" estado", Json::object(), false, {}, {}},
        {"", Json::object(), false, {}, {}},
        {"SAIR", Json::object(), false, {}, {}},
        {"sai", Json::object(), false, {}, {}},
        {"abrlr", Json::object(), false, {}, {}},
        {"entrar2", Json::object(), false, {}, {}},
        {"cor-topo", Json::object(), false, {}, {}},
        {"prefs_salvaR", Json::object(), false, {}, {}},
        {"abrir_externos", Json::object(), false, {}, {}},
        {"atualizacao_verificaR", Json::object(), false, {}, {}},
        {"atualizacao_instalar_", Json::object(), false, {}, {}},
        {std::string("sair\0", 5), Json::object(), false, {}, {}},
        {"desconhecido", Json::object(), false, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("comando '" + c.nome + "'");
        auto r = chamar(f, c.nome, c.args);
        EXPECT_EQ(r.tratada, c.tratada);
        if (!c.tratada) {
            // An unclaimed command must leave the reply untouched.
            EXPECT_EQ(r.resposta->respostas(), 0);
            continue;
        }
        EXPECT_EQ(r.resposta->respostas(), 1);
        if (c.resolvida) {
            EXPECT_EQ(r.resolvida(), *c.resolvida) << r.valor().dump();
        }
        if (!c.valor.is_discarded()) {
            EXPECT_EQ(r.valor(), c.valor);
        }
    }
    // The sign-out task leaves through the entry page with "saiu".
    ASSERT_TRUE(unidade::esperar_ate([&] {
        // processar runs inside the poll because the navigation is posted to the main thread.
        f.app.processar();
        auto& reg = f.webview().registro;
        return std::find(reg.begin(), reg.end(), "navegar velkora://localhost/index.html?motivo=saiu") !=
               reg.end();
    }));
}

// Each malformed argument set is rejected with a string error before any effect: nothing opened or
// revealed, no profile file, no token stored.
TEST(AoComando, argumentos_ausentes_ou_de_outro_tipo_sao_recusados_antes) {
    AppTeste f(JanelaInicial::Principal);
    // A real Downloads folder is set, so revelar's refusal comes from the bad argument and not
    // from a missing folder.
    f.app.downloads = f.pasta.caminho().string();
    const struct {
        const char* nome;
        Json args;
    } casos[] = {
        {"revelar", Json::object()},
        {"revelar", {{"caminho", 5}}},
        {"abrir_externo", Json::object()},
        {"abrir_externo", {{"url", nullptr}}},
        {"prefs_salvar", Json::object()},
        {"cor_topo", {{"g", 1}, {"b", 1}}},
        {"entrar", {{"senha", "x"}}},
        {"entrar", {{"email", "ana@exemplo.com"}}},
        {"entrar", {{"email", "ana@exemplo.com"}, {"senha", 12}}},
    };
    for (const auto& c : casos) {
        auto r = chamar(f, c.nome, c.args);
        EXPECT_TRUE(r.tratada);
        EXPECT_FALSE(r.resolvida()) << c.nome << ' ' << c.args.dump();
        EXPECT_TRUE(r.valor().is_string());
    }
    EXPECT_TRUE(f.app.abertos.empty());
    EXPECT_TRUE(f.app.revelados.empty());
    EXPECT_FALSE(fs::exists(f.estado->caminho_perfil));
    EXPECT_FALSE(f.estado->token.copia().has_value());
}

// estado

void conferir_forma(const Json& e) {
    // An ASSERT inside this void helper leaves only the helper; the calling test carries on. The
    // checks cover the fields every estado reply shares: nine keys, the Tandrel app identity, the
    // version both from config and as a literal, the OS name and the site.
    ASSERT_TRUE(e.is_object());
    EXPECT_EQ(e.size(), 9u);
    ASSERT_TRUE(e["app"].is_object());
    EXPECT_EQ(e["app"], (Json{{"id", "tandrel"},
                              {"nome", "Velkora Tandrel"},
                              {"frase", "Videochamadas com ata, direto do computador."},
                              {"cor", "#2ee59d"}}));
    EXPECT_EQ(e["versao"], config::kVersao);
    EXPECT_EQ(e["versao"], "1.0.3");
    EXPECT_EQ(e["so"], "Mac");
    EXPECT_EQ(e["site"], config::BASE);
}

// A fresh profile: signed out, no user, empty e-mail, all three prefs on and no pending update.
TEST(Estado, primeiro_inicio) {
    AppTeste f;
    auto e = comando_estado(f.app);
    conferir_forma(e);
    EXPECT_EQ(e["logado"], false);
    EXPECT_TRUE(e["usuario"].is_null());
    EXPECT_EQ(e["email"], "");
    EXPECT_EQ(e["prefs"], (Json{{"segundo_plano", true}, {"notificacoes", true}, {"som", true}}));
    EXPECT_TRUE(e["atualizacao"].is_null());
}

// A stored user with no token still reports logado false; logado turns true only after a token is
// stored.
TEST(Estado, usuario_guardado_sem_sessao_e_sessao_com_atualizacao) {
    AppTeste f;
    f.estado->perfil.com([](Perfil& p) {
        p.usuario = Usuario{7, "Ana", "ana@exemplo.com", "https://x.test/f.png"};
        p.ultimo_email = "ana@exemplo.com";
        p.prefs = Prefs{false, true, false};
    });
    auto e = comando_estado(f.app);
    conferir_forma(e);
    EXPECT_EQ(e["logado"], false);
    EXPECT_EQ(
        e["usuario"],
        (Json{{"id", 7}, {"nome", "Ana"}, {"email", "ana@exemplo.com"}, {"foto", "https://x.test/f.png"}}));
    EXPECT_EQ(e["email"], "ana@exemplo.com");
    EXPECT_EQ(e["prefs"], (Json{{"segundo_plano", false}, {"notificacoes", true}, {"som", false}}));

    const std::string token = "1234567_42_0123456789abcdef0123456789abcdef";
    f.estado->token.definir(token);
    // atualizacao reports only the version of the downloaded update.
    f.estado->atualizacao_pendente.definir(AtualizacaoBaixada{{.versao = "1.1.0"}, {}});
    e = comando_estado(f.app);
    conferir_forma(e);
    EXPECT_EQ(e["logado"], true);
    EXPECT_EQ(e["atualizacao"], "1.1.0");
    // The token must never appear anywhere in the serialized state.
    EXPECT_EQ(e.dump().find(token), std::string::npos);
}

// prefs_salvar

TEST(PrefsSalvar, formas_aceitas_e_recusadas) {
    // prefs is either an object with boolean keys, where unknown keys are ignored, or an array of
    // up to three booleans in the order segundo_plano, notificacoes, som. Missing entries become
    // true, not the previous value: [false] gives false, true, true even though all three were
    // stored as false. A wrong type, four or more entries, or a value that is not a container is
    // rejected, and neither memory nor disk changes.
    const struct {
        Json prefs;
        std::optional<Prefs> guardado;  // none: rejected
    } casos[] = {
        {Json::object(), Prefs{true, true, true}},
        {Json::array({false}), Prefs{false, true, true}},
        {Json::array(), Prefs{true, true, true}},
        {Json::array({true, false, false}), Prefs{true, false, false}},
        {{{"notificacoes", false}}, Prefs{true, false, true}},
        {{{"som", false}, {"outro", 5}}, Prefs{true, true, false}},
        {{{"segundo_plano", false}, {"notificacoes", false}, {"som", false}}, Prefs{false, false, false}},
        {Json::array({false, false, false, false}), std::nullopt},
        {Json::array({1}), std::nullopt},
        {{{"som", "false"}}, std::nullopt},
        {{{"segundo_plano", nullptr}}, std::nullopt},
        {{{"notificacoes", 0}}, std::nullopt},
        {"x", std::nullopt},
        {nullptr, std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.prefs.dump());
        AppTeste f;
        // All prefs start false, so defaults filled in as true are visible.
        const Prefs antes{false, false, false};
        f.estado->perfil.com([&](auto& v) { v.prefs = antes; });
        auto r = chamar(f, "prefs_salvar", {{"prefs", c.prefs}});
        ASSERT_TRUE(r.tratada);
        if (c.guardado) {
            EXPECT_TRUE(r.resolvida()) << r.valor().dump();
            EXPECT_TRUE(r.valor().is_null());
            EXPECT_EQ(f.estado->perfil.copia().prefs, *c.guardado);
            ASSERT_TRUE(fs::exists(f.estado->caminho_perfil));
            EXPECT_EQ(ler_perfil(f.estado->caminho_perfil).prefs, *c.guardado);
        } else {
            EXPECT_FALSE(r.resolvida());
            EXPECT_EQ(f.estado->perfil.copia().prefs, antes);
            EXPECT_FALSE(fs::exists(f.estado->caminho_perfil));
        }
    }
}

// Saving prefs leaves inicio_auto and the rest of the profile untouched; a two-item array fills
// som with true.
TEST(PrefsSalvar, nao_mexe_no_inicio_automatico_nem_no_resto_do_perfil) {
    AppTeste f;
    f.app.inicio_auto = true;
    f.estado->perfil.com([](Perfil& p) {
        p.usuario = Usuario{1, "A", "a@b.cd", ""};
        p.avisou_bandeja = true;
    });
    ASSERT_TRUE(chamar(f, "prefs_salvar", {{"prefs", Json::array({false, false})}}).resolvida());
    EXPECT_TRUE(f.app.inicio_auto);
    auto salvo = ler_perfil(f.estado->caminho_perfil);
    EXPECT_EQ(salvo.prefs, (Prefs{false, false, true}));
    EXPECT_EQ(salvo.usuario, f.estado->perfil.copia().usuario);
    EXPECT_TRUE(salvo.avisou_bandeja);
}

// abrir_externo

TEST(AbrirExterno, so_http_https_e_mailto_abrem) {
    // Only http, https and mailto open, and the URL is parsed the way a browser reads it. Scheme
    // and host are lowercased, backslashes count as slashes, a missing // is added, and a space in
    // the path becomes %20. A host containing a space, < or a bad escape is refused. The
    // normalized text is what gets opened, so in the backslash-at case evil.example is the host.
    const struct {
        const char* url;
        const char* aberto;  // null: rejected
    } casos[] = {
        {"HTTPS://Example.com/a?b=1", "https://example.com/a?b=1"},
        {"https://velkora.com.br/contato/", "https://velkora.com.br/contato/"},
        {"http://example.com/", "http://example.com/"},
        {"mailto:contato@velkora.com.br", "mailto:contato@velkora.com.br"},
        {"ftp://example.com/x", nullptr},
        {"file:///etc/passwd", nullptr},
        {"tel:+5511999", nullptr},
        {"data:text/html,oi", nullptr},
        {"javascript:alert(1)", nullptr},
        {"velkora://localhost/index.html", nullptr},
        {"not a url", nullptr},
        {"//example.com/", nullptr},
        {"", nullptr},
        // raw text as a browser reads it
        {"https://evil.example\\@velkora.com.br/", "https://evil.example/@velkora.com.br/"},
        {"http:example.com", "http://example.com/"},
        {R"(https:\\example.com\a b)", "https://example.com/a%20b"},
        {"https://exa mple.com/", nullptr},
        {"https://exa<mple.com/", nullptr},
        {"https://exa%zzmple.com/", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        AppTeste f;
        // nova_entrada supplies a fresh press, so these cases test the URL rule and not the press
        // rule.
        auto r = chamar(f, "abrir_externo", {{"url", c.url}}, "main", unidade::nova_entrada());
        ASSERT_TRUE(r.tratada);
        if (c.aberto) {
            EXPECT_TRUE(r.resolvida());
            EXPECT_TRUE(r.valor().is_null());
            EXPECT_EQ(f.app.abertos, std::vector<std::string>{c.aberto});
        } else {
            EXPECT_FALSE(r.resolvida());
            EXPECT_EQ(r.valor(), "Endereço inválido.");
            EXPECT_TRUE(f.app.abertos.empty());
        }
    }
}

// A link opens only with a press that is recent and not already used; a press aged six seconds is
// refused, and the same press works once.
TEST(AbrirExterno, so_um_toque_recente_e_nao_gasto_abre) {
    using std::chrono::seconds;
    AppTeste f;
    const auto url = [](int n) { return Json{{"url", "https://example.com/" + std::to_string(n)}}; };
    auto velho = unidade::nova_entrada();
    // Moves this press six seconds into the past.
    velho.quando -= seconds(6);
    const auto toque = unidade::nova_entrada();
    const struct {
        plataforma::Entrada entrada;
        bool abre;
    } casos[] = {
        {{}, false},     // no press yet: the page's own script
        {velho, false},  // a press long gone
        {toque, true},
        {toque, false},  // one press, one application
        {unidade::nova_entrada(), true},
    };
    std::vector<std::string> esperados;
    for (int i = 0; i < static_cast<int>(std::size(casos)); ++i) {
        // A refusal is silent: the page learns nothing from the answer.
        EXPECT_TRUE(chamar(f, "abrir_externo", url(i), "main", casos[i].entrada).resolvida()) << i;
        // The expected list keeps only the URLs whose case opens, in call order.
        if (casos[i].abre) esperados.push_back(url(i)["url"]);
    }
    EXPECT_EQ(f.app.abertos, esperados);
}

// revelar

class Revelar : public ::testing::Test {
protected:
    // Builds a tree under a canonical temp root: files in Downloads and in its subfolder, a
    // sibling Downloads-x that shares the name prefix, a file outside, links from Downloads
    // pointing out, in and back to the root, and a root-level link to Downloads. The root is
    // canonical so the expected paths match the resolved paths that the command reports.
    void SetUp() override {
        raiz = fs::canonical(f.pasta.caminho());
        dl = raiz / "Downloads";
        fs::create_directories(dl / "sub");
        fs::create_directories(raiz / "Downloads-x");
        criar(dl / "a.txt");
        criar(dl / "sub" / "b.txt");
        criar(raiz / "fora.txt");
        criar(raiz / "Downloads-x" / "c.txt");
        fs::create_symlink(raiz / "fora.txt", dl / "link-fora");
        fs::create_symlink(dl / "sub" / "b.txt", dl / "link-dentro");
        fs::create_symlink(raiz, dl / "sub" / "raiz");
        fs::create_symlink(dl, raiz / "atalho-dl");
        f.app.downloads = dl.string();
    }
    static void criar(const fs::path& p) { std::ofstream(p) << "x"; }

    AppTeste f;
    fs::path raiz;
    fs::path dl;
};

// Links and .. are resolved before the containment check, and the check compares components. A
// link from inside to outside is refused, a link from outside into Downloads is accepted, and
// Downloads-x counts as outside. A trailing slash is dropped from the revealed path. A missing
// file, including one reached by .. from a missing folder, reports not found.
TEST_F(Revelar, contido_na_pasta_downloads_componente_a_componente) {
    const std::string fora = "Arquivo fora da pasta Downloads.";
    const struct {
        std::string caminho;
        std::string revelado;  // empty: rejected with `erro`
        std::string erro;
    } casos[] = {
        {dl.string(), dl.string(), ""},
        {dl.string() + "/", dl.string(), ""},
        {(dl / "a.txt").string(), (dl / "a.txt").string(), ""},
        {(dl / "sub" / "b.txt").string(), (dl / "sub" / "b.txt").string(), ""},
        {(dl / "link-dentro").string(), (dl / "sub" / "b.txt").string(), ""},
        {(dl / "sub" / ".." / "a.txt").string(), (dl / "a.txt").string(), ""},
        {(raiz / "atalho-dl" / "a.txt").string(), (dl / "a.txt").string(), ""},
        {(dl / "link-fora").string(), "", fora},
        {(dl / "sub" / "raiz" / "fora.txt").string(), "", fora},
        {(dl / ".." / "fora.txt").string(), "", fora},
        {(raiz / "Downloads-x" / "c.txt").string(), "", fora},
        {(raiz / "Downloads-x").string(), "", fora},
        {raiz.string(), "", fora},
        {"/", "", fora},
        {(dl / "nada.txt").string(), "", "Arquivo não encontrado."},
        {(dl / "sub" / "nada" / "..").string(), "", "Arquivo não encontrado."},
        {"", "", "Arquivo não encontrado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        f.app.revelados.clear();
        auto r = chamar(f, "revelar", {{"caminho", c.caminho}});
        if (c.revelado.empty()) {
            EXPECT_FALSE(r.resolvida());
            EXPECT_EQ(r.valor(), c.erro);
            EXPECT_TRUE(f.app.revelados.empty());
        } else {
            EXPECT_TRUE(r.resolvida()) << r.valor().dump();
            EXPECT_TRUE(r.valor().is_null());
            EXPECT_EQ(f.app.revelados, std::vector<std::string>{c.revelado});
        }
    }
}

// The Downloads setting may itself be a link; it is resolved too, so a real path under its target
// is accepted.
TEST_F(Revelar, pasta_downloads_por_um_atalho) {
    f.app.downloads = (raiz / "atalho-dl").string();
    auto r = chamar(f, "revelar", {{"caminho", (dl / "a.txt").string()}});
    EXPECT_TRUE(r.resolvida()) << r.valor().dump();
    EXPECT_EQ(f.app.revelados, std::vector<std::string>{(dl / "a.txt").string()});
    EXPECT_EQ(chamar(f, "revelar", {{"caminho", (raiz / "fora.txt").string()}}).valor(),
              "Arquivo fora da pasta Downloads.");
}

TEST_F(Revelar, caminho_relativo_parte_da_pasta_de_trabalho) {
    // fs::relative gives the path as seen from the test's working directory, and the command must
    // resolve it to the same absolute file.
    const auto relativo = fs::relative(dl / "a.txt", fs::current_path());
    ASSERT_FALSE(relativo.empty());
    auto r = chamar(f, "revelar", {{"caminho", relativo.string()}});
    EXPECT_TRUE(r.resolvida()) << r.valor().dump();
    EXPECT_EQ(f.app.revelados, std::vector<std::string>{(dl / "a.txt").string()});
}

// The checks run in this order. With no Downloads setting, that failure comes first. With a
// setting that does not exist, the file is checked first, so a missing file reports not found and
// an existing one reports the folder missing. When the reveal itself fails, the path was still
// handed over and an error comes back.
TEST_F(Revelar, falhas_na_ordem_das_verificacoes) {
    const std::string arquivo = (dl / "a.txt").string();
    const std::string ausente = (dl / "nada.txt").string();

    f.app.downloads.reset();
    EXPECT_EQ(chamar(f, "revelar", {{"caminho", ausente}}).valor(), "Pasta Downloads não encontrada.");
    EXPECT_EQ(chamar(f, "revelar", {{"caminho", arquivo}}).valor(), "Pasta Downloads não encontrada.");

    // The folder is named but does not exist: the file is checked first.
    f.app.downloads = (raiz / "Sumiu").string();
    EXPECT_EQ(chamar(f, "revelar", {{"caminho", ausente}}).valor(), "Arquivo não encontrado.");
    EXPECT_EQ(chamar(f, "revelar", {{"caminho", arquivo}}).valor(), "Pasta Downloads não encontrada.");

    f.app.downloads = dl.string();
    // Makes the test app's reveal fail after it records the path.
    f.app.revelar_funciona = false;
    auto r = chamar(f, "revelar", {{"caminho", arquivo}});
    EXPECT_FALSE(r.resolvida());
    EXPECT_EQ(r.valor(), "Não foi possível abrir a pasta.");
    EXPECT_EQ(f.app.revelados, std::vector<std::string>{arquivo});
}

// Components are compared, not string prefixes: a base with a trailing slash still matches, and
// Downloadsx, which only shares a prefix, does not.
TEST(DentroDe, compara_componentes_e_nao_prefixo) {
    const struct {
        const char* caminho;
        const char* base;
        bool dentro;
    } casos[] = {
        {"/home/a/Downloads", "/home/a/Downloads", true},
        {"/home/a/Downloads/x", "/home/a/Downloads", true},
        {"/home/a/Downloads/x", "/home/a/Downloads/", true},
        {"/home/a/Downloads-x/y", "/home/a/Downloads", false},
        {"/home/a/Downloadsx", "/home/a/Downloads", false},
        {"/home/a", "/home/a/Downloads", false},
        {"/home/b/Downloads/x", "/home/a/Downloads", false},
        {"/", "/home/a/Downloads", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(dentro_de(c.caminho, c.base), c.dentro) << c.caminho << " em " << c.base;
}

// cor_topo

TEST(CorTopo, luminancia_decide_a_barra) {
    // The bar is dark when luminance falls below a threshold between grey 139 and grey 140. Pure
    // red and pure blue count as dark but pure green as light, so green weighs more than either of
    // the other two channels.
    const struct {
        int r, g, b;
        bool escura;
    } casos[] = {
        {139, 139, 139, true}, {140, 140, 140, false}, {59, 130, 246, true},   {255, 106, 43, false},
        {0, 0, 0, true},       {255, 255, 255, false}, {255, 0, 0, true},      {0, 255, 0, false},
        {0, 0, 255, true},     {140, 141, 140, false}, {233, 236, 243, false}, {46, 229, 157, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        AppTeste f(JanelaInicial::Principal);
        auto r = chamar(f, "cor_topo", {{"r", c.r}, {"g", c.g}, {"b", c.b}});
        EXPECT_TRUE(r.resolvida());
        EXPECT_TRUE(r.valor().is_null());
        const std::array<std::uint8_t, 3> cor{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)};
        EXPECT_EQ(f.principal().cor, cor);
        EXPECT_FALSE(f.principal().barra_escura.has_value());  // handed to the main thread
        f.app.processar();
        EXPECT_EQ(f.principal().barra_escura, c.escura);
        // Also calls barra_escura directly, so the pure function and the posted update are shown
        // to agree.
        EXPECT_EQ(barra_escura(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)), c.escura);
    }
}

// Only the main window follows cor_topo. A call labeled with another window resolves but changes
// no window, which keeps the starting white.
TEST(CorTopo, outra_janela_nao_muda_nada) {
    AppTeste f(JanelaInicial::Principal);
    auto& popup = f.criar_janela("popup-1");
    auto r = chamar(f, "cor_topo", {{"r", 0}, {"g", 0}, {"b", 0}}, "popup-1");
    EXPECT_TRUE(r.resolvida());
    f.app.processar();
    for (auto* j : {&f.principal(), &popup}) {
        EXPECT_EQ(j->cor, (std::array<std::uint8_t, 3>{255, 255, 255}));
        EXPECT_FALSE(j->barra_escura.has_value());
    }
}

// Each channel must be an integer from 0 to 255. Floats, strings, booleans, null and a missing key
// are rejected, and nothing reaches the window.
TEST(CorTopo, leitor_recusa_fora_de_0_a_255) {
    AppTeste f(JanelaInicial::Principal);
    const Json casos[] = {
        {{"r", 256}, {"g", 0}, {"b", 0}},     {{"r", -1}, {"g", 0}, {"b", 0}},
        {{"r", 0}, {"g", 0}, {"b", 1000}},    {{"r", 1.5}, {"g", 0}, {"b", 0}},
        {{"r", "10"}, {"g", 0}, {"b", 0}},    {{"r", true}, {"g", 0}, {"b", 0}},
        {{"r", 0}, {"g", nullptr}, {"b", 0}}, {{"r", 0}, {"g", 0}},
    };
    for (const auto& args : casos) {
        auto r = chamar(f, "cor_topo", args);
        EXPECT_TRUE(r.tratada);
        EXPECT_FALSE(r.resolvida()) << args.dump();
    }
    f.app.processar();
    EXPECT_EQ(f.principal().cor, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_FALSE(f.principal().barra_escura.has_value());
}

// atualizacao_instalar

TEST(AtualizacaoInstalar, sem_atualizacao_baixada) {
    // With nothing pending, install is refused and no restart is requested.
    AppTeste f;
    auto r = chamar(f, "atualizacao_instalar");
    EXPECT_FALSE(r.resolvida());
    EXPECT_EQ(r.valor(), "Nenhuma atualização baixada.");
    EXPECT_EQ(f.app.reinicios, 0);
}

// Taking the pending update clears it whether the install succeeds or fails. When it fails (no
// restart counted), the reply carries the error and a second call finds nothing pending.
TEST(AtualizacaoInstalar, a_atualizacao_tomada_nao_volta) {
    AppTeste f;
    f.estado->atualizacao_pendente.definir(AtualizacaoBaixada{{.versao = "1.1.0"}, {}});
    auto primeira = std::make_shared<RespostaTeste>();
    // Calls ao_comando directly, without chamar's wait for an answer, because an answer is
    // asserted only on the failed path.
    ASSERT_TRUE(ao_comando(unidade::invocacao(f.app, "atualizacao_instalar", Json::object(), primeira)));
    EXPECT_FALSE(f.estado->atualizacao_pendente.com([](const auto& a) { return a.has_value(); }));
    if (f.app.reinicios == 0) {
        // A failed install answered and discarded the update.
        ASSERT_EQ(primeira->respostas(), 1);
        EXPECT_EQ(primeira->valor(), "A atualização não pôde ser instalada.");
        auto r = chamar(f, "atualizacao_instalar");
        EXPECT_EQ(r.valor(), "Nenhuma atualização baixada.");
    }
}

}  // namespace
}  // namespace velkora
