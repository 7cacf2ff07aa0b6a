# The row reader's tests write PNGs with libpng, choosing each row's filter.
if(TARGET LibraryKitTests)
  pkg_check_modules(LIBRARYKIT_TEST_PNG REQUIRED IMPORTED_TARGET libpng zlib)
  target_link_libraries(LibraryKitTests PRIVATE PkgConfig::LIBRARYKIT_TEST_PNG)
endif()
