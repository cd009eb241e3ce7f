#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

#include "platform/aplicacao.hpp"
#include "platform/url.hpp"

// What sign-out, `abrir`, the session check and the page commands ask of the units
// built on top of this one: the main window and the tray. Those units register the
// records below in the state registry, so this unit never includes them.
namespace velkora {

// The main window's moves, registered by the window's setup step (`ligar_janela`).
// Callable from any thread: window work goes to the main thread.
struct GanchosJanela {
    void (*mostrar_entrada)(plataforma::Aplicacao& app, std::string_view motivo) = nullptr;
    void (*voltar_para_entrada)(plataforma::Aplicacao& app, std::string_view motivo) = nullptr;
    void (*ir_para_inicio)(plataforma::Aplicacao& app) = nullptr;
    void (*abrir_fora)(plataforma::Aplicacao& app, const plataforma::Url& url,
                       const plataforma::Gesto& gesto) = nullptr;
};

// Any thread. The window's moves once all four are registered; none before (a setup that
// failed first, a test without the window unit): the caller skips the move and answers as
// it does when the window cannot be reached.
const GanchosJanela* ganchos_janela(plataforma::Aplicacao& app);

// The update flow's side of the two update commands, registered by the update unit
// (`ligar_atualizacao`); without it the check finds nothing and nothing is pending.
struct GanchosAtualizacao {
    // Blocks (a worker): null, the ready release as {versao, notas}, or the error text.
    std::function<Resultado<nlohmann::json>(plataforma::Aplicacao&)> verificar;
    // Takes the pending update out and installs it; none when nothing was pending.
    std::function<std::optional<Resultado<void>>(plataforma::Aplicacao&)> instalar;
};

// The tray's two check items, registered only when the tray was built.
struct ItensBandeja {
    std::function<void(bool)> marcar_avisos;
    std::function<void(bool)> marcar_ao_ligar;
};

// Sets the check mark of the tray item "avisos"; nothing without a tray.
// Any thread.
void marcar_avisos(plataforma::Aplicacao& app, bool marcado);

}  // namespace velkora
