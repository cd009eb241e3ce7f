// Saves perfil.json and sessao in a folder through the program's own writers, alternating
// between two versions, until it is killed. Writes one byte to stdout once both files hold
// their first version.
//   gravador PASTA laco   saves forever
//   gravador PASTA uma    saves the first version once and exits
#include <cstring>
#include <string>

#include <unistd.h>

#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "queda/versoes.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string pasta = argv[1];
    const std::string perfil = pasta + "/perfil.json";
    const std::string sessao = pasta + "/sessao";
    const bool laco = std::strcmp(argv[2], "laco") == 0;
    for (unsigned long i = 0;; ++i) {
        const int versao = static_cast<int>(i % 2);
        velkora::gravar_perfil(perfil, teste::queda::perfil_versao(versao));
        velkora::gravar_sessao(sessao, teste::queda::token_versao(versao));
        if (!laco) return 0;
        if (i == 0 && ::write(STDOUT_FILENO, "1", 1) != 1) return 1;
    }
}
