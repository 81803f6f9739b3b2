#pragma once
// A file writer whose results come back to the thread this object lives on (the window thread), as
// EventSyncWorker's do: the writer wakes that thread's event loop with a queued call that carries
// nothing (deliverResults, asked for by name), and the call runs the writer's deliver() there.
// Every result crosses between the threads through the writer's lock. For files written outside a
// push (a push's files go to the push's writer).
#include <QObject>
#include <memory>

#include "core/file_writer.h"

namespace acq {

class EventFileWriter : public QObject {
    Q_OBJECT
  public:
    explicit EventFileWriter(QObject* parent = nullptr);
    // The writer tells nothing more (and wakes no one); what it still holds it writes on its own.
    ~EventFileWriter() override;
    EventFileWriter(const EventFileWriter&) = delete;
    EventFileWriter& operator=(const EventFileWriter&) = delete;

    const std::shared_ptr<core::FileWriter>& writer() const { return writer_; }

    // Runs the results that have arrived (the writer's wake-up calls it, queued).
    Q_INVOKABLE void deliverResults();

  private:
    std::shared_ptr<core::FileWriter> writer_;
};

}  // namespace acq
