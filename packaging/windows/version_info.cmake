# Version information (file properties) for the Windows programs, from the
# project's version: the zip, the installer and the programs all carry the
# same number.
function(kamora_version_info target description)
    set(KAMORA_NAME ${target})
    set(KAMORA_FILE ${target}${CMAKE_EXECUTABLE_SUFFIX})
    set(KAMORA_DESCRIPTION "${description}")
    set(rc ${CMAKE_BINARY_DIR}/version-info/${target}.rc)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

kamora_version_info(kamora-bot "Kamora Bot — бот для игры «Камора»")
kamora_version_info(kamora-bot-nox "Kamora Bot без окна, для командной строки")
kamora_version_info(kamora-sim "Kamora Bot: учебный мир (игра и соцсети на этом компьютере)")
kamora_version_info(kamora-accounts "Kamora Bot — все аккаунты в одном окне")
