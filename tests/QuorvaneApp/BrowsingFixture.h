#pragma once

#include "QuorvaneApp/state/AppModel.h"

#include "PersistenceKit/OrganizationRepository.h"
#include "PersistenceKit/PersistenceStack.h"
#include "PersistenceKit/ScreenshotRepository.h"
#include "ScreenshotDraftBuilder.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvane::test {

// A real store file with helpers to add items in any state.
class BrowsingTest : public QuorvaneTest {
protected:
  void SetUp() override {
    QDir().mkpath(temp.path("store"));
    store = std::make_unique<PersistenceStack>(false, temp.path("store/Library.store"));
    repo = std::make_unique<ScreenshotRepository>(*store);
    org = std::make_unique<OrganizationRepository>(*store);
  }
  void TearDown() override {
    org.reset();
    repo.reset();
    store.reset();
  }

  QUuid add(const QString &title, const QDateTime &captured,
            const std::function<void(ScreenshotItem &)> &change = {},
            const QString &fileType = QStringLiteral("png")) {
    return addTo(*repo, title, captured, change, fileType);
  }
  // The same into another store's repository.
  static QUuid addTo(ScreenshotRepository &repository, const QString &title,
                     const QDateTime &captured,
                     const std::function<void(ScreenshotItem &)> &change = {},
                     const QString &fileType = QStringLiteral("png")) {
    const QUuid id = repository
                         .importScreenshot(test::ScreenshotDraftBuilder()
                                               .named(title + QStringLiteral(".") + fileType)
                                               .type(fileType)
                                               .captured(captured))
                         .id;
    repository.update(id, [&](ScreenshotItem &item) {
      item.title = title;
      if (change)
        change(item);
    });
    return id;
  }

  static QDateTime at(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODate); }

  void settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  std::unique_ptr<PersistenceStack> store;
  std::unique_ptr<ScreenshotRepository> repo;
  std::unique_ptr<OrganizationRepository> org;
};

} // namespace quorvane::test
