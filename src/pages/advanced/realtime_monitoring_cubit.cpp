/*
 * Polls four consecutive long words of the board and publishes them as decoded rows or as an
 * error. Each address that parses starts a new polling stream, which alternates waitThenRead() and
 * read() until setAddressToMonitor() or close() resets `_poll`. A read's callback remembers the
 * poll object it started under, which tells it whether its stream still runs. `_reading` and
 * `_readDeferred` outlive the streams, so a new stream can queue behind the last read of an old
 * one.
 */
#include "pages/advanced/realtime_monitoring_cubit.h"

#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "repository/board_repository.h"
#include "utils/clock.h"
#include "utils/parsing.h"

#include <QPointer>

#include <climits>
#include <utility>

namespace orvato {

namespace {
constexpr qint64 pollPeriodMs = 500;
// Neighbouring long words lie two addresses apart: a start at 100 shows 100, 102, 104 and 106, and
// read() passes 2 * 4 = 8 for them.
constexpr int wordsShown = 4;
} // namespace

QString RealtimeMonitoringState::errorText() const {
    if (value.isSuccess()) return {};
    switch (value.error().kind()) {
    case OrvatoError::Kind::AddressOutOfRange: return QStringLiteral("This register or one of the following is out of range");
    case OrvatoError::Kind::OddAddress: return QStringLiteral("The register should be even");
    default: return QStringLiteral("Invalid register");
    }
}

RealtimeMonitoringCubit::RealtimeMonitoringCubit(QObject *parent) : RealtimeMonitoringCubit(*ServiceRegistry::global(), parent) {}

RealtimeMonitoringCubit::RealtimeMonitoringCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    // An error leaves the list empty, so publishing one also clears the rows of the last good
    // read.
    connect(this, &StateHolder::stateChanged, this, [this] {
        QList<QVariantList> rows;
        if (state().value.isSuccess())
            for (const RealtimeMonitoringData &d : state().value.value())
                rows << QVariantList{d.address, QStringLiteral("[%1] ").arg(d.address) + d.description, d.value};
        _rows.setRows(rows);
    });
}

RealtimeMonitoringCubit::~RealtimeMonitoringCubit() = default;

void RealtimeMonitoringCubit::setAddressToMonitor(const QString &text) {
    // Ends the old stream before the text is looked at, so empty and invalid text stop the polling
    // too. The deferred flag goes with it: left set, it would let the callback of a read in flight
    // start the new stream's first read before its wait is over.
    _poll.reset();
    _readDeferred = false;
    if (text.isEmpty()) {
        _state.publish(state().copyWith(QList<RealtimeMonitoringData>{}));
        return;
    }
    const std::optional<qint64> address = tryParseInt(text);
    // The range is checked while the number still has 64 bits: 3000000000 would not fit the int
    // cast below and is published as an invalid address.
    if (!address || *address < INT_MIN || *address > INT_MAX) {
        _state.publish(state().copyWith(RealtimeMonitoringValue(std::unexpect, InvalidAddressError())));
        return;
    }
    _address = int(*address);
    _poll = std::make_unique<QObject>();
    // The first read also waits a full period, so quick typing restarts the wait each time and
    // half-typed addresses are not read.
    waitThenRead();
}

void RealtimeMonitoringCubit::close() {
    _poll.reset();
    _readDeferred = false;
}

void RealtimeMonitoringCubit::waitThenRead() {
    // The wait starts only now, after the previous read has completed.
    service<Clock>().schedule(pollPeriodMs, _poll.get(), [this] { read(); });
}

void RealtimeMonitoringCubit::read() {
    // Only a read of an ended stream can still be running here, because a stream schedules its
    // next read after the last one has returned.
    if (_reading) {
        _readDeferred = true;
        return;
    }
    _reading = true;
    // Turns null once this stream's object is deleted. Testing `_poll` itself in the callback
    // would not do, as it may already hold a newer stream.
    QPointer<QObject> poll = _poll.get();
    const int address = _address;
    launch(service<BoardRepository>().readMultipleLongWords(address, 2 * wordsShown),
           [this, poll, address](const BoardResult<QList<LongWord>> &words) {
               _reading = false;
               if (!poll) {
                   // Its stream has ended; a newer one may be waiting for the link.
                   if (std::exchange(_readDeferred, false) && _poll) read();
                   return;
               }
               if (words.isError())
                   _state.publish(state().copyWith(RealtimeMonitoringValue(std::unexpect, words.error())));
               else
                   _state.publish(state().copyWith(_mapLongWordsToRealtimeMonitoringData(service<BoardConfiguration>(), address, words.value())));
               // Reached after an error as well, so a failed read does not end the polling and the
               // next good one replaces the error.
               waitThenRead();
           });
}

QList<RealtimeMonitoringData> RealtimeMonitoringCubit::_mapLongWordsToRealtimeMonitoringData(const BoardConfiguration &config, int address,
                                                                                           const QList<LongWord> &words) {
    QList<RealtimeMonitoringData> rows;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const int at = address + 2 * int(i);
        // An address the map does not describe still shows its word, as an unsigned number.
        const Expected<BoardRegister, QString> entry = config.getBoardRegister(at);
        const BoardRegisterDataType type = entry.isSuccess() ? entry.value().dataType : BoardRegisterDataType::uInt;
        rows.append({at, entry.isSuccess() ? entry.value().description : QString(), formatValueByType(type, words[i])});
    }
    return rows;
}

} // namespace orvato
