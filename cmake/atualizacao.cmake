# The update key of the test build and the install layout the updater relies on.

# The test build trusts a key pair made for this build folder alone; the update tests
# sign their packages with its secret half (chave-teste/teste.key, no password).
set(VELKORA_CHAVE_TESTE_DIR "${CMAKE_BINARY_DIR}/chave-teste")
find_program(VELKORA_MINISIGN minisign)
if(VELKORA_MINISIGN AND NOT EXISTS "${VELKORA_CHAVE_TESTE_DIR}/teste.pub")
  file(MAKE_DIRECTORY "${VELKORA_CHAVE_TESTE_DIR}")
  execute_process(COMMAND "${VELKORA_MINISIGN}" -G -W -p teste.pub -s teste.key
                  WORKING_DIRECTORY "${VELKORA_CHAVE_TESTE_DIR}" OUTPUT_QUIET ERROR_QUIET)
endif()
if(EXISTS "${VELKORA_CHAVE_TESTE_DIR}/teste.pub")
  execute_process(COMMAND base64 -w0 INPUT_FILE "${VELKORA_CHAVE_TESTE_DIR}/teste.pub"
                  OUTPUT_VARIABLE VELKORA_CHAVE_ATUALIZACAO_TESTE OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  message(WARNING "minisign is missing: the test build keeps the release key and the update tests skip")
  set(VELKORA_CHAVE_ATUALIZACAO_TESTE "${VELKORA_CHAVE_ATUALIZACAO}")
endif()

# <prefix>/lib/<identifier>/<program> is the bundle folder an update swaps whole;
# <prefix>/bin/<program> links to it, and the desktop entry and icon name it.
function(velkora_instalar alvo identificador nome componente)
  set(_so_pedido)
  if(NOT componente STREQUAL "Unspecified")
    set(_so_pedido EXCLUDE_FROM_ALL)
  endif()
  set(VELKORA_ALVO "${alvo}")
  set(VELKORA_ID "${identificador}")
  set(VELKORA_NOME "${nome}")
  set(_script "${CMAKE_BINARY_DIR}/gerado/instalar_${alvo}.cmake")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/instalar_pacote.cmake.in" "${_script}" @ONLY)
  install(TARGETS ${alvo} RUNTIME DESTINATION "lib/${identificador}" COMPONENT ${componente} ${_so_pedido})
  install(FILES "${CMAKE_SOURCE_DIR}/ui/icones/tandrel.png" DESTINATION share/icons/hicolor/256x256/apps
          RENAME "${identificador}.png" COMPONENT ${componente} ${_so_pedido})
  install(SCRIPT "${_script}" COMPONENT ${componente} ${_so_pedido})
endfunction()
