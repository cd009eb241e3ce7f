#include "janela/downloads.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixture_app.hpp"
#include "platform/webview.hpp"

namespace velkora {
namespace {

namespace fs = std::filesystem;
using plataforma::EventoDownload;
using unidade::AppTeste;

TEST(Downloads, nome_limpo_e_decidido) {
    const std::string x200(200, 'x');
    std::string e200;
    for (int i = 0; i < 200; ++i) e200 += "é";
    std::string e180;
    for (int i = 0; i < 180; ++i) e180 += "é";
    const struct {
        std::string proposto;
        std::string esperado;
    } casos[] = {
        {"relatorio.pdf", "relatorio.pdf"},
        // reserved device names, whatever the case and the character after COM or LPT
        {"con.txt", "arquivo-con.txt"},
        {"Com1.csv", "arquivo-Com1.csv"},
        {"COMA.txt", "arquivo-COMA.txt"},
        {"lpt9", "arquivo-lpt9"},
        {"aux.tar.gz", "arquivo-aux.tar.gz"},
        {"NUL", "arquivo-NUL"},
        {"com_.log", "arquivo-com_.log"},
        {"COM.txt", "COM.txt"},
        {"COM¹.txt", "COM¹.txt"},
        {"console.log", "console.log"},
        {"COM12.txt", "COM12.txt"},
        {"auxilio.txt", "auxilio.txt"},
        // nothing left, or hidden
        {"", "arquivo"},
        {".bashrc", "arquivo"},
        {"...", "arquivo"},
        {" \t ", "arquivo"},
        {"\x01\x1f\x7f\u0085\u009f", "arquivo"},
        {"\u202e\u2066", "arquivo"},
        // path and shell punctuation
        {"a/b:c.txt", "abc.txt"},
        {"a\\b*?\"<>|.txt", "ab.txt"},
        // direction marks and controls
        {"\u202Egnp.exe", "gnp.exe"},
        {"a\u200Eb\u200Fc\u061Cd\u202Ae\u2069.txt", "abcde.txt"},
        {"li\tnha\n.txt", "linha.txt"},
        // ends: white space, then dots and blanks
        {" nome.pdf \u3000", "nome.pdf"},
        {"relatorio. . .", "relatorio"},
        {"a.\u00A0", "a"},
        {"\u00A0nota.txt", "nota.txt"},
        // at most 180 kept characters, counted as characters; dropped ones do not count
        {x200, std::string(180, 'x')},
        {e200, e180.substr(0, 238)},
        {std::string(10, '\x01') + x200, std::string(180, 'x')},
        {std::string(179, 'a') + " " + std::string(20, 'b'), std::string(179, 'a')},
        // a last extension of up to 16 bytes is kept and the stem cut instead, even when
        // an extension further in would take its place
        {std::string(178, 'a') + ".." + "txt", std::string(176, 'a') + ".txt"},
        {x200 + ".pdf", std::string(176, 'x') + ".pdf"},
        {std::string(172, 'x') + ".desktop.pdf", std::string(172, 'x') + ".des.pdf"},
        {x200 + "." + std::string(15, 'e'), std::string(164, 'x') + "." + std::string(15, 'e')},
        {std::string(10, ' ') + std::string(175, 'x') + ".pdf", std::string(175, 'x') + ".pdf"},
        // longer, or nothing before it: cut as any other name
        {x200 + "." + std::string(16, 'e'), std::string(180, 'x')},
        // bytes that are not UTF-8 become U+FFFD
        {"a\xff"
         "b.txt",
         "a\uFFFDb.txt"},
        {"\xe2\x82.txt", "\uFFFD.txt"},
    };
    for (const auto& c : casos) EXPECT_EQ(nome_do_download(c.proposto), c.esperado) << c.proposto;
    // The cleaning keeps 180 characters; the byte cut comes after it.
    EXPECT_EQ(limpar_nome_arquivo(e200), e180);
}

std::string vezes(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// WebKit writes a download as its name plus ".wkdownload", and the numbering may add
// " (999)": the name keeps 238 bytes at most, cut where a character ends.
TEST(Downloads, nome_cabe_em_238_bytes) {
    const std::string cjk = "漢";   // 3 bytes
    const std::string emoji = "😀";  // 4 bytes
    const struct {
        const char* nome;
        std::string proposto;
        std::string esperado;
    } casos[] = {
        {"180 CJK", vezes(cjk, 180), vezes(cjk, 79)},
        {"CJK com extensão", vezes(cjk, 176) + ".pdf", vezes(cjk, 78) + ".pdf"},
        {"90 emoji", vezes(emoji, 90), vezes(emoji, 59)},
        {"emoji com extensão", vezes(emoji, 86) + ".png", vezes(emoji, 58) + ".png"},
        {"duas bytes por letra", vezes("é", 120) + ".txt", vezes("é", 117) + ".txt"},
        {"exatamente 238", vezes("é", 117) + ".txt", vezes("é", 117) + ".txt"},
        {"só a última extensão fica", vezes(cjk, 170) + ".tar.gz", vezes(cjk, 78) + ".gz"},
        // the 180-character cut keeps the extension too, and never leaves the one before it
        {"CJK longo com extensão", vezes(cjk, 200) + ".pdf", vezes(cjk, 78) + ".pdf"},
        {"CJK .desktop.pdf", vezes(cjk, 172) + ".desktop.pdf", vezes(cjk, 78) + ".pdf"},
        {"emoji longo com extensão", vezes(emoji, 200) + ".pdf", vezes(emoji, 58) + ".pdf"},
        {"emoji .desktop.pdf", vezes(emoji, 172) + ".desktop.pdf", vezes(emoji, 58) + ".pdf"},
        {"ASCII .desktop.pdf", vezes("x", 300) + ".desktop.pdf", vezes("x", 176) + ".pdf"},
        {"extensão de 16 bytes", vezes("é", 150) + "." + vezes("é", 7) + "e",
         vezes("é", 111) + "." + vezes("é", 7) + "e"},
        {"extensão de 17 bytes", vezes("é", 150) + "." + vezes("é", 8), vezes("é", 119)},
        // an "extension" that leaves no room is no extension: the end goes, and then the
        // dots and blanks the cut leaves at the end
        {"extensão longa demais", "a." + vezes(cjk, 178), "a." + vezes(cjk, 78)},
        {"ponto deixado pelo corte", vezes(cjk, 79) + ".." + vezes(cjk, 90), vezes(cjk, 79)},
        {"nome reservado longo", "con." + vezes(cjk, 176), "arquivo-con." + vezes(cjk, 75)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string nome = nome_do_download(c.proposto);
        EXPECT_EQ(nome, c.esperado);
        EXPECT_LE(nome.size(), 238u);
    }
}

TEST(Downloads, nome_longo_e_seu_numero_cabem_no_disco) {
    teste::PastaTemporaria pasta;
    for (const std::string& proposto :
         {vezes("漢", 180), vezes("😀", 90), vezes("漢", 176) + ".pdf", vezes("😀", 86) + ".png"}) {
        const std::string nome = nome_do_download(proposto);
        // The last number and WebKit's suffix together still make a name the disk takes.
        const fs::path ultimo = pasta / (fs::path(nome).stem().string() + " (999)" +
                                         fs::path(nome).extension().string() + ".wkdownload");
        teste::escrever_bytes(ultimo, "x");
        EXPECT_TRUE(fs::exists(ultimo)) << ultimo;
    }
}

class Numeracao : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    void criar(const std::string& nome) { teste::escrever_bytes(pasta / nome, "x"); }
};

TEST_F(Numeracao, primeiro_nome_livre) {
    const struct {
        std::vector<std::string> existentes;
        std::string nome;
        std::string esperado;
    } casos[] = {
        {{}, "foto.jpg", "foto.jpg"},
        {{"foto.jpg"}, "foto.jpg", "foto (2).jpg"},
        {{"foto.jpg", "foto (2).jpg"}, "foto.jpg", "foto (3).jpg"},
        {{"foto.jpg", "foto (3).jpg"}, "foto.jpg", "foto (2).jpg"},
        {{"pacote.tar.gz"}, "pacote.tar.gz", "pacote.tar (2).gz"},
        {{"LEIAME"}, "LEIAME", "LEIAME (2)"},
        {{"arquivo"}, "arquivo", "arquivo (2)"},
        {{"v1.2.txt"}, "v1.2.txt", "v1.2 (2).txt"},
    };
    for (const auto& c : casos) {
        teste::PastaTemporaria p;
        for (const auto& e : c.existentes) teste::escrever_bytes(p / e, "x");
        EXPECT_EQ(destino_livre(p.caminho(), c.nome, 4242), p / c.esperado) << c.nome;
    }
}

// Whatever sits at the name, or at the name WebKit writes under first, takes it, and stays
// as it was: WebKit would write through a link there and delete a FIFO or an empty folder.
TEST_F(Numeracao, o_que_esta_no_nome_ou_no_nome_temporario_o_ocupa) {
    const fs::path alvo = pasta / "alvo-fora";
    teste::escrever_bytes(alvo, "intacto");
    const struct {
        const char* o_que;
        std::function<void(const fs::path&)> criar;
        fs::file_type tipo;
    } coisas[] = {
        {"pasta", [](const fs::path& c) { fs::create_directory(c); }, fs::file_type::directory},
        {"link quebrado", [&](const fs::path& c) { fs::create_symlink(pasta / "nao-existe", c); },
         fs::file_type::symlink},
        {"link para um arquivo", [&](const fs::path& c) { fs::create_symlink(alvo, c); },
         fs::file_type::symlink},
        {"FIFO", [](const fs::path& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, fs::file_type::fifo},
    };
    for (const auto& coisa : coisas) {
        for (const std::string sufixo : {"", ".wkdownload"}) {
            SCOPED_TRACE(std::string(coisa.o_que) + " em notas.txt" + sufixo);
            teste::PastaTemporaria p;
            const fs::path ocupante = p / ("notas.txt" + sufixo);
            coisa.criar(ocupante);
            EXPECT_EQ(destino_livre(p.caminho(), "notas.txt", 1), p / "notas (2).txt");
            // The next number's temporary name counts as well.
            coisa.criar(p / "notas (2).txt.wkdownload");
            EXPECT_EQ(destino_livre(p.caminho(), "notas.txt", 1), p / "notas (3).txt");
            EXPECT_EQ(fs::symlink_status(ocupante).type(), coisa.tipo);
        }
    }
    EXPECT_EQ(teste::ler_bytes(alvo), "intacto");
}

// With every number taken, the pid: a long one cuts the stem, so the name plus
// ".wkdownload" still fits a file name's 255 bytes.
TEST_F(Numeracao, todos_os_numeros_tomados_leva_o_pid) {
    const std::string cjk = "漢";
    const struct {
        std::string nome;
        long pid;
        std::string esperado;
    } casos[] = {
        {"foto.jpg", 31337, "foto-31337.jpg"},
        {vezes(cjk, 78) + ".pdf", 4194303, vezes(cjk, 77) + "-4194303.pdf"},
        {std::string(238, 'x'), 4194303, std::string(236, 'x') + "-4194303"},
        {"a." + std::string(236, 'x'), 4194303, "a-4194303." + std::string(234, 'x')},
        {vezes(cjk, 78) + ".pdf", 9223372036854775807L, vezes(cjk, 73) + "-9223372036854775807.pdf"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        teste::PastaTemporaria p;
        const auto [tronco, extensao] = [&] {
            const auto ponto = c.nome.rfind('.');
            if (ponto == std::string::npos || ponto == 0) return std::pair{c.nome, std::string()};
            return std::pair{c.nome.substr(0, ponto), c.nome.substr(ponto)};
        }();
        teste::escrever_bytes(p / c.nome, "x");
        for (int n = 2; n <= 999; ++n)
            teste::escrever_bytes(p / fmt::format("{0} ({1}){2}", tronco, n, extensao), "x");
        const fs::path destino = destino_livre(p.caminho(), c.nome, c.pid).value_or(fs::path());
        EXPECT_EQ(destino, p / c.esperado);
        const fs::path parcial = destino.string() + ".wkdownload";
        teste::escrever_bytes(parcial, "x");
        std::error_code ec;
        EXPECT_TRUE(fs::exists(parcial, ec)) << ec.message();
    }
    // The last number free is still found.
    criar("foto.jpg");
    for (int n = 2; n <= 998; ++n) criar("foto (" + std::to_string(n) + ").jpg");
    EXPECT_EQ(destino_livre(pasta.caminho(), "foto.jpg", 31337), pasta / "foto (999).jpg");
    // With the pid's name taken too, at its name or its temporary one, there is none.
    criar("foto (999).jpg");
    criar("foto-31337.jpg.wkdownload");
    EXPECT_EQ(destino_livre(pasta.caminho(), "foto.jpg", 31337), std::nullopt);
    EXPECT_EQ(destino_livre(pasta.caminho(), "foto.jpg", 31338), pasta / "foto-31338.jpg");
    criar("foto-31338.jpg");
    EXPECT_EQ(destino_livre(pasta.caminho(), "foto.jpg", 31338), std::nullopt);
}

class BaixarEfeitos : public ::testing::Test {
protected:
    AppTeste f{unidade::JanelaInicial::Principal};
    fs::path baixados = f.pasta / "Baixados";

    void SetUp() override { f.app.downloads = baixados.string(); }

    std::optional<std::string> pedir(std::optional<std::string> proposto) {
        EventoDownload ev{EventoDownload::Tipo::Pedido, "http://127.0.0.1:18931/baixar/x",
                          std::move(proposto), false};
        EXPECT_TRUE(f.webview().baixar(ev));
        return ev.caminho;
    }
};

TEST_F(BaixarEfeitos, destino_na_pasta_de_downloads) {
    EXPECT_EQ(pedir("/tmp/outro/con.txt"), (baixados / "arquivo-con.txt").string());
    // The folder was made when missing.
    EXPECT_TRUE(fs::is_directory(baixados));
    teste::escrever_bytes(baixados / "arquivo-con.txt", "x");
    EXPECT_EQ(pedir("/tmp/outro/con.txt"), (baixados / "arquivo-con (2).txt").string());
    EXPECT_EQ(pedir("/"), (baixados / "arquivo").string());
    EXPECT_EQ(pedir("/tmp/.."), (baixados / "arquivo").string());
    EXPECT_EQ(pedir(std::nullopt), (baixados / "arquivo").string());
    // A page that suggests no name: the shell proposes the folder itself.
    EXPECT_EQ(pedir(baixados.string() + "/"), (baixados / "arquivo").string());
    EXPECT_EQ(pedir("/home/ana/Downloads/"), (baixados / "arquivo").string());
    EXPECT_EQ(pedir("/tmp/a\xff.txt"), (baixados / "a\uFFFD.txt").string());
    EXPECT_EQ(pedir("relatório:final.pdf"), (baixados / "relatóriofinal.pdf").string());
}

TEST_F(BaixarEfeitos, sem_pasta_de_downloads_fica_o_destino_proposto) {
    f.app.downloads.reset();
    EXPECT_EQ(pedir("/tmp/outro/con.txt"), "/tmp/outro/con.txt");
    // A folder that cannot be made counts as none.
    teste::escrever_bytes(f.pasta / "arquivo-comum", "x");
    f.app.downloads = (f.pasta / "arquivo-comum" / "Downloads").string();
    EXPECT_EQ(pedir("/tmp/outro/con.txt"), "/tmp/outro/con.txt");
}

TEST_F(BaixarEfeitos, fim_avisa_as_paginas_e_notifica_quando_a_janela_nao_esta_na_frente) {
    // Where downloads ended: regular files, and what is not one.
    const fs::path d = f.pasta / "d";
    fs::create_directories(d / "pasta.txt");
    for (const char* nome : {"foto (2).jpg", "foto.jpg", "a\xff.txt", "alvo"})
        teste::escrever_bytes(d / nome, "x");
    fs::create_symlink(d / "alvo", d / "ligado.txt");
    enum class Principal { Focada, VisivelSemFoco, Oculta };
    const std::pair<std::string, std::string> falhou{"O download não terminou", "Tente baixar de novo."};
    const struct {
        bool ok;
        std::optional<std::string> nome;
        Principal principal;
        std::string carga;
        std::optional<std::pair<std::string, std::string>> notificacao;
    } casos[] = {
        {true, "foto (2).jpg", Principal::Oculta,
         R"({"caminho":"{d}/foto (2).jpg","nome":"foto (2).jpg","ok":true})",
         std::pair{"Download concluído", "foto (2).jpg está na pasta Downloads."}},
        {true, "foto.jpg", Principal::Focada, R"({"caminho":"{d}/foto.jpg","nome":"foto.jpg","ok":true})",
         std::nullopt},
        {true, "a\xff.txt", Principal::VisivelSemFoco,
         "{\"caminho\":\"{d}/a\uFFFD.txt\",\"nome\":\"a\uFFFD.txt\",\"ok\":true}",
         std::pair{"Download concluído", "a\uFFFD.txt está na pasta Downloads."}},
        // Succeeded for WebKit, but no regular file is there: a link, a folder, nothing, no path.
        {true, "ligado.txt", Principal::Oculta,
         R"({"caminho":"{d}/ligado.txt","nome":"ligado.txt","ok":false})", falhou},
        {true, "pasta.txt", Principal::Oculta, R"({"caminho":"{d}/pasta.txt","nome":"pasta.txt","ok":false})",
         falhou},
        {true, "sumiu.txt", Principal::Focada, R"({"caminho":"{d}/sumiu.txt","nome":"sumiu.txt","ok":false})",
         std::nullopt},
        {true, std::nullopt, Principal::Oculta, R"({"caminho":"","nome":"","ok":false})", falhou},
        {false, std::nullopt, Principal::Oculta, R"({"caminho":"","nome":"","ok":false})", falhou},
        {false, "foto.jpg", Principal::Focada, R"({"caminho":"{d}/foto.jpg","nome":"foto.jpg","ok":false})",
         std::nullopt},
    };
    // Desktop notices switched off do not hold this one back.
    f.estado->perfil.com([&](auto& v) { v.prefs.notificacoes = false; });
    for (const auto& c : casos) {
        auto& janela = f.principal();
        janela.ocultar();
        if (c.principal != Principal::Oculta) janela.mostrar();
        if (c.principal == Principal::Focada) janela.focar();
        f.webview().eventos.clear();
        f.app.notificacoes.clear();

        std::string carga = c.carga;
        if (const auto lugar = carga.find("{d}"); lugar != std::string::npos)
            carga.replace(lugar, 3, d.string());
        SCOPED_TRACE(carga);
        std::optional<std::string> caminho;
        if (c.nome) caminho = (d / *c.nome).string();
        EventoDownload ev{EventoDownload::Tipo::Fim, "http://x/", caminho, c.ok};
        EXPECT_TRUE(f.webview().baixar(ev));
        ASSERT_EQ(f.webview().eventos.size(), 1u);
        EXPECT_EQ(f.webview().eventos[0].first, "baixado");
        EXPECT_EQ(f.webview().eventos[0].second.dump(), carga);
        if (!c.notificacao) {
            EXPECT_TRUE(f.app.notificacoes.empty());
        } else {
            ASSERT_EQ(f.app.notificacoes.size(), 1u);
            EXPECT_EQ(f.app.notificacoes[0].titulo, c.notificacao->first);
            EXPECT_EQ(f.app.notificacoes[0].corpo, c.notificacao->second);
            EXPECT_FALSE(f.app.notificacoes[0].som);
        }
    }
}

TEST(Baixar, sem_janela_principal_notifica) {
    AppTeste f;
    teste::escrever_bytes(f.pasta / "x.zip", "x");
    EventoDownload ev{EventoDownload::Tipo::Fim, "http://x/", (f.pasta / "x.zip").string(), true};
    EXPECT_TRUE(ao_baixar(f.app, ev));
    ASSERT_EQ(f.app.notificacoes.size(), 1u);
    EXPECT_EQ(f.app.notificacoes[0].corpo, "x.zip está na pasta Downloads.");
}

}  // namespace
}  // namespace velkora
