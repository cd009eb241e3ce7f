#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/url.hpp"

namespace {

using plataforma::Url;

struct CasoAnalise {
    const char* entrada;
    // Empty when the text must not parse.
    std::string texto;
    std::string esquema;
    std::string host;
    std::optional<int> porta;
    std::optional<int> porta_efetiva;
};

TEST(Url, analisa_como_um_navegador) {
    const CasoAnalise casos[] = {
        // scheme and host lower-cased, default port dropped, empty path becomes "/"
        {"HTTP://Example.COM:80/A/b", "http://example.com/A/b", "http", "example.com", {}, 80},
        {"https://x.com", "https://x.com/", "https", "x.com", {}, 443},
        {"https://x.com:443", "https://x.com/", "https", "x.com", {}, 443},
        {"https://x.com:8443/p?q=1#f", "https://x.com:8443/p?q=1#f", "https", "x.com", 8443, 8443},
        {"http://127.0.0.1:18931/", "http://127.0.0.1:18931/", "http", "127.0.0.1", 18931, 18931},
        {"http://[::1]:8080/x", "http://[::1]:8080/x", "http", "::1", 8080, 8080},
        {"https://user:pw@X.com/", "https://user:pw@x.com/", "https", "x.com", {}, 443},
        {"https://x.com#frag", "https://x.com/#frag", "https", "x.com", {}, 443},
        {"http://x.com/a/../b/./c", "http://x.com/b/c", "http", "x.com", {}, 80},
        {"https://x.com/caf%C3%A9", "https://x.com/caf%C3%A9", "https", "x.com", {}, 443},
        // schemes without a host keep their path; only http and https get a default port
        {"mailto:a@b.com", "mailto:a@b.com", "mailto", "", {}, {}},
        {"file:///tmp/x", "file:///tmp/x", "file", "", {}, {}},
        {"about:blank", "about:blank", "about", "", {}, {}},
        {"velkora://localhost/index.html?motivo=saiu",
         "velkora://localhost/index.html?motivo=saiu",
         "velkora",
         "localhost",
         {},
         {}},
        // not absolute URLs
        {"not a url", "", "", "", {}, {}},
        {"/relativo", "", "", "", {}, {}},
        // any run of slashes may stand before the host of an http(s) URL
        {"http:///sem-host", "http://sem-host/", "http", "sem-host", {}, 80},
        {"http://x.com:99999/", "", "", "", {}, {}},
        {"", "", "", "", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        auto url = Url::analisar(c.entrada);
        if (c.texto.empty()) {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->texto(), c.texto);
        EXPECT_EQ(url->esquema(), c.esquema);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->porta(), c.porta);
        EXPECT_EQ(url->porta_efetiva(), c.porta_efetiva);
        // The text form parses back to the same value.
        EXPECT_EQ(Url::analisar(url->texto()), url);
    }
}

// Raw address text from pages, read as browsers read it; the cases are the URL
// standard's own examples (no base URL).
TEST(Url, le_texto_cru_como_o_padrao_de_urls) {
    const struct {
        const char* entrada;
        const char* esperado;  // nullptr: rejected
    } casos[] = {
        // parsing examples
        {"https:example.org", "https://example.org/"},
        {"http:example.com", "http://example.com/"},
        {"https://////example.com///", "https://example.com///"},
        {"https://example.com/././foo", "https://example.com/foo"},
        {"hello:world", "hello:world"},
        {"https://user:password@example.org/", "https://user:password@example.org/"},
        {"https://example.org/foo bar", "https://example.org/foo%20bar"},
        {"https://EXAMPLE.com/../x", "https://example.com/x"},
        {"https://ex ample.org/", nullptr},
        {"example", nullptr},
        {"https://example.com:demo", nullptr},
        {"http://[www.example.com]/", nullptr},
        {"https://example.org//", "https://example.org//"},
        {"https://example.com/[]?[]#[]", "https://example.com/[]?[]#[]"},
        {"https://example/%?%#%", "https://example/%?%#%"},
        {"https://example/%25?%25#%25", "https://example/%25?%25#%25"},
        // host parsing examples
        {"https://EXAMPLE.COM/", "https://example.com/"},
        {"https://example%2Ecom/", "https://example.com/"},
        {"https://fa\xC3\x9F.example/", "https://xn--fa-hia.example/"},
        {"https://0/", "https://0.0.0.0/"},
        {"https://%30/", "https://0.0.0.0/"},
        {"https://0x/", "https://0.0.0.0/"},
        {"https://0xffffffff/", "https://255.255.255.255/"},
        {"https://[0:0::1]/", "https://[::1]/"},
        {"https://[0:0::1%5D/", nullptr},
        {"https://[0:0::%31]/", nullptr},
        {"https://09/", nullptr},
        {"https://example.255/", nullptr},
        {"https://example^example/", nullptr},
        // a backslash is a slash: the text after it is path, not the host
        {"https://evil.example\\@velkora.com.br/", "https://evil.example/@velkora.com.br/"},
        {"http:\\\\example.com\\a\\b?c\\d", "http://example.com/a/b?c\\d"},
        {"  https://example.com/\ta\nb  ", "https://example.com/ab"},
        {"https://example.com/%2e/a/%2E%2e/b", "https://example.com/b"},
        {"https://127.1/", "https://127.0.0.1/"},
        {"https://a@b@example.com/", "https://a%40b@example.com/"},
        // forbidden host code points
        {"https://exa<mple.com/", nullptr},
        {"https://exa%zzmple.com/", nullptr},
        {"https://exa%20mple.com/", nullptr},
        {"https://exa|mple.com/", nullptr},
        {"http://", nullptr},
        {"https://x.com:65536/", nullptr},
        // a host GLib would end early where a browser reads on
        {"https://velkora.com.br;evil.com/x", nullptr},
        {"https://velkora.com.br,evil.com/", nullptr},
        {"https://a.b=c/", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        auto url = Url::analisar(c.entrada);
        if (!c.esperado) {
            EXPECT_FALSE(url.has_value()) << url->texto();
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->texto(), c.esperado);
    }
}

TEST(Url, um_nul_no_texto_rejeita_o_endereco) {
    EXPECT_FALSE(Url::analisar(std::string_view("https://velkora.com.br\0.evil.com/", 33)).has_value());
    EXPECT_TRUE(Url::analisar(std::string_view("https://velkora.com.br/", 23)).has_value());
}

TEST(Url, separa_caminho_consulta_e_fragmento) {
    auto url = Url::analisar("https://x.com/a/b?c=1&d=2#topo");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->caminho(), "/a/b");
    EXPECT_EQ(url->consulta(), "c=1&d=2");
    EXPECT_EQ(url->fragmento(), "topo");

    auto sem = Url::analisar("https://x.com/a");
    ASSERT_TRUE(sem);
    EXPECT_FALSE(sem->consulta().has_value());
    EXPECT_FALSE(sem->fragmento().has_value());
}

TEST(Url, resolve_referencias_relativas) {
    const struct {
        const char* base;
        const char* relativo;
        const char* esperado;  // nullptr: no result
    } casos[] = {
        {"http://127.0.0.1:18931/", "ajax/app.php", "http://127.0.0.1:18931/ajax/app.php"},
        {"https://velkora.com.br/", "sitev2/img/favicon-32.png",
         "https://velkora.com.br/sitev2/img/favicon-32.png"},
        {"https://x.com/a/b", "sitev2/img/favicon-32.png", "https://x.com/a/sitev2/img/favicon-32.png"},
        {"https://x.com/a/b?q", "../c", "https://x.com/c"},
        {"https://x.com/a/b", "/../../c", "https://x.com/c"},
        {"https://x.com/a/b", "//o.com/x", "https://o.com/x"},
        {"https://x.com/a/b", "?z=1", "https://x.com/a/b?z=1"},
        {"https://x.com/a/b", "#f", "https://x.com/a/b#f"},
        {"https://x.com/a/b", "", "https://x.com/a/b"},
        {"https://x.com/a/b", "HTTPS://Y.com:443/", "https://y.com/"},
        {"https://x.com/a/b", "http://[quebrado", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relativo);
        auto base = Url::analisar(c.base);
        ASSERT_TRUE(base);
        auto url = base->resolver(c.relativo);
        if (!c.esperado) {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->texto(), c.esperado);
    }
}

TEST(Url, acrescenta_pares_de_consulta_codificados_em_ordem) {
    auto url = Url::analisar("http://127.0.0.1:18931/ajax/app.php");
    ASSERT_TRUE(url);
    url->acrescentar_consulta("acao", "avisos");
    url->acrescentar_consulta("ntf", "2024-01-01 10:00:00");
    url->acrescentar_consulta("chat", "");
    url->acrescentar_consulta("x", "é&=+");
    EXPECT_EQ(url->texto(),
              "http://127.0.0.1:18931/ajax/"
              "app.php?acao=avisos&ntf=2024-01-01+10%3A00%3A00&chat=&x=%C3%A9%26%3D%2B");

    auto vazia = Url::analisar("https://x.com/?");
    ASSERT_TRUE(vazia);
    vazia->acrescentar_consulta("a", "1");
    EXPECT_EQ(vazia->texto(), "https://x.com/?a=1");
}

TEST(Url, codifica_formulario_e_decodifica_percentual) {
    EXPECT_EQ(plataforma::codificar_form({{"acao", "entrar"}, {"email", "a@b.com"}, {"senha", " s&n=h+a%"}}),
              "acao=entrar&email=a%40b.com&senha=+s%26n%3Dh%2Ba%25");
    EXPECT_EQ(plataforma::codificar_form({}), "");
    EXPECT_EQ(plataforma::codificar_form_componente("-_.*~"), "-_.*%7E");

    EXPECT_EQ(plataforma::decodificar_percentual("caf%C3%A9%2fx"), "café/x");
    EXPECT_EQ(plataforma::decodificar_percentual("100%"), "100%");
    EXPECT_EQ(plataforma::decodificar_percentual("%zz%4"), "%zz%4");
    EXPECT_EQ(plataforma::decodificar_percentual("a+b"), "a+b");
}

}  // namespace
