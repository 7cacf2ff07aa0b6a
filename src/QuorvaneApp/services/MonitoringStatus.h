#pragma once

#include <QString>

namespace quorvane {

// What folder watching is doing, as the status row shows it.
struct MonitoringStatus {
  enum class Kind { folderMissing, active, paused, noFolder };
  Kind kind = Kind::noFolder;
  QString missingName; // last path component of the missing screenshot folder
  QString reason;      // paused by the app itself: why; empty when the user paused

  static MonitoringStatus folderMissing(QString name) { return {Kind::folderMissing, name, {}}; }
  static MonitoringStatus active() { return {Kind::active, {}, {}}; }
  static MonitoringStatus paused() { return {Kind::paused, {}, {}}; }
  static MonitoringStatus blocked(QString reason) { return {Kind::paused, {}, reason}; }
  static MonitoringStatus noFolder() { return {Kind::noFolder, {}, {}}; }

  bool operator==(const MonitoringStatus &other) const {
    return kind == other.kind &&
           (kind != Kind::folderMissing || missingName == other.missingName) &&
           reason == other.reason;
  }
};

} // namespace quorvane
