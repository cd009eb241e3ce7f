#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Update packages for the tests: real minisign key pairs and signatures, and .tar.gz
// archives written entry by entry (so hostile ones can be made too).
namespace teste {

struct ChaveTeste {
    std::filesystem::path publica;
    std::filesystem::path secreta;
    // The setting's form: Base64 of the .pub file.
    std::string base64;
};

// A key pair without a password, made now by minisign in the folder; none when
// minisign is missing or fails.
std::optional<ChaveTeste> gerar_chave(const std::filesystem::path& pasta, const std::string& nome);

enum class Formato { PreHash, Legado };

// The .minisig text of the file, or none when minisign fails.
std::optional<std::string> assinar(const ChaveTeste& chave, const std::filesystem::path& arquivo,
                                   Formato formato = Formato::PreHash,
                                   const std::string& comentario = "velkora teste");

struct Entrada {
    enum class Tipo { Arquivo, Pasta, Link, VinculoFisico };
    Tipo tipo = Tipo::Arquivo;
    std::string nome;
    std::string conteudo;  // a file's bytes, or a link's target
    int modo = 0644;
};

std::string tar_gz(const std::vector<Entrada>& entradas);

// Where each of the process's descriptors on a file with no name points ("… (deleted)"):
// a downloaded package is held that way.
std::vector<std::string> arquivos_sem_nome();

// Runs the program with the arguments, output discarded; its exit code (-1: did not run).
int rodar(const std::vector<std::string>& args);

}  // namespace teste
