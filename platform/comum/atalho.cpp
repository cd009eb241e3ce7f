/*
 * Turns accelerator text such as "CmdOrCtrl+Shift+F5" into key strings like "<Control><Shift>F5",
 * one per name the key has, so a digit also yields its keypad twin. The text is split on '+', and
 * every part but the last must be a known modifier. The last part is looked up among single
 * characters, two fixed tables, the arrow keys and F1 to F24. An unknown or repeated modifier, or
 * an unknown key, gives an empty list.
 */
#include "platform/atalho.hpp"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace plataforma {

namespace {

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Matching ignores case, and all the Cmd and Ctrl spellings map to "<Control>", so "Ctrl+Cmd+A" is
// later rejected as a repeated modifier.
std::optional<std::string> modificador(std::string_view nome) {
    const std::string n = minusculas(nome);
    if (n == "cmdorctrl" || n == "commandorcontrol" || n == "ctrl" || n == "control" || n == "cmd" ||
        n == "command")
        return "<Control>";
    if (n == "shift") return "<Shift>";
    if (n == "alt" || n == "option") return "<Alt>";
    if (n == "super" || n == "meta") return "<Super>";
    return std::nullopt;
}

// "f1" to "f24", already in lower case.
std::vector<std::string> tecla_de_funcao(const std::string& n) {
    // Only two or three characters are looked at, so "f100" is cut off before parsing; "f0" and
    // "f25" do parse but fail the range check.
    if (n.size() < 2 || n.size() > 3 || n[0] != 'f') return {};
    int numero = 0;
    for (std::size_t i = 1; i < n.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(n[i]))) return {};
        numero = numero * 10 + (n[i] - '0');
    }
    if (numero >= 1 && numero <= 24) return {"F" + std::to_string(numero)};
    return {};
}

// The key's names: the first is the main one, the rest are keypad twins.
std::vector<std::string> teclas(std::string_view nome) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> simbolos{{
        {"-", "minus"},
        {"[", "bracketleft"},
        {"]", "bracketright"},
        {",", "comma"},
        {".", "period"},
        {"/", "slash"},
        {";", "semicolon"},
        {"'", "apostrophe"},
        {"`", "grave"},
        {"\\", "backslash"},
        {"+", "plus"},
        {"space", "space"},
    }};
    // '=' is answered before any table lookup, with "plus" and "KP_Add" as extra names alongside
    // "equal".
    if (nome == "=") return {"equal", "plus", "KP_Add"};
    // Caught here so '-' gets "KP_Subtract" as a twin; the "-" entry in the symbol table is
    // therefore never reached.
    if (nome == "-") return {"minus", "KP_Subtract"};
    if (nome.size() == 1) {
        const auto c = static_cast<unsigned char>(nome[0]);
        // Letters come back in lower case, so "A" and "a" name the same key.
        if (std::isalpha(c)) return {std::string(1, static_cast<char>(std::tolower(c)))};
        if (std::isdigit(c))
            return {std::string(1, static_cast<char>(c)), "KP_" + std::string(1, static_cast<char>(c))};
    }
    const std::string n = minusculas(nome);
    // When the splitter passed a lone "+" as the key, it matches here and becomes "plus".
    for (const auto& [s, k] : simbolos) {
        if (n == s) return {std::string(k)};
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> nomes{{
        {"plus", "plus"},
        {"tab", "Tab"},
        {"enter", "Return"},
        {"return", "Return"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"backspace", "BackSpace"},
        {"delete", "Delete"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"insert", "Insert"},
    }};
    for (const auto& [s, k] : nomes) {
        if (n == s) return {std::string(k)};
    }
    // Arrow names match in any case, such as "UP" or "up", but come back capitalised, as "Up".
    for (std::string_view seta : {"Up", "Down", "Left", "Right"}) {
        if (n == minusculas(seta)) return {std::string(seta)};
    }
    return tecla_de_funcao(n);
}

}  // namespace

std::vector<std::string> traduzir_atalho(std::string_view texto) {
    // The last part is the key; "+" itself may be that key ("CmdOrCtrl++").
    std::vector<std::string_view> partes;
    std::size_t inicio = 0;
    // The loop uses <= so that a trailing '+' leaves an empty last part, which is rejected below;
    // "Ctrl+" splits into "Ctrl" and "".
    while (inicio <= texto.size()) {
        auto mais = texto.find('+', inicio);
        if (mais == std::string_view::npos) {
            partes.emplace_back(texto.substr(inicio));
            break;
        }
        // A '+' that is the last character and starts its own part is the key itself. In "Ctrl++"
        // the first split leaves inicio at 5, where that '+' sits, so "+" is pushed as the key.
        if (mais == inicio && mais + 1 == texto.size()) {
            partes.emplace_back("+");
            break;
        }
        partes.emplace_back(texto.substr(inicio, mais - inicio));
        inicio = mais + 1;
    }
    if (partes.empty() || partes.back().empty()) return {};
    std::string prefixo;
    for (std::size_t i = 0; i + 1 < partes.size(); ++i) {
        auto m = modificador(partes[i]);
        // A modifier already in the prefix empties the result, even when spelled differently.
        if (!m || prefixo.find(*m) != std::string::npos) return {};
        prefixo += *m;
    }
    std::vector<std::string> r;
    // Every name of the key gets the same prefix; "Ctrl+1" gives "<Control>1" and "<Control>KP_1".
    for (auto& t : teclas(partes.back())) r.push_back(prefixo + t);
    return r;
}

}  // namespace plataforma
