# Install-time script: writes the desktop entry with the path of the installed program, which is known
# only now (cmake --install --prefix), and installs it. Given: ENTRY_TEMPLATE, ENTRY_NAME, WORK_DIR,
# BIN_DIR and DATA_DIR (each relative to the prefix or absolute).
foreach(var BIN_DIR DATA_DIR)
    if(IS_ABSOLUTE "${${var}}")
        set(full_${var} "${${var}}")
    else()
        set(full_${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
    endif()
endforeach()
set(program "${full_BIN_DIR}/durivo")

# Exec is split into arguments by the entry's rules: a path with anything beyond plain characters is
# quoted, with " ` $ and \ escaped inside the quotes; then every \ of a value is written twice.
set(exec "${program}")
if(exec MATCHES "[^A-Za-z0-9/._+-]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" DURIVO_EXEC "${exec}")
string(REPLACE "\\" "\\\\" DURIVO_TRYEXEC "${program}")

configure_file("${ENTRY_TEMPLATE}" "${WORK_DIR}/${ENTRY_NAME}" @ONLY)
file(INSTALL DESTINATION "${full_DATA_DIR}/applications" TYPE FILE FILES "${WORK_DIR}/${ENTRY_NAME}")
