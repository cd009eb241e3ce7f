#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/aplicacao.hpp"

namespace velkora {

// The tray tooltip for a count: the flavour's name alone at 0.
// Any thread.
std::string texto_dica(std::string_view nome, std::uint64_t contagem);

// The unread count on the badge (none at 0) and in the tray tooltip. Any thread; the
// work is handed to the main thread and failures are ignored.
void mostrar_contagem(plataforma::Aplicacao& app, std::uint64_t contagem);
// The same for callers already on the main thread.
void mostrar_contagem_no_principal(plataforma::Aplicacao& app, std::uint64_t contagem);

// Whether the main window is visible and has keyboard focus; false without it. Worker
// threads only: it waits for the main thread's answer, or for a stop request.
bool janela_em_foco(plataforma::Aplicacao& app, std::stop_token parar = {});
// The same test for handlers that already run on the main thread.
bool janela_em_foco_no_principal(plataforma::Aplicacao& app);

}  // namespace velkora
