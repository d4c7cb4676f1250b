/*
 * Finds the rated values of a test and runs the capture as a coroutine that reads one register
 * block per sample until it is stopped or the link is lost. Each start takes a new number from
 * _captures, and the coroutine compares its own number after each wait, so a stop, a newer start
 * or the destructor retires it without interrupting a read. _running says whether a capture is
 * wanted, while _readers counts coroutines still alive, which can outlast it by one read. An owner
 * therefore uses stopAndSettle() before letting the capture go.
 */
#include "repository/load_step_capture.h"

#include "boards/board_configuration.h"
#include "model/config_data.h"
#include "repository/board_repository.h"
#include "repository/voltage_manager.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <chrono>

namespace orvato {

QCoro::Task<Result<RatedValues>> readRatedValues(ServiceRegistry &registry, BoardSerial board, std::optional<double> volts, std::optional<double> hertz) {
    using R = Result<RatedValues>;
    // The zeros are placeholders: each one is replaced below, or the function returns an error.
    // With both values given nothing is read from the board.
    RatedValues rated{volts.value_or(0), hertz.value_or(0)};
    if (!volts) {
        auto &voltage = registry.get<VoltageManager>();
        // The sensing bits set the scale of the voltage, so they must be known before the set
        // point is read in volts.
        auto sensing = voltage.ensureSensingKnown();
        if (!co_await std::move(sensing)) co_return R::err(VoltageManager::sensingUnknownMessage());
        auto reading = voltage.getVoltageValue();
        const auto setPoint = co_await std::move(reading);
        if (setPoint.isError()) co_return R::err(QStringLiteral("the voltage set point could not be read: ") + setPoint.error().message());
        rated.volts = setPoint.value();
    }
    if (!hertz) {
        auto reading = registry.get<BoardRepository>().readLongWord(registry.get<BoardConfiguration>().configuration1RegisterAddress(), board);
        const auto word = co_await std::move(reading);
        if (word.isError()) co_return R::err(QStringLiteral("the frequency setting could not be read: ") + word.error().message());
        rated.hertz = Config1Data(word.value()).is60hz() ? 60 : 50;
    }
    co_return R::ok(rated);
}

LoadStepCapture::LoadStepCapture(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), _repository(registry.get<BoardRepository>()), _voltageManager(registry.get<VoltageManager>()),
      _config(registry.get<BoardConfiguration>()), _clock(registry.get<Clock>()) {}

// A reader still waiting finds its number outdated; once the object is gone, its cleared pointer
// stops it before it touches a member.
LoadStepCapture::~LoadStepCapture() { ++_captures; }

std::pair<int, int> LoadStepCapture::block() const {
    const int volt = _config.voltageAverageRegisterAddress(), hz = _config.frequencyMeasuredRegisterAddress(),
              ex = _config.excitationRegisterAddress();
    const int first = std::min({volt, hz, ex}), last = std::max({volt, hz, ex});
    // Each value takes two registers, so the last address needs 2 more. For addresses 100, 102 and
    // 104 the block is 100 with 6 registers, 100 to 105.
    return {first, last - first + 2};
}

QString LoadStepCapture::start() {
    if (_running) return QStringLiteral("A capture is under way already.");
    const auto board = _repository.checkedBoard();
    if (const auto refused = _repository.refusal(std::nullopt, false)) return refused->message();
    if (!board) return QStringLiteral("No board is connected.");
    // A Modbus read carries at most 125 registers; 124 is the largest count made of whole register
    // pairs.
    if (block().second > 124) return QStringLiteral("Voltage and frequency lie too far apart in the register map to be read in one request.");
    _samples.clear();
    _failure.clear();
    _failedReads = 0;
    _minimumPeriodMs = _repository.simulatedBoard() ? kSimulatedBoardPeriod.count() : 0;
    // Set before run(), which executes at once up to its first real wait and may already end the
    // capture there. Setting it afterwards would mark an ended capture as running.
    _running = true;
    (void)run(++_captures, *board);
    return {};
}

void LoadStepCapture::stop() {
    if (!_running) return;
    // Retire the reader before end() emits finished(): a slot may start a new capture, whose
    // number must not be made outdated here.
    ++_captures;
    end(QString());
}

void LoadStepCapture::end(const QString &failure) {
    // The state is settled before the signal, so a slot sees running() and failure() as they now
    // are and may call start().
    _running = false;
    _failure = failure;
    emit finished();
}

double LoadStepCapture::sampleRateHz() const {
    if (_samples.size() < 2) return 0;
    const qint64 span = _samples.last().timeMs - _samples.first().timeMs;
    // The samples enclose one interval fewer than their number: 201 samples over 1000 ms are 200 a
    // second. Equal times give 0 instead of a division by zero.
    return span > 0 ? 1000.0 * double(_samples.size() - 1) / double(span) : 0;
}

QCoro::Task<void> LoadStepCapture::stopAndSettle() {
    // A slot of finished() may delete this object, so the pointer is tested before _readers on
    // each round. The loop also covers a new reader begun before this coroutine resumes.
    QPointer<LoadStepCapture> self(this);
    stop();
    while (self && _readers > 0) co_await qCoro(this, &LoadStepCapture::becameIdle);
}

QCoro::Task<void> LoadStepCapture::run(quint64 capture, BoardSerial board) {
    QPointer<LoadStepCapture> self(this);
    const auto wanted = [&] { return self && capture == _captures; };
    // However the reading ends, the capture learns it is idle (if it still exists).
    ++_readers;
    // A restart during a read leaves two readers, and the first to end takes the count from 2 to 1
    // without a signal. Nothing follows the emit, since a slot may delete the capture.
    struct Idle {
        QPointer<LoadStepCapture> capture;
        ~Idle() {
            if (!capture || --capture->_readers > 0) return;
            emit capture->becameIdle();
        }
    } idle{self};
    // Volts need the board's sensing bits: read once here when no session follows them.
    auto sensing = _voltageManager.ensureSensingKnown();
    const bool known = co_await std::move(sensing);
    // Each wait may outlive the capture or the object, so this test comes before any member is
    // used again.
    if (!wanted()) co_return;
    if (!known) {
        end(VoltageManager::sensingUnknownMessage());
        co_return;
    }
    const auto [first, registers] = block();
    const int volt = _config.voltageAverageRegisterAddress(), hz = _config.frequencyMeasuredRegisterAddress(),
              ex = _config.excitationRegisterAddress();
    while (wanted()) {
        // The pause at the loop's end counts from here: with a 5 ms period and a read done after 2
        // ms it lasts 3 ms, and after a slower read 0.
        const qint64 asked = _clock.monotonicMs();
        auto reading = _repository.readLongWordBlock(first, registers, board);
        const auto read = co_await std::move(reading);
        if (!wanted()) co_return;
        const qint64 at = _clock.monotonicMs();
        if (read.isError()) {
            // A link lost ends the capture; a read that failed on a live link is a gap.
            if (!_repository.checkedBoard() || _repository.checkedBoard()->number != board.number) {
                end(read.error().message());
                co_return;
            }
            // No sample is added for a gap. The loop still goes on to the pause below, so failing
            // reads are paced like good ones.
            ++_failedReads;
        } else {
            const QList<LongWord> &words = read.value();
            // Turns a register address into a word index: with first at 100, address 104 is word
            // 2. For an index past the end value() gives a default word, so a short answer does
            // not read out of bounds.
            const auto word = [&](int address) { return words.value((address - first) / 2); };
            // The sample holds the voltage scaled by the sensing correction, whereas shareRead()
            // below passes on the raw words, as a poller's own read would bring them.
            _samples.append(LoadStepSample{.timeMs = at,
                                           .voltage = _voltageManager.getVoltageValueReadCorrection(word(volt).toDouble()),
                                           .frequency = word(hz).toDouble()});
            // The session's pollers of these addresses take these values for their next reading.
            for (const int address : {volt, hz, ex}) _repository.shareRead(address, word(address));
            emit sampleAdded();
        }
        // Back to the event loop between reads, whatever the link: a board that
        // answers at once (the simulated one) must not hold the window.
        co_await _clock.sleep(std::chrono::milliseconds(std::max<qint64>(0, asked + _minimumPeriodMs - _clock.monotonicMs())));
    }
}

} // namespace orvato
