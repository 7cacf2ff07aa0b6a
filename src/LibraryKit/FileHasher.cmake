# Content hashes through OpenSSL's libcrypto, which uses the processor's SHA instructions.
pkg_check_modules(LIBRARYKIT_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
target_link_libraries(${QUORVANE_TARGET} PRIVATE PkgConfig::LIBRARYKIT_CRYPTO)
