# The reductions average every pixel of a decoded screenshot: let the
# optimiser vectorise that loop (GCC leaves it scalar at -O2).
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ImageReduction.cpp PROPERTIES COMPILE_OPTIONS
                            -ftree-vectorize)
# Large opaque PNGs are read row by row for their thumbnails, never held whole, and inflated by
# ISA-L, several times faster than zlib on long runs of one colour.
pkg_check_modules(LIBRARYKIT_ISAL REQUIRED IMPORTED_TARGET libisal zlib)
target_link_libraries(${QUORVANE_TARGET} PRIVATE PkgConfig::LIBRARYKIT_ISAL)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/PngRowReader.cpp PROPERTIES COMPILE_OPTIONS
                            -ftree-vectorize)
