/*
 * Turns the recording of a board into JSON or CSV text and rebuilds it from the JSON. Samples sit
 * in one list per address, and the order of those lists carries through to the JSON keys and the
 * CSV columns. writeJson hands the text to a sink in pieces and toJson gathers the same pieces in
 * memory; fromJson walks the text once, forward only, so a value has to be read where it is met.
 * Load-step tests are written by loadStepJson and read by readLoadStep, which serves both whole
 * sessions and single tests. Texts that do not parse end in std::runtime_error.
 */
#include "model/session.h"

#include "utils/csv.h"
#include "utils/formatter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace orvato {

// writeShortestDouble returns the end of what it wrote, and the length comes from that pointer,
// not from a terminator.
QByteArray numberText(double value) {
    char buf[48];
    return QByteArray(buf, writeShortestDouble(buf, value) - buf);
}

// The three words are matched first, spelled exactly as shown; other text goes to from_chars,
// which ignores the locale. On failure ok is false and the returned number means nothing, so
// callers test ok first.
double parseNumberText(std::string_view text, bool &ok) {
    ok = true;
    if (text == "NaN") return std::nan("");
    if (text == "Infinity") return INFINITY;
    if (text == "-Infinity") return -INFINITY;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be used up: "12.5x" stops at the x and is refused, as are an empty
    // text and a number too large for a double.
    ok = r.ec == std::errc() && r.ptr == text.data() + text.size();
    return v;
}

namespace {

// {"value":…,"time":…} written straight into a buffer: the map form of a long
// session is millions of these, and the final rewrite must stay short.
char *writeSample(char *p, const Sample &s) {
    // sizeof counts the closing NUL of the literals, hence the "- 1" in the copies below. The
    // caller provides the room: 9 and 8 bytes of keys, 2 quotes, up to 20 for the time and the
    // closing brace come on top of the number text, 88 bytes if that text filled the 48 numberText
    // allows it.
    static constexpr char head[] = "{\"value\":";
    static constexpr char mid[] = ",\"time\":";
    p = std::copy(head, head + sizeof head - 1, p);
    // JSON has no literal for NaN or the infinities, so these are written as strings.
    const bool quoted = !std::isfinite(s.value);
    if (quoted) *p++ = '"';
    p = writeShortestDouble(p, s.value);
    if (quoted) *p++ = '"';
    p = std::copy(mid, mid + sizeof mid - 1, p);
    p = std::to_chars(p, p + 24, s.time).ptr;
    *p++ = '}';
    return p;
}

// A value as the map form writes it: the exact number text, quoted when not finite.
QByteArray valueJson(double v) {
    const QByteArray text = numberText(v);
    return std::isfinite(v) ? text : '"' + text + '"';
}

// A value written by valueJson.
double readValue(simdjson::ondemand::value v) {
    double number = 0;
    // A failed get_double leaves the value unread, so the same value can still be taken as a
    // string. Anything that is neither a number nor a string makes get_string throw.
    if (!v.get_double().get(number)) return number;
    bool ok = false;
    const double value = parseNumberText(std::string_view(v.get_string()), ok);
    if (!ok) throw std::runtime_error("a value is not a number");
    return value;
}

QByteArray limitsJson(const QuantityLimits &l) {
    return "{\"tolerancePercent\":" + valueJson(l.tolerancePercent) + ",\"acceptanceDeviationPercent\":" + valueJson(l.acceptanceDeviationPercent) +
           ",\"rejectionDeviationPercent\":" + valueJson(l.rejectionDeviationPercent) + ",\"recoverySeconds\":" + valueJson(l.recoverySeconds) + '}';
}

QuantityLimits readLimits(simdjson::ondemand::value v) {
    QuantityLimits l;
    int found = 0;
    for (auto field : v.get_object()) {
        const std::string_view key = field.unescaped_key();
        // The key picks the member to fill, so the limits may come in any order. A key that is not
        // one of the four gives null and its value is passed over.
        double *into = key == "tolerancePercent"             ? &l.tolerancePercent
                       : key == "acceptanceDeviationPercent" ? &l.acceptanceDeviationPercent
                       : key == "rejectionDeviationPercent"  ? &l.rejectionDeviationPercent
                       : key == "recoverySeconds"            ? &l.recoverySeconds
                                                             : nullptr;
        if (!into) continue;
        *into = readValue(field.value());
        ++found;
    }
    if (found != 4) throw std::runtime_error("a load-step class lacks a limit");
    return l;
}

// QJsonDocument takes an array or object at the top, so the text is wrapped in an array for
// escaping and the two brackets are cut off again: A"B becomes ["A\"B"], then "A\"B".
QByteArray jsonString(const QString &text) { return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1); }

// Reads one test with its keys in any order. "time" may follow "readings", so the offsets are kept
// apart and turned into wall-clock times only after the walk. The flags tell a key that was absent
// from one whose value equals the default.
SessionLoadStep readLoadStep(simdjson::ondemand::value v) {
    SessionLoadStep step;
    std::optional<int64_t> first;
    // Offsets as written, until the first reading's time is known.
    QList<int64_t> offsets;
    bool hasClass = false, hasVoltage = false, hasFrequency = false, hasReadings = false;
    for (auto field : v.get_object()) {
        const std::string_view key = field.unescaped_key();
        simdjson::ondemand::value value = field.value();
        if (key == "class") {
            hasClass = true;
            bool named = false, volts = false, hertz = false;
            for (auto part : value.get_object()) {
                const std::string_view partKey = part.unescaped_key();
                if (partKey == "name") {
                    step.performanceClass.name = QString::fromUtf8(std::string(std::string_view(part.value().get_string())));
                    named = true;
                } else if (partKey == "voltage") {
                    step.performanceClass.voltage = readLimits(part.value());
                    volts = true;
                } else if (partKey == "frequency") {
                    step.performanceClass.frequency = readLimits(part.value());
                    hertz = true;
                }
            }
            if (!named || !volts || !hertz) throw std::runtime_error("a load-step class is not whole");
        } else if (key == "ratedVoltage") {
            step.ratedVoltage = readValue(value);
            hasVoltage = true;
        } else if (key == "ratedFrequency") {
            step.ratedFrequency = readValue(value);
            hasFrequency = true;
        } else if (key == "time") {
            first = int64_t(value.get_int64());
        } else if (key == "readings") {
            hasReadings = true;
            for (auto element : value.get_array()) {
                // [ms after the first, volts, hertz], each consumed in turn.
                LoadStepSample s;
                int count = 0;
                for (auto item : element.get_array()) {
                    simdjson::ondemand::value x = item.value();
                    // The offset goes to offsets while the other two values go to s. A row that
                    // does not have exactly three values throws, so offsets[i] and step.samples[i]
                    // belong to the same reading.
                    if (count == 0) offsets.append(int64_t(x.get_int64()));
                    else if (count == 1) s.voltage = readValue(x);
                    else if (count == 2) s.frequency = readValue(x);
                    else throw std::runtime_error("a load-step reading has more than three values");
                    ++count;
                }
                if (count != 3) throw std::runtime_error("a load-step reading lacks a value");
                step.samples.append(s);
            }
        }
    }
    // "time" is required even when there are no readings; loadStepJson writes 0 for it then.
    if (!hasClass || !hasVoltage || !hasFrequency || !hasReadings || !first) throw std::runtime_error("a load-step test is not whole");
    for (qsizetype i = 0; i < step.samples.size(); ++i) {
        // Each time, and its distance from the first, must be a number of ms the writer can give again.
        qint64 at = 0, since = 0;
        // Two sums can overflow. With time 0 and offsets -5 and 9223372036854775807 both times
        // fit, but their distance does not, and loadStepJson would have to write that distance. It
        // is measured from the first reading's own time, already set at i = 0, because the first
        // offset need not be 0.
        if (__builtin_add_overflow(*first, offsets[i], &at) || (i > 0 && __builtin_sub_overflow(at, step.samples.first().timeMs, &since)))
            throw std::runtime_error("a load-step reading's time is out of range");
        step.samples[i].timeMs = at;
    }
    return step;
}

} // namespace

// Times are written relative to the first reading: 1000 and 1250 become "time":1000 with offsets 0
// and 250, and readLoadStep adds them up again. A test without readings gives "time":0 and an
// empty array.
QByteArray loadStepJson(const SessionLoadStep &step) {
    const PerformanceClass &k = step.performanceClass;
    const qint64 first = step.samples.isEmpty() ? 0 : step.samples.first().timeMs;
    QByteArray out = "{\"class\":{\"name\":" + jsonString(k.name) + ",\"voltage\":" + limitsJson(k.voltage) + ",\"frequency\":" +
                     limitsJson(k.frequency) + "},\"ratedVoltage\":" + valueJson(step.ratedVoltage) + ",\"ratedFrequency\":" +
                     valueJson(step.ratedFrequency) + ",\"time\":" + QByteArray::number(first) + ",\"readings\":[";
    // 32 bytes a reading is only an estimate to save reallocations; longer texts still fit, as the
    // array grows.
    out.reserve(out.size() + step.samples.size() * 32 + 2);
    for (qsizetype i = 0; i < step.samples.size(); ++i) {
        const LoadStepSample &s = step.samples[i];
        if (i) out += ',';
        out += '[' + QByteArray::number(s.timeMs - first) + ',' + valueJson(s.voltage) + ',' + valueJson(s.frequency) + ']';
    }
    return out + "]}";
}

SessionLoadStep loadStepFromJson(QByteArrayView text) {
    try {
        // simdjson may read some bytes past the end of its input, so the text is copied into a
        // padded buffer. That buffer has to outlive doc, which points into it.
        const simdjson::padded_string padded(text.constData(), size_t(text.size()));
        static thread_local simdjson::ondemand::parser parser;
        simdjson::ondemand::document doc = parser.iterate(padded);
        SessionLoadStep step = readLoadStep(doc.get_value());
        // On-demand parsing stops after the value it was asked for and would not notice what
        // follows. OUT_OF_BOUNDS means no token is left; trailing white space does not count as
        // one.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) throw std::runtime_error("text follows the load-step test");
        return step;
    } catch (const simdjson::simdjson_error &e) {
        // simdjson_error is not a std::runtime_error, so it is converted to the one type callers
        // catch. The runtime_errors thrown by readLoadStep pass through unchanged.
        throw std::runtime_error(std::string("not a load-step test: ") + e.what());
    }
}

QByteArray Sample::toJson() const {
    char buf[96];
    return QByteArray(buf, writeSample(buf, *this) - buf);
}

// NaN differs from itself, so without the second test a sample holding NaN would not equal its own
// copy.
bool Sample::operator==(const Sample &other) const {
    const bool sameValue = value == other.value || (std::isnan(value) && std::isnan(other.value));
    return sameValue && time == other.time;
}

Session Session::empty(qint64 nowMs) {
    Session s;
    s._timeMillis = nowMs;
    return s;
}

// Takes the lists as they are, neither merged nor sorted. Load-step tests and the stored path
// start out empty; fromJson adds the tests afterwards.
Session Session::withSamples(qint64 timeMillis, std::optional<QString> boardName, qint64 durationSecs, SampleLists samples) {
    Session s;
    s._timeMillis = timeMillis;
    s._boardName = std::move(boardName);
    s._durationSecs = durationSecs;
    s._samples = std::move(samples);
    return s;
}

// Searches the lists one by one, and an unknown address gets a new list at the end, which keeps
// the order of first appearance. Times are not checked or sorted.
void Session::appendSample(int address, const Sample &sample) {
    for (auto &[a, list] : _samples) {
        if (a == address) {
            list.append(sample);
            return;
        }
    }
    _samples.append({address, QList<Sample>{sample}});
}

// Null means there is no list for the address, which differs from an empty list. The pointer
// refers into the session and must not be kept across appendSample, which may move the lists.
const QList<Sample> *Session::samplesAt(int address) const {
    for (const auto &[a, list] : _samples)
        if (a == address) return &list;
    return nullptr;
}

qsizetype Session::sampleCount() const {
    qsizetype n = 0;
    for (const auto &entry : _samples) n += entry.second.size();
    return n;
}

// Dropping the last three digits turns milliseconds into whole seconds: 1700000000123 with the
// name "Orvato-7" gives "Orvato-7-1700000000".
QString Session::uuid() const {
    QString millis = QString::number(_timeMillis);
    millis.chop(3);
    return _boardName.value_or(QString()) + QLatin1Char('-') + millis;
}

// The pieces have to be joined in the order given, and a piece may be empty. After a false return
// the sink holds a text that was cut short.
bool Session::writeJson(const std::function<bool(const char *, qsizetype)> &sink) const {
    // Built in a small reused buffer and handed over as it fills: a day of
    // samples is tens of megabytes, which are never held in memory at once.
    constexpr qsizetype chunk = 1 << 20;
    // The fill level is tested after a sample is written, so a sample begun just below chunk runs
    // into this extra room. It has to grow with the longest text writeSample can produce.
    constexpr qsizetype slack = 128;
    std::unique_ptr<char[]> buffer(new char[chunk + slack]);
    char *const begin = buffer.get();
    char *p = begin;
    // Copies without a bounds check, so it is meant for short fixed pieces; texts of unknown
    // length, such as a test or the name, go to sink directly.
    auto put = [&p](const QByteArray &text) { p = std::copy(text.cbegin(), text.cend(), p); };
    auto drain = [&]() {
        const bool ok = sink(begin, p - begin);
        p = begin;
        return ok;
    };
    put("{\"time\":" + QByteArray::number(_timeMillis) + ",\"samples\":{");
    bool firstList = true;
    for (const auto &[address, list] : _samples) {
        if (!firstList) *p++ = ',';
        firstList = false;
        put('"' + QByteArray::number(address) + "\":[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) *p++ = ',';
            p = writeSample(p, list[i]);
            if (p - begin >= chunk && !drain()) return false;
        }
        *p++ = ']';
    }
    *p++ = '}';
    if (!_loadSteps.isEmpty()) {
        // One test's text at a time: a capture is minutes at most, not a day.
        put(",\"loadSteps\":{\"tests\":[");
        for (qsizetype i = 0; i < _loadSteps.size(); ++i) {
            const QByteArray test = (i ? "," : "") + loadStepJson(_loadSteps[i]);
            // The buffer is handed over first, since the test bypasses it and would otherwise
            // arrive ahead of the text that precedes it. The board name below follows the same
            // order.
            if (!drain() || !sink(test.constData(), test.size())) return false;
        }
        put("]}");
    }
    put(",\"boardName\":");
    if (p - begin >= chunk && !drain()) return false;
    if (_boardName) {
        // The name is the only text of the map form: escaped by the JSON writer.
        const QByteArray name = QJsonDocument(QJsonArray{*_boardName}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        if (!drain() || !sink(name.constData(), name.size())) return false;
    } else {
        put("null");
    }
    put(",\"durationSecs\":" + QByteArray::number(_durationSecs) + '}');
    return drain();
}

// Holds the whole text in memory, unlike writeJson. The reserve is an estimate, and writeJson's
// result can be ignored because this sink does not refuse a piece.
QByteArray Session::toJson() const {
    QByteArray out;
    out.reserve(128 + sampleCount() * 56);
    writeJson([&out](const char *data, qsizetype size) {
        out.append(data, size);
        return true;
    });
    return out;
}

const size_t Session::jsonPadding = simdjson::SIMDJSON_PADDING;

// Copies the text to gain the padding; a caller whose buffer already has it can use the other
// overload and spare that copy.
Session Session::fromJson(const QByteArray &text) {
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    return fromJson(padded.data(), padded.size(), padded.size() + jsonPadding);
}

Session Session::fromJson(const char *data, size_t size, size_t capacity) {
    try {
        // On-demand parsing walks the text once, in its own order, which keeps
        // the order of the lists. One parser per thread: its buffers are reused.
        static thread_local simdjson::ondemand::parser parser;
        simdjson::ondemand::document doc = parser.iterate(data, size, capacity);
        simdjson::ondemand::object root = doc.get_object();
        // Optional, so that an absent "time" can be told from a start at 0. The check waits until
        // after the loop because the keys may come in any order.
        std::optional<int64_t> time;
        std::optional<QString> name;
        int64_t duration = 0;
        bool hasSamples = false;
        SampleLists lists;
        QList<SessionLoadStep> loadSteps;
        for (auto field : root) {
            const std::string_view key = field.unescaped_key();
            simdjson::ondemand::value v = field.value();
            if (key == "time") {
                time = int64_t(v.get_int64());
            } else if (key == "boardName") {
                if (!v.is_null()) name = QString::fromUtf8(std::string(std::string_view(v.get_string())));
            } else if (key == "durationSecs") {
                // A null or absent duration leaves 0. A value that is not an integer throws.
                if (!v.is_null()) duration = v.get_int64();
            } else if (key == "loadSteps") {
                for (auto part : v.get_object())
                    if (std::string_view(part.unescaped_key()) == "tests")
                        for (auto test : part.value().get_array()) loadSteps.append(readLoadStep(test.value()));
            } else if (key == "samples") {
                hasSamples = true;
                for (auto list : v.get_object()) {
                    const std::string_view addressText = list.unescaped_key();
                    int address = 0;
                    const auto r = std::from_chars(addressText.data(), addressText.data() + addressText.size(), address);
                    // The key has to be a decimal int from end to end: "12a", an empty key or a
                    // number beyond the range of int is refused.
                    if (r.ec != std::errc() || r.ptr != addressText.data() + addressText.size()) throw std::runtime_error("a sample address is not a decimal number");
                    // No room reserved ahead: a text of many empty lists would
                    // otherwise hold far more memory than its own size.
                    QList<Sample> samples;
                    for (auto element : list.value().get_array()) {
                        // Keys looked up by name in either order; in the order the
                        // program writes them each lookup is a single step forward.
                        simdjson::ondemand::object object = element.get_object();
                        Sample sample;
                        simdjson::ondemand::value sv = object.find_field_unordered("value");
                        double number = 0;
                        // The value is read before "time" is looked up, because that lookup moves
                        // the parser on and sv could no longer be used.
                        if (!sv.get_double().get(number)) {
                            sample.value = number;
                        } else {
                            bool ok = false;
                            sample.value = parseNumberText(std::string_view(sv.get_string()), ok);
                            if (!ok) throw std::runtime_error("a sample value is not a number");
                        }
                        sample.time = object.find_field_unordered("time").get_int64();
                        samples.append(sample);
                    }
                    // An address that occurs twice in the text gives two lists; samplesAt and
                    // appendSample then use the first.
                    lists.append({address, std::move(samples)});
                }
            }
        }
        // Text after the session's closing brace: two texts run together, or garbage.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) throw std::runtime_error("text follows the session");
        if (!time) throw std::runtime_error("time is not an integer");
        if (!hasSamples) throw std::runtime_error("samples is missing");
        Session session = withSamples(*time, name, duration, std::move(lists));
        session._loadSteps = std::move(loadSteps);
        return session;
    } catch (const simdjson::simdjson_error &e) {
        throw std::runtime_error(std::string("not a session: ") + e.what());
    }
}

// One column per list and one row per second, holding the first sample of that second. With list A
// at 1000, 1250 and 2000 ms and list B at 2500 and 3000 ms, row 1.0 has A's first sample and NaN,
// row 2.0 has A at 2000 and B at 2500, and row 3.0 has NaN and B at 3000. Load-step tests are not
// included.
Result<QString> Session::toCsv() const {
    return Result<QString>::from_unsafe_fn([this] {
        QList<QStringList> rows;
        QStringList header{QStringLiteral("Timestamp(s)")};
        for (const auto &entry : _samples) header << QStringLiteral("Contents of register ") + QString::number(entry.first);
        rows << header;

        // Seconds in the order first met, walking the lists one after the other.
        QList<qint64> seconds;
        // Used as a set; the bool carries nothing. The separate list is needed because a QHash has
        // no dependable order.
        QHash<qint64, bool> seen;
        QList<QHash<qint64, double>> firstInSecond;
        for (const auto &entry : _samples) {
            QHash<qint64, double> first;
            for (const Sample &s : entry.second) {
                // floor rounds down on both sides of the epoch: -1 ms falls in second -1, where
                // integer division would give 0.
                const qint64 t = qint64(std::floor(double(s.time) / 1000.0));
                if (!seen.contains(t)) {
                    seen.insert(t, true);
                    seconds << t;
                }
                if (!first.contains(t)) first.insert(t, s.value);
            }
            // Added even when the list is empty, so that the columns stay aligned with the header.
            firstInSecond << first;
        }
        for (qint64 t : seconds) {
            QStringList row{QString::number(t) + QStringLiteral(".0")};
            for (const auto &column : firstInSecond) {
                auto it = column.constFind(t);
                row << (it == column.constEnd() ? QStringLiteral("NaN") : QString::fromLatin1(numberText(*it)));
            }
            rows << row;
        }
        return CsvWriter{}.convert(rows);
    });
}

} // namespace orvato
