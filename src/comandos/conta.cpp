/*
 * Signs in and out, opens the service and checks the session, all on the shared Estado record.
 * entrar checks the trimmed e-mail and the password locally, posts the form, and only once the
 * answer holds a valid token replaces the old session, stores the user in the profile, saves it
 * and wakes the notices. Sign-out and the session check clear the session and move the window
 * through ganchos_janela, skipping the move when no window is registered. verificar_sessao lets
 * one check run at a time through the verificando flag, which the task clears at its very end, and
 * contar_sucesso stops repeated successes from sending the window to the start page forever.
 */
#include "comandos/conta.hpp"

#include <algorithm>

#include "api/api.hpp"
#include "base/texto.hpp"
#include "comandos/ganchos.hpp"
#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "comandos/verificar.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

std::optional<std::string> validar_entrada(std::string_view email, std::string_view senha) {
    if (email.size() < 6 || email.size() > 190 || email.find('@') == std::string_view::npos) {
        return "Digite o seu e-mail.";
    }
    // The password is not trimmed, so spaces count toward its 256-byte cap.
    if (senha.empty() || senha.size() > 256) return "Digite a sua senha.";
    return std::nullopt;
}

Resultado<nlohmann::json> entrar(plataforma::Aplicacao& app, const std::string& email_digitado,
                                 const std::string& senha) {
    const std::string email(aparar_espacos(email_digitado));
    if (auto rejeicao = validar_entrada(email, senha)) return erro(*rejeicao);

    auto& estado = app.estado<Estado>();
    plataforma::PedidoHttp pedido;
    pedido.metodo = "POST";
    pedido.url = endereco_api("entrar").texto();
    pedido.corpo_form = plataforma::codificar_form({{"acao", "entrar"},
                                                    {"email", email},
                                                    {"senha", senha},
                                                    {"app", std::string(dados(estado.sabor).id)},
                                                    // How the service knows the desktop client.
                                                    {"aparelho", "Mac"}});
    // Each class other than Ok becomes a rejection text and leaves the stored session and profile
    // untouched.
    auto resposta = ler_resposta(estado.cliente->enviar(pedido));
    switch (resposta.classe) {
        case Resposta::Classe::Expirada: return erro("Sua sessão terminou. Entre de novo.");
        case Resposta::Classe::Offline: return erro(std::string(kSemConexao));
        case Resposta::Classe::Erro: return erro(resposta.erro);
        case Resposta::Classe::Ok: break;
    }
    const auto& corpo = resposta.corpo;
    std::string token;
    if (corpo.is_object()) {
        auto it = corpo.find("token");
        if (it != corpo.end() && it->is_string()) token = it->get<std::string>();
    }
    // A missing or non-string token leaves token empty; any token token_valido refuses is answered
    // like a lost connection.
    if (!token_valido(token)) return erro(std::string(kSemConexao));
    Usuario usuario = usuario_de_json(corpo);

    // From here on nothing fails: the old session ends, the new one takes its place.
    if (auto antigo = ler_token(estado); antigo && *antigo != token) pedir_sair(*estado.cliente, *antigo);
    definir_token(estado, token);
    estado.perfil.com([&](Perfil& p) {
        p.usuario = usuario;
        p.ultimo_email = email;
    });
    // The save copies the profile under its own lock, after the change above has released the
    // profile's lock.
    salvar_perfil(estado);
    estado.acordar_avisos.sinalizar();
    return nlohmann::json{{"ok", true}, {"usuario", usuario_para_json(usuario)}};
}

void sair_da_conta(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    if (auto token = ler_token(estado)) pedir_sair(*estado.cliente, *token);
    limpar_sessao(estado);
    if (const auto* janela = ganchos_janela(app)) janela->voltar_para_entrada(app, "saiu");
}

Resultado<void> abrir(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    if (!ler_token(estado)) return erro("login");
    auto status = sondar(*estado.cliente);
    // No status, or any 5xx, counts as offline; a 4xx still goes on to the start page, e.g. 404 is
    // not rejected.
    if (!status || *status >= 500) return erro("offline");
    // No window to take there: the entry page stays, as when the service is out of reach.
    const auto* janela = ganchos_janela(app);
    if (!janela) return erro("offline");
    janela->ir_para_inicio(app);
    return {};
}

std::uint8_t contar_sucesso(std::optional<GuardaSessao>& guarda,
                            std::chrono::steady_clock::time_point agora) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // A success starts a new window with count 1 when none exists or 30 seconds or more have
    // passed since the window began; successes at 0 s, 10 s, 20 s and 25 s give 1, 2, 3, 4, and
    // one at 31 s gives 1 again.
    if (!guarda || duration_cast<seconds>(agora - guarda->desde).count() >= 30) {
        guarda = GuardaSessao{agora, 1};
    } else if (guarda->contagem < 255) {
        // Saturates: a wrap to 0 would reopen the start page inside the window.
        ++guarda->contagem;
    }
    return guarda->contagem;
}

void verificar_sessao(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    // exchange returns the previous value: true means a check is already running, and this call
    // launches nothing.
    if (estado.verificando.exchange(true)) return;
    // app is captured by reference, so the Aplicacao must outlive the task.
    app.tarefas().lancar([&app] { tarefa_verificar_sessao(app); });
}

void tarefa_verificar_sessao(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    // Without the window's moves the check still ends the session it finds expired.
    const auto* janela = ganchos_janela(app);
    auto token = ler_token(estado);
    if (!token) {
        if (janela) janela->voltar_para_entrada(app, "");
    } else {
        plataforma::PedidoHttp pedido;
        pedido.metodo = "GET";
        pedido.url = endereco_api("eu").texto();
        com_token(pedido, *token);
        auto resposta = ler_resposta(estado.cliente->enviar(pedido));
        switch (resposta.classe) {
            case Resposta::Classe::Expirada:
                limpar_sessao(estado);
                if (janela) janela->voltar_para_entrada(app, "expirou");
                break;
            case Resposta::Classe::Offline:
            // A failed request keeps the session and only shows the entry page, unlike an expired
            // one, which is cleared.
            case Resposta::Classe::Erro:
                if (janela) janela->mostrar_entrada(app, "offline");
                break;
            case Resposta::Classe::Ok: {
                const std::uint8_t contagem = estado.guarda_sessao.com(
                    [](auto& guarda) { return contar_sucesso(guarda, std::chrono::steady_clock::now()); });
                // The fourth success inside one window shows the entry page with "erro" instead of
                // the start page, ending the loop.
                if (contagem >= 4) {
                    if (janela) janela->mostrar_entrada(app, "erro");
                } else {
                    if (janela) janela->ir_para_inicio(app);
                }
                break;
            }
        }
    }
    token.reset();
    // Cleared last, so a new verificar_sessao can launch only after this check has finished every
    // move.
    estado.verificando.store(false);
}

}  // namespace velkora
