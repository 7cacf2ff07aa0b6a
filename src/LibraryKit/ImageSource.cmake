# The difference hash's reduced image averages every pixel of a decoded screenshot: let the
# optimiser vectorise that loop (GCC leaves it scalar at -O2).
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ImageSource.cpp PROPERTIES COMPILE_OPTIONS
                            -ftree-vectorize)
# Large opaque PNGs are read row by row through libpng for their thumbnails, never held whole.
pkg_check_modules(LIBRARYKIT_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(${QUORVANE_TARGET} PRIVATE PkgConfig::LIBRARYKIT_PNG)
