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

# Icons for the desktop's icon theme, made from the one picture at the usual sizes.
set(DURIVO_APP_ID org.durivo.Durivo)
set(DURIVO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(DURIVO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(icons)
foreach(size ${DURIVO_ICON_SIZES})
    set(icon ${DURIVO_ICON_DIR}/${size}x${size}/${DURIVO_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DURIVO_ICON_DIR}/${size}x${size}
        COMMAND ${DURIVO_CONVERT} ${R}/icon.png -filter Lanczos -resize ${size}x${size} -depth 8 -strip PNG32:${icon}
        DEPENDS ${R}/icon.png
        VERBATIM)
    list(APPEND icons ${icon})
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${icons})

# Install: the same folder under lib/durivo, the two programs in bin (relative links, so any prefix
# and DESTDIR work), the desktop entry, the software centres' metainfo and the icons.
include(GNUInstallDirs)
set(DURIVO_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/durivo)
install(DIRECTORY ${P}/ DESTINATION ${DURIVO_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
# The links are made here and installed as links; the way from bin to the program folder does not
# depend on the prefix unless a folder is given as an absolute path.
set(bindir ${CMAKE_INSTALL_BINDIR})
set(programdir ${DURIVO_INSTALL_DIR})
if(IS_ABSOLUTE "${bindir}" OR IS_ABSOLUTE "${programdir}")
    set(bindir ${CMAKE_INSTALL_FULL_BINDIR})
    set(programdir ${CMAKE_INSTALL_FULL_LIBDIR}/durivo)
else()
    set(bindir /prefix/${bindir})
    set(programdir /prefix/${programdir})
endif()
file(RELATIVE_PATH to_program ${bindir} ${programdir})
set(links)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
foreach(program durivo durivo-cli)
    file(CREATE_LINK ${to_program}/${program} ${CMAKE_BINARY_DIR}/install-links/${program} SYMBOLIC)
    list(APPEND links ${CMAKE_BINARY_DIR}/install-links/${program})
endforeach()
install(FILES ${links} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The entry runs the program through the prefix the tree is installed under (known only then).
install(CODE "set(ENTRY_TEMPLATE [[${R}/${DURIVO_APP_ID}.desktop.in]])
set(ENTRY_NAME ${DURIVO_APP_ID}.desktop)
set(WORK_DIR [[${CMAKE_BINARY_DIR}/install-entry]])
set(BIN_DIR [[${CMAKE_INSTALL_BINDIR}]])
set(DATA_DIR [[${CMAKE_INSTALL_DATADIR}]])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake)
install(FILES ${R}/${DURIVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${DURIVO_ICON_SIZES})
    install(FILES ${DURIVO_ICON_DIR}/${size}x${size}/${DURIVO_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
