#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The saved places of the windows: one JSON object with an entry per window label.
namespace plataforma {

// A window's place as the toolkit reports it when the state is saved.
struct GeometriaJanela {
    std::string rotulo;
    int x = 0;
    int y = 0;
    int largura = 0;
    int altura = 0;
    bool maximizada = false;
    bool tela_cheia = false;
    bool decorada = true;
};

// What an entry restores; a part the file does not hold well formed stays empty.
struct GeometriaSalva {
    std::optional<std::pair<int, int>> tamanho;  // both sides positive
    std::optional<std::pair<int, int>> posicao;
    bool maximizada = false;
    bool tela_cheia = false;
    std::optional<bool> decorada;

    friend bool operator==(const GeometriaSalva&, const GeometriaSalva&) = default;
};

// The file's text as the object of entries; anything else counts as no entries.
nlohmann::json ler_estado_janelas(std::string_view texto);

// The entries with each given window's updated over what was saved. Other windows
// and keys of other versions stay, except the entries of `esquecidas`, which go. A
// maximised or full-screen window keeps the position and size it will return to.
nlohmann::json mesclar_geometria(nlohmann::json salvo, const std::vector<GeometriaJanela>& janelas,
                                 const std::vector<std::string>& esquecidas = {});

// The saved entry for one window, nothing restored when it has none.
GeometriaSalva geometria_salva(const nlohmann::json& salvo, std::string_view rotulo);

}  // namespace plataforma
