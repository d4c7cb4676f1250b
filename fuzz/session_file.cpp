// A stored session: the map form read whole (its load-step tests among it), and
// the listing's summary read from the file's first and last bytes. A session
// that reads must write and read back the same, the summary of what it writes
// must agree with it, and its journal must carry the same load-step tests.
#include "model/session.h"
#include "model/session_journal.h"
#include "model/session_summary_form.h"
#include "support/input.h"

#include <stdexcept>

using namespace orvato;

namespace {

// The listing reads this much of each end of a file.
constexpr qsizetype kHead = 64;
constexpr qsizetype kTail = 4096;

// Load-step tests by their text: a value that is not a number equals no other.
bool sameLoadSteps(const QList<SessionLoadStep> &a, const QList<SessionLoadStep> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (loadStepJson(a[i]) != loadStepJson(b[i])) return false;
    return true;
}

bool sameSession(const Session &a, const Session &b) {
    return a.timeMillis() == b.timeMillis() && a.boardName() == b.boardName() && a.durationSecs() == b.durationSecs() && a.samples() == b.samples() &&
           sameLoadSteps(a.loadSteps(), b.loadSteps());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    (void)summaryOfOwnForm(bytes.left(kHead), bytes.right(kTail));

    Session session;
    try {
        session = Session::fromJson(bytes);
    } catch (const std::runtime_error &) {
        return 0; // not a session: said so
    }
    const QByteArray written = session.toJson();
    Session back;
    try {
        back = Session::fromJson(written);
    } catch (const std::runtime_error &e) {
        std::fprintf(stderr, "a written session does not read back: %s\n", e.what());
        std::abort();
    }
    FUZZ_CHECK(sameSession(session, back));
    FUZZ_CHECK(written == back.toJson());

    const auto summary = summaryOfOwnForm(written.left(kHead), written.right(kTail));
    // A short file is summarised from its ends; a long name may leave the tail.
    if (written.size() <= kTail) FUZZ_CHECK(summary.has_value());
    if (summary) {
        FUZZ_CHECK(summary->timeMillis == session.timeMillis());
        FUZZ_CHECK(summary->boardName == session.boardName());
        FUZZ_CHECK(summary->durationSecs == session.durationSecs());
    }
    // The journal carries the same tests, a line each.
    const auto journalled = sessionFromJournal(journalOf(session));
    FUZZ_CHECK(journalled.has_value());
    FUZZ_CHECK(sameLoadSteps(journalled->loadSteps(), session.loadSteps()));
    (void)session.toCsv();
    return 0;
}
