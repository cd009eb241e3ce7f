#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the bridge between pages and the program shares with the program.
namespace plataforma {

// Commands of the page's event family; the shell answers them itself.
inline constexpr std::string_view kComandoOuvir = "core:event|listen";
inline constexpr std::string_view kComandoDeixarDeOuvir = "core:event|unlisten";
inline constexpr std::string_view kComandoEmitir = "core:event|emit";
inline constexpr std::string_view kComandoEmitirPara = "core:event|emit_to";

// Who calls a command: the window and web view, and the page's address as the
// top frame reports it. Local pages are those on the shell's own scheme.
struct Chamada {
    std::string_view janela;
    std::string_view webview;
    std::string_view url_pagina;
    bool pagina_local = false;
};

// The local scheme's answer for one request path.
struct RecursoLocal {
    std::string corpo;
    std::string tipo;
    // The Content-Security-Policy header, when the page has one.
    std::optional<std::string> csp;
};

}  // namespace plataforma
