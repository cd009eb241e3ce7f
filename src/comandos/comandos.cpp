/*
 * Dispatches the pages' named commands and answers each one through its invocation's resposta.
 * Arguments are read and checked first; quick commands answer on the calling thread, while
 * sign-in, sign-out, abrir and the update check move the invocation onto a worker with em_tarefa.
 * The public helpers behind the routes build the state snapshot, save preferences, open outside
 * addresses of three schemes, reveal files only inside the Downloads folder and tint the main
 * window's top.
 */
#include "comandos/comandos.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

#include "comandos/conta.hpp"
#include "comandos/estado.hpp"
#include "comandos/ganchos.hpp"
#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "lib/contexto.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace {

using plataforma::Invocacao;
using Json = nlohmann::json;

// The shell's argument reader: by name, in the command's order, before any step runs.
std::optional<std::string> ler_texto(const Invocacao& inv, const char* nome) {
    // Only a JSON string counts; a number or null under the name reads as absent.
    auto it = inv.args.find(nome);
    if (it == inv.args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::uint8_t> ler_u8(const Invocacao& inv, const char* nome) {
    auto it = inv.args.find(nome);
    if (it == inv.args.end()) return std::nullopt;
    // Unsigned is tested first, since nlohmann also reports unsigned values as integers; 255
    // passes, while 256, -1, 1.5 and "7" read as absent.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 255)
        return static_cast<std::uint8_t>(it->get<std::uint64_t>());
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= 255) {
        return static_cast<std::uint8_t>(it->get<std::int64_t>());
    }
    return std::nullopt;
}

void rejeitar_argumento(const Invocacao& inv, const char* nome) {
    // The message names the argument, e.g. "argumento inválido ou ausente: email".
    inv.resposta->rejeitar(std::string("argumento inválido ou ausente: ") + nome);
}

// Success resolves with null; failure rejects with the error's text.
void responder(const Invocacao& inv, const Resultado<void>& r) {
    if (r) {
        inv.resposta->resolver(nullptr);
    } else {
        inv.resposta->rejeitar(r.erro());
    }
}

// Task commands move the whole invocation onto a worker and answer from there.
void em_tarefa(Invocacao inv, void (*trabalho)(Invocacao&)) {
    // The app reference is taken before inv is moved into the lambda; reading inv afterwards would
    // see a moved-from value.
    auto& app = *inv.app;
    // mutable lets the worker hand its own copy of the invocation to trabalho by reference.
    app.tarefas().lancar([inv = std::move(inv), trabalho]() mutable { trabalho(inv); });
}

void tarefa_entrar(Invocacao& inv) {
    auto email = ler_texto(inv, "email");
    // email is checked before senha, so with both missing only email is reported.
    if (!email) return rejeitar_argumento(inv, "email");
    auto senha = ler_texto(inv, "senha");
    if (!senha) return rejeitar_argumento(inv, "senha");
    auto r = entrar(*inv.app, *email, *senha);
    if (r) {
        inv.resposta->resolver(*r);
    } else {
        inv.resposta->rejeitar(r.erro());
    }
}

void tarefa_sair(Invocacao& inv) {
    // Sign-out's outcome is not inspected; the page always gets null.
    sair_da_conta(*inv.app);
    inv.resposta->resolver(nullptr);
}

void tarefa_abrir(Invocacao& inv) { responder(inv, abrir(*inv.app)); }

void tarefa_atualizacao_verificar(Invocacao& inv) {
    auto* ganchos = inv.app->talvez_estado<GanchosAtualizacao>();
    // Without update hooks the check resolves with null rather than failing.
    if (!ganchos) return inv.resposta->resolver(nullptr);
    auto r = ganchos->verificar(*inv.app);
    if (r) {
        inv.resposta->resolver(*r);
    } else {
        inv.resposta->rejeitar(r.erro());
    }
}

void atualizacao_instalar(Invocacao& inv) {
    auto* ganchos = inv.app->talvez_estado<GanchosAtualizacao>();
    // Taken out either way: a failed install cannot be tried again.
    auto r = ganchos ? ganchos->instalar(*inv.app) : std::nullopt;
    // No hooks and no downloaded update give the same rejection.
    if (!r) return inv.resposta->rejeitar("Nenhuma atualização baixada.");
    if (!*r) return inv.resposta->rejeitar("A atualização não pôde ser instalada.");
    // The process goes away and the page with it: no answer.
    inv.app->reiniciar();
}

// These four run on a worker; the other routes start on the calling thread.
void cmd_sair(Invocacao& inv) { em_tarefa(std::move(inv), tarefa_sair); }
void cmd_abrir(Invocacao& inv) { em_tarefa(std::move(inv), tarefa_abrir); }
void cmd_entrar(Invocacao& inv) { em_tarefa(std::move(inv), tarefa_entrar); }
void cmd_atualizacao_verificar(Invocacao& inv) { em_tarefa(std::move(inv), tarefa_atualizacao_verificar); }

void cmd_estado(Invocacao& inv) { inv.resposta->resolver(comando_estado(*inv.app)); }

void cmd_revelar(Invocacao& inv) {
    auto caminho = ler_texto(inv, "caminho");
    if (!caminho) return rejeitar_argumento(inv, "caminho");
    // The callback keeps its own handle on resposta and answers whenever the platform reports the
    // reveal.
    revelar(*inv.app, *caminho, [resposta = inv.resposta](const Resultado<void>& r) {
        if (r) {
            resposta->resolver(nullptr);
        } else {
            resposta->rejeitar(r.erro());
        }
    });
}

void cmd_cor_topo(Invocacao& inv) {
    auto r = ler_u8(inv, "r");
    if (!r) return rejeitar_argumento(inv, "r");
    auto g = ler_u8(inv, "g");
    if (!g) return rejeitar_argumento(inv, "g");
    auto b = ler_u8(inv, "b");
    if (!b) return rejeitar_argumento(inv, "b");
    // The label of the calling window is passed on; cor_topo ignores any window but the main one.
    cor_topo(*inv.app, inv.rotulo_janela, *r, *g, *b);
    inv.resposta->resolver(nullptr);
}

void cmd_prefs_salvar(Invocacao& inv) {
    auto it = inv.args.find("prefs");
    // Only presence is checked here; prefs_salvar checks the value's shape.
    if (it == inv.args.end()) return rejeitar_argumento(inv, "prefs");
    responder(inv, prefs_salvar(*inv.app, *it));
}

void cmd_abrir_externo(Invocacao& inv) {
    auto url = ler_texto(inv, "url");
    if (!url) return rejeitar_argumento(inv, "url");
    responder(inv, abrir_externo(*inv.app, *url, inv.entrada));
}

// The pages' commands by exact, case-sensitive name; any other name is left to the shell.
struct Rota {
    std::string_view nome;
    void (*tratar)(Invocacao& inv);
};
// Searched in order by ao_comando; atualizacao_instalar is the only route without a cmd_ wrapper
// and runs on the calling thread.
constexpr Rota kRotas[] = {
    {"estado", cmd_estado},
    {"entrar", cmd_entrar},
    {"sair", cmd_sair},
    {"abrir", cmd_abrir},
    {"prefs_salvar", cmd_prefs_salvar},
    {"abrir_externo", cmd_abrir_externo},
    {"revelar", cmd_revelar},
    {"cor_topo", cmd_cor_topo},
    {"atualizacao_verificar", cmd_atualizacao_verificar},
    {"atualizacao_instalar", atualizacao_instalar},
};

}  // namespace

// True when a route took the invocation, even if that handler then rejected it; false leaves the
// command to the shell.
bool ao_comando(Invocacao inv) {
    for (const auto& rota : kRotas) {
        if (rota.nome == inv.comando) {
            rota.tratar(inv);
            return true;
        }
    }
    return false;
}

Json comando_estado(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    // One copy of the profile feeds every profile field of the answer, so they all come from the
    // same moment.
    const Perfil perfil = estado.perfil.copia();
    const bool logado = ler_token(estado).has_value();
    // Only the pending update's version is exposed, or null when none has been downloaded.
    const Json atualizacao = estado.atualizacao_pendente.com([](const std::optional<AtualizacaoBaixada>& a) {
        return a ? Json(a->lancamento.versao) : Json(nullptr);
    });
    const auto& s = dados(estado.sabor);
    return Json{{"app", {{"id", s.id}, {"nome", s.nome}, {"frase", s.frase}, {"cor", s.cor}}},
                {"versao", app.estado<Contexto>().pacote.versao.texto()},
                {"so", "Mac"},
                {"logado", logado},
                {"usuario", perfil.usuario ? usuario_para_json(*perfil.usuario) : Json(nullptr)},
                {"email", perfil.ultimo_email},
                {"prefs",
                 {{"segundo_plano", perfil.prefs.segundo_plano},
                  {"notificacoes", perfil.prefs.notificacoes},
                  {"som", perfil.prefs.som}}},
                {"site", url_base().texto()},
                {"atualizacao", atualizacao}};
}

Resultado<void> prefs_salvar(plataforma::Aplicacao& app, const Json& valor) {
    auto prefs = prefs_de_json(valor);
    // A value prefs_de_json cannot read leaves the profile untouched.
    if (!prefs) return erro("argumento inválido: prefs");
    auto& estado = app.estado<Estado>();
    estado.perfil.com([&](Perfil& p) { p.prefs = *prefs; });
    salvar_perfil(estado);
    // The new preferences are stored and saved first, then marcar_avisos gets the new notices
    // switch.
    marcar_avisos(app, prefs->notificacoes);
    return {};
}

Resultado<void> abrir_externo(plataforma::Aplicacao& app, const std::string& texto,
                              const plataforma::Entrada& entrada) {
    auto url = plataforma::Url::analisar(texto);
    if (!url) return erro("Endereço inválido.");
    const auto& e = url->esquema();
    // Only http, https and mailto pass; every other scheme gets the same rejection.
    if (e != "http" && e != "https" && e != "mailto") return erro("Endereço inválido.");
    // A command has no gesture of its own: the person's press on the calling page, recent
    // and not yet spent, stands for it. A failure to open is ignored, and so are a refused
    // launch and a missing window unit.
    if (const auto* janela = ganchos_janela(app)) janela->abrir_fora(app, *url, {true, entrada});
    return {};
}

// Compares whole path components, not characters: "/a/bc" is not inside "/a/b", "/a/b/c" is, and
// "/a/b" is inside itself.
bool dentro_de(const std::string& caminho, const std::string& base) {
    std::filesystem::path p(caminho);
    std::filesystem::path b(base);
    auto ip = p.begin();
    for (auto ib = b.begin(); ib != b.end(); ++ib, ++ip) {
        // A trailing separator adds an empty last component; it constrains nothing.
        if (ib->empty() && std::next(ib) == b.end()) break;
        if (ip == p.end() || *ip != *ib) return false;
    }
    return true;
}

void revelar(plataforma::Aplicacao& app, const std::string& caminho,
             std::function<void(Resultado<void>)> feito) {
    auto downloads = app.pasta_downloads();
    if (!downloads) return feito(erro("Pasta Downloads não encontrada."));
    std::error_code ec;
    // canonical resolves links and dot components and fails for a missing file, so the containment
    // test compares real locations on both sides.
    auto arquivo = std::filesystem::canonical(caminho, ec);
    if (ec) return feito(erro("Arquivo não encontrado."));
    auto pasta = std::filesystem::canonical(*downloads, ec);
    if (ec) return feito(erro("Pasta Downloads não encontrada."));
    if (!dentro_de(arquivo.string(), pasta.string())) return feito(erro("Arquivo fora da pasta Downloads."));
    // The outcome arrives through the platform's callback, which forwards it to feito.
    app.revelar_arquivo(arquivo.string(), [feito = std::move(feito)](bool revelado) {
        if (revelado) {
            feito({});
        } else {
            feito(erro("Não foi possível abrir a pasta."));
        }
    });
}

// Weighted luminance of 0..255 channels whose weights sum to 1: white gives 255 and stays light,
// while mid grey 128,128,128 gives 128 and counts as dark.
bool barra_escura(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double luminancia = 0.299 * r + 0.587 * g + 0.114 * b;
    return luminancia < 140.0;
}

void cor_topo(plataforma::Aplicacao& app, const std::string& rotulo_janela, std::uint8_t r, std::uint8_t g,
              std::uint8_t b) {
    // Calls from other windows do nothing.
    if (rotulo_janela != plataforma::janela_principal()) return;
    if (auto* janela = app.janela(rotulo_janela)) janela->definir_cor_fundo(r, g, b);
    const bool escura = barra_escura(r, g, b);
    // The bar's darkness is set through the main thread, while the background colour above is set
    // from the current thread.
    app.no_principal([&app, rotulo_janela, escura] {
        if (auto* janela = app.janela(rotulo_janela)) janela->definir_barra_escura(escura);
    });
}

}  // namespace velkora
