#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace quorvane {

// One item's searchable text. Every text field is present; an item without a value passes "".
struct SearchEntry {
  QUuid id;
  QString title;
  QString summary;
  QString ocr;
  QString markdown;
  QString notes;
  QString tags;
  QString project;
  QString category;
  QString source;
  QString filename;
  // The item's modification date the entry was made from: an entry older than its item is
  // made again at start.
  QDateTime modified;

  bool operator==(const SearchEntry &) const = default;
};

// One search result: the item and a snippet with matches between « and ».
struct SearchHit {
  QUuid id;
  QString snippet;

  bool operator==(const SearchHit &) const = default;
};

} // namespace quorvane
