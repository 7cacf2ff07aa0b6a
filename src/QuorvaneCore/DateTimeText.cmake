# Dates and times are written with ICU's pattern generator and date formatter.
pkg_check_modules(QV_DATETIME_ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
target_link_libraries(${QUORVANE_TARGET} PUBLIC PkgConfig::QV_DATETIME_ICU)
