#pragma once

#include <string_view>

// The scripts every page gets. The page API (kScriptApiPagina, built from api_pagina.js) lives
// in the page's own world and only dispatches events on its own window; the shell's relay, in an
// isolated world the page cannot reach, forwards them to native code with the address it reads
// itself. Events are delivered at once, where a posted message would wait for the page's next
// task (behind a rendering update, tens of milliseconds on a busy page).
#include "js/api_pagina.hpp"

namespace velkora {

inline constexpr std::string_view kScriptCongelar = "Object.freeze(Object.prototype);";

}  // namespace velkora
