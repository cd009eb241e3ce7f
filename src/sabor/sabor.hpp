#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/url.hpp"

namespace velkora {

// The four apps one build can be; the value indexes the tables below.
enum class Sabor : std::uint8_t { Painel = 0, Pro = 1, Auto = 2, Tandrel = 3 };

struct DadosSabor {
    std::string_view id;
    std::string_view nome;
    std::string_view frase;
    std::string_view cor;
    std::string_view inicio;
};

inline constexpr std::array<DadosSabor, 4> kSabores{{
    {"painel", "Velkora", "Planeje, produza e publique as suas marcas.", "#e9ecf3", "/browse/"},
    {"pro", "Quillory PRO", "Artes, vídeos e impressos com cara de agência.", "#ff6a2b",
     "/browse/?app=pro&menu=quillory-pro"},
    {"auto", "Quillory IA", "Artes prontas com IA, no tom da sua marca.", "#3b82f6",
     "/browse/?app=auto&menu=studio-criativo"},
    {"tandrel", "Velkora Tandrel", "Videochamadas com ata, direto do computador.", "#2ee59d", "/tandro/"},
}};

// Any thread, as every function below.
inline const DadosSabor& dados(Sabor s) { return kSabores[static_cast<std::uint8_t>(s) & 3]; }

Sabor sabor_do_identificador(std::string_view identificador);

// The compiled service origin, parsed anew on every call; ends the process with
// "BASE" when it does not parse.
plataforma::Url url_base();

bool eh_do_servico(const plataforma::Url& url);
// The same test against another origin.
bool eh_do_servico_em(const plataforma::Url& url, const plataforma::Url& base);
// Convenience for texts: false when the text does not parse.
bool eh_do_servico(std::string_view url);

}  // namespace velkora
