#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plataforma::gtk {

class JanelaGtk;

// The windows' places kept in one file of the configuration folder. Main thread.
class GeometriaGtk final {
public:
    explicit GeometriaGtk(std::filesystem::path arquivo) : m_arquivo(std::move(arquivo)) {}
    // Writes the place of every open window over what the file holds, and drops the
    // entries of the windows named in `esquecidas`.
    void salvar(const std::vector<std::unique_ptr<JanelaGtk>>& janelas,
                const std::vector<std::string>& esquecidas = {}) const;
    void restaurar(JanelaGtk& janela) const;

private:
    std::filesystem::path m_arquivo;
};

}  // namespace plataforma::gtk
