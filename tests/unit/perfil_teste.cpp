/*
 * Tests the profile module from parsing through saving. The parsing tests run a table of accepted
 * and refused texts through perfil_de_texto. The writing tests check perfil_para_texto's exact
 * output and its round trip, and further tests cover the JSON helpers for the user and prefs
 * members. The file tests cover ler_arquivo_perfil telling a missing file from an unreadable one,
 * the first save moving an unreadable entry aside as perfil.json.ilegivel, private writes through
 * perfil.tmp, and many threads saving at once. The state tests keep one order: read the file, load
 * its profile and unreadable flag into Estado, then call salvar_perfil.
 */
#include "comandos/perfil.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "base/arquivos.hpp"
#include "comandos/estado.hpp"

namespace velkora {
namespace {

namespace fs = std::filesystem;

using teste::escrever_bytes;
using teste::ler_bytes;
using teste::PastaTemporaria;

// A literal's bytes, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    // N - 1 drops the literal's terminating NUL, and passing an explicit length keeps embedded
    // NULs that the const char* constructor would stop at; bytes("a\0b") gives 3 bytes.
    return std::string(literal, N - 1);
}

// Every field is set away from its default, and prefs mix false and true, so a round trip that
// drops a field or swaps two prefs no longer compares equal.
Perfil perfil_completo() {
    Perfil p;
    p.usuario = Usuario{7, "Ana Lima", "ana@exemplo.com", "https://exemplo.com/a.png"};
    p.prefs = Prefs{false, true, false};
    p.zoom = 1.25;
    p.avisou_bandeja = true;
    p.ultimo_email = "ana@exemplo.com";
    return p;
}

// A row of the reading table: nullopt in esperado means the bytes must be refused as a whole, not
// read as defaults.
struct CasoLeitura {
    const char* nome;
    std::string bytes;
    std::optional<Perfil> esperado;
};

// Starts from the default profile and applies the lambda, so each expected value only states what
// differs from the defaults.
Perfil com(auto&& mudar) {
    Perfil p;
    mudar(p);
    return p;
}

// Wraps niveis nested empty lists in one unknown member; aninhado(2) gives {"x": [[]]}. The table
// accepts 100 levels and refuses 100000, so the reader's depth limit lies between them.
std::string aninhado(int niveis) {
    return "{\"x\": " + std::string(static_cast<std::size_t>(niveis), '[') +
           std::string(static_cast<std::size_t>(niveis), ']') + "}";
}

TEST(PerfilLeitor, segue_as_regras_do_arquivo) {
    const Perfil padrao;
    const std::vector<CasoLeitura> casos = {
        // Accepted forms.
        {"objeto vazio", "{}", padrao},
        {"lista vazia", "[]", padrao},
        {"espacos em volta", " \t\r\n{}\r\n\t ", padrao},
        {"objeto completo fora de ordem",
         R"({"ultimo_email": "ana@exemplo.com", "zoom": 1.25, "avisou_bandeja": true,
             "prefs": {"som": false, "segundo_plano": false, "notificacoes": true},
             "usuario": {"foto": "https://exemplo.com/a.png", "email": "ana@exemplo.com", "nome": "Ana Lima", "id": 7}})",
         perfil_completo()},
        {"lista completa",
         R"([[7, "Ana Lima", "ana@exemplo.com", "https://exemplo.com/a.png"], [false, true, false], 1.25, true, "ana@exemplo.com"])",
         perfil_completo()},
        {"lista de tres elementos", "[null, [false], 1.25]", com([](Perfil& p) {
             // The one-element prefs list sets only its first position, segundo_plano. The third
             // profile element, 1.25, is the zoom.
             p.prefs.segundo_plano = false;
             p.zoom = 1.25;
         })},
        {"usuario em lista curta", R"({"usuario": [9]})", com([](Perfil& p) {
             // A one-element user list sets the id and leaves the three strings empty.
             p.usuario = Usuario{9, "", "", ""};
         })},
        {"usuario objeto sem membros", R"({"usuario": {}})", com([](Perfil& p) { p.usuario = Usuario{}; })},
        {"usuario null fica ausente", R"({"usuario": null, "ultimo_email": "x"})",
         com([](Perfil& p) { p.ultimo_email = "x"; })},
        {"prefs em objeto parcial", R"({"prefs": {"notificacoes": false}})",
         com([](Perfil& p) { p.prefs.notificacoes = false; })},
        {"zoom inteiro vira double", R"({"zoom": 1})", com([](Perfil& p) { p.zoom = 1.0; })},
        {"zoom com expoente", R"({"zoom": 15E-1})", com([](Perfil& p) { p.zoom = 1.5; })},
        {"zoom null fica ausente", R"({"zoom": null})", padrao},
        {"id zero", R"({"usuario": {"id": 0}})", com([](Perfil& p) { p.usuario = Usuario{}; })},
        {"id maximo", R"({"usuario": {"id": 18446744073709551615}})", com([](Perfil& p) {
             // The largest uint64 value is accepted, while one more is refused further down. The
             // id must therefore be read as a full unsigned 64-bit integer, not rounded through a
             // double.
             p.usuario = Usuario{18446744073709551615ull, "", "", ""};
         })},
        {"membro desconhecido aninhado",
         R"({"x": {"a": [1, -2.5e-3, {"b": null, "b": true}], "c": "\u00e9\n"}, "zoom": 0.75, "y": []})",
         com([](Perfil& p) { p.zoom = 0.75; })},
        {"membros desconhecidos em usuario e prefs",
         R"({"usuario": {"id": 3, "extra": {"k": [true]}}, "prefs": {"cor": "azul", "som": false}})",
         com([](Perfil& p) {
             // Unknown members inside usuario and prefs are skipped the same way as at the top
             // level.
             p.usuario = Usuario{3, "", "", ""};
             p.prefs.som = false;
         })},
        {"escapes em textos", R"({"ultimo_email": "a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00\u0000"})",
         com([](Perfil& p) { p.ultimo_email = bytes("a\"b\\c/d\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\0"); })},
        {"texto UTF-8 cru", "{\"ultimo_email\": \"Jos\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"}",
         com([](Perfil& p) { p.ultimo_email = "Jos\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"; })},
        {"aninhamento moderado", aninhado(100), padrao},

        // Refused: any of these gives the default profile.
        {"vazio", "", std::nullopt},
        {"so espacos", "  \n", std::nullopt},
        {"null no topo", "null", std::nullopt},
        {"numero no topo", "1", std::nullopt},
        {"texto no topo", "\"{}\"", std::nullopt},
        {"marca de ordem de bytes", "\xEF\xBB\xBF{}", std::nullopt},
        {"lixo depois", "{} x", std::nullopt},
        {"dois valores", "{}{}", std::nullopt},
        {"espaco nao JSON depois", "{}\f", std::nullopt},
        {"virgula final no objeto", R"({"zoom": 1,})", std::nullopt},
        {"virgula final na lista", "[null,]", std::nullopt},
        {"nome null", R"({"usuario": {"id": 7, "nome": null}})", std::nullopt},
        {"zoom repetido", R"({"zoom": 1, "zoom": 1})", std::nullopt},
        {"membro desconhecido repetido", R"({"x": 1, "x": 1})", std::nullopt},
        {"membro repetido escrito com escape", R"({"zoom": 1, "zo\u006fm": 1})", std::nullopt},
        {"usuario com membro repetido", R"({"usuario": {"id": 1, "id": 1}})", std::nullopt},
        {"prefs com membro repetido", R"({"prefs": {"som": true, "som": true}})", std::nullopt},
        {"zoom como texto", R"({"zoom": "1.0"})", std::nullopt},
        {"zoom booleano", R"({"zoom": true})", std::nullopt},
        {"zoom fora de double", R"({"zoom": 1e400})", std::nullopt},
        {"zoom com mais", R"({"zoom": +1})", std::nullopt},
        {"zoom sem fracao", R"({"zoom": 1.})", std::nullopt},
        {"zoom sem parte inteira", R"({"zoom": .5})", std::nullopt},
        {"zoom NaN", R"({"zoom": NaN})", std::nullopt},
        {"zero a esquerda", R"({"zoom": 01})", std::nullopt},
        {"id negativo", R"({"usuario": {"id": -1}})", std::nullopt},
        {"id menos zero", R"({"usuario": {"id": -0}})", std::nullopt},
        {"id com fracao", R"({"usuario": {"id": 1.0}})", std::nullopt},
        {"id com expoente", R"({"usuario": {"id": 1e3}})", std::nullopt},
        {"id com expoente zero", R"({"usuario": [1e0]})", std::nullopt},
        {"id alem de 64 bits", R"({"usuario": {"id": 18446744073709551616}})", std::nullopt},
        {"id como texto", R"({"usuario": {"id": "7"}})", std::nullopt},
        {"id null", R"({"usuario": {"id": null}})", std::nullopt},
        {"usuario numero", R"({"usuario": 7})", std::nullopt},
        {"quinto elemento do usuario", R"({"usuario": [1, "a", "b", "c", "d"]})", std::nullopt},
        {"sexto elemento do perfil", R"([null, [], null, false, "", 1])", std::nullopt},
        {"quarto elemento de prefs", R"({"prefs": [true, true, true, true]})", std::nullopt},
        {"prefs null", R"({"prefs": null})", std::nullopt},
        {"prefs nao booleano", R"({"prefs": {"som": 1}})", std::nullopt},
        {"prefs null em lista", R"({"prefs": [null]})", std::nullopt},
        {"avisou_bandeja null", R"({"avisou_bandeja": null})", std::nullopt},
        {"avisou_bandeja texto", R"({"avisou_bandeja": "true"})", std::nullopt},
        {"ultimo_email null", R"({"ultimo_email": null})", std::nullopt},
        {"ultimo_email numero", R"({"ultimo_email": 1})", std::nullopt},
        {"UTF-8 invalido", "{\"ultimo_email\": \"\xFF\"}", std::nullopt},
        {"UTF-8 longo demais", "{\"ultimo_email\": \"\xC0\xAF\"}", std::nullopt},
        {"UTF-8 cortado no fim", "{\"ultimo_email\": \"\xE4\xB8", std::nullopt},
        {"surrogate em UTF-8", "{\"ultimo_email\": \"\xED\xA0\x80\"}", std::nullopt},
        {"UTF-8 invalido em membro ignorado", "{\"x\": \"\xFE\"}", std::nullopt},
        {"escape desconhecido", R"({"ultimo_email": "\x41"})", std::nullopt},
        {"escape u curto", R"({"ultimo_email": "\u00e"})", std::nullopt},
        {"surrogate sozinho", R"({"ultimo_email": "\ud83d"})", std::nullopt},
        {"surrogate baixo sozinho", R"({"ultimo_email": "\ude00"})", std::nullopt},
        {"controle cru no texto", "{\"ultimo_email\": \"a\tb\"}", std::nullopt},
        {"texto sem fim", R"({"ultimo_email": "abc)", std::nullopt},
        {"aspas simples", "{'zoom': 1}", std::nullopt},
        {"comentario", "{/* */}", std::nullopt},
        {"literal maiusculo", R"({"avisou_bandeja": True})", std::nullopt},
        {"aninhamento profundo", aninhado(100000), std::nullopt},
        {"objeto aberto", "{\"x\": [", std::nullopt},
    };
    for (const auto& caso : casos) {
        // Comparing the optionals means a refused text must give nullopt and an accepted one must
        // match every field; the row name labels a failure.
        EXPECT_EQ(perfil_de_texto(caso.bytes), caso.esperado) << caso.nome;
    }
}

// The writer's exact layout: two-space indent, members in the fixed order usuario, prefs, zoom,
// avisou_bandeja, ultimo_email, and no newline after the closing brace.
TEST(PerfilEscrita, arquivo_completo_byte_a_byte) {
    const std::string esperado =
        "{\n"
        "  \"usuario\": {\n"
        "    \"id\": 7,\n"
        "    \"nome\": \"Ana Lima\",\n"
        "    \"email\": \"ana@exemplo.com\",\n"
        "    \"foto\": \"https://exemplo.com/a.png\"\n"
        "  },\n"
        "  \"prefs\": {\n"
        "    \"segundo_plano\": false,\n"
        "    \"notificacoes\": true,\n"
        "    \"som\": false\n"
        "  },\n"
        "  \"zoom\": 1.25,\n"
        "  \"avisou_bandeja\": true,\n"
        "  \"ultimo_email\": \"ana@exemplo.com\"\n"
        "}";
    EXPECT_EQ(perfil_para_texto(perfil_completo()), esperado);
}

// An absent user and an absent zoom are written as null. The reader accepts both, so this text
// reads back as Perfil{}.
TEST(PerfilEscrita, perfil_padrao_byte_a_byte) {
    const std::string esperado =
        "{\n"
        "  \"usuario\": null,\n"
        "  \"prefs\": {\n"
        "    \"segundo_plano\": true,\n"
        "    \"notificacoes\": true,\n"
        "    \"som\": true\n"
        "  },\n"
        "  \"zoom\": null,\n"
        "  \"avisou_bandeja\": false,\n"
        "  \"ultimo_email\": \"\"\n"
        "}";
    EXPECT_EQ(perfil_para_texto(Perfil{}), esperado);
}

TEST(PerfilEscrita, escapes_e_texto_nao_ascii) {
    Perfil p;
    p.usuario =
        Usuario{18446744073709551615ull, bytes("Z\xC3\xA9 \"Q\" \\ /\n\t\x01\x1F\x7F\0 \xF0\x9F\x98\x80"),
                "\xE4\xB8\xAD@x", ""};
    const std::string texto = perfil_para_texto(p);
    EXPECT_NE(texto.find("\"id\": 18446744073709551615,"), std::string::npos);
    EXPECT_NE(texto.find(bytes("\"nome\": \"Z\xC3\xA9 \\\"Q\\\" \\\\ /\\n\\t\\u0001\\u001f\x7F\\u0000 "
                               "\xF0\x9F\x98\x80\",")),
              std::string::npos)
        << texto;
    EXPECT_EQ(perfil_de_texto(texto), p);
    // The file stays readable even when a text in memory is not valid UTF-8.
    p.ultimo_email = "a\xFF";
    // The invalid byte is written as the three-byte sequence checked below. The file therefore
    // parses, but the text read back differs from what memory held.
    const auto lido = perfil_de_texto(perfil_para_texto(p));
    ASSERT_TRUE(lido.has_value());
    EXPECT_EQ(lido->ultimo_email, "a\xEF\xBF\xBD");
}

// 8 is the length of "zoom" in quotes followed by a colon and a space. The value ends at the first
// ",\n", since zoom is never the last member.
std::string linha_zoom(const std::string& texto) {
    const auto inicio = texto.find("\"zoom\": ") + 8;
    return texto.substr(inicio, texto.find(",\n", inicio) - inicio);
}

// Each zoom is written as the shortest text that reads back to the same double. Integral values
// get ".0" (3 gives 3.0), very large and very small values use a signed two-digit exponent (1e21,
// 1e-07), and 0.1 + 0.2 needs 17 digits. NaN, both infinities and nullopt are all written as null.
TEST(PerfilEscrita, zoom_em_texto_mais_curto) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> zoom;
        const char* texto;
    } casos[] = {
        {1.0, "1.0"},    {1.1, "1.1"},           {0.1 + 0.2, "0.30000000000000004"},
        {3, "3.0"},      {0.5, "0.5"},           {2.0, "2.0"},
        {100, "100.0"},  {-0.0, "-0.0"},         {1e21, "1e+21"},
        {1e-7, "1e-07"}, {std::nullopt, "null"}, {nan, "null"},
        {inf, "null"},   {-inf, "null"},
    };
    for (const auto& caso : casos) {
        Perfil p;
        p.zoom = caso.zoom;
        const std::string texto = perfil_para_texto(p);
        EXPECT_EQ(linha_zoom(texto), caso.texto);
        const auto lido = perfil_de_texto(texto);
        ASSERT_TRUE(lido.has_value()) << caso.texto;
        // Only finite values can survive the round trip. Since -0.0 == 0.0, EXPECT_EQ cannot see
        // the sign, so signbit checks it separately.
        if (caso.zoom && std::isfinite(*caso.zoom)) {
            ASSERT_TRUE(lido->zoom.has_value());
            EXPECT_EQ(*lido->zoom, *caso.zoom) << caso.texto;
            EXPECT_EQ(std::signbit(*lido->zoom), std::signbit(*caso.zoom));
        } else {
            // null always reads back as an absent zoom, so NaN and infinities come back as nullopt
            // rather than as themselves.
            EXPECT_FALSE(lido->zoom.has_value());
        }
    }
}

// usuario_de_json takes a whole body and reads its "usuario" member. Every problem (a missing
// member, null, a wrong type, a bad id, a top level that is not an object) gives an empty Usuario,
// where perfil_de_texto would refuse the text instead.
TEST(PerfilJson, usuario_de_json_le_o_membro_usuario) {
    const Usuario vazio;
    const struct {
        const char* corpo;
        Usuario esperado;
    } casos[] = {
        {R"({"usuario": {"id": 7, "nome": "Ana", "email": "a@x", "foto": "f", "outro": [1]}})",
         {7, "Ana", "a@x", "f"}},
        {R"({"usuario": {"nome": "Ana"}})", {0, "Ana", "", ""}},
        {R"({"usuario": [7, "Ana"]})", {7, "Ana", "", ""}},
        {R"({"usuario": {"id": 18446744073709551615}})", {18446744073709551615ull, "", "", ""}},
        {R"({"ok": true})", vazio},
        {R"({"usuario": null})", vazio},
        {R"({"usuario": {"id": -1, "nome": "Ana"}})", vazio},
        {R"({"usuario": {"id": 1.0}})", vazio},
        {R"({"usuario": {"id": 1e3}})", vazio},
        {R"({"usuario": {"id": 18446744073709551616}})", vazio},
        {R"({"usuario": {"id": 7, "nome": null}})", vazio},
        {R"({"usuario": {"id": "7"}})", vazio},
        {R"({"usuario": [1, "a", "b", "c", "d"]})", vazio},
        {R"({"usuario": "Ana"})", vazio},
        {R"([{"usuario": {"id": 7}}])", vazio},
        {R"("usuario")", vazio},
    };
    for (const auto& caso : casos) {
        // Parsing stores 1.0 and 1e3 as floating-point numbers, so those rows check that an
        // integral float is not taken as an id.
        EXPECT_EQ(usuario_de_json(nlohmann::json::parse(caso.corpo)), caso.esperado) << caso.corpo;
    }
    // A body built in code carries a signed id; a non-negative one is still an id.
    EXPECT_EQ(usuario_de_json(nlohmann::json{{"usuario", {{"id", 5}}}}).id, 5u);
}

// usuario_para_json writes exactly four members. The id goes out as an unsigned number so the
// maximum uint64 keeps every digit.
TEST(PerfilJson, usuario_para_json_volta_igual) {
    const Usuario u{18446744073709551615ull, "Z\xC3\xA9", "z@x", "https://x/f.png"};
    const nlohmann::json j = usuario_para_json(u);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.size(), 4u);
    EXPECT_TRUE(j.at("id").is_number_unsigned());
    EXPECT_EQ(j.at("id").get<std::uint64_t>(), u.id);
    EXPECT_EQ(j.at("nome"), "Z\xC3\xA9");
    // The object is placed under "usuario" because that is the member usuario_de_json reads. The
    // dump and parse push it through text, as a real body would arrive.
    EXPECT_EQ(usuario_de_json(nlohmann::json::parse(nlohmann::json{{"usuario", j}}.dump())), u);
}

// prefs_de_json receives the prefs value itself. Members missing from an object keep their default
// of true, and a list fills the positions in order, so "[false]" gives {false, true, true}. null,
// a non-boolean, a fourth element or a value that is neither object nor list gives nullopt.
TEST(PerfilJson, prefs_de_json_segue_as_regras) {
    const struct {
        const char* valor;
        std::optional<Prefs> esperado;
    } casos[] = {
        {"{}", Prefs{}},
        {"[]", Prefs{}},
        {R"({"som": false, "outro": 1})", Prefs{true, true, false}},
        {"[false]", Prefs{false, true, true}},
        {"[false, false, false]", Prefs{false, false, false}},
        {"[true, true, true, true]", std::nullopt},
        {R"({"som": 1})", std::nullopt},
        {R"({"notificacoes": null})", std::nullopt},
        {"[null]", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {R"("som")", std::nullopt},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(prefs_de_json(nlohmann::json::parse(caso.valor)), caso.esperado) << caso.valor;
    }
}

// Each test gets its own temporary folder, so files from one test never reach another.
class PerfilArquivo : public ::testing::Test {
protected:
    PastaTemporaria pasta;
};

TEST_F(PerfilArquivo, arquivo_ausente_da_perfil_padrao) {
    // A missing file, here with a missing parent folder too, quietly gives the default profile.
    EXPECT_EQ(ler_perfil((pasta / "nada/perfil.json").string()), Perfil{});
}

TEST_F(PerfilArquivo, arquivo_invalido_da_perfil_padrao) {
    const fs::path caminho = pasta / "perfil.json";
    // The single null name discards the whole file, including the valid ultimo_email.
    escrever_bytes(caminho, R"({"usuario": {"id": 7, "nome": null}, "ultimo_email": "a@x"})");
    EXPECT_EQ(ler_perfil(caminho.string()), Perfil{});
}

using Plantar = std::function<void(const fs::path& caminho)>;

// The content is moved into the closure, so each Plantar owns its bytes after the case table is
// built.
Plantar com_texto(std::string conteudo) {
    return [conteudo = std::move(conteudo)](const fs::path& c) { escrever_bytes(c, conteudo); };
}

// The link points at a valid profile named meu.json in the same folder. Any unreadable result
// therefore comes from the link itself, not from what it points to.
Plantar link_para_perfil_valido() {
    return [](const fs::path& c) {
        escrever_bytes(c.parent_path() / "meu.json", perfil_para_texto(perfil_completo()));
        fs::create_symlink(c.parent_path() / "meu.json", c);
    };
}

// A missing file is not unreadable, but an empty one is. The last row is valid JSON padded with
// kLimiteArquivo spaces, which pushes it past the size cap.
TEST(PerfilArquivoLido, distingue_ausente_de_ilegivel) {
    const struct {
        const char* nome;
        Plantar plantar;
        bool ilegivel;
    } casos[] = {
        {"ausente", [](const fs::path&) {}, false},
        {"valido", com_texto(perfil_para_texto(perfil_completo())), false},
        {"objeto vazio", com_texto("{}"), false},
        {"campo ruim", com_texto(R"({"zoom": "grande", "prefs": {"notificacoes": false}})"), true},
        {"truncado", com_texto(perfil_para_texto(perfil_completo()).substr(0, 40)), true},
        {"vazio", com_texto(""), true},
        // Anything but a regular file within the cap is unreadable, whatever it holds.
        {"pasta", [](const fs::path& c) { fs::create_directory(c); }, true},
        {"FIFO", [](const fs::path& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, true},
        {"link para um perfil valido", link_para_perfil_valido(), true},
        {"valido alem do limite",
         com_texto(perfil_para_texto(perfil_completo()) + std::string(kLimiteArquivo, ' ')), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh folder per row keeps the earlier rows' files, links and FIFOs out of this one.
        PastaTemporaria pasta;
        const fs::path caminho = pasta / "perfil.json";
        c.plantar(caminho);
        const auto leitura = ler_arquivo_perfil(caminho.string());
        EXPECT_EQ(leitura.ilegivel, c.ilegivel);
        if (c.ilegivel) {
            // For unreadable files the profile must be the default; for readable ones only the
            // flag is checked here.
            EXPECT_EQ(leitura.perfil, Perfil{});
        }
    }
}

// The first save moves the bad file onto perfil.json.ilegivel and overwrites the older copy there.
// The moved file ends with only owner read and write, even though the old copy also had
// others_read.
TEST_F(PerfilArquivo, primeira_gravacao_guarda_o_ilegivel) {
    const fs::path caminho = pasta / "perfil.json";
    const fs::path guardado = pasta / "perfil.json.ilegivel";
    const std::string ruim = R"({"zoom": "grande", "prefs": {"notificacoes": false}})";
    escrever_bytes(guardado, "uma cópia mais antiga");
    fs::permissions(guardado, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    escrever_bytes(caminho, ruim);

    Estado estado;
    estado.caminho_perfil = caminho.string();
    auto leitura = ler_arquivo_perfil(estado.caminho_perfil);
    // Both the profile and the unreadable flag must be loaded before salvar_perfil, since the save
    // reads perfil_ilegivel from the state.
    estado.perfil.definir(leitura.perfil);
    estado.perfil_ilegivel = leitura.ilegivel;

    salvar_perfil(estado);
    EXPECT_EQ(ler_bytes(guardado), ruim);
    EXPECT_EQ(fs::status(guardado).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The profile read from an unreadable file is Perfil{}, so that is what the first save writes.
    EXPECT_EQ(ler_bytes(caminho), perfil_para_texto(Perfil{}));

    // Only the first save: the file it replaced was its own.
    estado.perfil.com([](Perfil& p) { p.zoom = 1.5; });
    // The guarded copy must still hold the bad bytes afterwards, while the zoom of 1.5 read back
    // shows this second save did write.
    salvar_perfil(estado);
    EXPECT_EQ(ler_bytes(guardado), ruim);
    EXPECT_EQ(ler_perfil(caminho.string()).zoom, 1.5);
}

// Whatever sits at perfil.json moves aside as it is: never read, never followed. A link's target
// (the person's own file) keeps its bytes and mode; a file too big to read stays whole.
TEST(PerfilArquivoLido, o_que_vai_de_lado_nao_e_lido_nem_seguido) {
    // Valid profile text followed by kLimiteArquivo spaces parses fine but exceeds the read cap.
    const std::string grande = perfil_para_texto(perfil_completo()) + std::string(kLimiteArquivo, ' ');
    const struct {
        const char* nome;
        Plantar plantar;
        fs::file_type guardado;
    } casos[] = {
        {"link", link_para_perfil_valido(), fs::file_type::symlink},
        {"FIFO", [](const fs::path& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0644), 0); }, fs::file_type::fifo},
        {"alem do limite", com_texto(grande), fs::file_type::regular},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PastaTemporaria pasta;
        const fs::path caminho = pasta / "perfil.json";
        const fs::path guardado = pasta / "perfil.json.ilegivel";
        const fs::path alvo = pasta / "meu.json";
        c.plantar(caminho);
        // A known mode on the link target lets the test confirm later that the save left it
        // unchanged.
        if (fs::exists(alvo)) fs::permissions(alvo, fs::perms(0644));

        Estado estado;
        estado.caminho_perfil = caminho.string();
        const auto leitura = ler_arquivo_perfil(estado.caminho_perfil);
        ASSERT_TRUE(leitura.ilegivel);
        estado.perfil_ilegivel = leitura.ilegivel;
        salvar_perfil(estado);

        // symlink_status does not follow links, so this checks that the moved entry is the link or
        // FIFO itself, not a copy of what it led to. perfil.json is then a new regular file.
        EXPECT_EQ(fs::symlink_status(guardado).type(), c.guardado);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(caminho)));
        EXPECT_EQ(ler_perfil(caminho.string()), Perfil{});
        if (c.guardado == fs::file_type::symlink) {
            EXPECT_EQ(fs::read_symlink(guardado), alvo);
            EXPECT_EQ(ler_bytes(alvo), perfil_para_texto(perfil_completo()));
            EXPECT_EQ(fs::status(alvo).permissions(), fs::perms(0644));
        }
        if (c.guardado == fs::file_type::regular) {
            EXPECT_EQ(ler_bytes(guardado), grande);
            // The oversized file keeps all its bytes when moved aside, and its mode becomes 0600.
            EXPECT_EQ(fs::status(guardado).permissions(), fs::perms(0600));
        }
    }
}

// The file may hold the person's e-mail: private whatever the mask, and a link planted at
// perfil.tmp is replaced, its target never written.
TEST_F(PerfilArquivo, gravar_e_privado_e_nao_segue_link_no_temporario) {
    const fs::path caminho = pasta / "perfil.json";
    escrever_bytes(pasta / "alvo", "alheio");
    fs::create_symlink(pasta / "alvo", pasta / "perfil.tmp");
    // With a zero umask, a file created with permissive modes would be world-readable, so the 0600
    // check shows gravar_perfil sets the mode itself. umask returns the old mask, which is
    // restored right after.
    const mode_t mascara = ::umask(0);
    gravar_perfil(caminho.string(), perfil_completo());
    ::umask(mascara);
    // The planted link's target keeps its bytes, so the write did not go through the link.
    EXPECT_EQ(ler_bytes(pasta / "alvo"), "alheio");
    EXPECT_EQ(ler_perfil(caminho.string()), perfil_completo());
    EXPECT_EQ(fs::status(caminho).permissions(), fs::perms(0600));
}

TEST_F(PerfilArquivo, gravar_cria_pastas_e_le_de_volta) {
    const fs::path caminho = pasta / "a/b/perfil.json";
    // The missing a/b folders are created, and no perfil.tmp is left once the write is done.
    gravar_perfil(caminho.string(), perfil_completo());
    EXPECT_EQ(ler_bytes(caminho), perfil_para_texto(perfil_completo()));
    EXPECT_FALSE(fs::exists(pasta / "a/b/perfil.tmp"));
    EXPECT_EQ(ler_perfil(caminho.string()), perfil_completo());
}

TEST_F(PerfilArquivo, falha_no_temporario_deixa_o_arquivo_como_estava) {
    const fs::path caminho = pasta / "perfil.json";
    escrever_bytes(caminho, "antigo");
    // Test continues past the call, so gravar_perfil returns without throwing when the temporary
    // cannot be opened.
    fs::create_directory(pasta / "perfil.tmp");  // cannot be opened for writing
    gravar_perfil(caminho.string(), perfil_completo());
    EXPECT_EQ(ler_bytes(caminho), "antigo");
}

TEST_F(PerfilArquivo, gravar_substitui_temporario_antigo) {
    const fs::path caminho = pasta / "perfil.json";
    // The leftover temporary is longer than the new text, so without truncation its tail of x
    // bytes would stay in the file.
    escrever_bytes(pasta / "perfil.tmp", std::string(10000, 'x'));
    gravar_perfil(caminho.string(), Perfil{});
    EXPECT_EQ(ler_bytes(caminho), perfil_para_texto(Perfil{}));
}

// 20 rounds of 6 threads, each saving 8 times. E-mail lengths are 500 + t * 997, from 500 for t =
// 0 up to 5485 for t = 5, so a mix of two writes would leave a file that fails to parse. Every
// read taken mid-round must parse.
TEST_F(PerfilArquivo, salvar_em_paralelo_nunca_mistura_bytes) {
    Estado estado;
    estado.caminho_perfil = (pasta / "perfil.json").string();
    for (int rodada = 0; rodada < 20; ++rodada) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&estado, t, rodada] {
                for (int i = 0; i < 8; ++i) {
                    estado.perfil.com([&](Perfil& p) {
                        // Lengths differ per thread, so interleaved writes would show as a broken file.
                        p.ultimo_email =
                            std::string(static_cast<std::size_t>(500 + t * 997), static_cast<char>('a' + t));
                        // rodada * 8 + i runs from 0 to 159, so zoom goes from 0.5 to 0.659 and
                        // differs on each save.
                        p.zoom = 0.5 + (rodada * 8 + i) * 0.001;
                    });
                    salvar_perfil(estado);
                    EXPECT_TRUE(perfil_de_texto(ler_bytes(estado.caminho_perfil)).has_value());
                }
            });
        }
        for (auto& th : threads) th.join();
        // The save that wrote last must have written what memory holds now.
        EXPECT_EQ(ler_bytes(estado.caminho_perfil), perfil_para_texto(estado.perfil.copia()));
    }
}

}  // namespace
}  // namespace velkora
