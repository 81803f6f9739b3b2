/*
 * Brings a file writer's results to this object's thread by a queued call, and retires the shared
 * writer before the object it calls goes.
 */
#include "acquisition/event_file_writer.h"

#include <QMetaObject>

namespace acq {

EventFileWriter::EventFileWriter(QObject* parent)
    : QObject(parent),
      writer_(std::make_shared<core::FileWriter>(
          [this] { QMetaObject::invokeMethod(this, "deliverResults", Qt::QueuedConnection); })) {}

EventFileWriter::~EventFileWriter() {
    writer_->retire();
}

void EventFileWriter::deliverResults() {
    writer_->deliver();
}

}  // namespace acq
