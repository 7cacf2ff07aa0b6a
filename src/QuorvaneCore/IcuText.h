#pragma once

#include <QLocale>
#include <QString>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quorvane {

// The ICU locale that writes what `locale` would: its language, script and region.
icu::Locale icuLocale(const QLocale &locale);

// ICU's text as a QString; both are UTF-16.
QString fromIcu(const icu::UnicodeString &text);

} // namespace quorvane
