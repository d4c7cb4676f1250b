/*
 * Runs delayed callbacks, through Qt timers for the real clock and from an ordered map for the
 * virtual one. There, schedule files each callback under its deadline and advance takes them out
 * in order, setting _now to the deadline before each call.
 */
#include "utils/clock.h"

#include <QCoreApplication>
#include <QTimer>

namespace orvato {

qint64 RealClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

qint64 RealClock::monotonicMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RealClock::schedule(qint64 delayMs, QObject *context, std::function<void()> fn) {
    const int ms = int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max()));
    if (context)
        QTimer::singleShot(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
}

void VirtualClock::schedule(qint64 delayMs, QObject *context, std::function<void()> fn) {
    const qint64 due = _now + std::max<qint64>(delayMs, 0);
    // The sequence number keeps equal deadlines in scheduling order. The guarded flag is needed
    // because a null QPointer alone cannot tell "no context" from "context destroyed".
    _pending.emplace(std::make_pair(due, _sequence++), Entry{context != nullptr, QPointer<QObject>(context), std::move(fn)});
}

void VirtualClock::advance(std::chrono::milliseconds ms) {
    const qint64 target = _now + ms.count();
    // The map's front is looked up afresh because callbacks may add entries: from 1000,
    // advance(100) runs one due at 1050, and the 20 ms wait it schedules ends at 1070 in the same
    // call.
    while (!_pending.empty() && _pending.begin()->first.first <= target) {
        auto it = _pending.begin();
        _now = std::max(_now, it->first.first);
        Entry entry = std::move(it->second);
        // Erased before the call, so a callback that advances the clock itself cannot run twice.
        _pending.erase(it);
        if (entry.guarded && entry.context.isNull()) continue;
        entry.fn();
        // Let queued work started by the callback (signals, deferred calls) settle
        // before the next deadline, as it would between two real timer events.
        if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
    }
    _now = target;
}

} // namespace orvato
