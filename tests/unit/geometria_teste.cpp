/*
 * Tests the saved window geometry, a JSON object keyed by window label. ler_estado_janelas turns
 * text into that object. geometria_salva reads one label's entry into GeometriaSalva (size pair,
 * position pair, maximized, fullscreen, decorated), keeping only well-formed fields.
 * mesclar_geometria writes the current GeometriaJanela values over the saved object, keeping other
 * labels and unknown keys and dropping labels named as closed. The last test shows that what is
 * written reads back the same.
 */
#include "platform/geometria.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plataforma {
namespace {

using nlohmann::json;

// Broken, non-object or mistyped input yields the default value rather than an error. Size is kept
// only when both numbers are positive integers, and position only when both x and y are integers.
// For example, largura 0 drops the size but keeps the position (5, 6), while a lone x drops the
// position. A fraction such as 800.0, a number beyond 32 bits and a boolean given as 1 or "true"
// are all rejected.
TEST(Geometria, restaura_so_o_que_o_arquivo_traz_bem_formado) {
    const struct {
        const char* nome;
        const char* texto;
        GeometriaSalva esperado;
    } casos[] = {
        {"arquivo vazio", "", {}},
        {"texto que não é JSON", "{janela", {}},
        {"lista em vez de objeto", "[1, 2]", {}},
        {"sem entrada da janela", R"({"outra": {"x": 1, "y": 2}})", {}},
        {"entrada que não é objeto", R"({"main": 7})", {}},
        {"entrada completa",
         R"({"main": {"x": 10, "y": -20, "largura": 1440, "altura": 900, "maximizada": true, "tela_cheia": false,
                      "decorada": false}})",
         {std::pair{1440, 900}, std::pair{10, -20}, true, false, false}},
        {"tela cheia",
         R"({"main": {"tela_cheia": true}})",
         {std::nullopt, std::nullopt, false, true, std::nullopt}},
        {"tamanho zero ou negativo",
         R"({"main": {"largura": 0, "altura": 900, "x": 5, "y": 6}})",
         {std::nullopt, std::pair{5, 6}, false, false, std::nullopt}},
        {"tamanho negativo", R"({"main": {"largura": 800, "altura": -1}})", {}},
        {"posição pela metade",
         R"({"main": {"x": 5, "largura": 800, "altura": 600}})",
         {std::pair{800, 600}, std::nullopt, false, false, std::nullopt}},
        {"números fora do alcance",
         R"({"main": {"x": 4294967296, "y": 0, "largura": 800, "altura": -4294967296}})",
         {}},
        {"números com fração", R"({"main": {"x": 1.5, "y": 2, "largura": 800.0, "altura": 600}})", {}},
        {"textos e números no lugar de booleanos",
         R"({"main": {"maximizada": 1, "tela_cheia": "true", "decorada": null}})",
         {}},
    };
    for (const auto& c : casos) {
        // The case name is streamed so a failure shows which input broke.
        EXPECT_EQ(geometria_salva(ler_estado_janelas(c.texto), "main"), c.esperado) << c.nome;
    }
}

// GeometriaJanela fields run: label, x, y, width, height, maximized, fullscreen, decorated. A
// broken file, or a root or entry that is not an object, is replaced by a fresh entry.
TEST(Geometria, mescla_sobre_o_que_estava_salvo) {
    const GeometriaJanela normal{"main", 10, 20, 1280, 800, false, false, true};
    const GeometriaJanela maximizada{"main", 0, 0, 1920, 1080, true, false, true};
    const GeometriaJanela cheia{"main", 0, 0, 1920, 1080, false, true, false};
    const json lugar_normal = {{"x", 10},
                               {"y", 20},
                               {"largura", 1280},
                               {"altura", 800},
                               {"maximizada", false},
                               {"tela_cheia", false},
                               {"decorada", true}};
    const struct {
        const char* nome;
        const char* salvo;
        GeometriaJanela janela;
        json esperado;
    } casos[] = {
        {"primeira vez", "", normal, {{"main", lugar_normal}}},
        {"arquivo estragado", "{janela", normal, {{"main", lugar_normal}}},
        {"outras janelas e chaves ficam",
         R"({"sobre": {"x": 1}, "main": {"x": 99, "zoom": 1.5}})",
         normal,
         {{"sobre", {{"x", 1}}},
          {"main",
           [&] {
               // The unknown "zoom" key survives the merge while the stale x of 99 is overwritten
               // with 10.
               json g = lugar_normal;
               g["zoom"] = 1.5;
               return g;
           }()}}},
        {"maximizada guarda o lugar de volta",
         R"({"main": {"x": 10, "y": 20, "largura": 1280, "altura": 800}})",
         maximizada,
         {{"main",
           {{"x", 10},
            {"y", 20},
            {"largura", 1280},
            {"altura", 800},
            {"maximizada", true},
            {"tela_cheia", false},
            {"decorada", true}}}}},
        {"tela cheia sem lugar salvo",
         "",
         cheia,
         {{"main", {{"maximizada", false}, {"tela_cheia", true}, {"decorada", false}}}}},
        {"entrada que não é objeto é trocada", R"({"main": [1, 2]})", normal, {{"main", lugar_normal}}},
        {"raiz que não é objeto é trocada", "[1, 2]", normal, {{"main", lugar_normal}}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(mesclar_geometria(ler_estado_janelas(c.salvo), {c.janela}), c.esperado) << c.nome;
    }
}

// Only exact labels are dropped: janela-4 goes but janela-40 stays, and janela-9, which was never
// saved, is simply ignored. nlohmann::json keeps object keys sorted, which fixes the expected
// order.
TEST(Geometria, esquece_as_janelas_fechadas_e_so_elas) {
    const GeometriaJanela main{"main", 10, 20, 1280, 800, false, false, true};
    const json salvo = ler_estado_janelas(
        R"({"main": {"x": 1}, "janela-3": {"x": 5}, "janela-4": {"x": 6}, "janela-40": {"x": 7}})");
    const json r = mesclar_geometria(salvo, {main}, {"janela-4", "janela-9"});
    std::vector<std::string> rotulos;
    for (const auto& [rotulo, _] : r.items()) rotulos.push_back(rotulo);
    EXPECT_EQ(rotulos, (std::vector<std::string>{"janela-3", "janela-40", "main"}));
    EXPECT_EQ(r["main"]["x"], 10);
}

// "sobre" is maximized with nothing saved before, so it reads back with no size and no position,
// only its flags.
TEST(Geometria, o_que_se_salva_volta_igual) {
    const std::vector<GeometriaJanela> janelas = {{"main", -30, 40, 1000, 700, false, false, false},
                                                  {"sobre", 5, 6, 400, 300, true, false, true}};
    const json salvo = ler_estado_janelas(mesclar_geometria(json::object(), janelas).dump());
    EXPECT_EQ(geometria_salva(salvo, "main"),
              (GeometriaSalva{std::pair{1000, 700}, std::pair{-30, 40}, false, false, false}));
    EXPECT_EQ(geometria_salva(salvo, "sobre"),
              (GeometriaSalva{std::nullopt, std::nullopt, true, false, true}));
}

}  // namespace
}  // namespace plataforma
