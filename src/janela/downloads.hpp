#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/aplicacao.hpp"
#include "platform/webview.hpp"

namespace velkora {

// The proposed file name with what no file name should carry removed: controls,
// path and shell punctuation, direction marks; white space trimmed and trailing dots
// and blanks dropped; then at most 180 characters kept, the stem cut rather than a
// last extension of up to 16 bytes, so a cut never changes the file's type.
// Any thread.
std::string limpar_nome_arquivo(std::string_view nome);
// The cleaned name as it will be saved: "arquivo" for nothing or a hidden name,
// and "arquivo-" before a reserved device name; then cut, at a character's end and
// keeping a short last extension, to the 238 bytes a name may take while WebKit
// writes it.
// Any thread.
std::string nome_do_download(std::string_view proposto);
// The first free path for the name in the folder: the name itself, else
// "stem (n).ext" for n from 2 to 999, else "stem-pid.ext", the name cut as far as the
// pid needs to keep the name within a file name's bytes; none when that one is taken
// too. A path is free when nothing, not even a dangling link, sits at it or at the
// same path followed by ".wkdownload", where WebKit writes until the download ends.
// Any thread.
std::optional<std::filesystem::path> destino_livre(const std::filesystem::path& pasta,
                                                   const std::string& nome, long pid);
// The payload of "baixado"; paths become text with invalid bytes replaced.
// Any thread.
nlohmann::json evento_baixado(bool ok, const std::optional<std::string>& caminho);

// Every download of every web view: a free destination in the Downloads folder (none
// free refuses the download), then "baixado" to the pages and, unless the main window
// is in front, a notice. A download succeeded only when a regular file sits where it ended.
// Main thread.
bool ao_baixar(plataforma::Aplicacao& app, plataforma::EventoDownload& evento);

}  // namespace velkora
