#include "core/log_arrays.h"

#include <stdexcept>

namespace core {

void LogArrays::allocateForRecording(std::int32_t dataSets, std::int32_t wavePoints, bool presFlowOn,
                                     bool colorMode) {
    if (dataSets < 0 || wavePoints < 0) throw std::invalid_argument("LogArrays: negative upper bound");
    const std::int32_t columns = dataSets + 1;
    const std::int32_t samples = wavePoints + 1;

    gDataRow.assign(static_cast<std::size_t>(columns), 0.0f);
    gDataTable.assign(columns, kMaxLogPoints);
    gPointCut.assign(kMaxLogPoints, false);
    gBlowTable.assign(3, kMaxLogPoints);
    gChannelTable.assign(4, kMaxLogPoints);
    gChannelRow.assign(4, 0.0f);
    if (presFlowOn) {
        gPresFlowTable.assign(5, kMaxLogPoints);
        gPresFlowRow.assign(5, 0.0f);
    }
    gIntervalAvg.assign(2, 1);
    if (colorMode) {
        gMunsellTable.assign(3, kMaxLogPoints);
        gMunsellRow.assign(3, std::string());
    }
    gWave.assign(static_cast<std::size_t>(samples), 0.0f);
    // Room for the longest log, whose pages come only as points are stored: a
    // long record's table is hundreds of megabytes, which clearing at the start
    // would keep the push waiting for seconds.
    gWaveMatrix.assignUntouched(samples, kMaxLogPoints);
    gCalloutWaves.assign(samples, kCalloutSlots);
    gCounterList.assign(kMaxLogPoints, 0.0f);
    gDataIndex = 0;
}

void LogArrays::trimToDataPoints(std::int32_t dataPoints) {
    if (dataPoints < 0) throw std::invalid_argument("LogArrays: negative point bound");
    gDataTable.resizePoints(dataPoints + 1);
    gWaveMatrix.resizePoints(dataPoints + 1);
}

}  // namespace core
