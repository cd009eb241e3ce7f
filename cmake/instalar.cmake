# `cmake --install build [--prefix P]`: the program in its bundle folder P/lib/<identifier>/
# (the folder an update swaps whole), P/bin/<program> linking to it, the desktop entry
# <identifier>.desktop and the hicolor icons. The badge, the notifications, the tray and
# the login entry all name that one desktop entry.
function(velkora_instalar alvo identificador nome componente)
  set(_so_pedido)
  if(NOT componente STREQUAL "Unspecified")
    set(_so_pedido EXCLUDE_FROM_ALL)
  endif()
  set(_pacote "lib/${identificador}")
  install(TARGETS ${alvo} RUNTIME DESTINATION "${_pacote}" COMPONENT ${componente} ${_so_pedido})

  # 48 is the icon theme's required size; the others are the ones panels and docks ask for.
  foreach(_par "16x16.png;16x16" "24x24.png;24x24" "32x32.png;32x32" "48x48.png;48x48" "64x64.png;64x64"
               "128x128.png;128x128" "128x128@2x.png;256x256")
    list(GET _par 0 _arquivo)
    list(GET _par 1 _tamanho)
    install(FILES "${CMAKE_SOURCE_DIR}/icons/tandrel/${_arquivo}"
            DESTINATION "share/icons/hicolor/${_tamanho}/apps" RENAME "${identificador}.png"
            COMPONENT ${componente} ${_so_pedido})
  endforeach()

  # The prefix is only known at install time (--prefix), so the link and the entry are made then.
  install(CODE "
    set(_raiz \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${_raiz}/bin\" \"\${_raiz}/share/applications\")
    file(REMOVE \"\${_raiz}/bin/${alvo}\")
    file(CREATE_LINK \"../${_pacote}/${alvo}\" \"\${_raiz}/bin/${alvo}\" SYMBOLIC)
    set(VELKORA_NOME_PRODUTO \"${nome}\")
    set(VELKORA_IDENTIFICADOR \"${identificador}\")
    set(VELKORA_PROGRAMA \"${alvo}\")
    set(_bin \"\${CMAKE_INSTALL_PREFIX}/bin/${alvo}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/config/entrada.desktop.in\"
                   \"\${_raiz}/share/applications/${identificador}.desktop\" @ONLY)
    message(STATUS \"Installing: \${_raiz}/share/applications/${identificador}.desktop\")
    # In install_manifest.txt like every other file, so removing what it lists leaves nothing.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_raiz}/bin/${alvo}\"
         \"\${_raiz}/share/applications/${identificador}.desktop\")
    find_program(_cache_icones gtk-update-icon-cache)
    if(_cache_icones AND EXISTS \"\${_raiz}/share/icons/hicolor/index.theme\" AND NOT DEFINED ENV{DESTDIR})
      execute_process(COMMAND \"\${_cache_icones}\" -q -t \"\${_raiz}/share/icons/hicolor\" ERROR_QUIET)
    endif()
  " COMPONENT ${componente} ${_so_pedido})
endfunction()
