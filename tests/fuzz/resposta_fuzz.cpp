// Feeds arbitrary answers to the service answer classifier. The first two bytes pick the
// status (0xFFFF stands for no answer at all); the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/api.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 2) return 0;
    const unsigned codigo = dados[0] << 8 | dados[1];
    velkora::Resultado<plataforma::RespostaHttp> resultado = velkora::erro("sem resposta");
    if (codigo != 0xFFFF) {
        plataforma::RespostaHttp resposta;
        resposta.status = codigo;
        resposta.corpo.assign(reinterpret_cast<const char*>(dados + 2), tamanho - 2);
        resultado = std::move(resposta);
    }
    const velkora::Resposta r = velkora::ler_resposta(resultado);
    using Classe = velkora::Resposta::Classe;
    if (!resultado && r.classe != Classe::Offline) std::abort();
    switch (r.classe) {
        case Classe::Ok:
            // Only an object whose ok is true, and the body comes along whole.
            if (!r.corpo.is_object() || r.corpo.value("ok", false) != true) std::abort();
            if (r.corpo != nlohmann::json::parse(resultado->corpo)) std::abort();
            break;
        case Classe::Expirada:
            if (resultado->status != 401) std::abort();
            break;
        case Classe::Erro: {
            const auto corpo = nlohmann::json::parse(resultado->corpo);
            if (!corpo.is_object() || corpo.at("erro") != r.erro) std::abort();
            break;
        }
        case Classe::Offline:
            if (!r.corpo.is_null() || !r.erro.empty()) std::abort();
            break;
    }
    return 0;
}
