/*
 * Runs a table of probes through decidir_aceleracao, which chooses between turning acceleration
 * off and leaving the default. Each SondaDesenho holds the names of the environment variables set,
 * whether a render node exists, and the renderer string if it could be read. Either exact
 * compositing variable always gives the default, even over a software renderer. Otherwise no node
 * means off, and a node with a software renderer name means off, matched without regard to case
 * and even inside a wrapper's name. A GPU name, an unreadable renderer or an empty one all keep
 * the default.
 */
#include "janela/desenho.hpp"

#include <gtest/gtest.h>

namespace velkora {
namespace {

using plataforma::Aceleracao;
using plataforma::SondaDesenho;

TEST(Desenho, acelera_so_onde_ha_gpu_e_respeita_as_variaveis_do_webkit) {
    // nada stands for a renderer string that could not be read.
    const auto nada = std::nullopt;
    // Each row has a label so that a failing row can be named.
    const struct {
        const char* caso;
        SondaDesenho sonda;
        Aceleracao esperada;
    } casos[] = {
        // No render node: the case of virtual machines, remote desktops and Xvfb.
        {"sem nó de render", {{}, false, nada}, Aceleracao::Desligada},
        {"sem nó, outra variável do WebKit",
         {{"WEBKIT_DEBUG", "WEBKIT_INSPECTOR_SERVER"}, false, nada},
         Aceleracao::Desligada},
        {"sem nó, variável parecida", {{"WEBKIT_DISABLE_COMPOSITING"}, false, nada}, Aceleracao::Desligada},
        // Software renderers behind a node (a display without DRI3, a node with no GL driver).
        {"llvmpipe", {{}, true, "llvmpipe (LLVM 15.0.6, 256 bits)"}, Aceleracao::Desligada},
        {"softpipe", {{}, true, "softpipe"}, Aceleracao::Desligada},
        {"swrast", {{}, true, "Software Rasterizer (swrast)"}, Aceleracao::Desligada},
        {"zink sobre llvmpipe",
         {{}, true, "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))"},
         Aceleracao::Desligada},
        {"caixa alta", {{}, true, "LLVMPIPE"}, Aceleracao::Desligada},
        // A GPU.
        {"intel", {{}, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, Aceleracao::Padrao},
        {"amd", {{}, true, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)"}, Aceleracao::Padrao},
        {"virgl", {{}, true, "virgl (Mesa Intel(R) Xe Graphics)"}, Aceleracao::Padrao},
        {"renderizador ilegível", {{}, true, nada}, Aceleracao::Padrao},
        {"renderizador vazio", {{}, true, ""}, Aceleracao::Padrao},
        // The person's own choice, whatever the machine.
        {"desligou o compositing", {{"WEBKIT_DISABLE_COMPOSITING_MODE"}, false, nada}, Aceleracao::Padrao},
        {"forçou o compositing", {{"WEBKIT_FORCE_COMPOSITING_MODE"}, false, nada}, Aceleracao::Padrao},
        {"forçou, entre outras",
         {{"WEBKIT_DEBUG", "WEBKIT_FORCE_COMPOSITING_MODE"}, true, "llvmpipe"},
         Aceleracao::Padrao},
    };
    for (const auto& c : casos) {
        // Streaming c.caso makes a failure report which row broke.
        EXPECT_EQ(decidir_aceleracao(c.sonda), c.esperada) << c.caso;
    }
}

}  // namespace
}  // namespace velkora
