#pragma once
// The device end of a pseudo-terminal. The program under test opens
// slaveName() as its serial port; the simulator reads what the program writes
// (every byte is kept in received()) and writes replies with send().
// Runs on the test's own event loop; no threads.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace sim {

class PtyDevice : public QObject {
    Q_OBJECT
  public:
    explicit PtyDevice(QObject* parent = nullptr);
    ~PtyDevice() override;
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool ok() const { return master_ >= 0; }
    QString slaveName() const { return slaveName_; }

    void send(const QByteArray& bytes);
    // Every byte received since creation or the last clearReceived().
    const QByteArray& received() const { return received_; }
    void clearReceived() { received_.clear(); }

  signals:
    void bytesReceived(const QByteArray& bytes);

  private:
    void onReadable();

    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up while the program's side is closed
    QString slaveName_;
    QByteArray received_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sim
