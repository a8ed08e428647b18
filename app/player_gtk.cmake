# The Linux player `malvesta`: GTK 3 window, Ruffle's web build in a WebKitGTK 4.1 web view.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MALVESTA_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

add_executable(malvesta
    ${PROJECT_SOURCE_DIR}/app/player_gtk.cpp
    ${PROJECT_SOURCE_DIR}/app/MainWindow_gtk.cpp
    ${PROJECT_SOURCE_DIR}/flash/Ruffle_gtk.cpp
    ${PROJECT_SOURCE_DIR}/platform/Screen_gtk.cpp
    ${PROJECT_SOURCE_DIR}/platform/Dialogs_gtk.cpp
    ${PROJECT_SOURCE_DIR}/platform/Shell_gtk.cpp
)
target_link_libraries(malvesta PRIVATE malvesta_core malvesta_system malvesta_warnings
    PkgConfig::MALVESTA_GTK)

# The engine's files beside the program: engine/player.js and engine/ruffle/ (from npm).
set(malvesta_ruffle_dir ${PROJECT_SOURCE_DIR}/node_modules/@ruffle-rs/ruffle)
set(malvesta_engine_dir ${CMAKE_CURRENT_BINARY_DIR}/engine)
file(GLOB malvesta_ruffle_files CONFIGURE_DEPENDS
    ${malvesta_ruffle_dir}/*.js ${malvesta_ruffle_dir}/*.wasm ${malvesta_ruffle_dir}/LICENSE*)
if(NOT malvesta_ruffle_files)
    message(WARNING "Ruffle's web build is missing (run npm ci in ${PROJECT_SOURCE_DIR}): "
        "the Linux player will show its install panel")
endif()
# The page fetches the engine's WebAssembly early; which of the two builds the engine takes where
# WebAssembly's extensions are there is read from its script.
set(MALVESTA_RUFFLE_WASM "")
if(EXISTS ${malvesta_ruffle_dir}/ruffle.js)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${malvesta_ruffle_dir}/ruffle.js)
    file(READ ${malvesta_ruffle_dir}/ruffle.js malvesta_ruffle_script)
    string(REGEX MATCH "\\?new URL\\([a-z]\\(([0-9]+)\\),[a-z]\\.b\\):new URL"
        malvesta_match "${malvesta_ruffle_script}")
    if(malvesta_match)
        string(REGEX MATCH "[^0-9]${CMAKE_MATCH_1}\\([a-z],[a-z],[a-z]\\)\\{[a-z]\\.exports=[a-z]\\.p\\+\"([0-9a-f]+\\.wasm)\""
            malvesta_match "${malvesta_ruffle_script}")
        if(malvesta_match AND EXISTS ${malvesta_ruffle_dir}/${CMAKE_MATCH_1})
            set(MALVESTA_RUFFLE_WASM ${CMAKE_MATCH_1})
        endif()
    endif()
    unset(malvesta_ruffle_script)
    if(NOT MALVESTA_RUFFLE_WASM)
        message(WARNING "Cannot tell which WebAssembly build Ruffle loads; the page will not fetch it early")
    endif()
endif()
configure_file(${PROJECT_SOURCE_DIR}/flash/ruffle/early.js.in ${malvesta_engine_dir}/early.js @ONLY)

set(malvesta_engine_outputs ${malvesta_engine_dir}/player.js)
add_custom_command(OUTPUT ${malvesta_engine_dir}/player.js
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/flash/ruffle/player.js
        ${malvesta_engine_dir}/player.js
    DEPENDS ${PROJECT_SOURCE_DIR}/flash/ruffle/player.js
    COMMENT "Copying the player page's script")
foreach(file IN LISTS malvesta_ruffle_files)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${malvesta_engine_dir}/ruffle/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${malvesta_engine_dir}/ruffle/${name}
        DEPENDS ${file}
        COMMENT "Copying Ruffle's ${name}")
    list(APPEND malvesta_engine_outputs ${malvesta_engine_dir}/ruffle/${name})
endforeach()
add_custom_target(malvesta-engine ALL DEPENDS ${malvesta_engine_outputs})
add_dependencies(malvesta malvesta-engine)
