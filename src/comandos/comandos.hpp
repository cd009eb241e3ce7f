#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "platform/aplicacao.hpp"

namespace velkora {

// The one handler of the pages' commands; false leaves the call to the shell's
// not-found rejection.
// Main thread: the shell's bridge calls it; tasks answer from workers.
bool ao_comando(plataforma::Invocacao invocacao);

// The synchronous commands, answering with a value or a rejection text.
// Any thread.
nlohmann::json comando_estado(plataforma::Aplicacao& app);
// Any thread.
Resultado<void> prefs_salvar(plataforma::Aplicacao& app, const nlohmann::json& prefs);
// An address well formed for the desktop resolves whether or not it opens: a launch the rule
// refuses is refused silently. entrada: the person's last press on the calling web view.
// Main thread.
Resultado<void> abrir_externo(plataforma::Aplicacao& app, const std::string& url,
                              const plataforma::Entrada& entrada);
// Checks at once; the file manager's answer comes later, on the main thread.
// Main thread.
void revelar(plataforma::Aplicacao& app, const std::string& caminho,
             std::function<void(Resultado<void>)> feito);
// Main thread.
void cor_topo(plataforma::Aplicacao& app, const std::string& rotulo_janela, std::uint8_t r, std::uint8_t g,
              std::uint8_t b);
// The luminance rule of the title bar.
// Any thread.
bool barra_escura(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Whether every component of base starts the path, component by component.
// Any thread.
bool dentro_de(const std::string& caminho, const std::string& base);

}  // namespace velkora
