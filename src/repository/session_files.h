// Where the session store keeps its files (a session's file, its journal, the
// folder's session files) and reading many of them at once. Stateless; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "functional_programming_utils/result.h"
#include "model/session.h"
#include "utils/logging.h"

namespace orvato {

struct SessionFiles {
    // The session's file: the one its first save claimed, else "<uuid>.json" in
    // the folder (the board name made a safe file name part). A clean absolute path.
    static QString sessionPath(const Session &session);
    // The file the session's saves go to, chosen at its first save and kept in
    // the session: "<uuid>.json", or "<uuid>-2.json", "-3", ... while a file or a
    // journal has that name or another session of this process claimed it, so a
    // session never replaces another's file. Held until releasePath.
    static QString claimPath(Session &session);
    // This process writes the file no more (the session is finished, or its writer gone).
    static void releasePath(const QString &path);
    static bool isClaimed(const QString &path);
    // Whether two paths name the same file, whether relative or absolute, with
    // redundant or trailing separators, "." or "..", or Windows separators.
    static bool samePath(const QString &a, const QString &b);
    // "<uuid>.journal" beside "<uuid>.json".
    static QString journalPath(const QString &sessionPath);
    // The folder's .json files, sorted by name, once every journal whose session
    // file was never written has been recovered (recoverJournal).
    static QStringList all();
    // A journal without its session file (the first checkpoint failed, or the
    // program died before it) rebuilt into that file, written whole and never over
    // an existing one; the journal is removed once the file is written. A journal
    // that holds no session is logged and left as it is; one whose file exists,
    // or that this process still writes, is not touched. Whether a file was made.
    static bool recoverJournal(const QString &journalPath);

    // fn(path) for every path, on up to 8 threads (files are independent), in
    // path order; a file fn cannot read is logged and left out.
    template <typename T, typename Fn>
    static QList<T> readEach(const QStringList &paths, Fn fn) {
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
};

} // namespace orvato
