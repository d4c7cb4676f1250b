// The load-step tests run during this program's run, the latest kept for the
// commissioning report: the board's serial number, when, the class's verdict
// and the readings. Held in memory only. UI thread.
#pragma once

#include <QtGlobal>

#include <optional>

#include "model/load_step.h"

namespace orvato {

struct LoadStepRecord {
    quint32 boardSerial = 0;
    qint64 timeMs = 0; // wall clock at the end of the capture, ms since the epoch
    LoadStepAnalysis analysis;
    QList<LoadStepSample> samples;
    bool operator==(const LoadStepRecord &) const = default; // a report holding one compares whole
};

class LoadStepResults {
public:
    void keep(LoadStepRecord record) { _latest = std::move(record); }
    const std::optional<LoadStepRecord> &latest() const { return _latest; }
    // The latest test of that board; none when the latest was another's.
    std::optional<LoadStepRecord> latestOf(quint32 boardSerial) const {
        if (_latest && _latest->boardSerial == boardSerial) return _latest;
        return std::nullopt;
    }

private:
    std::optional<LoadStepRecord> _latest;
};

} // namespace orvato
