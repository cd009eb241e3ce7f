# The update key of the test build.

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
