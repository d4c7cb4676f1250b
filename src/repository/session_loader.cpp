/*
 * Turns a session file into a Session: the text goes into a padded buffer, is parsed from there,
 * and the lines of the journal beside it are then folded in. The folder loads run loadFile on each
 * path that SessionFiles::all gives, and the sorted load reorders what the unsorted one returned.
 * The coroutine calls hand the same blocking functions to offUiThread. No state is kept between
 * calls.
 */
#include "repository/session_loader.h"

#include "model/session_journal.h"
#include "repository/session_files.h"
#include "utils/logging.h"
#include "utils/off_ui_thread.h"

#include <QElapsedTimer>
#include <QFile>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h> // huge pages for large files, where the system offers them
#endif

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <memory>
#include <optional>

namespace orvato {

namespace {

// A file's text in a buffer with simdjson's padding after it. A long recording
// is tens of megabytes: the buffer asks for huge pages, as faulting in a fresh
// 4 KB page at a time cost as much as parsing the text.
class SessionText {
public:
    // Gives nothing when the file cannot be opened, is empty, finds no memory or ends early, so a
    // caller holding a SessionText has the whole text as measured at opening.
    static std::optional<SessionText> read(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const qint64 size = file.size();
        if (size <= 0) return std::nullopt;
        SessionText text{size_t(size)};
        if (!text._data) return std::nullopt;
        qint64 done = 0;
        // One read may return fewer bytes than asked for, so it repeats from where the last one
        // stopped. Zero bytes before the full size means the file shrank meanwhile; the rest of
        // the buffer would be uninitialised, hence the refusal.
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
#ifdef MADV_HUGEPAGE
        const bool large = wanted >= hugePage;
        // Rounded up because aligned_alloc wants a size that is a multiple of the alignment:
        // 5,000,000 wanted bytes become 3 pages of 2 MiB, 6,291,456 bytes. Anything under 2 MiB
        // takes plain malloc at the exact size.
        _capacity = large ? (wanted + hugePage - 1) / hugePage * hugePage : wanted;
        _data.reset(static_cast<char *>(large ? std::aligned_alloc(hugePage, _capacity) : std::malloc(_capacity)));
        if (!_data) return;
        // Asked before the memory is first touched, as pages are chosen when they fault in. It is
        // only a hint: if refused, the buffer works with ordinary pages, so the result is ignored.
        if (large) madvise(_data.get(), _capacity, MADV_HUGEPAGE);
#else
        // No huge pages to ask for; Windows has no aligned_alloc either.
        _capacity = wanted;
        _data.reset(static_cast<char *>(std::malloc(_capacity)));
        if (!_data) return;
#endif
        // Only the bytes after the text are cleared, at least jsonPadding of them; the text's own
        // bytes stay uninitialised until read fills them.
        std::memset(_data.get() + size, 0, _capacity - size);
    }
    // Both malloc and aligned_alloc memory must go back through free; unique_ptr's default delete
    // would not match.
    struct Free {
        void operator()(char *p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> _data;
    size_t _size = 0;
    size_t _capacity = 0;
};

} // namespace

Result<Session> SessionLoader::loadFile(const QString &path) {
    const auto text = SessionText::read(path);
    if (!text) return Result<Session>::err(QStringLiteral("Error while reading file ") + path);
    return Result<Session>::from_unsafe_fn([&] {
        Session session = Session::fromJson(text->data(), text->size(), text->capacity());

        // Samples journalled after the last checkpoint.
        QFile journal(SessionFiles::journalPath(path));
        // A finished session normally has no journal, so one that does not open is no error and
        // the session stays as parsed.
        if (journal.open(QIODevice::ReadOnly)) foldJournal(session, journal.readAll());
        return session;
    });
}

QCoro::Task<Result<Session>> SessionLoader::load(const QString &path) {
    // The path is captured by value: the caller's string may be gone by the time the pool thread
    // runs.
    return offUiThread([path] { return loadFile(path); });
}

QCoro::Task<Result<QList<Session>>> SessionLoader::loadAll() { return offUiThread([] { return loadAllNow(); }); }

QCoro::Task<Result<QList<Session>>> SessionLoader::loadAllSorted() { return offUiThread([] { return loadAllSortedNow(); }); }

Result<QList<Session>> SessionLoader::loadAllNow() {
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = SessionFiles::all();
    const QList<Session> sessions = SessionFiles::readEach<Session>(paths, [](const QString &path) { return loadFile(path); });
    qCInfo(lcSession).noquote() << QStringLiteral("log: %1 milliseconds for loading all items, items count: %2").arg(timer.elapsed()).arg(sessions.size());
    return Result<QList<Session>>::ok(sessions);
}

Result<QList<Session>> SessionLoader::loadAllSortedNow() {
    auto all = loadAllNow();
    if (all.is_err()) return all;
    QList<Session> sessions = all.value();
    // Later starts come first; sessions with the same start may land in either order, as std::sort
    // is not stable.
    std::sort(sessions.begin(), sessions.end(), [](const Session &a, const Session &b) { return a.timeMillis() > b.timeMillis(); });
    return Result<QList<Session>>::ok(sessions);
}

} // namespace orvato
