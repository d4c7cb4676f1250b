#include "repository/session_repository.h"

#include "repository/file_repository.h"
#include "utils/logging.h"
#include "utils/off_ui_thread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h> // huge pages for large files, where the system offers them
#endif

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <future>

namespace orvato {

struct SessionRepository::Pending {
    Session mirror;
    QString path;
    QFile journal;
    qint64 fileBytes = 0;
    qint64 journalBytes = 0;
    bool checkpointed = false;
};

namespace {

void saveError(const QString &text) { logError(lcSession, QStringLiteral("[SessionRepository][save]: error saving session ") + text); }

// The map form streamed into a new file that then replaces the old one.
Result<QString> rewrite(const QString &path, const Session &session, qint64 &size) {
    return FileRepository::writeAtomically(path, [&session, &size](QIODevice &file) {
        return session.writeJson([&file, &size](const char *data, qsizetype n) {
            size += n;
            return file.write(data, n) == n;
        });
    });
}

} // namespace

SessionRepository::SessionRepository() : _pending(std::make_shared<QHash<QString, std::shared_ptr<Pending>>>()) {}

SessionRepository::~SessionRepository() = default;

QString SessionRepository::sessionPath(const Session &session) { return FileRepository::localPath() + QLatin1Char('/') + session.uuid() + QStringLiteral(".json"); }

QString SessionRepository::journalPath(const QString &sessionPath) {
    QString p = sessionPath;
    if (p.endsWith(QLatin1String(".json"))) p.chop(5);
    return p + QStringLiteral(".journal");
}

Result<QString> SessionRepository::save(const std::shared_ptr<Session> &session) {
    qsizetype longest = -1;
    for (const auto &entry : session->samples()) longest = std::max(longest, entry.second.size());
    if (longest < 0) return Result<QString>::err(QStringLiteral("Empty list cannot be saved"));
    if (longest < 2) return Result<QString>::err(QStringLiteral("Too few elements"));

    // Only what the writer does not have yet crosses to its thread.
    const QString uuid = session->uuid();
    auto &handed = _handedOver[uuid];
    QList<std::pair<int, QList<Sample>>> fresh;
    for (const auto &[address, list] : session->samples()) {
        const qsizetype from = handed.value(address, 0);
        if (list.size() > from) fresh.append({address, list.mid(from)});
        handed[address] = list.size();
    }
    const QString path = sessionPath(*session);
    const qint64 time = session->timeMillis();
    const auto name = session->boardName();
    const qint64 duration = session->durationSecs();
    _writer.post([pending = _pending, bytes = _bytesWritten, uuid, path, time, name, fresh = std::move(fresh), duration] {
        auto &p = (*pending)[uuid];
        if (!p) {
            p = std::make_shared<Pending>();
            p->mirror = Session::empty(time);
            if (name) p->mirror.setBoardName(*name);
            p->path = path;
            p->journal.setFileName(journalPath(path));
        }
        QByteArray lines;
        for (const auto &[address, samples] : fresh) {
            const QList<Sample> *existing = p->mirror.samplesAt(address);
            qsizetype index = existing ? existing->size() : 0;
            for (const Sample &s : samples) {
                lines += QByteArray::number(address) + ' ' + QByteArray::number(index++) + ' ' + numberText(s.value) + ' ' + QByteArray::number(s.time) + '\n';
                p->mirror.appendSample(address, s);
            }
        }
        p->mirror.setDurationSecs(duration);
        lines += "d " + QByteArray::number(duration) + '\n';

        // The sessions folder may not exist yet on a first recording.
        if (!p->journal.isOpen() && !(QDir().mkpath(QFileInfo(p->path).absolutePath()) && p->journal.open(QIODevice::WriteOnly | QIODevice::Append)))
            saveError(p->journal.errorString());
        if (p->journal.isOpen()) {
            p->journal.write(lines);
            p->journal.flush();
            p->journalBytes += lines.size();
            *bytes += lines.size();
        }
        if (p->checkpointed && p->journalBytes < p->fileBytes) return;
        qint64 size = 0;
        const auto written = rewrite(p->path, p->mirror, size);
        *bytes += size;
        if (written.is_err()) {
            saveError(written.error());
            return;
        }
        p->checkpointed = true;
        p->fileBytes = size;
        if (p->journal.isOpen() && p->journal.resize(0)) p->journalBytes = 0;
    });
    return Result<QString>::ok(path);
}

void SessionRepository::waitForWrites() {
    std::promise<void> done;
    auto future = done.get_future();
    _writer.post([&done] { done.set_value(); });
    future.wait();
}

void SessionRepository::finish(const std::shared_ptr<Session> &session) {
    const QString uuid = session->uuid();
    // What the last readings added, then a final checkpoint and an empty journal.
    if (!session->samples().isEmpty()) (void)save(session);
    _handedOver.remove(uuid);
    _writer.post([pending = _pending, bytes = _bytesWritten, uuid] {
        auto p = pending->take(uuid);
        if (!p) return;
        if (p->journalBytes > 0 || !p->checkpointed) {
            qint64 size = 0;
            const auto written = rewrite(p->path, p->mirror, size);
            *bytes += size;
            if (written.is_err()) {
                saveError(written.error());
                return; // the journal keeps what the file lacks
            }
        }
        p->journal.close();
        QFile::remove(p->journal.fileName());
    });
}

namespace {

// A file's text in a buffer with simdjson's padding after it. A long recording
// is tens of megabytes: the buffer asks for huge pages, as faulting in a fresh
// 4 KB page at a time cost as much as parsing the text.
class SessionText {
public:
    static std::optional<SessionText> read(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const qint64 size = file.size();
        if (size <= 0) return std::nullopt;
        SessionText text{size_t(size)};
        if (!text._data) return std::nullopt;
        qint64 done = 0;
        while (done < size) {
            const qint64 n = file.read(text._data.get() + done, size - done);
            if (n <= 0) return std::nullopt;
            done += n;
        }
        return text;
    }
    const char *data() const { return _data.get(); }
    size_t size() const { return _size; }
    size_t capacity() const { return _capacity; }

private:
    static constexpr size_t hugePage = size_t(2) << 20;
    explicit SessionText(size_t size) : _size(size) {
        const size_t wanted = size + Session::jsonPadding;
        const bool large = wanted >= hugePage;
        _capacity = large ? (wanted + hugePage - 1) / hugePage * hugePage : wanted;
        _data.reset(static_cast<char *>(large ? std::aligned_alloc(hugePage, _capacity) : std::malloc(_capacity)));
        if (!_data) return;
#ifdef MADV_HUGEPAGE
        if (large) madvise(_data.get(), _capacity, MADV_HUGEPAGE);
#endif
        std::memset(_data.get() + size, 0, _capacity - size);
    }
    struct Free {
        void operator()(char *p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> _data;
    size_t _size = 0;
    size_t _capacity = 0;
};

} // namespace

Result<Session> SessionRepository::loadFile(const QString &path) {
    const auto text = SessionText::read(path);
    if (!text) return Result<Session>::err(QStringLiteral("Error while reading file ") + path);
    return Result<Session>::from_unsafe_fn([&] {
        Session session = Session::fromJson(text->data(), text->size(), text->capacity());

        // Samples journalled after the last checkpoint: each line names its list
        // position, so lines the file already holds are skipped.
        QFile journal(journalPath(path));
        if (journal.open(QIODevice::ReadOnly)) {
            while (!journal.atEnd()) {
                const QByteArray line = journal.readLine();
                // Every line is written with its break: a last line without one was
                // cut by a power loss, even where its fields still parse.
                if (!line.endsWith('\n')) break;
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2 && parts[0] == "d") {
                    bool ok = false;
                    const qint64 d = parts[1].toLongLong(&ok);
                    if (ok) session.setDurationSecs(d);
                    continue;
                }
                if (parts.size() != 4) continue;
                bool okA = false, okI = false, okT = false, okV = false;
                const int address = parts[0].toInt(&okA);
                const qsizetype index = parts[1].toLongLong(&okI);
                const qint64 t = parts[3].toLongLong(&okT);
                const double value = parseNumberText(std::string_view(parts[2].constData(), size_t(parts[2].size())), okV);
                if (!(okA && okI && okT && okV)) continue;
                const QList<Sample> *list = session.samplesAt(address);
                if (index == (list ? list->size() : 0)) session.appendSample(address, Sample{value, t});
            }
        }
        return session;
    });
}

QCoro::Task<Result<Session>> SessionRepository::load(const QString &path) {
    return offUiThread([path] { return loadFile(path); });
}

namespace {

// fn(path) for every path, on up to 8 threads (files are independent), in
// path order; a file fn cannot read is logged and left out.
template <typename T, typename Fn>
QList<T> readEach(const QStringList &paths, Fn fn) {
    std::vector<std::optional<Result<T>>> read(size_t(paths.size()));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++) read[size_t(i)].emplace(fn(paths[i]));
    };
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> helpers;
    for (unsigned c = 1; c < cores && c < unsigned(paths.size()); ++c) helpers.emplace_back(work);
    work();
    for (auto &t : helpers) t.join();
    QList<T> out;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        auto &result = *read[size_t(i)];
        if (result.is_err())
            logError(lcSession, paths[i] + QStringLiteral(": ") + result.error());
        else
            out.append(std::move(result.value()));
    }
    return out;
}

QStringList sessionFiles() {
    QStringList paths;
    for (const QString &path : FileRepository::filenames())
        if (path.endsWith(QLatin1String(".json"))) paths << path;
    return paths;
}

// The integer at text[at...] (an optional minus and digits); at moves past it.
std::optional<qint64> integerAt(const QByteArray &text, qsizetype &at) {
    const qsizetype begin = at;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    bool ok = false;
    const qint64 value = text.mid(begin, at - begin).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The store's own form: {"time":T,"samples":{...},"boardName":N,"durationSecs":D}.
// head holds the file's first bytes, tail its last; nullopt for anything else.
std::optional<SessionSummary> summaryOfOwnForm(const QByteArray &head, const QByteArray &tail) {
    static const QByteArray timeKey = "{\"time\":";
    static const QByteArray samplesKey = ",\"samples\":{";
    static const QByteArray nameKey = "},\"boardName\":";
    static const QByteArray durationKey = ",\"durationSecs\":";
    if (!head.startsWith(timeKey)) return std::nullopt;
    qsizetype at = timeKey.size();
    const auto time = integerAt(head, at);
    if (!time || head.mid(at, samplesKey.size()) != samplesKey) return std::nullopt;

    const qsizetype durationAt = tail.lastIndexOf(durationKey);
    if (durationAt < 0) return std::nullopt;
    at = durationAt + durationKey.size();
    const auto duration = integerAt(tail, at);
    if (!duration || at != tail.size() - 1 || tail[at] != '}') return std::nullopt;
    const qsizetype nameAt = tail.lastIndexOf(nameKey, durationAt);
    if (nameAt < 0) return std::nullopt;
    const QByteArray nameText = tail.mid(nameAt + nameKey.size(), durationAt - nameAt - nameKey.size());
    SessionSummary summary{QString(), *time, std::nullopt, *duration};
    if (nameText != "null") {
        // The name as a JSON text: read through an array to undo its escapes.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson("[" + nameText + "]", &error);
        if (error.error != QJsonParseError::NoError || !doc.array().at(0).isString()) return std::nullopt;
        summary.boardName = doc.array().at(0).toString();
    }
    return summary;
}

} // namespace

Result<SessionSummary> SessionRepository::readSummary(const QString &path) {
    if (!QFile::exists(journalPath(path))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Result<SessionSummary>::err(QStringLiteral("Error while reading file ") + path);
        const QByteArray head = file.read(64);
        const qint64 tailSize = std::min<qint64>(file.size(), 4096);
        QByteArray tail;
        if (file.seek(file.size() - tailSize)) tail = file.read(tailSize);
        if (auto summary = summaryOfOwnForm(head, tail)) {
            summary->path = path;
            return Result<SessionSummary>::ok(*summary);
        }
    }
    // Another form, or samples journalled after the file: read it whole.
    const auto session = loadFile(path);
    if (session.is_err()) return Result<SessionSummary>::err(session.error());
    const Session &s = session.value();
    return Result<SessionSummary>::ok(SessionSummary{path, s.timeMillis(), s.boardName(), s.durationSecs()});
}

Result<QList<SessionSummary>> SessionRepository::listAllSortedNow() {
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = sessionFiles();
    QList<SessionSummary> summaries = readEach<SessionSummary>(paths, [](const QString &path) { return readSummary(path); });
    std::stable_sort(summaries.begin(), summaries.end(), [](const SessionSummary &a, const SessionSummary &b) { return a.timeMillis > b.timeMillis; });
    qCInfo(lcSession).noquote() << QStringLiteral("%1 ms for listing %2 sessions").arg(timer.elapsed()).arg(summaries.size());
    return Result<QList<SessionSummary>>::ok(summaries);
}

QCoro::Task<Result<QList<SessionSummary>>> SessionRepository::listAllSorted() {
    return offUiThread([] { return listAllSortedNow(); });
}

QCoro::Task<Result<QList<Session>>> SessionRepository::loadAll() { return offUiThread([] { return loadAllNow(); }); }

QCoro::Task<Result<QList<Session>>> SessionRepository::loadAllSorted() { return offUiThread([] { return loadAllSortedNow(); }); }

Result<QList<Session>> SessionRepository::loadAllNow() {
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = sessionFiles();
    const QList<Session> sessions = readEach<Session>(paths, [](const QString &path) { return loadFile(path); });
    qCInfo(lcSession).noquote() << QStringLiteral("log: %1 milliseconds for loading all items, items count: %2").arg(timer.elapsed()).arg(sessions.size());
    return Result<QList<Session>>::ok(sessions);
}

Result<QList<Session>> SessionRepository::loadAllSortedNow() {
    auto all = loadAllNow();
    if (all.is_err()) return all;
    QList<Session> sessions = all.value();
    std::sort(sessions.begin(), sessions.end(), [](const Session &a, const Session &b) { return a.timeMillis() > b.timeMillis(); });
    return Result<QList<Session>>::ok(sessions);
}

} // namespace orvato
