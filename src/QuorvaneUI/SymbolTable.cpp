#include "SymbolTable.h"

#include <QHash>

namespace quorvane::ui::SymbolTable {

// Code points from the Material Icons font (fonts-material-design-icons-iconfont).
const QList<SymbolGlyph> &entries() {
  static const QList<SymbolGlyph> table{
      {"checkmark.circle.fill", "check_circle", 0xE86C},
      {"checkmark.circle", "check_circle_outline", 0xE92D},
      {"circle", "radio_button_unchecked", 0xE836},
      {"circle.fill", "circle", 0xEF4A},
      {"trash", "delete_outline", 0xE92E},
      {"trash.fill", "delete", 0xE872},
      {"square.stack", "layers", 0xE53B},
      {"square.stack.fill", "layers", 0xE53B},
      {"square.stack.3d.up.slash", "layers_clear", 0xE53C},
      {"sparkles", "auto_awesome", 0xE65F},
      {"play.fill", "play_arrow", 0xE037},
      {"pause.fill", "pause", 0xE034},
      {"photo", "image", 0xE3F4},
      {"photo.on.rectangle", "photo_library", 0xE413},
      {"magnifyingglass", "search", 0xE8B6},
      {"heart.fill", "favorite", 0xE87D},
      {"heart", "favorite_border", 0xE87E},
      {"folder", "folder", 0xE2C7},
      {"folder.fill", "folder", 0xE2C7},
      {"folder.badge.plus", "create_new_folder", 0xE2CC},
      {"archivebox", "archive", 0xE149},
      {"xmark.circle.fill", "cancel", 0xE5C9},
      {"xmark", "close", 0xE5CD},
      {"tray", "inbox", 0xE156},
      {"stop.fill", "stop", 0xE047},
      {"stop.circle.fill", "stop_circle", 0xEF71},
      {"sidebar.trailing", "view_sidebar", 0xF114},
      {"chevron.right", "chevron_right", 0xE5CC},
      {"chevron.left", "chevron_left", 0xE5CB},
      {"chevron.down", "expand_more", 0xE5CF},
      {"chevron.up", "expand_less", 0xE5CE},
      {"chevron.up.chevron.down", "unfold_more", 0xE5D7},
      {"checkmark", "check", 0xE5CA},
      {"square.grid.2x2", "grid_view", 0xE9B0},
      {"square.and.arrow.up", "ios_share", 0xE6B8},
      {"square.and.arrow.down", "file_download", 0xE2C4},
      {"arrow.up.forward.app", "open_in_new", 0xE89E},
      {"rectangle.righthalf.inset.filled", "vertical_split", 0xE949},
      {"rectangle.lefthalf.inset.filled", "vertical_split", 0xE949},
      {"record.circle", "radio_button_checked", 0xE837},
      {"power", "power_settings_new", 0xE8AC},
      {"plus.circle", "add_circle_outline", 0xE148},
      {"plus", "add", 0xE145},
      {"play.rectangle", "smart_display", 0xF06A},
      {"play.circle", "play_circle_outline", 0xE039},
      {"pause.circle", "pause_circle_outline", 0xE036},
      {"pencil", "edit", 0xE3C9},
      {"macwindow", "web_asset", 0xE069},
      {"lock.laptopcomputer", "lock", 0xE897},
      {"list.bullet", "format_list_bulleted", 0xE241},
      {"info.circle", "info_outline", 0xE88F},
      {"externaldrive.badge.exclamationmark", "sd_card_alert", 0xF057},
      {"exclamationmark.triangle", "warning_amber", 0xF083},
      {"exclamationmark.triangle.fill", "warning", 0xE002},
      {"crop", "crop", 0xE3BE},
      {"checkmark.seal", "verified", 0xEF76},
      {"calendar.day.timeline.left", "view_timeline", 0xEB85},
      {"app.badge", "apps", 0xE5C3},
      {"arrow.up.left.and.arrow.down.right", "open_in_full", 0xF1CE},
      {"bubble.left.and.text.bubble.right", "forum", 0xE0BF},
      {"chevron.left.forwardslash.chevron.right", "code", 0xE86F},
      {"doc.on.doc", "content_copy", 0xE14D},
      {"doc.text", "description", 0xE873},
      {"doc", "insert_drive_file", 0xE24D},
      {"pin.fill", "push_pin", 0xF10D},
      {"pin", "push_pin", 0xF10D},
      {"rectangle.on.rectangle", "filter_none", 0xE3E0},
      {"square.on.square", "filter_none", 0xE3E0},
      {"rectangle.stack", "layers", 0xE53B},
      {"text.badge.checkmark", "fact_check", 0xF0C5},
      {"internaldrive", "storage", 0xE1DB},
      {"house", "home", 0xE88A},
      {"paintpalette", "palette", 0xE40A},
      {"cart", "shopping_cart", 0xE8CC},
      {"receipt", "receipt", 0xE8B0},
      {"airplane", "flight", 0xE539},
      {"at", "alternate_email", 0xE0E6},
      {"envelope", "mail_outline", 0xE0E1},
      {"calendar", "calendar_today", 0xE935},
      {"safari", "explore", 0xE87A},
      {"hammer", "build", 0xE869},
      {"number", "tag", 0xE9EF},
      {"gearshape", "settings", 0xE8B8},
      {"ellipsis", "more_horiz", 0xE5D3},
      {"clock", "schedule", 0xE8B5},
      {"star", "star_border", 0xE83A},
      {"star.fill", "star", 0xE838},
      {"tag", "local_offer", 0xE54E},
      {"eye", "visibility", 0xE8F4},
      {"arrow.clockwise", "refresh", 0xE5D5},
      {"arrow.uturn.backward", "undo", 0xE166},
      {"video", "videocam", 0xE04B},
      {"film", "movie", 0xE02C},
      {"scissors", "content_cut", 0xE14E},
      {"link", "link", 0xE157},
      {"globe", "language", 0xE894},
      {"questionmark.circle", "help_outline", 0xE8FD},
  };
  return table;
}

std::optional<SymbolGlyph> find(const QString &symbol) {
  static const QHash<QString, qsizetype> index = [] {
    QHash<QString, qsizetype> byName;
    for (qsizetype i = 0; i < entries().size(); ++i)
      byName.insert(QString::fromLatin1(entries().at(i).symbol), i);
    return byName;
  }();
  const auto it = index.constFind(symbol);
  if (it == index.constEnd())
    return std::nullopt;
  return entries().at(*it);
}

QString glyph(const QString &symbol) {
  const auto entry = find(symbol);
  if (!entry)
    return {};
  const char32_t codepoint = entry->codepoint;
  return QString::fromUcs4(&codepoint, 1);
}

} // namespace quorvane::ui::SymbolTable
