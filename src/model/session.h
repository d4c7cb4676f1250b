// One recording of a board: voltage, frequency and excitation samples grouped by
// the register they were read from. Used on the UI thread; a finished copy may
// be handed to a writer thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "functional_programming_utils/result.h"
#include "model/load_step.h"

namespace orvato {

struct Sample {
    double value = 0;
    qint64 time = 0; // ms since the Unix epoch

    // {"value":…,"time":…}: the value with the exact number text, "NaN" (a
    // JSON text) for a value that is not finite, so the file stays valid JSON.
    QByteArray toJson() const;
    bool operator==(const Sample &other) const;
};

// Readings of one list further apart than this were not taken over one
// unbroken link (a dropped and recovered link, reads that failed): nothing was
// measured in between, and a chart draws no line across. 8 sampling periods.
inline constexpr qint64 kSampleGapMs = 2000;
inline bool isSampleGap(const Sample &before, const Sample &after) { return after.time - before.time > kSampleGapMs; }

// A load-step test taken while the session was recorded: what it was judged
// against and its readings, their times moved onto the wall clock (ms since the
// Unix epoch) so that they line up with the session's samples.
struct SessionLoadStep {
    PerformanceClass performanceClass;
    double ratedVoltage = 0;
    double ratedFrequency = 0;
    QList<LoadStepSample> samples;
    bool operator==(const SessionLoadStep &) const = default;
};

// One test as the map form and the journal hold it, compact JSON on one line:
// {"class":{"name":N,"voltage":{LIMITS},"frequency":{LIMITS}},"ratedVoltage":V,
//  "ratedFrequency":F,"time":T,"readings":[[MS,VOLTS,HERTZ],...]}
// LIMITS: tolerancePercent, acceptanceDeviationPercent, rejectionDeviationPercent,
// recoverySeconds. T is the first reading's time, MS each reading's ms after it; a
// value that is not finite is a JSON text ("NaN"), as in the samples.
QByteArray loadStepJson(const SessionLoadStep &step);
// Throws std::runtime_error for a text that is not one test.
SessionLoadStep loadStepFromJson(QByteArrayView text);

class Session {
public:
    using SampleLists = QList<std::pair<int, QList<Sample>>>;

    // Starts now (the clock's now, in ms).
    static Session empty(qint64 nowMs);
    // A session read back from the store, lists in file order.
    static Session withSamples(qint64 timeMillis, std::optional<QString> boardName, qint64 durationSecs, SampleLists samples);

    void appendSample(int address, const Sample &sample);

    qint64 timeMillis() const { return _timeMillis; }
    const std::optional<QString> &boardName() const { return _boardName; }
    // The name a session of the board with this serial number carries.
    static QString boardNameOf(quint32 serialNumber) { return QStringLiteral("Orvato-") + QString::number(serialNumber); }
    void setBoardName(QString name) { _boardName = std::move(name); }
    qint64 durationSecs() const { return _durationSecs; }
    void setDurationSecs(qint64 secs) { _durationSecs = secs; }
    // Lists in the order their addresses were first appended.
    const SampleLists &samples() const { return _samples; }
    const QList<Sample> *samplesAt(int address) const;
    qsizetype sampleCount() const;
    // The load-step tests taken during the recording, in the order they ended.
    const QList<SessionLoadStep> &loadSteps() const { return _loadSteps; }
    void appendLoadStep(SessionLoadStep step) { _loadSteps.append(std::move(step)); }

    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(_timeMillis); }
    // boardName (empty when absent), "-", the start in whole seconds. Two
    // recordings of one board started in the same second share it.
    QString uuid() const;
    // The file the store keeps this session in, chosen at its first save so
    // that it names no other session's file; absent before.
    const std::optional<QString> &storedPath() const { return _storedPath; }
    void setStoredPath(QString path) { _storedPath = std::move(path); }

    // The map form as compact JSON: keys "time", "samples", "boardName",
    // "durationSecs" in this order; with load-step tests, "loadSteps":{"tests":[...]}
    // between "samples" and "boardName" (see loadStepJson). Readers that do not
    // know that key skip it, and the listing's summary still finds the file's
    // first and last bytes as it expects: the key's value ends in "}" as "samples" does.
    QByteArray toJson() const;
    // The same text handed to sink piece by piece; stops and returns false when sink does.
    bool writeJson(const std::function<bool(const char *, qsizetype)> &sink) const;
    // The map form read back, lists in the order the text gives them (the CSV
    // column order). Values may also be numeric texts ("231.5", "NaN"); a missing
    // "durationSecs" or a null "boardName" are allowed. Throws
    // std::runtime_error for a text that is not a session.
    static Session fromJson(const QByteArray &text);
    // The same over a buffer that holds at least jsonPadding bytes past size.
    static Session fromJson(const char *data, size_t size, size_t capacity);
    static const size_t jsonPadding;
    Result<QString> toCsv() const;

private:
    qint64 _timeMillis = 0;
    std::optional<QString> _boardName;
    qint64 _durationSecs = 0;
    SampleLists _samples;
    QList<SessionLoadStep> _loadSteps;
    std::optional<QString> _storedPath;
};

// What the archive lists of a stored session: no samples.
struct SessionSummary {
    QString path;
    qint64 timeMillis = 0; // the start, ms since the Unix epoch
    std::optional<QString> boardName;
    qint64 durationSecs = 0;
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(timeMillis); }
    bool operator==(const SessionSummary &) const = default;
};

// The one session being recorded, shared by the recorder, the chart and the store.
class SessionProvider {
public:
    explicit SessionProvider(qint64 nowMs) : _session(std::make_shared<Session>(Session::empty(nowMs))) {}
    const std::shared_ptr<Session> &session() const { return _session; }
    const std::shared_ptr<Session> &newSession(qint64 nowMs) {
        _session = std::make_shared<Session>(Session::empty(nowMs));
        return _session;
    }

private:
    std::shared_ptr<Session> _session;
};

// Exact number text of the map and CSV forms.
QByteArray numberText(double value);
// A number from its text: decimal, "NaN", "Infinity" or "-Infinity"; ok says whether it was one.
double parseNumberText(std::string_view text, bool &ok);

} // namespace orvato
