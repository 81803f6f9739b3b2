/*
 * Answers the encoder operations from memory: arguments and call counts are kept in public fields,
 * and readings leave the queue in the order push added them.
 */
#include "instruments/depth/can_encoder.h"

int32_t FakeCanEncoder::Encoder_Open(uint8_t port) {
    openedPort = port;
    return 0;
}

int32_t FakeCanEncoder::Encoder_Init() {
    ++initCalls;
    return 0;
}

int32_t FakeCanEncoder::Encoder_SetId(uint8_t newId) {
    id = newId;
    return 0;
}

QString FakeCanEncoder::Encoder_StatusText(int32_t status) {
    ++statusTextCalls;
    return status == 0 ? QStringLiteral("OK") : QStringLiteral("Error %1").arg(status);
}

int16_t FakeCanEncoder::Encoder_ReadDepth(int32_t, double& value) {
    // With nothing queued, value stays untouched and status 1 means no reading.
    if (queue_.empty()) return 1;
    const Reading r = queue_.front();
    queue_.pop_front();
    value = r.value;
    return r.status;
}

QVariant FakeCanEncoder::Encoder_ClearBuffer() {
    ++clearCalls;
    return QVariant(0);
}

void FakeCanEncoder::push(int16_t status, double value) {
    // Queued before the signal, so a directly connected slot can already read it.
    queue_.push_back({status, value});
    emit ReceivedNewDepth();
}
