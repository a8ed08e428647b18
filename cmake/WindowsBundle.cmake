# The Windows bundle for publishers: `windows-bundle` in a Windows build tree (make
# windows-bundle) writes malvesta-<version>-windows.zip with malvesta.exe, the 32-bit
# malvesta32.exe when MALVESTA_WINDOWS32_PLAYER names a built one, and a text telling how to
# make a quiz package.
set(MALVESTA_WINDOWS32_PLAYER ${PROJECT_SOURCE_DIR}/build/windows32/app/malvesta.exe CACHE FILEPATH
    "The 32-bit Windows player, bundled as malvesta32.exe when it exists")
set(malvesta_bundle ${CMAKE_BINARY_DIR}/malvesta-${PROJECT_VERSION}-windows.zip)
add_custom_target(windows-bundle
    COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:malvesta>
            -DPLAYER32=${MALVESTA_WINDOWS32_PLAYER}
            -DTEXT=${PROJECT_SOURCE_DIR}/resources/publishing.txt
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${malvesta_bundle}
            -P ${CMAKE_CURRENT_LIST_DIR}/make-windows-bundle.cmake
    DEPENDS malvesta
    COMMENT "Bundling the Windows player into ${malvesta_bundle}"
    VERBATIM)
