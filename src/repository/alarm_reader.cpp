/*
 * Turns long words read from the board into alarm records, for a live stream and for two one-shot
 * reads. The supported alarms from the configuration give the bits their meaning, so the one-shot
 * reads ask for them first and fail before touching the board when they are missing. Areas are
 * then read one after another, the first error ending the call, and sizes are checked before words
 * are joined by position. The reader keeps only references to registry services, which must
 * outlive it.
 */
#include "repository/alarm_reader.h"

#include "boards/alarm_configuration.h"
#include "boards/board_configuration.h"
#include "utils/service_registry.h"

namespace orvato {

AlarmReader::AlarmReader(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()),
      _alarmConfiguration(registry.get<AlarmConfiguration>()) {}

// The result follows the order of supported, not the order of the bits, and a set bit that matches
// no supported alarm is dropped.
QList<Alarm> AlarmReader::alarmsInWord(const QList<Alarm> &supported, LongWord word) {
    QList<Alarm> present;
    for (const Alarm &a : supported)
        if (word.checkMask(a.key)) present << a;
    return present;
}

RegisterStream::Subscription AlarmReader::getActiveAlarms(QObject *context, std::function<void(const ActiveAlarmsEvent &)> callback) {
    auto stream = _repository.getStream(_config.alarmsRegisterAddress());
    // The lambda holds a bare this, so the reader must outlive the listening.
    return stream->listen(context, [this, callback = std::move(callback)](const LongWordEvent &e) {
        if (e.isError()) return;
        // Asked at each event, not once at subscription, so a board type that becomes known later
        // takes effect without subscribing again.
        const auto supported = _alarmConfiguration.supportedAlarms();
        if (supported.is_err()) {
            callback(ActiveAlarmsEvent(std::unexpect, supported.error()));
            return;
        }
        callback(alarmsInWord(supported.value(), e.value()));
    });
}

QCoro::Task<Expected<QList<LongWord>, QString>> AlarmReader::readArea(int start, int end) {
    // A long word takes two addresses and end is the address of the last one, hence the + 2: 100
    // to 106 asks for 8, which is four long words.
    auto reading = _repository.readMultipleLongWords(start, end - start + 2);
    const auto words = co_await std::move(reading);
    co_return words.mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<QList<AlarmStateLog>, QString>> AlarmReader::getLogs() {
    using R = Expected<QList<AlarmStateLog>, QString>;
    const auto supported = _alarmConfiguration.supportedAlarms();
    if (supported.is_err()) co_return R(std::unexpect, supported.error());

    auto indexRead = _repository.readLongWord(_config.alarmLogStartingIndexRegisterAddress());
    const auto index = co_await std::move(indexRead);
    if (index.isError()) co_return R(std::unexpect, index.error().message());
    auto statesRead = readArea(_config.alarmLogStartingRegisterAddress(), _config.alarmLogEndingRegisterAddress());
    const auto states = co_await std::move(statesRead);
    if (states.isError()) co_return R(std::unexpect, states.error());
    auto durationsRead = readArea(_config.alarmLogDurationStartingRegisterAddress(), _config.alarmLogDurationEndingRegisterAddress());
    const auto durations = co_await std::move(durationsRead);
    if (durations.isError()) co_return R(std::unexpect, durations.error());

    const qsizetype n = states.value().size();
    const quint32 k = index.value().toUInt();
    // An index equal to n passes, and like 0 it gives the whole list reversed. Anything larger
    // would make the reordering read past the end.
    if (k > quint32(n)) co_return R(std::unexpect, QStringLiteral("The alarm log index %1 lies beyond its %2 entries").arg(k).arg(n));
    if (durations.value().size() < n) co_return R(std::unexpect, QStringLiteral("The alarm log has fewer durations than states"));

    const auto orderedStates = _reorderListFromIndex(states.value(), qsizetype(k));
    // Surplus durations are cut before reordering, or they would shift the pairing. With n = 4 and
    // k = 1 the order is 0, 3, 2, 1; a fifth duration would make it 0, 4, 3, 2, 1.
    const auto orderedDurations = _reorderListFromIndex(durations.value().mid(0, n), qsizetype(k));
    QList<AlarmStateLog> logs;
    logs.reserve(n);
    for (qsizetype i = 0; i < n; ++i) logs.append(AlarmStateLog{alarmsInWord(supported.value(), orderedStates[i]), orderedDurations[i].toUInt()});
    co_return logs;
}

QCoro::Task<Expected<QList<AlarmStatistics>, QString>> AlarmReader::getStats() {
    using R = Expected<QList<AlarmStatistics>, QString>;
    const auto supported = _alarmConfiguration.supportedAlarms();
    if (supported.is_err()) co_return R(std::unexpect, supported.error());
    auto areaRead = readArea(_config.alarmLogStatisticStartingRegisterAddress(), _config.alarmLogStatisticEndingRegisterAddress());
    const auto area = co_await std::move(areaRead);
    if (area.isError()) co_return R(std::unexpect, area.error());

    // Slot 0 is reported without an alarm, ahead of the supported ones.
    QList<std::pair<int, std::optional<Alarm>>> slotList{{0, std::nullopt}};
    for (const Alarm &a : supported.value()) slotList.append({a.bitIndex, a});
    QList<AlarmStatistics> stats;
    for (const auto &[slot, alarm] : slotList) {
        // Each slot is a pair of words, the count and then its companion value: bit index 5 uses
        // words 10 and 11.
        const qsizetype first = 2 * qsizetype(slot);
        // One slot outside the area fails the whole call, so no partial statistics are returned.
        if (slot < 0 || first + 1 >= area.value().size())
            co_return R(std::unexpect, QStringLiteral("The statistics slot %1 lies beyond the statistics area").arg(slot));
        const quint32 count = area.value()[first].toUInt();
        if (count == 0) continue;
        stats.append(AlarmStatistics{alarm, count, area.value()[first + 1].toUInt()});
    }
    co_return stats;
}

} // namespace orvato
