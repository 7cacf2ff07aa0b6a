#include "UiRules.h"

#include "CardRules.h"
#include "ProcessingDotStyle.h"
#include "SnippetText.h"
#include "VornMarkShape.h"

namespace quorvane::ui {

bool UiRules::thumbnailFills(qreal width, qreal height) {
  return CardRules::thumbnailContentMode(QSizeF(width, height)) == ThumbnailContentMode::fill;
}

QStringList UiRules::visibleTags(const QStringList &tags) {
  return CardRules::visibleTags(tags);
}

QString UiRules::tagOverflowText(const QStringList &tags) {
  return CardRules::tagOverflowText(tags.size());
}

QString UiRules::snippetStyledText(const QString &snippet, const QColor &highlight) {
  return SnippetText::styledText(SnippetText::attributed(SnippetText::fromMatchLine(snippet)),
                                 highlight);
}

QString UiRules::statusColorToken(const QString &status) {
  const auto parsed = fromString<ProcessingStatus>(status);
  if (!parsed)
    return {};
  return QString::fromLatin1(
      ThemePalette::valueOf(ProcessingDotStyle::forStatus(*parsed).color).name);
}

QString UiRules::statusHelpText(const QString &status) {
  const auto parsed = fromString<ProcessingStatus>(status);
  return parsed ? ProcessingDotStyle::forStatus(*parsed).helpText : QString();
}

QString UiRules::statusAccessibilityLabel(const QString &status) {
  const auto parsed = fromString<ProcessingStatus>(status);
  return parsed ? ProcessingDotStyle::accessibilityLabel(*parsed) : QString();
}

QString UiRules::vornMarkPath(qreal width, qreal height) {
  return VornMarkShape::svgPathData(VornMarkShape::fittedSquare(QSizeF(width, height)));
}

} // namespace quorvane::ui
