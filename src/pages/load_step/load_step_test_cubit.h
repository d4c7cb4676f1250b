// The "Load step test" page's state: the class the customer ordered, the rated
// values (the board's, or typed), the capture while it runs with the steps
// found so far, and afterwards each step's figures and the verdict in words.
// On the simulated board, its generator's load. The latest result is kept for
// the commissioning report (LoadStepResults). Only reads the board. UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <tuple>

#include "model/load_step.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"
#include "repository/load_step_capture.h"

namespace orvato {

struct LoadStepTestState {
    Q_GADGET
    QML_VALUE_TYPE(loadStepTestState)
    Q_PROPERTY(bool capturing MEMBER capturing CONSTANT)
    Q_PROPERTY(QList<QString> classNames MEMBER classNames CONSTANT)
    Q_PROPERTY(int classIndex MEMBER classIndex CONSTANT)
    Q_PROPERTY(QString className MEMBER className CONSTANT)
    Q_PROPERTY(QString classText MEMBER classText CONSTANT)
    Q_PROPERTY(QString ratedVoltageText MEMBER ratedVoltageText CONSTANT)
    Q_PROPERTY(QString ratedFrequencyText MEMBER ratedFrequencyText CONSTANT)
    Q_PROPERTY(QString ratedNote MEMBER ratedNote CONSTANT)
    Q_PROPERTY(int sampleCount MEMBER sampleCount CONSTANT)
    Q_PROPERTY(QString sampleRateText MEMBER sampleRateText CONSTANT)
    Q_PROPERTY(bool hasResult MEMBER hasResult CONSTANT)
    Q_PROPERTY(bool passed MEMBER passed CONSTANT)
    Q_PROPERTY(QString verdictText MEMBER verdictText CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(bool simulated MEMBER simulated CONSTANT)
    Q_PROPERTY(int simulatedLoad MEMBER simulatedLoad CONSTANT)
public:
    bool capturing = false;
    QList<QString> classNames;
    int classIndex = -1;
    QString className;
    QString classText; // the class's limits in a line
    QString ratedVoltageText;   // as typed, or the board's
    QString ratedFrequencyText;
    QString ratedNote;          // where the rated values come from, or why they are not known
    int sampleCount = 0;
    QString sampleRateText;
    bool hasResult = false;     // a capture ended: the rows and the verdict are its
    bool passed = false;
    QString verdictText;
    QString error;
    bool simulated = false;
    int simulatedLoad = 0;
    bool operator==(const LoadStepTestState &) const = default;
};

class LoadStepTestCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::LoadStepTestState state READ state NOTIFY stateChanged)
    // One row a step: number, startText, kind, voltageText, voltageRecovery,
    // frequencyText, frequencyRecovery, passed, verdict (its word).
    Q_PROPERTY(orvato::RowsModel *steps READ steps CONSTANT)
public:
    explicit LoadStepTestCubit(QObject *parent = nullptr);
    LoadStepTestCubit(ServiceRegistry &registry, QObject *parent);
    ~LoadStepTestCubit() override;

    const LoadStepTestState &state() const { return _state.get(); }
    RowsModel *steps() { return &_rows; }
    const QList<LoadStepSample> &samples() const { return _capture.samples(); }
    // The analysis shown: the capture's so far, or its final one.
    const std::optional<LoadStepAnalysis> &analysis() const { return _analysis; }
    // The class chosen, with its limits.
    std::optional<PerformanceClass> performanceClass() const;
    double ratedVoltage() const { return _ratedVolts; }
    double ratedFrequency() const { return _ratedHertz; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void chooseClass(const QString &name);
    // Typed rated values; an empty text takes the board's again.
    Q_INVOKABLE void setRatedVoltage(const QString &text);
    Q_INVOKABLE void setRatedFrequency(const QString &text);
    // The simulated generator's load, 0 to 100 %.
    Q_INVOKABLE void setSimulatedLoad(int percent);
    // The capture's readings as CSV (loadStepSamplesCsv), saved where the user
    // picks (the storage folder and the share sheet on a phone); why not in error.
    Q_INVOKABLE QCoro::Task<Result<Unit>> exportReadings();
    void close() override;

signals:
    // New readings or a new analysis: the charts draw again.
    void samplesChanged();

private:
    void readBoardsRatedValues();
    void refresh(bool final);
    // The test just ended into the session recorded now, when it is this board's.
    void keepInSession(const PerformanceClass &k);
    void scheduleRefresh();
    std::optional<double> typed(const QString &text, const QString &what, double min, double max);

    LoadStepCapture _capture;
    QList<PerformanceClass> _classes;
    std::optional<LoadStepAnalysis> _analysis;
    // The capture's steps followed as it grows, for the rated values and class it was made for.
    std::optional<LiveLoadStepAnalysis> _live;
    std::tuple<double, double, PerformanceClass> _liveOf;
    double _ratedVolts = 0, _ratedHertz = 0;          // in force: typed, else the board's
    double _boardVolts = 0, _boardHertz = 0;          // as read from the board (0: not read)
    std::optional<double> _typedVolts, _typedHertz;
    std::optional<BoardSerial> _board; // the board the capture reads
    bool _refreshScheduled = false;
    Published<LoadStepTestState> _state{this};
    RowsModel _rows{{"number", "startText", "kind", "voltageText", "voltageRecovery", "frequencyText", "frequencyRecovery", "passed", "verdict"}};
};

} // namespace orvato
