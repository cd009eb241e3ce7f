#pragma once

#include <optional>
#include <string>

namespace plataforma {

// Which frame a navigation is for, as far as the shell can tell. Only the top frame's
// own navigations may act outside the web view (open the mail client, start a check).
enum class Quadro { Principal, Outro };

// What the toolkit tells of an http(s) navigation before it is sent. WebKitGTK names no
// frame, so the request's Referer says which document asked.
struct PedidoNavegacao {
    // The Referer header; none when the request carries none.
    std::optional<std::string> referer;
    bool redirecionamento = false;
    // The top frame has a load on its way.
    bool carregando = false;
    // The shell's own load of this address.
    bool da_shell = false;
    // The document the top frame shows (its committed address).
    std::string documento;
};

// The top frame's when the shell asked for it, when the asking document is of the top
// document's origin, or when a redirect arrives while the top frame loads; anything
// else, a frame's (a page that sends no Referer is then only refused, never acted on).
Quadro quadro_da_navegacao(const PedidoNavegacao& pedido);

}  // namespace plataforma
