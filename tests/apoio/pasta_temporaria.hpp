/*
 * A temporary folder owned by an object, plus helpers that read and write whole files as raw
 * bytes.
 */
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace teste {

// A private temporary folder that goes away with the object.
class PastaTemporaria {
public:
    PastaTemporaria() {
        // mkdtemp replaces the six X's with a unique suffix and creates the folder for the owner
        // only; failure aborts the test program.
        std::string modelo = (std::filesystem::temp_directory_path() / "velkora-teste-XXXXXX").string();
        if (::mkdtemp(modelo.data()) == nullptr) std::abort();
        m_caminho = modelo;
    }
    ~PastaTemporaria() {
        std::error_code ec;
        // The error_code form keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(m_caminho, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    const std::filesystem::path& caminho() const { return m_caminho; }
    std::filesystem::path operator/(const std::string& nome) const { return m_caminho / nome; }

private:
    std::filesystem::path m_caminho;
};

inline std::string ler_bytes(const std::filesystem::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    // Reads every byte with no newline translation; empty when the file cannot be opened.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void escrever_bytes(const std::filesystem::path& caminho, const std::string& conteudo) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << conteudo;
}

}  // namespace teste
