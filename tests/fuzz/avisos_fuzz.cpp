// Feeds arbitrary answers to the notices loop. The first byte holds the loop's switches, the
// next two the status (0xFFFF stands for no answer at all); the rest is the body. The answer is
// classified as the loop classifies it, then read by one cycle and by the same cycle again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/api.hpp"
#include "avisos/ciclo.hpp"
#include "avisos/leitores.hpp"
#include "base/texto.hpp"

namespace {

// A text of decimal digits, without its "+" and leading zeros, as to_string writes it.
std::string canonico(std::string t) {
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    const auto inicio = t.find_first_not_of('0');
    return inicio == std::string::npos ? "0" : t.substr(inicio);
}

void ler_membros(const nlohmann::json& valor) {
    if (!valor.is_object()) return;
    for (const auto& [chave, membro] : valor.items()) {
        const std::string texto = velkora::texto_de(valor, chave);
        if (!membro.is_string() && !texto.empty()) std::abort();
        if (velkora::aparar_espacos(texto) != texto) std::abort();

        const std::uint64_t n = velkora::numero_de(valor, chave);
        if (membro.is_string() && n != 0 && std::to_string(n) != canonico(membro.get<std::string>()))
            std::abort();
        if (membro.is_number_float() || membro.is_boolean() || membro.is_null() || membro.is_structured()) {
            if (n != 0) std::abort();
        }

        // pref_ligada reads the member under "pref", so wrap it there.
        const nlohmann::json corpo{{"pref", valor}};
        const bool desligada = membro.is_number_integer() && membro.get<std::int64_t>() == 0;
        if (velkora::pref_ligada(corpo, chave) == desligada) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 3) return 0;
    const std::uint8_t chaves = dados[0];
    const unsigned codigo = dados[1] << 8 | dados[2];
    velkora::Resultado<plataforma::RespostaHttp> resultado = velkora::erro("sem resposta");
    if (codigo != 0xFFFF) {
        plataforma::RespostaHttp resposta;
        resposta.status = codigo;
        resposta.corpo.assign(reinterpret_cast<const char*>(dados + 3), tamanho - 3);
        resultado = std::move(resposta);
    }
    const velkora::Resposta resposta = velkora::ler_resposta(resultado);

    const auto& corpo = resposta.corpo;
    ler_membros(corpo);
    for (const char* filho : {"ntf", "chat", "pref"})
        if (corpo.is_object() && corpo.contains(filho)) ler_membros(corpo[filho]);

    velkora::CicloAvisos ciclo;
    // A loop past its first cycle already holds a mark.
    if (chaves & 1) ciclo.agora = "1";
    const bool sou_avisador = chaves & 2;
    const velkora::PrefsAvisos prefs{(chaves & 4) != 0, (chaves & 8) != 0};
    const bool em_foco = chaves & 16;
    const auto foco = [&] { return em_foco; };

    const auto s = velkora::ciclo_avisos(ciclo, resposta, sou_avisador, prefs, foco);
    using Classe = velkora::Resposta::Classe;
    if (s.ciclo.vistos.size() > velkora::kMaximoVistos) std::abort();
    if (s.verificar_sessao != (resposta.classe == Classe::Expirada)) std::abort();
    if (s.contagem.has_value() != (resposta.classe == Classe::Ok || resposta.classe == Classe::Expirada))
        std::abort();
    const bool portas_abertas = resposta.classe == Classe::Ok && !ciclo.agora.empty() && sou_avisador &&
                                prefs.notificacoes && !em_foco;
    if (!portas_abertas && !s.avisos.empty()) std::abort();
    for (const auto& aviso : s.avisos) {
        if (!prefs.som && aviso.som == velkora::Som::Tocar) std::abort();
        if (!velkora::utf8_valido(aviso.titulo) || !velkora::utf8_valido(aviso.corpo)) std::abort();
    }

    // The same answer again posts nothing new, unless the seen keys overflowed and forgot some.
    if (portas_abertas && s.ciclo.vistos.size() < velkora::kMaximoVistos) {
        const auto de_novo = velkora::ciclo_avisos(s.ciclo, resposta, sou_avisador, prefs, foco);
        if (!de_novo.avisos.empty()) std::abort();
    }
    return 0;
}
