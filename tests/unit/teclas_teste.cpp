#include "platform/teclas.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace plataforma {
namespace {

enum class Ato { Press, Solta, Foco };

struct Passo {
    Ato ato;
    std::uint32_t codigo;
    std::uint32_t tempo;
    bool nova;  // for a press: whether it starts holding the key
};

// Key 38 ("a") and 56 ("b"); WebKit's copy of an event keeps its time and may come after the
// next event of the same key.
TEST(TeclasPresas, uma_tecla_conta_uma_vez_do_aperto_a_soltura) {
    const struct {
        const char* nome;
        std::vector<Passo> passos;
    } casos[] = {
        {"repetições",
         {{Ato::Press, 38, 100, true},
          {Ato::Press, 38, 130, false},
          {Ato::Press, 38, 160, false},
          {Ato::Solta, 38, 200, false},
          {Ato::Press, 38, 300, true}}},
        {"cópia do aperto depois da soltura",
         {{Ato::Press, 38, 100, true},
          {Ato::Press, 38, 130, false},
          {Ato::Solta, 38, 150, false},
          {Ato::Press, 38, 130, false},
          {Ato::Press, 38, 100, false},
          {Ato::Press, 38, 300, true}}},
        {"cópia da soltura depois do novo aperto",
         {{Ato::Press, 38, 100, true},
          {Ato::Solta, 38, 150, false},
          {Ato::Press, 38, 200, true},
          {Ato::Solta, 38, 150, false},
          {Ato::Press, 38, 230, false}}},
        {"aperto e soltura no mesmo milissegundo",
         {{Ato::Press, 56, 500, true},
          {Ato::Solta, 56, 500, false},
          {Ato::Press, 56, 500, false},
          {Ato::Solta, 56, 500, false},
          {Ato::Press, 56, 700, true}}},
        {"teclas umas das outras",
         {{Ato::Press, 38, 100, true},
          {Ato::Press, 56, 110, true},
          {Ato::Press, 38, 130, false},
          {Ato::Solta, 56, 140, false},
          {Ato::Press, 38, 160, false}}},
        {"o relógio dá a volta",
         {{Ato::Press, 38, 0xFFFFFFF0u, true},
          {Ato::Solta, 38, 0xFFFFFFFFu, false},
          {Ato::Press, 38, 0xFFFFFFF0u, false},
          {Ato::Press, 38, 20, true}}},
        {"sem hora, só aperto e soltura",
         {{Ato::Press, 38, 0, true},
          {Ato::Press, 38, 0, false},
          {Ato::Solta, 38, 0, false},
          {Ato::Press, 38, 0, true}}},
        // The release went elsewhere: the next press counts, the copy of the old one does not.
        {"foco perdido",
         {{Ato::Press, 38, 100, true},
          {Ato::Foco, 0, 0, false},
          {Ato::Press, 38, 100, false},
          {Ato::Press, 38, 400, true}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TeclasPresas teclas;
        for (std::size_t i = 0; i < c.passos.size(); ++i) {
            const auto& p = c.passos[i];
            switch (p.ato) {
                case Ato::Press:
                    EXPECT_EQ(teclas.pressionar(p.codigo, p.tempo), p.nova) << "passo " << i;
                    break;
                case Ato::Solta: teclas.soltar(p.codigo, p.tempo); break;
                case Ato::Foco: teclas.esquecer(); break;
            }
        }
    }
}

}  // namespace
}  // namespace plataforma
