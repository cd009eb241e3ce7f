#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plataforma {

// How the web views draw: WebKit's own choice, or without hardware acceleration.
enum class Aceleracao { Padrao, Desligada };

// What the shell finds out about the machine's drawing, once, before the first web view.
struct SondaDesenho {
    // Names of the WebKit variables set in the environment (WEBKIT_*).
    std::vector<std::string> variaveis_webkit;
    // A GPU render node (/dev/dri/renderD*) opened for reading and writing.
    bool no_de_render = false;
    // The GL renderer the display offers; asked only when a render node opened, and
    // empty when it could not be read.
    std::optional<std::string> renderizador;
};

}  // namespace plataforma
