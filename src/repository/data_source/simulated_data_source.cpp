/*
 * Answers register reads and writes from one hash keyed by register address, filled during
 * construction. A read first lets updateRegister() refresh that address and then takes what the
 * hash holds; a write goes straight into the hash. The two meet in the generator model: once load
 * steps exist, voltage and frequency are computed at each read from the clock, the set point and
 * the KP, TI and TD entries, so a written tuning shows in the next reading. Until then those two
 * wander with the random walk, as excitation does throughout.
 */
#include "repository/data_source/simulated_data_source.h"

#include "boards/alarm_config_loader.h"
#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "libmodbus/bus_traffic.h"
#include "utils/clock.h"
#include "utils/config_error.h"
#include "utils/environment.h"
#include "utils/logging.h"
#include "utils/random_source.h"
#include "utils/service_registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvato {

Result<Board> simulatedBoard(const Environment &environment) {
    const QString name = environment.simulateBoardName();
    if (const auto board = BoardParse::parseBoard(name)) return Result<Board>::ok(*board);
    return Result<Board>::err(
        ConfigError(EnvironmentImpl::fileName, QStringLiteral("key \"SIMULATE_BOARD\": \"%1\" names no board type").arg(name)).text());
}

SimulatedDataSource::SimulatedDataSource(ServiceRegistry &registry, std::shared_ptr<RandomSource> random, Mode mode)
    : _alarmLoader(registry.get<AlarmConfigLoader>()), _config(registry.get<BoardConfiguration>()), _environment(registry.get<Environment>()),
      _clock(registry.get<Clock>()), _random(random ? std::move(random) : std::make_shared<DefaultRandomSource>()), _traffic(busTrafficOf(registry)),
      _mode(mode), _createdMs(_clock.monotonicMs()) {
    initialize();
}

void SimulatedDataSource::initialize() {
    const Board board = simulatedBoard(_environment).unwrap(); // checked at start-up
    // This assigns the whole table anew, so it must come before the board type is written into it.
    // Calling it again drops earlier writes and sets the serial number afresh.
    initializeFakeCache();
    initializeSwConfigRegister(board);
    initializeSupportedAlarms(board);
}

void SimulatedDataSource::initializeFakeCache() {
    QHash<int, quint32> defaults;
    // A stand-in holds a value for every register of the map from the start; the first entry of an address counts.
    if (_mode == Mode::standIn)
        for (const BoardRegister &reg : _config.boardRegisters())
            if (!defaults.contains(reg.relativeAddress)) defaults.insert(reg.relativeAddress, defaultPattern(reg).value_or(0));
    _fakeCache = {
        {_config.configuration1RegisterAddress(), 0x11185C0Cu},
        {_config.configuration2RegisterAddress(), 0x0000181Au},
        {_config.trimmerVOLTRegisterAddress(), 0x4373AE50u},
        {_config.underFrequencyThresholdRegisterAddress(), 0x3D1EEB83u},
        {_config.startupSetpointLimitationRegisterAddress(), 0x3E4CCCCDu},
        {_config.startupSetpointMaxRateRegisterAddress(), 0x42C80000u},
        {_config.trimmerAMPRegisterAddress(), 0x452D680Bu},
        {_config.trimmerDROOPRegisterAddress(), 0x3D23D70Au},
        {_config.normalVFSlopeRegisterAddress(), 0x3F06832Cu},
        {_config.statusRegisterAddress(), 60u},
    };
    // The fixed entries above win over the map's defaults. In demonstration mode the defaults are
    // empty and this loop adds nothing.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        if (!_fakeCache.contains(it.key())) _fakeCache.insert(it.key(), it.value());
    // One identity: a serial number and firmware registers that stay put.
    setSerialNumber(_mode == Mode::standIn ? kStandInSerialNumber : quint32(100000 + _random->nextInt(900000)));
    const QList<std::pair<QString, quint32>> firmware{{QStringLiteral("FIRMWARE_VERSION"), 312u},
                                                      {QStringLiteral("FIRMWARE_BUILD"), 1048u},
                                                      {QStringLiteral("HARDWARE_REVISION"), 2u},
                                                      {QStringLiteral("BOOTLOADER_VERSION"), 105u}};
    // Matched by name, so the addresses come from the register map: a name the map lacks is
    // skipped, and a default filled in above is overwritten.
    for (const BoardRegister &reg : _config.boardRegisters())
        for (const auto &[name, value] : firmware)
            if (reg.name == name) _fakeCache.insert(reg.relativeAddress, value);
}

void SimulatedDataSource::setSerialNumber(quint32 serial) { _fakeCache[_config.serialNumberRegisterAddress()] = serial; }

// Returns the changed word and stores nothing; the caller puts it in the table.
LongWord SimulatedDataSource::setBoardType(LongWord word, Board board) const {
    const auto bits = BoardUtils::toBitList(board);
    return word.setBit(_config.avrTypeBit1(), bits[0]).setBit(_config.avrTypeBit2(), bits[1]).setBit(_config.avrTypeBit3(), bits[2]);
}

void SimulatedDataSource::initializeSwConfigRegister(Board board) {
    // Built from a zero word, so apart from the three type bits the register starts out clear.
    _fakeCache[_config.softwareConfigRegisterAddress()] = setBoardType(LongWord::fromUInt(0), board).toUInt();
}

void SimulatedDataSource::initializeSupportedAlarms(Board board) {
    const auto supported = _alarmLoader.getSupported(board);
    if (supported.is_err()) {
        // The simulation then raises no alarm; it must not stop a session.
        logError(lcBoard, supported.error());
        return;
    }
    QList<qint64> keys;
    for (const Alarm &a : supported.value()) keys << a.key;
    _supportedAlarmKeys = keys;
}

qint64 SimulatedDataSource::getRandomAlarm() {
    // Covers both a list that failed to load and an empty one, for which there is no index to
    // draw.
    if (!_supportedAlarmKeys || _supportedAlarmKeys->isEmpty()) return 0;
    return _supportedAlarmKeys->at(_random->nextInt(int(_supportedAlarmKeys->size())));
}

int SimulatedDataSource::stepsDue(int address) {
    if (_mode == Mode::demonstration) return 1;
    // After a long quiet spell the walk has long forgotten where it was: a bounded catch-up is as good.
    constexpr qint64 kMostSteps = 1000;
    const qint64 now = _clock.monotonicMs();
    auto until = _walkedUntilMs.find(address);
    if (until == _walkedUntilMs.end()) until = _walkedUntilMs.insert(address, _createdMs);
    // Whole steps are taken and the remainder is kept for the next read. With the last move at
    // 1000 ms and now at 1620 ms, 620 / 250 gives 2 steps and the mark moves to 1500, not 1620;
    // otherwise frequent reads would lose time and slow the walk. Beyond 1000 steps the mark jumps
    // to now and the rest is dropped.
    const qint64 due = (now - *until) / kWalkStepMs;
    *until = due > kMostSteps ? now : *until + due * kWalkStepMs;
    return int(std::clamp<qint64>(due, 0, kMostSteps));
}

// The position lives in the caller's member, not in the table. The table entry is rewritten even
// when no step is taken, so a value written to a walking register lasts until its next read.
void SimulatedDataSource::walk(int address, int &value, const Walk &w) {
    for (int n = stepsDue(address); n > 0; --n) {
        if (_random->nextDouble() >= w.probability) continue;
        // For voltage the band is 183 to 275: at 270 a step of +9 would reach 279, so it is taken
        // as -9 and gives 261.
        const int step = _random->nextInt(20) - 10;
        // Turned back at the edge, so the value stays plausible however long the walk.
        const int next = std::abs(value + step - w.nominal) <= w.span ? value + step : value - step;
        // With the spans in use a turned step already lands inside the band; the clamp keeps the
        // bound for a span narrower than a step.
        value = std::clamp(next, w.nominal - w.span, w.nominal + w.span);
    }
    _fakeCache[address] = LongWord::fromDouble(double(value)).toUInt();
}

void SimulatedDataSource::setLoadPercent(double percent) { _generator.setLoad(_clock.monotonicMs(), percent); }

void SimulatedDataSource::planLoadSteps(const QList<std::pair<double, double>> &steps) {
    // Seconds become milliseconds after creation: 2.5 s with creation at 10000 gives 12500. The
    // steps may lie in the future, yet updateRegister() asks just whether steps exist, so the
    // random walk of voltage and frequency ends as soon as a plan is made.
    for (const auto &[seconds, percent] : steps) _generator.setLoad(_createdMs + qint64(std::llround(seconds * 1000)), percent);
}

double SimulatedDataSource::loadPercent() const { return _generator.loadPercentAt(_clock.monotonicMs()); }

LoopTuning SimulatedDataSource::tuning() const {
    // Reads the table directly, without updateRegister(), so asking for the tuning moves nothing.
    // Each part falls back by itself: with 8 in KP and 0 in TI the result has kp 8 and ti 0.48.
    const auto floatAt = [this](int address, double fallback) {
        const auto it = _fakeCache.constFind(address);
        const double v = it == _fakeCache.constEnd() ? fallback : LongWord::fromUInt(*it).toDouble();
        return std::isfinite(v) && v > 0 && v < 1000 ? v : fallback;
    };
    const LoopTuning middle;
    return LoopTuning{.kp = floatAt(_config.kpRegisterAddress(), middle.kp),
                      .ti = floatAt(_config.tiRegisterAddress(), middle.ti),
                      .td = floatAt(_config.tdRegisterAddress(), middle.td)};
}

double SimulatedDataSource::setPointVolts() const {
    const auto it = _fakeCache.constFind(_config.trimmerVOLTRegisterAddress());
    // A missing entry becomes 0, which fails the range test below and so gives the nominal 229.
    const double v = it == _fakeCache.constEnd() ? 0 : LongWord::fromUInt(*it).toDouble();
    return std::isfinite(v) && v >= 50 && v <= 500 ? v : double(kVoltageWalk.nominal);
}

void SimulatedDataSource::updateRegister(int address) {
    // A generator under load answers as its model says, at this moment.
    const bool modelled = _generator.hasSteps();
    if (modelled && address == _config.voltageAverageRegisterAddress())
        _fakeCache[address] = LongWord::fromDouble(_generator.voltageAt(_clock.monotonicMs(), setPointVolts(), tuning())).toUInt();
    if (modelled && address == _config.frequencyMeasuredRegisterAddress())
        _fakeCache[address] = LongWord::fromDouble(_generator.frequencyAt(_clock.monotonicMs(), double(kFrequencyWalk.nominal))).toUInt();
    if (!modelled && address == _config.voltageAverageRegisterAddress()) walk(address, _voltage, kVoltageWalk);
    if (!modelled && address == _config.frequencyMeasuredRegisterAddress()) walk(address, _frequency, kFrequencyWalk);
    // Excitation is not part of the generator model, so it keeps walking under load too.
    if (address == _config.excitationRegisterAddress()) walk(address, _excitation, kExcitationWalk);
    // A stand-in's other registers hold what they hold.
    if (_mode == Mode::standIn) return;
    if (address == _config.alarmLogStartingIndexRegisterAddress()) _fakeCache[address] = quint32(_random->nextInt(64));
    // The second draw can give 150 as well, so with even draws about 92 reads in 100 show 150 and
    // the rest 151 to 154.
    if (address == _config.alarmsRegisterAddress()) _fakeCache[address] = _random->nextDouble() > 0.1 ? 150u : quint32(150 + _random->nextInt(5));
    if (address >= _config.alarmLogStartingRegisterAddress() && address <= _config.alarmLogEndingRegisterAddress()) {
        qint64 value = 0;
        // About three reads in ten leave 0. Otherwise one key is stored or, four times in five,
        // the sum of two draws, which may be the same key twice.
        if (_random->nextDouble() > 0.3) {
            value = getRandomAlarm();
            if (_random->nextDouble() > 0.2) value += getRandomAlarm();
        }
        _fakeCache[address] = quint32(value);
    }
    if (address >= _config.alarmLogDurationStartingRegisterAddress() && address <= _config.alarmLogDurationEndingRegisterAddress())
        _fakeCache[address] = quint32(_random->nextInt(300));
    if (address >= _config.alarmLogStatisticStartingRegisterAddress() && address <= _config.alarmLogStatisticEndingRegisterAddress()) {
        quint32 value = quint32(2 + _random->nextInt(200));
        // Addresses divisible by 4 keep their value of 2 to 201; the others drop to 0 about one
        // time in five.
        if (address % 4 != 0 && _random->nextDouble() < 0.2) value = 0;
        _fakeCache[address] = value;
    }
}

// The refresh has to come before the lookup, or the caller would get the previous reading. The
// fallback for an unknown address is not stored, so a demonstration board draws again at the next
// read.
quint32 SimulatedDataSource::valueAt(int address) {
    updateRegister(address);
    auto it = _fakeCache.constFind(address);
    if (it != _fakeCache.constEnd()) return *it;
    // Between the map's entries a stand-in reads 0 as steadily.
    return _mode == Mode::standIn ? 0u : quint32(_random->nextInt(200));
}

QCoro::Task<BoardResult<Unit>> SimulatedDataSource::connect() {
    // There is no link to open; the traffic log, when there is one, is just told that a link
    // starts.
    if (_traffic) _traffic->startLink();
    co_return Unit{};
}

QCoro::Task<void> SimulatedDataSource::disconnect() { co_return; }

QCoro::Task<BoardResult<QList<quint32>>> SimulatedDataSource::readUint32List(int address, int count) {
    const auto start = std::chrono::steady_clock::now();
    QList<quint32> values;
    // Long reads (alarm log, statistics, monitor) get one drifting value per long word.
    const int words = count <= 2 ? 1 : count / 2;
    // Registers are 16 bits wide and a value takes two, so a count of 6 gives three values, at
    // address, address + 2 and address + 4. An odd count above 2 loses its last register (5 gives
    // two values), and a count of 2 or less gives one value.
    values.reserve(words);
    for (int i = 0; i < words; ++i) values.append(valueAt(address + 2 * i));
    if (_traffic) _traffic->record(TrafficLink::simulated, TrafficFunction::read, address, count, TrafficOutcome::answered, 0, start);
    co_return values;
}

QCoro::Task<BoardResult<Unit>> SimulatedDataSource::writeUint32(int address, quint32 value) {
    const auto start = std::chrono::steady_clock::now();
    // Does the same as store(), but the write is also recorded in the traffic log. Registers that
    // updateRegister() recomputes replace the written value at their next read; the others keep
    // it.
    _fakeCache[address] = value;
    if (_traffic) _traffic->record(TrafficLink::simulated, TrafficFunction::write, address, 2, TrafficOutcome::answered, 0, start);
    co_return Unit{};
}

} // namespace orvato
