# Lays out the program folder beside the durivo executable: links to the system's tools,
# our own programs, the scrambled branding file, the icon, the finish sound and the built-in profiles.
find_program(DURIVO_FFMPEG ffmpeg REQUIRED)
find_program(DURIVO_MENCODER mencoder REQUIRED)
find_program(DURIVO_MPLAYER mplayer REQUIRED)
# ImageMagick 6 lives in /usr/bin; prefer it over anything earlier on PATH.
find_program(DURIVO_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT DURIVO_CONVERT)
    find_program(DURIVO_CONVERT convert REQUIRED)
endif()
find_library(DURIVO_MEDIAINFO NAMES libmediainfo.so.0 mediainfo REQUIRED)

set(P ${DURIVO_PROGRAM_DIR})
set(R ${CMAKE_SOURCE_DIR}/resources)
add_custom_target(program_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${P}/FFmpeg ${P}/MEncoder ${P}/youtube-dl ${P}/Profiles
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DURIVO_FFMPEG} ${P}/FFmpeg/ffmpeg
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DURIVO_MENCODER} ${P}/MEncoder/mencoder
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DURIVO_MPLAYER} ${P}/MEncoder/mplayer
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DURIVO_CONVERT} ${P}/convert
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DURIVO_MEDIAINFO} ${P}/libmediainfo.so.0
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${R}/icon.ico ${P}/icon.ico
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${R}/done.wav ${P}/done.wav
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${R}/Profiles ${P}/Profiles
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${R}/doc ${P}/doc
    COMMAND $<TARGET_FILE:durivo_scramble> ${R}/branding/durivo.ini ${P}/durivo.dll
    DEPENDS ${R}/branding/durivo.ini durivo_scramble
    COMMENT "Laying out the program folder"
    VERBATIM)
# Programs not built yet are stood in for by placeholders that say so and fail.
if(NOT TARGET MP4Box)
    add_custom_command(TARGET program_folder POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy ${R}/placeholders/MP4Box ${P}/MP4Box VERBATIM)
endif()
if(NOT TARGET youtube-dl)
    add_custom_command(TARGET program_folder POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy ${R}/placeholders/youtube-dl/youtube-dl ${P}/youtube-dl/youtube-dl VERBATIM)
endif()
foreach(t durivo durivo-ondemand durivo-cli renametool dvdrenametool MP4Box youtube-dl)
    if(TARGET ${t})
        add_dependencies(program_folder ${t})
    endif()
endforeach()

# Install: the same folder under lib/durivo, a launcher link and a desktop entry.
include(GNUInstallDirs)
set(DURIVO_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/durivo)
install(DIRECTORY ${P}/ DESTINATION ${DURIVO_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
install(CODE "execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory \$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_INSTALL_PREFIX}/${DURIVO_INSTALL_DIR}/durivo \$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/durivo)
execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_INSTALL_PREFIX}/${DURIVO_INSTALL_DIR}/durivo-cli \$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/durivo-cli)")
configure_file(${R}/durivo.desktop.in ${CMAKE_BINARY_DIR}/durivo.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/durivo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${R}/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME durivo.png)
