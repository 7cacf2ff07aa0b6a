#include "SchemaV1.h"

namespace quorvane::SchemaV1 {

const QList<QString> &models() {
  static const QList<QString> names{QStringLiteral("ScreenshotItem"),
                                    QStringLiteral("OCRResult"),
                                    QStringLiteral("TextRevision"),
                                    QStringLiteral("Project"),
                                    QStringLiteral("ProjectMembership"),
                                    QStringLiteral("Category"),
                                    QStringLiteral("Tag"),
                                    QStringLiteral("TagAssignment"),
                                    QStringLiteral("ScreenshotStack"),
                                    QStringLiteral("Note"),
                                    QStringLiteral("ProcessingJob"),
                                    QStringLiteral("WatchedFolder"),
                                    QStringLiteral("SavedSearch"),
                                    QStringLiteral("AppSettingsRecord")};
  return names;
}

const QList<QString> &ddl() {
  static const QList<QString> statements{
      QStringLiteral(R"(CREATE TABLE schema_meta (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL
) STRICT)"),

      QStringLiteral(R"(CREATE TABLE ScreenshotItem (
  id TEXT PRIMARY KEY NOT NULL,
  originalFilename TEXT NOT NULL,
  originalSourcePath TEXT,
  managedRelPath TEXT NOT NULL,
  thumbnailRelPath TEXT,
  contentHash TEXT NOT NULL UNIQUE,
  perceptualHash INTEGER,
  fileSize INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  fileType TEXT NOT NULL,
  captureDate INTEGER NOT NULL,
  importDate INTEGER NOT NULL,
  modifiedDate INTEGER NOT NULL,
  sourceAppName TEXT,
  sourceBundleID TEXT,
  sourceWindowTitle TEXT,
  sourceDomain TEXT,
  sourceProvenanceRaw TEXT NOT NULL,
  inboxStateRaw TEXT NOT NULL,
  isFavorite INTEGER NOT NULL,
  deletedDate INTEGER,
  archiveDate INTEGER,
  lastViewedDate INTEGER,
  viewCount INTEGER NOT NULL,
  retentionPolicyRaw TEXT,
  title TEXT,
  titleProvenanceRaw TEXT NOT NULL,
  summary TEXT,
  summaryProvenanceRaw TEXT NOT NULL,
  detailedDescription TEXT,
  markdownText TEXT,
  markdownModeRaw TEXT,
  userEditedMarkdown TEXT,
  containsCode INTEGER NOT NULL,
  containsTable INTEGER NOT NULL,
  containsConversation INTEGER NOT NULL,
  containsURL INTEGER NOT NULL,
  containsPrice INTEGER NOT NULL,
  containsDate INTEGER NOT NULL,
  ocrStatusRaw TEXT NOT NULL,
  markdownStatusRaw TEXT NOT NULL,
  aiStatusRaw TEXT NOT NULL,
  duplicateOfID TEXT,
  stackOrder INTEGER NOT NULL,
  stackID TEXT REFERENCES ScreenshotStack(id) ON DELETE SET NULL,
  categoryID TEXT REFERENCES Category(id) ON DELETE SET NULL,
  watchedFolderID TEXT REFERENCES WatchedFolder(id) ON DELETE SET NULL
) STRICT)"),
      QStringLiteral(
          "CREATE INDEX ScreenshotItem_alive ON ScreenshotItem(deletedDate, captureDate)"),
      QStringLiteral("CREATE INDEX ScreenshotItem_stack ON ScreenshotItem(stackID)"),
      QStringLiteral("CREATE INDEX ScreenshotItem_category ON ScreenshotItem(categoryID)"),
      QStringLiteral(
          "CREATE INDEX ScreenshotItem_watchedFolder ON ScreenshotItem(watchedFolderID)"),

      // UNIQUE screenshotID: an item has at most one recognised-text record.
      QStringLiteral(R"(CREATE TABLE OCRResult (
  id TEXT PRIMARY KEY NOT NULL,
  screenshotID TEXT UNIQUE REFERENCES ScreenshotItem(id) ON DELETE CASCADE,
  rawText TEXT NOT NULL,
  blocksJSON BLOB NOT NULL,
  detectedLanguages TEXT NOT NULL,
  meanConfidence REAL NOT NULL,
  engineVersion TEXT NOT NULL,
  processedDate INTEGER NOT NULL,
  needsReview INTEGER NOT NULL,
  cleanText TEXT
) STRICT)"),

      QStringLiteral(R"(CREATE TABLE TextRevision (
  id TEXT PRIMARY KEY NOT NULL,
  screenshotID TEXT REFERENCES ScreenshotItem(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  content TEXT NOT NULL,
  createdDate INTEGER NOT NULL
) STRICT)"),
      QStringLiteral("CREATE INDEX TextRevision_screenshot ON TextRevision(screenshotID)"),

      QStringLiteral(R"(CREATE TABLE Project (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL UNIQUE,
  detail TEXT,
  icon TEXT,
  colorName TEXT,
  createdDate INTEGER NOT NULL,
  modifiedDate INTEGER NOT NULL,
  sortOrder INTEGER NOT NULL,
  isArchived INTEGER NOT NULL
) STRICT)"),

      QStringLiteral(R"(CREATE TABLE ProjectMembership (
  id TEXT PRIMARY KEY NOT NULL,
  screenshotID TEXT REFERENCES ScreenshotItem(id) ON DELETE CASCADE,
  projectID TEXT REFERENCES Project(id) ON DELETE CASCADE,
  addedDate INTEGER NOT NULL,
  sortOrder INTEGER NOT NULL
) STRICT)"),
      QStringLiteral(
          "CREATE INDEX ProjectMembership_screenshot ON ProjectMembership(screenshotID)"),
      QStringLiteral("CREATE INDEX ProjectMembership_project ON ProjectMembership(projectID)"),

      QStringLiteral(R"(CREATE TABLE Category (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL UNIQUE,
  icon TEXT,
  isSystem INTEGER NOT NULL,
  isArchived INTEGER NOT NULL,
  createdDate INTEGER NOT NULL
) STRICT)"),

      QStringLiteral(R"(CREATE TABLE Tag (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL UNIQUE,
  createdDate INTEGER NOT NULL,
  usageCount INTEGER NOT NULL CHECK (usageCount >= 0)
) STRICT)"),

      QStringLiteral(R"(CREATE TABLE TagAssignment (
  id TEXT PRIMARY KEY NOT NULL,
  screenshotID TEXT REFERENCES ScreenshotItem(id) ON DELETE CASCADE,
  tagID TEXT REFERENCES Tag(id) ON DELETE CASCADE,
  addedDate INTEGER NOT NULL
) STRICT)"),
      QStringLiteral("CREATE INDEX TagAssignment_screenshot ON TagAssignment(screenshotID)"),
      QStringLiteral("CREATE INDEX TagAssignment_tag ON TagAssignment(tagID)"),

      QStringLiteral(R"(CREATE TABLE ScreenshotStack (
  id TEXT PRIMARY KEY NOT NULL,
  title TEXT NOT NULL,
  summary TEXT,
  combinedMarkdown TEXT,
  createdDate INTEGER NOT NULL,
  modifiedDate INTEGER NOT NULL,
  sortOrder INTEGER NOT NULL,
  sourceType TEXT NOT NULL,
  state TEXT NOT NULL
) STRICT)"),
      QStringLiteral("CREATE INDEX ScreenshotStack_created ON ScreenshotStack(createdDate)"),
      // A stack never outlives its second-to-last member: when a member is deleted for good,
      // the stack's combined Markdown is cleared, and a stack left with one member or none is
      // dissolved (its last member released with stackOrder 0).
      QStringLiteral(R"(CREATE TRIGGER ScreenshotItem_leavesStack AFTER DELETE ON ScreenshotItem
WHEN OLD.stackID IS NOT NULL
BEGIN
  UPDATE ScreenshotStack SET combinedMarkdown = NULL,
    modifiedDate = CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
    WHERE id = OLD.stackID;
  UPDATE ScreenshotItem SET stackID = NULL, stackOrder = 0
    WHERE stackID = OLD.stackID
      AND (SELECT COUNT(*) FROM ScreenshotItem WHERE stackID = OLD.stackID) < 2;
  DELETE FROM ScreenshotStack WHERE id = OLD.stackID
    AND NOT EXISTS (SELECT 1 FROM ScreenshotItem WHERE stackID = OLD.stackID);
END)"),

      QStringLiteral(R"(CREATE TABLE Note (
  id TEXT PRIMARY KEY NOT NULL,
  screenshotID TEXT REFERENCES ScreenshotItem(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  noteType TEXT NOT NULL,
  createdDate INTEGER NOT NULL,
  modifiedDate INTEGER NOT NULL
) STRICT)"),
      QStringLiteral("CREATE INDEX Note_screenshot ON Note(screenshotID)"),

      // screenshotID is a plain value: jobs are removed by the screenshot repository.
      QStringLiteral(R"(CREATE TABLE ProcessingJob (
  id TEXT PRIMARY KEY NOT NULL,
  screenshotID TEXT NOT NULL,
  jobTypeRaw TEXT NOT NULL,
  statusRaw TEXT NOT NULL,
  attemptCount INTEGER NOT NULL,
  maxAttempts INTEGER NOT NULL,
  createdDate INTEGER NOT NULL,
  startedDate INTEGER,
  completedDate INTEGER,
  errorMessage TEXT,
  provider TEXT,
  model TEXT,
  estimatedCost REAL
) STRICT)"),
      QStringLiteral(
          "CREATE INDEX ProcessingJob_queue ON ProcessingJob(statusRaw, jobTypeRaw, createdDate)"),
      QStringLiteral("CREATE INDEX ProcessingJob_screenshot ON ProcessingJob(screenshotID)"),

      QStringLiteral(R"(CREATE TABLE WatchedFolder (
  id TEXT PRIMARY KEY NOT NULL,
  displayPath TEXT NOT NULL,
  bookmarkData BLOB NOT NULL,
  isActive INTEGER NOT NULL,
  addedDate INTEGER NOT NULL,
  lastScanDate INTEGER,
  importExistingOnAdd INTEGER NOT NULL
) STRICT)"),
      QStringLiteral("CREATE INDEX WatchedFolder_path ON WatchedFolder(displayPath)"),

      QStringLiteral(R"(CREATE TABLE SavedSearch (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  queryText TEXT NOT NULL,
  filtersJSON BLOB NOT NULL,
  createdDate INTEGER NOT NULL,
  sortOrder INTEGER NOT NULL
) STRICT)"),

      QStringLiteral(R"(CREATE TABLE AppSettingsRecord (
  key TEXT PRIMARY KEY NOT NULL,
  data BLOB NOT NULL,
  modifiedDate INTEGER NOT NULL
) STRICT)"),
  };
  static const QList<QString> all = [] {
    QList<QString> out = statements;
    for (const Index &index : laterIndexes())
      out.append(index.sql);
    return out;
  }();
  return all;
}

const QList<Index> &laterIndexes() {
  // The organising screens' filters, newest capture first, without a look at every live item.
  // Each index's expression and WHERE are the filter's own (SectionQuery), or SQLite cannot
  // use it.
  static const QList<Index> indexes{
      {QStringLiteral("ScreenshotItem_liveSource"),
       QStringLiteral(
           "CREATE INDEX ScreenshotItem_liveSource ON ScreenshotItem"
           "(COALESCE(sourceAppName, 'Unknown'), captureDate) WHERE deletedDate IS NULL")},
      {QStringLiteral("ScreenshotItem_liveCategory"),
       QStringLiteral(
           "CREATE INDEX ScreenshotItem_liveCategory ON ScreenshotItem"
           "(categoryID, captureDate) WHERE deletedDate IS NULL AND categoryID IS NOT NULL")},
      // The Inbox's cards, read whole at every start and by the counts beside them: an item's
      // row holds its Markdown (a few KB once its text is read), so reading those columns from
      // the rows walked most of the file; from this index they take a tenth of the pages.
      {QStringLiteral("ScreenshotItem_inboxCards"),
       QStringLiteral("CREATE INDEX ScreenshotItem_inboxCards ON ScreenshotItem"
                      "(deletedDate, inboxStateRaw, captureDate, id, categoryID, title,"
                      " originalFilename, sourceAppName, isFavorite, ocrStatusRaw, fileType,"
                      " stackID, thumbnailRelPath, managedRelPath)")},
      // The AI runs a stopped process left "running", reset at every start: without it that
      // walked every row, Markdown and all, on the window's thread.
      {QStringLiteral("ScreenshotItem_aiRunning"),
       QStringLiteral("CREATE INDEX ScreenshotItem_aiRunning ON ScreenshotItem(aiStatusRaw)"
                      " WHERE aiStatusRaw = 'running'")},
  };
  return indexes;
}

} // namespace quorvane::SchemaV1
