// A small program that reads the texts of a store's queue the way the app does, with a stand-in
// recogniser that a test steers by file name: "crash" faults, "abort" aborts, "hang" waits while
// the file "hold" lies in the library folder. It ends when the queue is drained, or quits in
// order on SIGTERM.

#include "JobsKit/OCRProcessor.h"
#include "Platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quorvane;

namespace {

std::atomic<bool> quitting{false};

OCROutput read(const QString &path, const QString &root) {
  const QString name = QFileInfo(path).fileName();
  if (name.contains(QStringLiteral("crash"))) {
    // A fault at an address no pointer check calls null.
    volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int *>(address) = 1;
  }
  if (name.contains(QStringLiteral("abort")))
    std::abort();
  if (name.contains(QStringLiteral("hang"))) {
    std::fprintf(stdout, "reading %s\n", qPrintable(name));
    std::fflush(stdout);
    while (QFile::exists(root + QStringLiteral("/hold")) && !quitting)
      QThread::msleep(5);
  }
  OCROutput output;
  output.rawText = QStringLiteral("Text of ") + name;
  output.blocks.append(OCRBlock{output.rawText, {0.1, 0.9, 0.5, 0.03}, 0.9});
  output.meanConfidence = 0.9;
  output.engineVersion = QStringLiteral("stand-in");
  return output;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STORE LIBRARY\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[2]);
  TerminationSignals termination;
  int status = 0;
  {
    PersistenceStack stack(false, QString::fromLocal8Bit(argv[1]));
    OCRProcessor processor(
        LibraryStore(root), stack,
        OCRProcessor::Recognizer(
            [root](const QString &path, const QStringList &) { return read(path, root); }),
        1);
    processor.onDrainComplete = [] { QCoreApplication::quit(); };
    processor.recoverInterrupted();
    processor.kick(true);
    status = app.exec();
    // The read in flight ends now; its result is not stored.
    quitting = true;
  }
  return status;
}
