/*
 * Formats and parses semantic version strings, and assembles the compiled-in Contexto from the
 * config constants, the generated hashes and icons, and the permission table. gerar_contexto
 * relies on analisar: a kVersao that does not parse stops the program through fatal before
 * anything else is filled.
 */
#include "lib/contexto.hpp"

#include <charconv>
#include <iterator>

#include "base/resultado.hpp"
#include "lib/ativos.hpp"
#include "lib/ponte_js.hpp"

namespace velkora {

namespace gerado {
extern const unsigned char kIconePadrao[4096];
extern const std::string_view kIconesPng[7];
}  // namespace gerado

std::string VersaoSemantica::texto() const {
    // E.g. 1.4.0 with pre "beta.2" and build "7" gives "1.4.0-beta.2+7".
    std::string t = std::to_string(maior) + "." + std::to_string(menor) + "." + std::to_string(correcao);
    if (!pre.empty()) t += "-" + pre;
    if (!build.empty()) t += "+" + build;
    return t;
}

std::optional<VersaoSemantica> VersaoSemantica::analisar(const std::string& texto) {
    VersaoSemantica v;
    std::string_view resto = texto;
    // Build metadata is cut off first, at the first '+', so a '-' inside it is not taken for the
    // pre-release mark; the pre-release is then cut at the first '-'.
    if (auto mais = resto.find('+'); mais != std::string_view::npos) {
        v.build = std::string(resto.substr(mais + 1));
        resto = resto.substr(0, mais);
    }
    if (auto menos = resto.find('-'); menos != std::string_view::npos) {
        v.pre = std::string(resto.substr(menos + 1));
        resto = resto.substr(0, menos);
    }
    // The three numbers are read in turn: the first two end at a '.', and the last takes the rest.
    unsigned* partes[] = {&v.maior, &v.menor, &v.correcao};
    for (int i = 0; i < 3; ++i) {
        auto fim = i < 2 ? resto.find('.') : resto.size();
        // A missing dot or an empty part rejects the text, e.g. "1.2" or "1..3".
        if (fim == std::string_view::npos || fim == 0) return std::nullopt;
        auto num = resto.substr(0, fim);
        // Leading zeros are refused: "01.2.3" fails, while "0.2.3" passes.
        if (num.size() > 1 && num[0] == '0') return std::nullopt;
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), *partes[i]);
        // A non-digit left in a part, or a value too large for unsigned, rejects the text;
        // "1.2.3x" fails here.
        if (ec != std::errc() || p != num.data() + num.size()) return std::nullopt;
        resto = i < 2 ? resto.substr(fim + 1) : std::string_view();
    }
    return v;
}

Contexto gerar_contexto() {
    Contexto c;
    auto versao = VersaoSemantica::analisar(config::kVersao);
    if (!versao) fatal("versão");
    c.nome_produto = config::kNomeProduto;
    // Stores the version as texto re-formats it from the parsed parts.
    c.versao = versao->texto();
    c.identificador = config::kIdentificador;
    c.api_global = true;
    c.congelar_prototipo = true;
    c.csp = diretivas_csp();
    c.pasta_frontend = "../ui";
    c.icones_pacote = {"icons/tandrel/32x32.png", "icons/tandrel/128x128.png", "icons/tandrel/128x128@2x.png",
                       "icons/tandrel/icon.icns", "icons/tandrel/icon.ico"};
    c.macos_minimo = "10.13";
    c.ios_minimo = "15.0";
    c.plugins = nlohmann::ordered_json::object();
    c.plugins["updater"] = nlohmann::ordered_json::object();
    c.plugins["updater"]["endpoints"] = nlohmann::ordered_json::array({config::kEndpointAtualizacao});
    c.plugins["updater"]["pubkey"] = config::kChavePublica;
    c.plugins["updater"]["windows"] = {{"installMode", "passive"}};
    c.pacote = {config::kNomeProduto, *versao, config::kAutores,
                "Apps da Velkora para computador: Velkora, Quillory PRO, Quillory IA e Tandrel",
                "velkora-desktop"};
    c.permissoes = tabela_permissoes(config::BASE);
    c.hashes_scripts = hashes_scripts_globais();
    c.hashes_inline = hashes_scripts_inline();
    // Copies all 4096 bytes of the generated icon.
    c.icone_padrao.assign(gerado::kIconePadrao, gerado::kIconePadrao + sizeof gerado::kIconePadrao);
    // Copies the seven views; the texts themselves stay in static storage.
    c.icones_png.assign(std::begin(gerado::kIconesPng), std::end(gerado::kIconesPng));
    c.scripts_api = {std::string(kScriptApiPagina)};
    return c;
}

}  // namespace velkora
