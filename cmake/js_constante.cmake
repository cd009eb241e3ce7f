# cmake -DENTRADA=x.js -DSAIDA=x.hpp -DESPACO=ns -DNOME=kX -P js_constante.cmake
# (see js_embutido.cmake)
file(READ "${ENTRADA}" _js)
string(REGEX REPLACE "^(//[^\n]*\n)+" "" _js "${_js}")
string(REGEX REPLACE "\n$" "" _js "${_js}")
if(_js MATCHES "\\)JS\"")
  message(FATAL_ERROR "${ENTRADA} holds the raw string's end mark )JS\"")
endif()
get_filename_component(_arquivo "${ENTRADA}" NAME)
file(WRITE "${SAIDA}.novo" "// Generated from ${_arquivo}: edit that file.\n#pragma once\n\n#include <string_view>\n\n"
     "namespace ${ESPACO} {\n\ninline constexpr std::string_view ${NOME} = R\"JS(${_js})JS\";\n\n}  // namespace ${ESPACO}\n")
file(COPY_FILE "${SAIDA}.novo" "${SAIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SAIDA}.novo")
