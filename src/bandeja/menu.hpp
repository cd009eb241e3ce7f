#pragma once

#include <optional>
#include <string>

#include "platform/aplicacao.hpp"

// The operations behind the menu items. ao_evento_menu itself is declared with the
// other shell handlers in bandeja/eventos.hpp.
namespace velkora {

enum class ModoZoom { Passo, Real };

inline constexpr double kZoomPadrao = 1.0;
inline constexpr double kZoomMinimo = 0.5;
inline constexpr double kZoomMaximo = 2.0;

// The next zoom factor: a step lands on a tenth (halves away from zero), then the bounds.
// Any thread.
double calcular_zoom(std::optional<double> atual, ModoZoom modo, double passo);

// Main thread: runs the script in the main window's page, if there is one.
void executar_script(plataforma::Aplicacao& app, const std::string& script);
// Main thread: applies the new factor to the main window and keeps it in the profile.
void ajustar_zoom(plataforma::Aplicacao& app, ModoZoom modo, double passo);
// Worker (a task): signs out and drops the outcome.
void sair_pela_bandeja(plataforma::Aplicacao& app);

}  // namespace velkora
