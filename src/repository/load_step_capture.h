// The load-step test's capture: voltage and frequency read as fast as the link
// answers, one block read a sample (the live values lie in one block of the
// register map), each sample stamped with the monotonic time its answer came.
// The dashboard's pollers of the same addresses take the capture's values
// instead of asking the board again, so the session goes on recording while
// the capture keeps the link. Only reads, and only from the board checked at
// its start. Lives on the UI thread.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

#include <QCoro/QCoroTask>

#include "functional_programming_utils/result.h"
#include "model/board_serial.h"
#include "model/load_step.h"

namespace orvato {

class BoardConfiguration;
class BoardRepository;
class Clock;
class ServiceRegistry;
class VoltageManager;

// The rated values of a test: the board's voltage set point (in volts, with its
// sensing bits) and its frequency setting (50 or 60 Hz), each unless given.
// Only reads, from board.
struct RatedValues {
    double volts = 0;
    double hertz = 0;
};
QCoro::Task<Result<RatedValues>> readRatedValues(ServiceRegistry &registry, BoardSerial board, std::optional<double> volts = std::nullopt,
                                                 std::optional<double> hertz = std::nullopt);

class LoadStepCapture : public QObject {
    Q_OBJECT
public:
    explicit LoadStepCapture(ServiceRegistry &registry, QObject *parent = nullptr);
    ~LoadStepCapture() override;

    // Starts reading from the board checked now. Empty when it started; otherwise why not.
    QString start();
    // Ends the capture after the read under way; the samples stay.
    void stop();
    bool running() const { return _running; }
    // No read of a capture is on its way any more: the capture may go (a read
    // left on the line would come back to nobody).
    bool idle() const { return _readers == 0; }
    // stop(), then until idle().
    QCoro::Task<void> stopAndSettle();

    const QList<LoadStepSample> &samples() const { return _samples; }
    // Why the capture ended by itself (the link lost, the sensing scale unknown); empty otherwise.
    QString failure() const { return _failure; }
    // Reads that failed and left a gap, the link staying up.
    int failedReads() const { return _failedReads; }
    // Samples per second over the capture so far, from their own times.
    double sampleRateHz() const;

    // The first register and the number of registers of the block read each sample.
    std::pair<int, int> block() const;
    // The simulated board answers at once: it is read at most every this often
    // (200 readings a second are plenty to draw and judge its steps), where it
    // would otherwise be read a hundred thousand times a second.
    static constexpr std::chrono::milliseconds kSimulatedBoardPeriod{5};

signals:
    void sampleAdded();
    void becameIdle();
    // Stopped, or ended by itself (failure() says why).
    void finished();

private:
    QCoro::Task<void> run(quint64 capture, BoardSerial board);
    void end(const QString &failure);

    BoardRepository &_repository;
    VoltageManager &_voltageManager;
    const BoardConfiguration &_config;
    Clock &_clock;
    QList<LoadStepSample> _samples;
    QString _failure;
    int _failedReads = 0;
    bool _running = false;
    int _readers = 0; // reading coroutines alive (a stopped one ends after its read)
    qint64 _minimumPeriodMs = 0;
    quint64 _captures = 0; // a stop or a newer start ends the reads of an older capture
};

} // namespace orvato
