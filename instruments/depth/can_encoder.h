#pragma once
// The CAN depth encoder library: the six operations and two events the program
// uses. The library owns its serial line itself. FakeCanEncoder stands in for
// it where no encoder is fitted (and in tests): it reports readings queued
// with push().

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <deque>

class RS232CanEncoder : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~RS232CanEncoder() override = default;

    virtual int32_t Encoder_Open(uint8_t port) = 0;
    virtual int32_t Encoder_Init() = 0;
    virtual int32_t Encoder_SetId(uint8_t id) = 0;
    virtual QString Encoder_StatusText(int32_t status) = 0;
    // 0 good reading, 6 good reading but the buffer overflowed; other codes: no reading.
    virtual int16_t Encoder_ReadDepth(int32_t channel, double& value) = 0;
    virtual QVariant Encoder_ClearBuffer() = 0;

  signals:
    void ReceivedNewDepth();
    void BufferOverflow();
};

class FakeCanEncoder : public RS232CanEncoder {
    Q_OBJECT
  public:
    using RS232CanEncoder::RS232CanEncoder;

    int32_t Encoder_Open(uint8_t port) override;
    int32_t Encoder_Init() override;
    int32_t Encoder_SetId(uint8_t id) override;
    QString Encoder_StatusText(int32_t status) override;
    int16_t Encoder_ReadDepth(int32_t channel, double& value) override;
    QVariant Encoder_ClearBuffer() override;

    // Queues a reading and raises ReceivedNewDepth.
    void push(int16_t status, double value);
    void overflow() { emit BufferOverflow(); }

    int openedPort = -1;
    int id = -1;
    int initCalls = 0;
    int clearCalls = 0;
    int statusTextCalls = 0;

  private:
    struct Reading {
        int16_t status;
        double value;
    };
    std::deque<Reading> queue_;
};
