# The Windows player malvesta.exe: the Win32 front (app/*_win.cpp), the Flash Player control host
# (flash/*_win.cpp), the shell and dialogs (platform/Shell_win.cpp, platform/Dialogs_win.cpp) and
# the resources (icon, string table, manifest), over the portable core. shell32, comdlg32 and
# comctl32 are loaded on first use (app/SystemLibrary_win.*), so a start-up with a movie loads
# none of them; oleaut32 (strings and variants for the control's properties) is imported
# delay-loaded, so a start-up without a control does not load it.
enable_language(RC)

# The control host and the front's helpers, shared with the unit tests that run under Wine.
add_library(malvesta_front_win STATIC
    ${PROJECT_SOURCE_DIR}/flash/OleAutomation_win.cpp
    ${PROJECT_SOURCE_DIR}/flash/ShockwaveFlashObjects_TLB_win.cpp
    ${PROJECT_SOURCE_DIR}/flash/ShockwaveEx_win.cpp
    ${PROJECT_SOURCE_DIR}/platform/Shell_win.cpp
    ${PROJECT_SOURCE_DIR}/platform/Dialogs_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InstallPanelParts_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindow_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Resources_win.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemLibrary_win.cpp
)
# oleaut32 is left to the program that links the library: the player imports it delay-loaded,
# the tests as usual.
target_link_libraries(malvesta_front_win
    PUBLIC malvesta_core malvesta_system ole32 uuid user32 gdi32
    PRIVATE malvesta_warnings)

# An import library whose functions load oleaut32 at their first call.
set(MALVESTA_OLEAUT32_DELAYED ${CMAKE_CURRENT_BINARY_DIR}/liboleaut32_delayed.a)
add_custom_command(OUTPUT ${MALVESTA_OLEAUT32_DELAYED}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${CMAKE_CURRENT_LIST_DIR}/oleaut32_delay.def
            --dllname oleaut32.dll --output-delaylib ${MALVESTA_OLEAUT32_DELAYED}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/oleaut32_delay.def
    COMMENT "Delay-load import library of oleaut32")
add_custom_target(malvesta_oleaut32_delayed DEPENDS ${MALVESTA_OLEAUT32_DELAYED})

add_executable(malvesta WIN32
    ${CMAKE_CURRENT_LIST_DIR}/main_win.cpp
    ${PROJECT_SOURCE_DIR}/resources/malvesta.rc
)
add_dependencies(malvesta malvesta_oleaut32_delayed)
target_link_libraries(malvesta PRIVATE malvesta_front_win ${MALVESTA_OLEAUT32_DELAYED}
                                       malvesta_warnings)
set_target_properties(malvesta PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Stripped in release builds; one file that needs only the system's DLLs.
target_link_options(malvesta PRIVATE -static -mwindows $<$<CONFIG:MinSizeRel,Release>:-s>)
