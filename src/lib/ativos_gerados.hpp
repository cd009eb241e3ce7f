#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The table the build-time packer writes (build/gerado/ativos_*.cpp): one
// declaration for both sides, so their layouts cannot drift apart.
namespace velkora::gerado {

struct Ativo {
    std::string_view chave;
    const unsigned char* dados;
    unsigned long tamanho;
};

extern const std::vector<Ativo> kAtivos;
extern const std::vector<std::string> kHashesScripts;
extern const std::map<std::string, std::vector<std::string>> kHashesInline;

}  // namespace velkora::gerado
