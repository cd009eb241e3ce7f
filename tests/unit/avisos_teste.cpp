/*
 * Tests the parts of the notice cycle that need no network or threads: the JSON readers texto_de,
 * numero_de and pref_ligada, the bounded seen-key list, and ciclo_avisos driven step by step over
 * scripted Resposta values. In each step rodar first calls trocar_token, which resets state when
 * the token changes. ciclo_avisos then consumes the answer and returns a SaidaCiclo, whose ciclo
 * is fed into the next step. The big table checks the notices posted over all steps, plus details
 * of the last step: count, marks sent, whether the session check is requested, and the keys kept.
 */
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "avisos/ciclo.hpp"
#include "avisos/leitores.hpp"

namespace velkora {

// Lets gtest print an Aviso in failure messages. It lives in namespace velkora so
// argument-dependent lookup finds it.
void PrintTo(const Aviso& a, std::ostream* os) {
    *os << '{' << '"' << a.titulo << "\", \"" << a.corpo << "\", " << (a.som == Som::Tocar ? "som" : "mudo")
        << '}';
}

namespace {

using nlohmann::json;

// ---- readers --------------------------------------------------------------------------

TEST(Leitores, texto_de) {
    const struct {
        json valor;
        const char* esperado;
    } casos[] = {
        {{{"k", "abc"}}, "abc"},
        {{{"k", "  a b \t\n"}}, "a b"},
        {{{"k", "\u00a0\u3000x\u2028\u0085"}}, "x"},
        {{{"k", "\u200bx"}}, "\u200bx"},  // zero-width space is not white space
        {{{"k", ""}}, ""},
        {{{"k", 12}}, ""},
        {{{"k", nullptr}}, ""},
        {{{"k", json::array({"a"})}}, ""},
        {{{"outra", "a"}}, ""},
        {json::array({"k", "a"}), ""},
        {"k", ""},
        {nullptr, ""},
    };
    // texto_de trims Unicode white space, including no-break space, ideographic space, line
    // separator and NEL, but not zero-width space. Anything other than an object holding a string
    // under the key reads as empty.
    for (const auto& c : casos) EXPECT_EQ(texto_de(c.valor, "k"), c.esperado) << c.valor.dump();
}

TEST(Leitores, numero_de) {
    const std::uint64_t kMaximo = 18446744073709551615ull;
    const struct {
        const char* corpo;
        std::uint64_t esperado;
    } casos[] = {
        {R"({"k":0})", 0},
        {R"({"k":42})", 42},
        {R"({"k":18446744073709551615})", kMaximo},
        {R"({"k":"17"})", 17},
        {R"({"k":"+17"})", 17},
        {R"({"k":"007"})", 7},
        {R"({"k":"18446744073709551615"})", kMaximo},
        // anything else reads as 0
        {R"({"k":"18446744073709551616"})", 0},
        {R"({"k":"99999999999999999999999"})", 0},
        {R"({"k":18446744073709551616})", 0},
        {R"({"k":-1})", 0},
        {R"({"k":"-1"})", 0},
        {R"({"k":1.5})", 0},
        {R"({"k":2.0})", 0},
        {R"({"k":1e3})", 0},
        {R"({"k":"1.5"})", 0},
        {R"({"k":"++1"})", 0},
        {R"({"k":"+"})", 0},
        {R"({"k":""})", 0},
        {R"({"k":" 1"})", 0},
        {R"({"k":"1 "})", 0},
        {R"({"k":"0x1f"})", 0},
        {R"({"k":"１"})", 0},  // a full-width digit
        {R"({"k":true})", 0},
        {R"({"k":null})", 0},
        {R"({"k":[1]})", 0},
        {R"({"outra":1})", 0},
        {R"([1])", 0},
        {R"(7)", 0},
    };
    // numero_de accepts non-negative JSON integers up to the uint64 maximum, or strings of ASCII
    // digits with at most one leading plus and any leading zeros ("+0012" reads as 12). Overflow,
    // signs, fractions (even 2.0), exponents, spaces, hex and non-ASCII digits all read as 0.
    for (const auto& c : casos) EXPECT_EQ(numero_de(json::parse(c.corpo), "k"), c.esperado) << c.corpo;
}

TEST(Leitores, pref_ligada) {
    const struct {
        const char* corpo;
        bool ligada;
    } casos[] = {
        {R"({"pref":{"k":0}})", false},
        {R"({"pref":{"k":-0}})", false},
        {R"({"pref":{"k":1}})", true},
        {R"({"pref":{"k":2}})", true},
        {R"({"pref":{"k":false}})", true},
        {R"({"pref":{"k":"0"}})", true},
        {R"({"pref":{"k":0.0}})", true},
        {R"({"pref":{"k":null}})", true},
        {R"({"pref":{"outra":0}})", true},
        {R"({"pref":[0]})", true},
        {R"({"pref":0})", true},
        {R"({"k":0})", true},
        {R"({})", true},
        {R"(null)", true},
    };
    // pref_ligada is false only when pref is an object and the key holds integer zero (0 or -0).
    // false, "0", 0.0, null, a missing key or a non-object pref all count as switched on.
    for (const auto& c : casos) EXPECT_EQ(pref_ligada(json::parse(c.corpo), "k"), c.ligada) << c.corpo;
}

// The list holds 300 keys. A repeat returns false without growing it. A new 301st key drops the
// oldest from the front, and a dropped key is accepted again, pushing out the next oldest, so n:3
// ends up in front.
TEST(Vistos, guarda_trezentas_chaves_e_solta_a_mais_antiga) {
    CicloAvisos ciclo;
    for (int i = 1; i <= 300; ++i) ASSERT_TRUE(marcar_visto(ciclo, "n:" + std::to_string(i)));
    EXPECT_FALSE(marcar_visto(ciclo, "n:1"));
    EXPECT_FALSE(marcar_visto(ciclo, "n:300"));
    EXPECT_EQ(ciclo.vistos.size(), 300u);

    EXPECT_TRUE(marcar_visto(ciclo, "n:301"));
    EXPECT_EQ(ciclo.vistos.size(), 300u);
    EXPECT_EQ(ciclo.vistos.front(), "n:2");
    EXPECT_EQ(ciclo.vistos.back(), "n:301");
    // The key that fell out is new again.
    EXPECT_TRUE(marcar_visto(ciclo, "n:1"));
    EXPECT_EQ(ciclo.vistos.front(), "n:3");
}

// ---- the cycle over scripted answers -----------------------------------------------------

const std::string kToken = "1700000000_7_0123456789abcdef0123456789abcdef";
const std::string kOutroToken = "1700000001_8_0123456789abcdef0123456789abcdef";

// One cycle as the loop runs it: the token it reads, the answer and what else it knows.
struct Passo {
    Resposta resposta;
    // By default each step uses the first token, is the notifier, has default prefs and has the
    // window unfocused.
    std::optional<std::string> token = kToken;
    bool avisador = true;
    PrefsAvisos prefs{};
    bool foco = false;
};

// Forces ok to true in the body and wraps it as a successful Resposta.
Passo ok(json corpo) {
    corpo["ok"] = true;
    return {Resposta::ok(std::move(corpo))};
}
// Takes the step by value, so the shared constants such as kPrimeira stay untouched.
Passo com(Passo p, auto mudar) {
    mudar(p);
    return p;
}

json novidade(int id, const char* titulo = "Post aprovado", const char* texto = "A arte foi aprovada.",
              const char* autor = "Bia") {
    return {{"id", id}, {"titulo", titulo}, {"texto", texto}, {"autor", autor}};
}
json mensagem(int id, const char* nome = "Caio", const char* previa = "Oi!") {
    return {{"id", id}, {"nome", nome}, {"previa", previa}};
}
json chamada(json codigo, const char* de = "Dora", json titulo = "Reunião de pauta") {
    return {{"codigo", std::move(codigo)}, {"de", de}, {"titulo", std::move(titulo)}};
}
json com_novidades(const char* agora, json novos, std::uint64_t total = 0) {
    return {{"agora", agora}, {"ntf", {{"total", total}, {"novos", std::move(novos)}}}};
}
// A null cursor omits the key entirely, to test answers with no chat cursor.
json com_chat(const char* agora, json novas, json cursor = 5, std::uint64_t nao_lidas = 0) {
    json chat = {{"naoLidas", nao_lidas}, {"novas", std::move(novas)}};
    if (!cursor.is_null()) chat["cursor"] = std::move(cursor);
    return {{"agora", agora}, {"chat", std::move(chat)}};
}
json com_pref(json corpo, json pref) {
    corpo["pref"] = std::move(pref);
    return corpo;
}

const Aviso kNovidade1{"Post aprovado", "A arte foi aprovada.", Som::Tocar};
// The first answer only sets agora, which is enough to make the next answer able to notify.
const Passo kPrimeira = ok({{"agora", "10:00"}});
// The last step shows no count at all.
const std::optional<std::optional<std::uint64_t>> kSemContagem{std::in_place};

struct Caso {
    const char* nome;
    std::vector<Passo> passos;
    // Every notice posted over all the steps, in order.
    std::vector<Aviso> avisos;
    // About the last step: the count it shows, the ntf and chat it sent, whether it hands
    // over to the session check.
    std::optional<std::optional<std::uint64_t>> contagem = std::nullopt;
    // The agora mark and chat cursor, as strings, that were sent before the last cycle.
    std::optional<std::pair<std::string, std::string>> enviado = std::nullopt;
    bool verificar = false;
    // The seen keys at the end.
    std::optional<std::vector<std::string>> vistos = std::nullopt;
};

// Collects the state after each step, the notices posted over all steps, and how often focus was
// asked.
struct Rodada {
    CicloAvisos ciclo;
    std::vector<Aviso> avisos;
    SaidaCiclo ultima;
    std::pair<std::string, std::string> enviado;
    int perguntas_de_foco = 0;
};

Rodada rodar(const std::vector<Passo>& passos) {
    Rodada r;
    for (const auto& p : passos) {
        r.ciclo = trocar_token(std::move(r.ciclo), p.token);
        // Captures the marks as the loop would send them, after the token swap and before the
        // cycle consumes the answer.
        r.enviado = {r.ciclo.agora, r.ciclo.cursor_chat};
        // The focus callback counts its calls, so tests can check that focus is asked only when
        // notifying is otherwise allowed.
        r.ultima = ciclo_avisos(std::move(r.ciclo), p.resposta, p.avisador, p.prefs, [&] {
            ++r.perguntas_de_foco;
            return p.foco;
        });
        // The returned ciclo becomes the state for the next step.
        r.ciclo = r.ultima.ciclo;
        r.avisos.insert(r.avisos.end(), r.ultima.avisos.begin(), r.ultima.avisos.end());
    }
    return r;
}

std::vector<std::string> chaves(const CicloAvisos& c) { return {c.vistos.begin(), c.vistos.end()}; }

TEST(CicloAvisos, casos) {
    using V = std::vector<std::string>;
    json tres = json::array({novidade(1), novidade(2), novidade(3)});
    json muitas = json::array();
    // 301 novelties, one more than the seen-key list holds.
    for (int i = 1; i <= 301; ++i) muitas.push_back(novidade(i));
    const json tudo = {{"agora", "10:01"},
                       {"chamadas", {chamada("sala-9")}},
                       {"ntf", {{"total", 4}, {"novos", {novidade(1)}}}},
                       {"chat", {{"naoLidas", 2}, {"cursor", 5}, {"novas", {mensagem(3)}}}}};
    // Expected order within one answer: calls, then novelties, then chat messages.
    const std::vector<Aviso> avisos_tudo = {
        {"Dora está chamando você", "Reunião de pauta", Som::Tocar}, kNovidade1, {"Caio", "Oi!", Som::Tocar}};

    // The count is ntf total plus chat naoLidas: 3+2=5 in the first case and 4+2=6 for tudo. Keys
    // are r: plus the call code, n: plus the novelty id, and c: plus message id, a colon and
    // cursor. Three or more new novelties collapse into one summary. Two give separate notices
    // where only the first one actually posted sounds.
    const Caso casos[] = {
        {"a primeira resposta não avisa nem guarda chaves, mas mostra a contagem",
         {ok({{"agora", "10:00"},
              {"chamadas", {chamada("a"), chamada("b")}},
              {"ntf", {{"total", 3}, {"novos", {novidade(1)}}}},
              {"chat", {{"naoLidas", 2}, {"cursor", 5}, {"novas", {mensagem(1)}}}}})},
         {},
         std::optional<std::uint64_t>(5),
         std::pair<std::string, std::string>{"", ""},
         false,
         V{}},
        {"a segunda resposta avisa chamada, novidade e mensagem",
         {kPrimeira, ok(tudo)},
         avisos_tudo,
         std::optional<std::uint64_t>(6),
         std::pair<std::string, std::string>{"10:00", ""},
         false,
         V{"r:sala-9", "n:1", "c:3:5"}},
        {"a mesma resposta de novo não avisa", {kPrimeira, ok(tudo), ok(tudo)}, avisos_tudo},
        {"resposta sem agora deixa o ciclo seguinte calado também",
         {ok({{"ntf", {{"total", 1}}}}), ok(com_novidades("10:01", {novidade(1)}))},
         {},
         std::optional<std::uint64_t>(0),
         std::pair<std::string, std::string>{"", ""}},
        {"agora só de espaços conta como vazio",
         {ok({{"agora", " \n"}}), ok(com_novidades("10:01", {novidade(1)}))},
         {}},
        {"outra conta recomeça calada, e as chaves da anterior seguem valendo",
         {kPrimeira, ok(com_novidades("10:01", {novidade(1)})),
          com(ok(com_chat("10:02", json::array(), 9, 1)), [](Passo& p) { p.token = kOutroToken; }),
          com(ok(com_novidades("10:03", {novidade(1), novidade(2)})),
              [](Passo& p) { p.token = kOutroToken; })},
         {kNovidade1, {"Post aprovado", "A arte foi aprovada.", Som::Tocar}},
         std::optional<std::uint64_t>(1),
         std::pair<std::string, std::string>{"10:02", "9"},
         false,
         V{"n:1", "n:2"}},
        {"a troca de conta esvazia a marca, o cursor e a contagem do chat",
         {ok(com_chat("10:00", json::array(), 9, 4)),
          com(ok({{"agora", "10:01"}}), [](Passo& p) { p.token = kOutroToken; })},
         {},
         std::optional<std::uint64_t>(0),
         std::pair<std::string, std::string>{"", ""}},
        {"sair da conta também conta como troca",
         {kPrimeira, com(Passo{Resposta::offline()}, [](Passo& p) { p.token.reset(); }),
          ok(com_novidades("10:01", {novidade(1)}))},
         {},
         std::nullopt,
         std::pair<std::string, std::string>{"", ""}},
        {"sem objeto chat ficam a contagem e o cursor anteriores",
         {ok(com_chat("10:00", json::array(), 9, 4)), ok(com_novidades("10:01", json::array(), 2)),
          ok({{"agora", "10:02"}, {"chat", "quebrado"}, {"ntf", 1}})},
         {},
         std::optional<std::uint64_t>(4),
         std::pair<std::string, std::string>{"10:01", "9"}},
        {"sem cursor o cursor vira 0 e fecha as chaves do chat",
         {kPrimeira, ok(com_chat("10:01", {mensagem(3)}, nullptr, 1)),
          ok(com_chat("10:02", {mensagem(3)}, nullptr, 1))},
         {{"Caio", "Oi!", Som::Tocar}},
         std::optional<std::uint64_t>(1),
         std::pair<std::string, std::string>{"10:01", "0"},
         false,
         V{"c:3:0"}},
        {"cursor em texto é lido como número",
         {kPrimeira, ok(com_chat("10:01", {mensagem(3)}, "+0012"))},
         {{"Caio", "Oi!", Som::Tocar}},
         std::nullopt,
         std::nullopt,
         false,
         V{"c:3:12"}},
        {"o mesmo id com outro cursor é outra mensagem",
         {kPrimeira, ok(com_chat("10:01", {mensagem(3)}, 5)), ok(com_chat("10:02", {mensagem(3)}, 6))},
         {{"Caio", "Oi!", Som::Tocar}, {"Caio", "Oi!", Som::Tocar}}},
        {"três novidades viram um resumo e todas ficam vistas",
         {kPrimeira, ok(com_novidades("10:01", tres)), ok(com_novidades("10:02", tres))},
         {{"Novidades na Velkora", "3 novas notificações para você.", Som::Tocar}},
         std::nullopt,
         std::nullopt,
         false,
         V{"n:1", "n:2", "n:3"}},
        {"o resumo conta só as novas",
         {kPrimeira, ok(com_novidades("10:01", {novidade(1)})),
          ok(com_novidades("10:02", {novidade(1), novidade(2), novidade(3), novidade(4)}))},
         {kNovidade1, {"Novidades na Velkora", "3 novas notificações para você.", Som::Tocar}}},
        {"duas novidades viram dois avisos, só o primeiro com som",
         {kPrimeira,
          ok(com_novidades("10:01", {novidade(1, "Um", "Texto um"), novidade(2, "Dois", "Texto dois")}))},
         {{"Um", "Texto um", Som::Tocar}, {"Dois", "Texto dois", Som::Mudo}}},
        {"o som da novidade vai para o primeiro aviso de fato postado",
         {kPrimeira, ok(com_novidades("10:01", {novidade(1)})),
          ok(com_novidades("10:02", {novidade(1), novidade(2, "Dois", "Texto dois")}))},
         {kNovidade1, {"Dois", "Texto dois", Som::Tocar}}},
        {"sem prévia o corpo é o autor, e sem autor só nova atividade",
         {kPrimeira,
          ok(com_pref(com_novidades("10:01", {novidade(1, "Um", "x", "Bia"), novidade(2, "", "x", " ")}),
                      {{"previa", 0}}))},
         {{"Um", "Bia · nova atividade", Som::Tocar}, {"", "nova atividade", Som::Mudo}}},
        {"chamada sem título pede para abrir o app; código numérico vira chave vazia",
         {kPrimeira,
          ok({{"agora", "10:01"},
              {"chamadas", {chamada(12, "Dora", "  "), chamada(13, "Eli", nullptr), chamada("x", "Gil")}}})},
         {{"Dora está chamando você", "Abra o app para atender.", Som::Tocar},
          {"Gil está chamando você", "Reunião de pauta", Som::Tocar}},
         std::nullopt,
         std::nullopt,
         false,
         V{"r:", "r:x"}},
        {"chamadas que não são lista não contam",
         {kPrimeira, ok({{"agora", "10:01"}, {"chamadas", chamada("a")}})},
         {}},
        {"telaNtf false não desliga as novidades",
         {kPrimeira, ok(com_pref(com_novidades("10:01", {novidade(1)}), {{"telaNtf", false}}))},
         {kNovidade1}},
        {"telaNtf 0 desliga as novidades e não guarda as chaves",
         {kPrimeira, ok(com_pref(com_novidades("10:01", {novidade(1)}), {{"telaNtf", 0}}))},
         {},
         std::nullopt,
         std::nullopt,
         false,
         V{}},
        {"somNtf 0 e somChat 0 calam só o seu tipo",
         {kPrimeira, ok(com_pref(tudo, {{"somNtf", 0}, {"somChat", 0}}))},
         {avisos_tudo[0], {"Post aprovado", "A arte foi aprovada.", Som::Mudo}, {"Caio", "Oi!", Som::Mudo}}},
        {"telaChat 0 desliga o chat e sem prévia a mensagem é genérica",
         {kPrimeira, ok(com_pref(tudo, {{"telaChat", 0}})),
          ok(com_pref(com_chat("10:02", {mensagem(4)}), {{"previa", 0}}))},
         {avisos_tudo[0], kNovidade1, {"Caio", "Nova mensagem", Som::Tocar}}},
        {"no chat o som é da primeira posição: já vista, ninguém toca",
         {kPrimeira, ok(com_chat("10:01", {mensagem(1)})),
          ok(com_chat("10:02", {mensagem(1), mensagem(2, "Lia")}))},
         {{"Caio", "Oi!", Som::Tocar}, {"Lia", "Oi!", Som::Mudo}}},
        {"com som desligado no perfil nada toca",
         {kPrimeira, com(ok(tudo), [](Passo& p) { p.prefs.som = false; })},
         {{"Dora está chamando você", "Reunião de pauta", Som::Mudo},
          {"Post aprovado", "A arte foi aprovada.", Som::Mudo},
          {"Caio", "Oi!", Som::Mudo}}},
        {"a chave 301 empurra a mais antiga, que pode avisar de novo",
         {kPrimeira, ok(com_novidades("10:01", muitas)),
          ok(com_novidades("10:02", {novidade(2), novidade(1)}))},
         {{"Novidades na Velkora", "301 novas notificações para você.", Som::Tocar}, kNovidade1}},
        {"com a janela em foco nada é postado nem guardado",
         {kPrimeira, com(ok(tudo), [](Passo& p) { p.foco = true; })},
         {},
         std::optional<std::uint64_t>(6),
         std::nullopt,
         false,
         V{}},
        {"o que ficou retido em foco avisa depois, com a janela ao fundo",
         {kPrimeira, com(ok(tudo), [](Passo& p) { p.foco = true; }), ok(tudo)},
         avisos_tudo},
        {"quem não é o avisador não avisa",
         {kPrimeira, com(ok(tudo), [](Passo& p) { p.avisador = false; })},
         {},
         std::optional<std::uint64_t>(6)},
        {"com avisos desligados no perfil nada é postado",
         {kPrimeira, com(ok(tudo), [](Passo& p) { p.prefs.notificacoes = false; })},
         {}},
        {"sessão expirada zera a contagem e passa à verificação",
         {ok(com_chat("10:00", json::array(), 9, 4)), Passo{Resposta::expirada()}},
         {},
         std::optional<std::uint64_t>(0),
         std::pair<std::string, std::string>{"10:00", "9"},
         true},
        {"depois de expirada a próxima resposta é a primeira",
         {kPrimeira, Passo{Resposta::expirada()}, ok(tudo)},
         {},
         std::optional<std::uint64_t>(6),
         std::pair<std::string, std::string>{"", ""}},
        {"sem conexão ou com erro nada muda",
         {ok(com_chat("10:00", json::array(), 9, 4)), Passo{Resposta::offline()},
          Passo{Resposta::com_erro("Tente mais tarde.")}, ok(com_novidades("10:01", {novidade(1)}))},
         {kNovidade1},
         std::optional<std::uint64_t>(4),
         std::pair<std::string, std::string>{"10:00", "9"}},
        {"sem conexão não mexe na contagem", {kPrimeira, Passo{Resposta::offline()}}, {}, kSemContagem},
        {"valores tortos leem como vazio ou zero",
         {kPrimeira, ok({{"agora", "10:01"},
                         {"ntf", {{"total", "-1"}, {"novos", {"nada", novidade(-3, "Zero")}}}},
                         {"chat", {{"naoLidas", 1.5}, {"cursor", -2}, {"novas", {{{"id", "x"}}}}}}})},
         {{"", "", Som::Tocar}, {"", "", Som::Tocar}},
         std::optional<std::uint64_t>(0),
         std::nullopt,
         false,
         V{"n:0", "c:0:0"}},
    };
    for (const auto& c : casos) {
        // Names the failing case in gtest output, since every case shares these assertions.
        SCOPED_TRACE(c.nome);
        const Rodada r = rodar(c.passos);
        EXPECT_EQ(r.avisos, c.avisos);
        // Count, marks and keys are compared only when the case sets them. verificar is always
        // compared.
        if (c.contagem) {
            EXPECT_EQ(r.ultima.contagem, *c.contagem);
        }
        if (c.enviado) {
            EXPECT_EQ(r.enviado, *c.enviado);
        }
        EXPECT_EQ(r.ultima.verificar_sessao, c.verificar);
        if (c.vistos) {
            EXPECT_EQ(chaves(r.ciclo), *c.vistos);
        }
    }
}

TEST(CicloAvisos, pergunta_pelo_foco_so_quando_o_resto_deixa_avisar) {
    const struct {
        Passo passo;
        int perguntas;
    } casos[] = {
        {ok({{"agora", "10:01"}}), 1},
        {com(ok({{"agora", "10:01"}}), [](Passo& p) { p.avisador = false; }), 0},
        {com(ok({{"agora", "10:01"}}), [](Passo& p) { p.prefs.notificacoes = false; }), 0},
        {Passo{Resposta::offline()}, 0},
    };
    for (const auto& c : casos) {
        // Focus is asked only on an ok answer that is not the first, when the loop is the notifier
        // and notifications are on. Offline answers never ask.
        EXPECT_EQ(rodar({kPrimeira, c.passo}).perguntas_de_foco, c.perguntas);
    }
    // A first answer alone never asks, since it posts nothing.
    EXPECT_EQ(rodar({kPrimeira}).perguntas_de_foco, 0);
}

TEST(CicloAvisos, guarda_o_resultado_da_eleicao) {
    // The election result passed to the step is kept in the cycle state as sou_avisador.
    EXPECT_TRUE(rodar({kPrimeira}).ciclo.sou_avisador);
    EXPECT_FALSE(rodar({com(kPrimeira, [](Passo& p) { p.avisador = false; })}).ciclo.sou_avisador);
}

}  // namespace
}  // namespace velkora
