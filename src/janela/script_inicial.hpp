#pragma once

#include <string>
#include <string_view>

#include "platform/url.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// The title-bar colour sampler: one complete statement, started once per document.
// Any thread.
std::string_view script_cor_topo();

// The main window's page script for a given service origin, filled once with its
// five values. Every value goes in as JSON text, so nothing of the origin, the
// flavour or the version can become code.
// Any thread.
std::string script_inicial_para(const plataforma::Url& base, Sabor sabor, std::string_view versao);

// The same for the compiled-in service origin.
// Any thread.
std::string script_inicial(Sabor sabor, std::string_view versao);

}  // namespace velkora
