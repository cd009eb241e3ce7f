#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velkora {

struct Estado;

struct Usuario {
    std::uint64_t id = 0;
    std::string nome;
    std::string email;
    std::string foto;
    friend bool operator==(const Usuario&, const Usuario&) = default;
};

struct Prefs {
    bool segundo_plano = true;
    bool notificacoes = true;
    bool som = true;
    friend bool operator==(const Prefs&, const Prefs&) = default;
};

struct Perfil {
    std::optional<Usuario> usuario;
    Prefs prefs;
    std::optional<double> zoom;
    bool avisou_bandeja = false;
    std::string ultimo_email;
    friend bool operator==(const Perfil&, const Perfil&) = default;
};

// Reads perfil.json (through the reader of the app's own files); any problem gives the
// default profile.
// Any thread.
Perfil ler_perfil(const std::string& caminho);

struct LeituraPerfil {
    Perfil perfil;
    // The file is there but could not be read or parsed: its bytes are the person's only
    // copy of what the defaults now stand in for.
    bool ilegivel = false;
};
// The same reading, telling a missing file from one that could not be read.
// Any thread.
LeituraPerfil ler_arquivo_perfil(const std::string& caminho);
// Where an unreadable profile is kept before the first save replaces it.
// Any thread.
std::string caminho_perfil_ilegivel(const std::string& caminho);
// The strict reader over bytes; none on any failure.
// Any thread.
std::optional<Perfil> perfil_de_texto(std::string_view bytes);
// The exact file layout, without a final line break.
// Any thread.
std::string perfil_para_texto(const Perfil& perfil);
// Writes through perfil.tmp, private (0600); failures are ignored.
// Any thread.
void gravar_perfil(const std::string& caminho, const Perfil& perfil);
// Copies the profile under its lock, then writes it. The first save after a start that
// could not read the file first moves what sits there aside, a regular file made private, and
// says so on stderr.
// Any thread.
void salvar_perfil(Estado& estado);

// Any thread.
nlohmann::json usuario_para_json(const Usuario& usuario);
// Reads the member usuario of a service answer; any failure gives the empty Usuario.
// Any thread.
Usuario usuario_de_json(const nlohmann::json& corpo);
// The Prefs rules for a JSON value (object or array form); none when they fail.
// Any thread.
std::optional<Prefs> prefs_de_json(const nlohmann::json& valor);

}  // namespace velkora
