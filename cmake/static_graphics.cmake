# Static archives of cairo, fontconfig and FreeType, for a program started once per picture: linked
# in, they spare the loader some twenty shared objects (X11 and xcb among them, which a headless
# program never uses), most of its start-up. Found only where every archive is there and a program
# that uses them links; elsewhere QUORVEL_STATIC_GRAPHICS_ARCHIVES stays empty.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)
find_package(Threads REQUIRED)

set(QUORVEL_STATIC_GRAPHICS_ARCHIVES "")
set(archives "")
foreach(name cairo pixman-1 fontconfig freetype png16 expat brotlidec brotlicommon z)
  find_library(QUORVEL_STATIC_${name} NAMES lib${name}.a)
  if(NOT QUORVEL_STATIC_${name})
    return()
  endif()
  list(APPEND archives ${QUORVEL_STATIC_${name}})
endforeach()

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_INCLUDES ${CAIRO_INCLUDE_DIRS} ${FONTCONFIG_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${archives} m Threads::Threads)
check_cxx_source_compiles([[
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>
int main() {
  FcInit();
  FT_Library library;
  FT_Init_FreeType(&library);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_surface_write_to_png(surface, "/dev/null");
  cairo_pdf_surface_create("/dev/null", 1, 1);
  cairo_ps_surface_create("/dev/null", 1, 1);
  cairo_svg_surface_create("/dev/null", 1, 1);
  return cairo_ft_font_face_create_for_ft_face(nullptr, 0) != nullptr;
}
]] QUORVEL_STATIC_GRAPHICS_LINK)
cmake_pop_check_state()
if(QUORVEL_STATIC_GRAPHICS_LINK)
  set(QUORVEL_STATIC_GRAPHICS_ARCHIVES ${archives})
endif()
