# zok_library(<name> <dir> [WIDGETS] [GUI] LINKS ...)
# Builds a static library from every .cpp/.h/.ui in <dir> (not recursive). Logic
# libraries link Qt Core (GUI: Qt Gui too, for a layer that draws pages); WIDGETS
# libraries are screens.
#
# Every library also gets a link check: a small program that links the whole archive
# with nothing but the libraries it declares, so a call into a layer it must not use
# is a link error.
function(zok_library name dir)
  cmake_parse_arguments(ARG "WIDGETS;GUI" "" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  if(NOT srcs)
    # A subsystem not built yet: an empty interface target keeps the links valid.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LINKS} PRIVATE zok_warnings)
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${dir})
  elseif(ARG_GUI)
    target_link_libraries(${name} PUBLIC Qt6::Gui)
  endif()
  set(check_main ${CMAKE_BINARY_DIR}/zok_linkcheck_main.cpp)
  if(NOT EXISTS ${check_main})
    file(WRITE ${check_main} "int main() { return 0; }\n")
  endif()
  add_executable(zok_linkcheck_${name} ${check_main})
  target_link_libraries(zok_linkcheck_${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(zok_linkcheck_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linkcheck)
endfunction()
