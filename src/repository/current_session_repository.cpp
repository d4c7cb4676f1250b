#include "repository/current_session_repository.h"

#include "boards/alarm_configuration.h"
#include "boards/board_configuration.h"
#include "repository/board_info_reader.h"
#include "repository/session_store.h"
#include "repository/voltage_manager.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/service_registry.h"

#include <QPointer>

namespace orvato {

CurrentSessionRepository::CurrentSessionRepository(ServiceRegistry &registry)
    : _boardRepository(registry.get<BoardRepository>()), _boardConfiguration(registry.get<BoardConfiguration>()),
      _boardInfoReader(registry.get<BoardInfoReader>()), _alarmConfiguration(registry.get<AlarmConfiguration>()),
      _voltageManager(registry.get<VoltageManager>()), _sessionProvider(registry.get<SessionProvider>()), _store(registry.get<SessionStore>()),
      _clock(registry.get<Clock>()) {}

void CurrentSessionRepository::setActive(bool active) {
    if (_active == active) return;
    _active = active;
    emit activeSessionChanged(active);
}

QCoro::Task<Expected<Unit, QString>> CurrentSessionRepository::startSession() {
    using R = Expected<Unit, QString>;
    QPointer<CurrentSessionRepository> self(this);
    const quint64 start = ++_starts;
    // After every wait: a stop meanwhile, a newer start or a dropped link ends this start.
    const auto stillWanted = [&] { return self && startStillWanted(start); };
    const R ended(std::unexpect, QStringLiteral("Recording ended"));

    auto typeRead = _boardInfoReader.getType();
    const auto type = co_await std::move(typeRead);
    if (!stillWanted()) co_return ended;
    if (type.isError()) {
        logError(lcSession, type.error());
        co_return R(std::unexpect, type.error());
    }
    _boardType = type.value();
    // Loads the board's supported alarms; the session does not wait on it.
    (void)_alarmConfiguration.setBoardType(type.value());

    // The board the link was checked for names the session: one identity, read once.
    const auto board = _boardRepository.checkedBoard();
    if (!board) {
        const QString why = _boardRepository.refusal(std::nullopt, false).value_or(OrvatoError(QStringLiteral("No board identified"))).message();
        logError(lcSession, why);
        co_return R(std::unexpect, why);
    }
    _boardSerialNumber = board->number;

    _stopwatchStartMs = _clock.monotonicMs();
    _keptAt.clear();
    _writeFailuresBefore = _store.writeFailureCount();
    if (!_recordingFailure.isEmpty()) {
        _recordingFailure.clear();
        emit recordingFailureChanged();
    }
    _sessionName = Session::boardNameOf(board->number);
    _latest = _sessionProvider.newSession(_clock.nowMs());
    _latest->setBoardName(_sessionName);
    emit sessionUpdated();
    auto sampling = startSampling(start);
    const bool sampled = co_await std::move(sampling);
    if (!sampled) co_return ended;
    setActive(true);
    co_return Unit{};
}

QCoro::Task<bool> CurrentSessionRepository::startSampling(quint64 start) {
    QPointer<CurrentSessionRepository> self(this);
    // The sensing bits before the first voltage sample, or it is converted wrongly.
    auto sensing = _voltageManager.initialize();
    co_await std::move(sensing);
    if (!self || !startStillWanted(start)) co_return false;

    const int volt = _boardConfiguration.voltageAverageRegisterAddress();
    const int hz = _boardConfiguration.frequencyMeasuredRegisterAddress();
    const int ex = _boardConfiguration.excitationRegisterAddress();
    _voltStreamSubscription = _boardRepository.getStream(volt)->listen(this, [this, volt](const LongWordEvent &e) { onMeasurement(volt, e, true, false); });
    _hzStreamSubscription = _boardRepository.getStream(hz)->listen(this, [this, hz](const LongWordEvent &e) { onMeasurement(hz, e, false, false); });
    _exStreamSubscription = _boardRepository.getStream(ex)->listen(this, [this, ex](const LongWordEvent &e) { onMeasurement(ex, e, false, true); });
    co_return true;
}

QCoro::Task<Expected<Unit, ResumeRefusal>> CurrentSessionRepository::resumeSession() {
    using R = Expected<Unit, ResumeRefusal>;
    const R ended(std::unexpect, ResumeRefusal{ResumeRefusal::ended, 0, QStringLiteral("Recording ended")});
    if (!_active || !_boardSerialNumber) co_return ended;
    QPointer<CurrentSessionRepository> self(this);
    // Not a new start: a stop meanwhile moves _starts on and ends this resume.
    const quint64 start = _starts;

    // The link came back checked for a board: the session's, or another.
    const auto board = _boardRepository.checkedBoard();
    if (!startStillWanted(start)) co_return ended;
    if (!board) co_return R(std::unexpect, ResumeRefusal{ResumeRefusal::unreadable, 0, QStringLiteral("No board identified on the link")});
    if (board->number != *_boardSerialNumber)
        co_return R(std::unexpect, ResumeRefusal{ResumeRefusal::otherBoard, board->number,
                                                QStringLiteral("Another board answers: Orvato-%1, not %2").arg(board->number).arg(_sessionName)});

    auto sampling = startSampling(start);
    const bool sampled = co_await std::move(sampling);
    if (!sampled) co_return ended;
    co_return Unit{};
}

void CurrentSessionRepository::onMeasurement(int address, const LongWordEvent &event, bool isVoltage, bool persist) {
    if (event.isSuccess()) {
        // A voltage converted with bits not yet read would be a wrong sample.
        if (isVoltage && !_voltageManager.sensingKnown()) return;
        const double raw = event.value().toDouble();
        const double value = isVoltage ? _voltageManager.getVoltageValueReadCorrection(raw) : raw;
        _sessionProvider.session()->appendSample(address, Sample{value, _clock.nowMs()});
    }
    if (persist) _persist();
}

void CurrentSessionRepository::_persist() {
    const auto session = _sessionProvider.session();
    session->setDurationSecs(elapsedSecs());
    _latest = session;
    emit sessionUpdated();
    // Refusals of a session too short to keep are expected at the start.
    if (const auto saved = _store.save(session); saved.is_ok()) _keptAt = saved.value();
    // The writes run behind: a failure shows at the next save, told once.
    if (_recordingFailure.isEmpty() && _store.writeFailureCount() > _writeFailuresBefore) {
        _recordingFailure = _store.latestWriteFailure();
        logError(lcSession, QStringLiteral("The session is not being saved: ") + _recordingFailure);
        emit recordingFailureChanged();
    }
}

qint64 CurrentSessionRepository::elapsedSecs() const { return _active ? (_clock.monotonicMs() - _stopwatchStartMs) / 1000 : 0; }

void CurrentSessionRepository::stopSession() {
    ++_starts; // a start still under way goes no further
    _voltageManager.dispose();
    const bool wasRecording = _active;
    _voltStreamSubscription.cancel();
    _hzStreamSubscription.cancel();
    _exStreamSubscription.cancel();
    if (wasRecording) _store.finish(_sessionProvider.session());
    setActive(false);
}

} // namespace orvato
