# quorvel.pc: a shared library keeps its dependencies to itself; a static one hands them on,
# with the C++ runtime that a C program does not link by itself.
if(BUILD_SHARED_LIBS)
  set(QUORVEL_PC_REQUIRES "")
  set(QUORVEL_PC_REQUIRES_PRIVATE "cairo cairo-ft fontconfig freetype2")
  set(QUORVEL_PC_LIBS_EXTRA "")
else()
  set(QUORVEL_PC_REQUIRES "cairo cairo-ft fontconfig freetype2")
  set(QUORVEL_PC_REQUIRES_PRIVATE "")
  set(QUORVEL_PC_LIBS_EXTRA "-lstdc++ -lm")
  if(QUORVEL_HAVE_CUPS)
    string(APPEND QUORVEL_PC_LIBS_EXTRA " -lcups")
  endif()
endif()
# The prefix relative to the file itself, so that an install under another --prefix holds.
file(RELATIVE_PATH QUORVEL_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QUORVEL_PC_PREFIX_FROM_PCDIR "${QUORVEL_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel.pc.in ${PROJECT_BINARY_DIR}/quorvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
