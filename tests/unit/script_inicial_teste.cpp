/*
 * Tests the startup script that script_inicial_para builds from a base URL, a flavour and a
 * version. Helpers cut values out of the script by its literal markers: entre slices between two
 * markers, valor parses the JSON after "var NAME = ", and desk takes the text inside
 * Object.freeze. These tests therefore depend on the script keeping its "var X = ...;\n" and
 * "Object.freeze(...),\n" layouts.
 */
#include "janela/script_inicial.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apoio/url.hpp"
#include "platform/url.hpp"

namespace velkora {
namespace {

using plataforma::Url;

using teste::analisar;

// The text between the first `antes` and the next `depois`.
std::string entre(const std::string& texto, const std::string& antes, const std::string& depois) {
    const auto a = texto.find(antes);
    // A missing marker returns a bracketed note instead of throwing, so the comparison that
    // follows fails and shows which marker was absent.
    if (a == std::string::npos) return "<ausente: " + antes + ">";
    const auto inicio = a + antes.size();
    const auto b = texto.find(depois, inicio);
    if (b == std::string::npos) return "<sem fim: " + depois + ">";
    return texto.substr(inicio, b - inicio);
}

std::size_t ocorrencias(const std::string& texto, std::string_view trecho) {
    std::size_t n = 0;
    // Searching again from p + 1 also counts overlapping matches, so "aa" occurs twice in "aaa".
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
}

nlohmann::json valor(const std::string& script, const char* nome) {
    // Parsing with exceptions off yields a discarded value on bad text, so a malformed slice fails
    // the comparison instead of aborting the test.
    return nlohmann::json::parse(entre(script, std::string("var ") + nome + " = ", ";\n"), nullptr, false);
}

std::string desk(const std::string& script) { return entre(script, "Object.freeze(", "),\n"); }

TEST(ScriptInicial, valores_do_servico_para_cada_origem) {
    const struct {
        const char* base;
        nlohmann::json hosts;
        const char* proto;
        const char* porta;
    } casos[] = {
        {"http://127.0.0.1:18931/", {"127.0.0.1", "www.127.0.0.1"}, "http:", "18931"},
        // A default port is never written.
        {"https://velkora.com.br/", {"velkora.com.br", "www.velkora.com.br"}, "https:", ""},
        {"https://Velkora.com.br:443/", {"velkora.com.br", "www.velkora.com.br"}, "https:", ""},
        {"https://velkora.com.br:8443/", {"velkora.com.br", "www.velkora.com.br"}, "https:", "8443"},
        // hostname of a page's URL keeps the brackets of an IPv6 address
        {"http://[::1]:8080/", {"[::1]", "www.[::1]"}, "http:", "8080"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.base);
        const auto s = script_inicial_para(analisar(c.base), Sabor::Tandrel, "1.0.3");
        EXPECT_EQ(valor(s, "HOSTS"), c.hosts);
        EXPECT_EQ(valor(s, "PROTO"), c.proto);
        EXPECT_EQ(valor(s, "PORTA"), c.porta);
    }
}

// The object is compared as exact text, so its keys must come out in alphabetical order, and "so"
// reads "mac" in every row.
TEST(ScriptInicial, velkoradesk_com_chaves_em_ordem) {
    const auto base = analisar("https://velkora.com.br/");
    EXPECT_EQ(desk(script_inicial_para(base, Sabor::Painel, "1.0.3")),
              R"({"app":"painel","nome":"Velkora","so":"mac","versao":"1.0.3"})");
    EXPECT_EQ(desk(script_inicial_para(base, Sabor::Tandrel, "2.0.0")),
              R"({"app":"tandrel","nome":"Velkora Tandrel","so":"mac","versao":"2.0.0"})");
    EXPECT_EQ(desk(script_inicial_para(base, Sabor::Pro, "1.0.3")),
              R"({"app":"pro","nome":"Quillory PRO","so":"mac","versao":"1.0.3"})");
}

TEST(ScriptInicial, usa_a_origem_compilada) {
    EXPECT_EQ(script_inicial(Sabor::Auto, "1.0.3"), script_inicial_para(url_base(), Sabor::Auto, "1.0.3"));
}

// The colour sampler must be inserted exactly once, and no "$0" to "$4" placeholder may remain,
// which shows the template was completely filled.
TEST(ScriptInicial, preenchido_uma_vez_com_o_amostrador_inteiro) {
    const auto s = script_inicial_para(analisar("https://velkora.com.br/"), Sabor::Painel, "1.0.3");
    EXPECT_EQ(ocorrencias(s, script_cor_topo()), 1u);
    for (const char* lugar : {"$0", "$1", "$2", "$3", "$4"}) EXPECT_EQ(ocorrencias(s, lugar), 0u) << lugar;
    // The sampler runs on service pages and on the local pages.
    EXPECT_NE(s.find("if (servico || local) (function () {"), std::string::npos);
    EXPECT_NE(s.find("location.protocol === 'velkora:'"), std::string::npos);
}

// Versions that try to close the string or the object, look like placeholders, or carry quotes,
// line breaks, U+2028 or a closing script tag must come back as the same JSON string.
TEST(ScriptInicial, valores_hostis_continuam_textos) {
    const std::string hostis[] = {
        R"(1.0.3"});alert(1);({")",
        "$3",
        "{3}",
        "\\\"\n\r\u2028</script><!--",
        "\xff\xfe",  // not UTF-8: replaced, never thrown
    };
    const auto base = analisar("https://velkora.com.br/");
    for (const auto& versao : hostis) {
        SCOPED_TRACE(versao);
        const auto s = script_inicial_para(base, Sabor::Painel, versao);
        const auto obj = nlohmann::json::parse(desk(s), nullptr, false);
        ASSERT_TRUE(obj.is_object());
        ASSERT_TRUE(obj["versao"].is_string());
        // Invalid UTF-8 only has to stay a string, because its bytes are replaced, so the equality
        // check is skipped for that row.
        if (versao != "\xff\xfe") {
            EXPECT_EQ(obj["versao"], versao);
        }
        // A hostile version must not duplicate or drop the sampler either.
        EXPECT_EQ(ocorrencias(s, script_cor_topo()), 1u);
    }
}

}  // namespace
}  // namespace velkora
