#pragma once

#include <QString>

#include <functional>

struct sqlite3;

namespace quorvane {

// The index's SQLite file and its health: opening it (creating it when missing), its format
// version, the check of its structure, and setting a damaged file aside for an empty one.
//
// The file is derived from the library, so a damaged one is not repaired but replaced: a
// statement that reports corruption marks the file damaged (fail()), and the owner replaces
// it before it reports the failure. Used on the index's executor thread only.
class SearchIndexFile {
public:
  // What the owner does as the file changes under it; all run on the executor thread.
  struct Hooks {
    // A connection was opened and brought to the current format: register the SQL functions.
    // Throwing closes the connection again.
    std::function<void(sqlite3 *db)> connected;
    // A file of another version was emptied: it counts as rebuilding.
    std::function<void()> emptied;
    // A damaged file was set aside and an empty one took its place.
    std::function<void()> replaced;
  };

  static constexpr int schemaVersion = 2;

  SearchIndexFile(QString path, Hooks hooks);
  SearchIndexFile(const SearchIndexFile &) = delete;
  SearchIndexFile &operator=(const SearchIndexFile &) = delete;

  // SQLite's private in-memory database, as a path.
  static QString memoryPath();
  // Where a damaged file is moved to (one is kept, replacing an older one).
  static QString setAsidePath(const QString &path);

  // Opens the file; one that is not a database, or whose schema cannot be read, is replaced.
  // Throws SearchIndexError.
  void open();
  // Closes the connection (the index is going away).
  void close();
  // Checks the b-trees' structure and replaces a damaged file; failures are only logged.
  void checkFile();
  // Sets the file aside, opens an empty one in its place and tells Hooks::replaced.
  // Throws SearchIndexError when the new one cannot be opened.
  void replaceDamagedFile();

  sqlite3 *db() const { return db_; }
  // Whether a statement reported corruption since the file was last replaced.
  bool damaged() const { return damaged_; }
  // Throws SearchIndexError::cannotOpen while there is no connection.
  void requireConnection() const;

  // Drops and creates the tables: an empty index of the current format.
  void recreateTables();
  // Runs statements; a failure goes to fail().
  void execute(const char *sql);
  // Throws the connection's last error as SearchIndexError, marking the file damaged when
  // that error is corruption.
  [[noreturn]] void fail() const;

private:
  void connectTo(const QString &path);
  void migrate();

  QString path_;
  Hooks hooks_;
  sqlite3 *db_ = nullptr;
  mutable bool damaged_ = false;
};

// For its scope the file is read rather than mapped. An update's merges read segments across
// the file, and through the mapping every page they touch would stay resident in the process
// until the next unmap (a burst of imports or texts left up to 100 MB so); read, they pass
// through the page cache, whose size is bounded. The mapping comes back, untouched, for the
// next search.
class Unmapped {
public:
  explicit Unmapped(sqlite3 *db);
  ~Unmapped();
  Unmapped(const Unmapped &) = delete;
  Unmapped &operator=(const Unmapped &) = delete;

private:
  sqlite3 *db_;
};

// For the scope of one whole-file or whole-table read (the file check, the start-up loads):
// the file is read rather than mapped (its pages are scattered over the file, and the kernel
// would map their neighbours too), and what the read left in the page cache is released at the
// end, before mapping is turned back on.
class MemoryReleasingRead {
public:
  explicit MemoryReleasingRead(sqlite3 *db) : db_(db), unmapped_(db) {}
  ~MemoryReleasingRead();
  MemoryReleasingRead(const MemoryReleasingRead &) = delete;
  MemoryReleasingRead &operator=(const MemoryReleasingRead &) = delete;

private:
  sqlite3 *db_;
  Unmapped unmapped_; // turns the mapping back on after the release in the destructor
};

} // namespace quorvane
