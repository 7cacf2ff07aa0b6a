#include "PipelineStableWait.h"

#include "StableFileDetector.h"

#include "QuorvaneCore/HandOver.h"

#include <QCoreApplication>

namespace quorvane {

ImportPipeline::StableWait capturedFileWait() {
  return [](const QString &path, std::chrono::milliseconds poll, double age,
            std::chrono::milliseconds timeout) {
    // Called on the main thread, where the pipeline continues.
    return handedOver(QCoreApplication::instance(),
                      StableFileDetector::waitUntilStable(path, poll, age, timeout))
        .then([](StableFileDetector::Result result) {
          switch (result) {
          case StableFileDetector::Result::stable:
            return ImportPipeline::Stability::stable;
          case StableFileDetector::Result::vanished:
            return ImportPipeline::Stability::vanished;
          case StableFileDetector::Result::timedOut:
            break;
          }
          return ImportPipeline::Stability::timedOut;
        });
  };
}

} // namespace quorvane
