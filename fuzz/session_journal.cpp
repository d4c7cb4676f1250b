// A session's journal: folded into the session it follows, and recovered on
// its own when that session's file was never written.
#include "model/session.h"
#include "model/session_journal.h"
#include "support/input.h"

#include <stdexcept>

using namespace orvato;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView journal(reinterpret_cast<const char *>(data), qsizetype(size));

    Session::SampleLists lists;
    lists.append({102, QList<Sample>{{230.5, 1700000000000}, {231.0, 1700000001000}}});
    lists.append({104, QList<Sample>{{50.0, 1700000000000}}});
    Session session = Session::withSamples(1700000000000, QStringLiteral("Summit"), 1, lists);
    const qsizetype before = session.sampleCount();
    foldJournal(session, journal);
    // The journal only ever adds samples after the ones the file holds.
    FUZZ_CHECK(session.sampleCount() >= before);
    for (const auto &[address, list] : lists) FUZZ_CHECK(session.samplesAt(address)->mid(0, list.size()) == list);

    if (const auto recovered = sessionFromJournal(journal)) {
        const QByteArray written = recovered->toJson();
        try {
            const Session back = Session::fromJson(written);
            FUZZ_CHECK(back.sampleCount() == recovered->sampleCount());
        } catch (const std::runtime_error &e) {
            std::fprintf(stderr, "a recovered session does not read back: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
