# Page-side scripts kept as .js files and embedded as string constants.
#
#   velkora_js(alvo ESPACO velkora NOME kScript ARQUIVO src/x/y.js)
#
# writes ${CMAKE_BINARY_DIR}/gerado/js/y.hpp, a header with
# `inline constexpr std::string_view kScript` in that namespace, and adds it to the target's
# sources and its include path (`#include "js/y.hpp"`). The leading // lines of the file are its
# comment and stay out of the string, as does the one newline at its end, so the text the page
# gets starts and ends with the code.

set(VELKORA_JS_GERADOR "${CMAKE_CURRENT_LIST_DIR}/js_constante.cmake")

function(velkora_js alvo)
  cmake_parse_arguments(JS "" "ESPACO;NOME;ARQUIVO" "" ${ARGN})
  get_filename_component(_nome "${JS_ARQUIVO}" NAME_WE)
  set(_saida "${CMAKE_BINARY_DIR}/gerado/js/${_nome}.hpp")
  add_custom_command(
    OUTPUT "${_saida}"
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${CMAKE_SOURCE_DIR}/${JS_ARQUIVO} -DSAIDA=${_saida}
            -DESPACO=${JS_ESPACO} -DNOME=${JS_NOME} -P "${VELKORA_JS_GERADOR}"
    DEPENDS "${CMAKE_SOURCE_DIR}/${JS_ARQUIVO}" "${VELKORA_JS_GERADOR}"
    COMMENT "Embedding ${JS_ARQUIVO}")
  target_sources(${alvo} PRIVATE "${_saida}")
  target_include_directories(${alvo} PRIVATE "${CMAKE_BINARY_DIR}/gerado")
  set_property(GLOBAL APPEND PROPERTY VELKORA_JS_ARQUIVOS "${CMAKE_SOURCE_DIR}/${JS_ARQUIVO}")
endfunction()
