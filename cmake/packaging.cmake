# Debian packages by CPack (scripts/package): the shared library, its development files, the
# command, Quorvel Studio with the Designer plugin, and the Python module. Their dependencies on
# other packages come from dpkg-shlibdeps; on each other, from the components' order below.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel BarCode developers <barcode@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Barcode control for 36 one-dimensional symbologies")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries, which dpkg-shlibdeps finds in no installed package, are found here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/qt)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

set(library_package libquorvel${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(exact "(= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${library_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "Quorvel BarCode: the shared library
 The barcode control, its one-call C++ facade and its C API.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquorvel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${library_package} ${exact}, libcairo2-dev, libfontconfig-dev, libfreetype-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Quorvel BarCode: development files
 Headers, pkg-config file and CMake package of the library (and of the Qt widget).")
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME quorvel)
# Print queues load libcups when first used, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_COMMAND_PACKAGE_RECOMMENDS libcups2)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS libcups2)
set(CPACK_COMPONENT_COMMAND_DESCRIPTION "Quorvel BarCode: the quorvel command
 Barcode pictures, printed pages, label sheets and batches from the command line.")
set(CPACK_DEBIAN_STUDIO_PACKAGE_NAME quorvel-studio)
set(CPACK_DEBIAN_STUDIO_PACKAGE_DEPENDS "${library_package} ${exact}")
set(CPACK_COMPONENT_STUDIO_DESCRIPTION "Quorvel BarCode: Quorvel Studio and the Qt widget
 The desktop application, the Qt widget's library and its Qt Designer plugin.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quorvel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Quorvel BarCode: the Python module
 The one-call facade for Python 3: import quorvel.")
set(CPACK_COMPONENTS_ALL library development command)
if(QUORVEL_BUILD_QT)
  list(APPEND CPACK_COMPONENTS_ALL studio)
endif()
if(TARGET quorvel_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
include(CPack)
