/*
 * Checks that the user's language reaches every kind of text these tests sample: QML labels, C++
 * strings, plural forms, dates, library errors, the import status and the banner. A test keeps an
 * AppTranslations object alive while it reads its texts, because loading changes the language and
 * default locale of the whole process until that object is destroyed. shown() takes one snapshot
 * for the German and English comparisons. The two fixtures load German on top of a working import
 * coordinator or hub, then provoke failures and compare whole sentences, so a change of wording in
 * the German file has to be made here as well.
 */
#include "QuorvaneApp/app/AppTranslations.h"

#include "BusyStore.h"
#include "HubFixture.h"
#include "ImportCoordinatorFixture.h"
#include "ReadOnlyStore.h"

#include "LibraryKit/FileHasher.h"
#include "LibraryKit/FileOperations.h"
#include "LibraryKit/FileSystemError.h"
#include "OCRKit/OCREngine.h"
#include "OCRKit/OCRError.h"
#include "PersistenceKit/StoreError.h"
#include "PersistenceKit/SystemCategories.h"
#include "QuorvaneApp/app/CommandLine.h"
#include "QuorvaneApp/services/CountText.h"
#include "QuorvaneApp/shared/ShareButtonState.h"
#include "QuorvaneCore/DateTimeText.h"
#include "SearchKit/SearchIndex.h"
#include "SearchKit/SearchIndexError.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvane {
namespace {

// QStringLiteral takes only string literals, so both macros must expand to quoted paths.
const QStringList folders{QStringLiteral(QUORVANE_TEST_TRANSLATIONS),
                          QStringLiteral(QUORVANE_BUILD_TRANSLATIONS)};

// The text a QML view shows: the badge's label, made by qsTr in its own file.
QString badgeLabel() {
  // A new engine for each call makes qsTr run under the translation loaded at that moment; a badge
  // kept from an earlier call would still hold its old label.
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import Quorvane.App\nProvenanceBadge { cloud: true }", QUrl());
  std::unique_ptr<QObject> badge(component.create());
  // EXPECT with a return of its own, because ASSERT_TRUE can only be used in a function that
  // returns void.
  EXPECT_TRUE(badge) << component.errorString().toStdString();
  if (!badge)
    return {};
  // Takes the first descendant with a "text" property, so another text placed ahead of the label
  // in the badge would be read instead.
  for (QObject *child : badge->findChildren<QObject *>())
    if (child->metaObject()->indexOfProperty("text") >= 0)
      return child->property("text").toString();
  return {};
}

// shown() fills this by position. The members are all QString, so the compiler would not notice
// two of them swapped: keep both orders the same.
struct Shown {
  QString qml;
  QString cpp;
  QString one;
  QString five;
  QString countOne;
  QString countFive;
  // A moment and a number as the views write them, in the default locale.
  QString date;
  QString number;
};

// Call it while the AppTranslations under test is alive. The counts 1 and 5 ask for the singular
// and the plural, and 0 for the prompt shown with nothing selected. The moment is both given and
// written in UTC, so the time zone of the machine cannot move 01:33 to another hour or day.
Shown shown() {
  return {badgeLabel(),
          ShareButtonState::helpTextFor(0),
          ShareButtonState::helpTextFor(1),
          ShareButtonState::helpTextFor(5),
          CountText::screenshots(1),
          CountText::screenshots(5),
          dateTimeText(QDateTime(QDate(2026, 12, 16), QTime(1, 33), QTimeZone::utc()), QLocale(),
                       MonthStyle::abbreviated, QTimeZone::utc()),
          QLocale().toString(12345.5, 'f', 1)};
}

TEST(AppTranslations, TheUsersLanguageReachesQmlCppAndPluralForms) {
  AppTranslations translations;
  ASSERT_TRUE(translations.load(QLocale(QStringLiteral("de_DE")), folders));
  // de_DE is served by the file of the language alone; the territory has no part in the name.
  EXPECT_TRUE(translations.loadedFile().endsWith(QStringLiteral("quorvane_de.qm")))
      << translations.loadedFile().toStdString();
  const Shown german = shown();
  EXPECT_EQ(german.qml, QStringLiteral("KI"));
  EXPECT_EQ(german.cpp, QStringLiteral("Bildschirmfotos zum Teilen auswählen"));
  EXPECT_EQ(german.one, QStringLiteral("1 Bildschirmfoto teilen"));
  EXPECT_EQ(german.five, QStringLiteral("5 Bildschirmfotos teilen"));
  EXPECT_EQ(german.countOne, QStringLiteral("1 Bildschirmfoto"));
  EXPECT_EQ(german.countFive, QStringLiteral("5 Bildschirmfotos"));
  EXPECT_EQ(german.date, QStringLiteral("16. Dez. 2026 um 01:33"));
  // German groups thousands with a point and sets decimals off with a comma, the reverse of the
  // English "12,345.5" below.
  EXPECT_EQ(german.number, QStringLiteral("12.345,5"));
}

// English, and any language without a file, reads the English texts with their plural forms,
// and English dates and numbers.
TEST(AppTranslations, EnglishWithoutATranslation) {
  // A default-constructed QLocale copies the default of this moment, so it has to be taken before
  // the first load.
  const QLocale before;
  for (const char *name : {"en_US", "fr_FR", "nl_NL"}) {
    // Declared inside the loop, so one language is removed before the next is loaded.
    AppTranslations translations;
    translations.load(QLocale(QString::fromLatin1(name)), folders);
    const Shown english = shown();
    EXPECT_EQ(english.qml, QStringLiteral("AI")) << name;
    EXPECT_EQ(english.cpp, QStringLiteral("Select screenshots to share")) << name;
    EXPECT_EQ(english.one, QStringLiteral("Share 1 screenshot")) << name;
    EXPECT_EQ(english.five, QStringLiteral("Share 5 screenshots")) << name;
    EXPECT_EQ(english.countOne, QStringLiteral("1 screenshot")) << name;
    EXPECT_EQ(english.countFive, QStringLiteral("5 screenshots")) << name;
    // Only the start is compared: an English time goes on with an AM mark, and the kind of space
    // before it depends on Qt's locale data.
    EXPECT_TRUE(english.date.startsWith(QStringLiteral("Dec 16, 2026 at 1:33")))
        << name << ": " << english.date.toStdString();
    // French and Dutch would write a decimal comma. The English form shows that numbers follow the
    // language of the texts, not the locale asked for.
    EXPECT_EQ(english.number, QStringLiteral("12,345.5")) << name;
  }
  // No translation is loaded any more at this point, so the name comes back as it was given.
  EXPECT_EQ(SystemCategories::displayName(QStringLiteral("Receipt")), QStringLiteral("Receipt"));
  // The default locale is the one before, once the texts are removed.
  EXPECT_EQ(QLocale(), before);
  AppTranslations french;
  // Without a matching file load() returns false and names no file, although the loop above shows
  // that the texts are then still readable in English.
  EXPECT_FALSE(french.load(QLocale(QStringLiteral("fr_FR")), folders));
  EXPECT_TRUE(french.loadedFile().isEmpty());
}

// What the libraries report and the command line's help reach the user in the user's language;
// a fixed category's name is shown translated, a category of the user's is not.
TEST(AppTranslations, LibraryMessagesCategoriesAndTheCommandLine) {
  AppTranslations translations;
  ASSERT_TRUE(translations.load(QLocale(QStringLiteral("de_DE")), folders));
  // The help arrives as finished text, so the parsing has to come after the load.
  const CommandLine::Result help =
      CommandLine::parse({QStringLiteral("quorvane"), QStringLiteral("--help")});
  EXPECT_TRUE(help.text.contains(QStringLiteral("Diese Optionen zeigen und beenden.")))
      << help.text.toStdString();
  EXPECT_EQ(StoreError(StoreError::Kind::openFailed, QString()).message(),
            QStringLiteral("Die Mediathek konnte nicht geöffnet werden."));
  EXPECT_EQ(SystemCategories::displayName(QStringLiteral("Receipt")), QStringLiteral("Beleg"));
  // One letter more than the fixed "Receipt" makes it a category of the user's: the name is
  // matched whole, not by its beginning.
  EXPECT_EQ(SystemCategories::displayName(QStringLiteral("Receipts")), QStringLiteral("Receipts"));
}

// The file system's, the search index's and text recognition's failures are whole sentences in
// the user's language: a translation orders the name and the system's reason as it needs.
TEST(AppTranslations, FailuresOfFilesSearchAndRecognition) {
  AppTranslations translations;
  ASSERT_TRUE(translations.load(QLocale(QStringLiteral("de_DE")), folders));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The message a failure throws, or what went wrong instead.
  auto thrown = [](const std::function<void()> &action) -> QString {
    // Catching by reference keeps the derived error whole. An exception that is no Error passes
    // through to GoogleTest and fails the test.
    try {
      action();
    } catch (const Error &error) {
      return error.message();
    }
    return QStringLiteral("<nothing thrown>");
  };
  // The system words its reason differently from machine to machine, so it is taken from the
  // exception itself and put into the expected sentence. The inner catch rethrows, so that
  // thrown() still gets the message.
  QString reason;
  const QString missing = thrown([&] {
    try {
      FileHasher::sha256(dir.filePath(QStringLiteral("missing.png")));
    } catch (const FileSystemError &error) {
      reason = error.reason();
      throw;
    }
  });
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(missing, QStringLiteral("„missing.png“ konnte nicht geöffnet werden: %1.").arg(reason));
  // A folder with a picture's name exists and can be found, so the copy fails for what it is and
  // not because it is missing.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
  EXPECT_EQ(thrown([&] {
              FileOperations::copyToNewFile(dir.filePath(QStringLiteral("folder.png")),
                                            dir.filePath(QStringLiteral("copy.png")), false);
            }),
            QStringLiteral("„folder.png“ konnte nicht kopiert werden: Es ist keine gewöhnliche "
                           "Datei."));
  // The folder "none" is never created, and SQLite does not create missing folders, so the index
  // cannot be opened.
  const QString unopenable = dir.filePath(QStringLiteral("none/index.sqlite"));
  EXPECT_EQ(thrown([&] { SearchIndex index(unopenable); }),
            QStringLiteral("Der Suchindex unter %1 konnte nicht geöffnet werden.").arg(unopenable));
  EXPECT_EQ(OCRError(OCRError::Case::unreadableImage).message(),
            QStringLiteral("Das Bild konnte für die Texterkennung nicht gelesen werden."));
  EXPECT_EQ(thrown([] { OCREngine::tesseractLanguages({QStringLiteral("xx-YY")}); }),
            QStringLiteral("Die Erkennungssprache „xx-YY“ wird nicht unterstützt."));
}

// The status row and an import's failure in German, through the real import road: nothing of
// them is left in English but the file's name.
class GermanImportStatus : public test::ImportCoordinatorFixture {
protected:
  // The base fixture is set up first. A failed ASSERT here keeps GoogleTest from running the test
  // body, which would otherwise report every sentence as wrong.
  void SetUp() override {
    ImportCoordinatorFixture::SetUp();
    ASSERT_TRUE(translations.load(QLocale(QStringLiteral("de_DE")), quorvane::folders));
  }
  // A member, not a local of SetUp(), so that German lasts through the test body and goes when the
  // fixture is destroyed.
  AppTranslations translations;
};

// Three files arrive one after the other: imported, skipped as a duplicate, failed. waitHandled()
// takes the running total, so each step waits for one more than the last and the status read after
// it belongs to that file.
TEST_F(GermanImportStatus, StatusRowAndImportFailures) {
  ImportCoordinator &c = start();
  test::writePng(visible() + "/erstes.png", 1);
  ASSERT_TRUE(waitHandled(1));
  EXPECT_EQ(c.status().lastEventDescription(), QStringLiteral("erstes.png importiert"));

  // The same last argument as for erstes.png gives the same picture under another name, which
  // makes it a duplicate. langsam.png below uses 3 so that it is not taken for one.
  test::writePng(visible() + "/zweites.png", 1);
  ASSERT_TRUE(waitHandled(2));
  EXPECT_EQ(c.status().lastEventDescription(),
            QStringLiteral("Doppelt, übersprungen: zweites.png"));

  // Set after the first two imports, which need the fixture's usual answer, and before the file is
  // written, since its import may begin as soon as it appears.
  stability = [](const QString &) { return ImportPipeline::Stability::timedOut; };
  test::writePng(visible() + "/langsam.png", 3);
  ASSERT_TRUE(waitHandled(3));
  // The third file handled, counting from 0.
  EXPECT_EQ(handled[2].second.reason.sentence(),
            QStringLiteral("Die Datei wurde nie fertig geschrieben."));
  EXPECT_EQ(c.status().lastEventDescription(),
            QStringLiteral("Importproblem: Die Datei wurde nie fertig geschrieben."));
}

// An import the store refuses tells the store's reason in German too, not SQLite's words.
TEST_F(GermanImportStatus, AnImportTheStoreRefuses) {
  ImportCoordinator &c = start();
  {
    // The wait stands inside the block: the store must go on refusing until the import has been
    // handled, and takes writes again when readOnly is destroyed.
    test::ReadOnlyStore readOnly(*store);
    test::writePng(visible() + "/gesperrt.png", 1);
    ASSERT_TRUE(waitHandled(1));
  }
  EXPECT_EQ(handled[0].second.reason.kind, ImportReason::Kind::store)
      << handled[0].second.reason.logText().toStdString();
  EXPECT_EQ(c.status().lastEventDescription(),
            QStringLiteral("Importproblem: Die Mediathek konnte das Objekt nicht speichern (Die "
                           "Mediathek meldet einen Fehler: die Mediathek kann nur gelesen, nicht "
                           "geändert werden)."));
}

// A banner in German: the failed action's sentence with the store's reason, both translated.
class GermanBanner : public test::HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_TRUE(translations.load(QLocale(QStringLiteral("de_DE")), quorvane::folders));
  }
  AppTranslations translations;
};

TEST_F(GermanBanner, AFailedActionSaysWhatFailedAndWhy) {
  // A fresh random id, which no item in the store has.
  const QUuid gone = QUuid::createUuid();
  const QString archived = QStringLiteral("Das Bildschirmfoto konnte nicht archiviert werden: Der "
                                          "Eintrag existiert nicht mehr: %1.")
                               .arg(uuidString(gone));
  hub->itemActions().archive({gone});
  EXPECT_EQ(hub->banner().transientMessageText(), archived);
  // The banner still holds the sentence from archive(), so finding it unchanged shows that this
  // call added no message.
  hub->itemActions().showInFileManager(gone);
  EXPECT_EQ(hub->banner().transientMessageText(), archived)
      << "an unknown item is not shown and nothing is said";
  desktop->fileManagerAnswers = false;
  // This needs an item that exists: for an unknown id the call ends without a message, as above,
  // and the file manager's refusal would not be reported.
  hub->itemActions().showInFileManager(addItem(QStringLiteral("x")));
  EXPECT_EQ(hub->banner().transientMessageText(),
            QStringLiteral("Kein Dateimanager konnte das Bildschirmfoto zeigen."));
}

// A store that takes no writes, for each reason a user meets: the banner is German from end to
// end, whatever SQLite said.
TEST_F(GermanBanner, AStoreThatTakesNoWritesSaysWhyInGerman) {
  UserWrites::Timing timing;
  // Writes to a busy store are given up after 200 ms, well within the 10 seconds that the loop
  // below waits for the banner.
  timing.giveUpAfter = std::chrono::milliseconds(200);
  hub->userWrites().setTiming(timing);
  const QString archive = QStringLiteral("Das Bildschirmfoto konnte nicht archiviert werden: ");
  const QString save = QStringLiteral("Das bearbeitete Markdown konnte nicht gespeichert werden: ");
  const QString failed = QStringLiteral("Die Mediathek meldet einen Fehler: ");
  // Each case makes its own kind of refusal. shared_ptr<void> hides the type but still runs the
  // right destructor, so letting go of the pointer ends the refusal whatever it was.
  const struct {
    const char *name;
    std::function<std::shared_ptr<void>()> refuse; // held while the action runs
    bool saveLongText;                             // else: archive
    QString banner;
  } cases[] = {
      {"busy", [&] { return std::make_shared<test::BusyStore>(*store); }, false,
       archive + failed + QStringLiteral("ein anderes Programm verwendet die Mediathek.")},
      {"read-only", [&] { return std::make_shared<test::ReadOnlyStore>(*store); }, false,
       archive + failed + QStringLiteral("die Mediathek kann nur gelesen, nicht geändert werden.")},
      {"disk full",
       [&]() -> std::shared_ptr<void> {
         // A full disk is imitated by setting the largest page count to the present one: the
         // database can still be changed, but it cannot grow.
         auto pages = store->database().prepare(QStringLiteral("PRAGMA page_count"));
         pages.step();
         store->database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.int64(0)));
         // A shared_ptr built with a deleter runs it even for a null pointer, so this one owns
         // nothing and serves only to raise the limit again.
         return std::shared_ptr<void>(nullptr, [this](void *) {
           store->database().exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
         });
       },
       true, save + failed + QStringLiteral("der Datenträger ist voll.")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Added before the refusal begins, because adding an item is itself a write to the store.
    const QUuid id = addItem(QStringLiteral("Beleg"));
    // Without this the wait below would end at once on the message left by the case before.
    hub->banner().setTransientMessage(std::nullopt);
    {
      const std::shared_ptr<void> refusing = c.refuse();
      // The 200000 characters need new pages. A change as small as archiving could fit into the
      // pages that are already there and succeed in spite of the limit.
      if (c.saveLongText)
        hub->markdown().saveUserMarkdown(id, QString(200000, u'x'), {});
      else
        hub->itemActions().archive({id});
      // Waits while `refusing` is still held; released earlier, the store could accept a later
      // attempt and no banner would appear. If the wait fails, the return still releases it.
      ASSERT_TRUE(
          test::spinUntil([&] { return !hub->banner().transientMessageText().isEmpty(); }, 10000));
    }
    EXPECT_EQ(hub->banner().transientMessageText(), c.banner);
  }
}

} // namespace
} // namespace quorvane
