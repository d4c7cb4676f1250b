/*
 * Checks how a recording session is written and read back: as JSON, as CSV with a row per second,
 * and with the load-step tests it may hold. Small helpers build sessions and tests from a shared
 * start time; these go through the writer and the reader, and the result is compared with the
 * original by value or, where NaN would spoil the comparison, by text. Text that is damaged or of
 * the wrong shape must end in std::runtime_error. The last test covers replacing the session that
 * a provider hands out.
 */
#include "model/session.h"
#include "model/session_summary_form.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <optional>
#include <string>

using namespace orvato;

namespace {

// The 123 ms beyond the full second show where a result is cut down to seconds and where the
// milliseconds must survive.
constexpr qint64 kStart = 1'700'000'000'123; // epoch second 1700000000

// Samples are address, value and time, appended in the order given. The first appearance of an
// address decides the place of its list, so the order of the arguments matters to tests of key or
// column order.
Session sessionWith(std::initializer_list<std::tuple<int, double, qint64>> samples) {
    Session s = Session::empty(kStart);
    for (const auto &[address, value, time] : samples) s.appendSample(address, Sample{value, time});
    return s;
}

TEST(Session, UuidIsTheBoardNameAndTheStartSecond) {
    Session s = Session::empty(kStart);
    // Without a board name the part before the dash is empty, but the dash stays.
    EXPECT_EQ(s.uuid(), QStringLiteral("-1700000000"));
    s.setBoardName(QStringLiteral("Orvato-123456"));
    EXPECT_EQ(s.uuid(), QStringLiteral("Orvato-123456-1700000000"));
    EXPECT_EQ(s.time().toMSecsSinceEpoch(), kStart);
}

TEST(Session, MapFormHasItsKeysInOrderAndExactNumberText) {
    // 230.1f widened to double is not 230.1, so the expected text has the digits
    // 230.10000610351562. Whole values keep their ".0", and the second reading of 30 joins the
    // existing list although 44 came in between.
    Session s = sessionWith({{30, double(230.1f), 1000}, {44, 50.0, 1000}, {30, 229.0, 1250}});
    s.setBoardName(QStringLiteral("Orvato-7"));
    s.setDurationSecs(12);
    EXPECT_EQ(s.toJson().toStdString(),
              R"({"time":1700000000123,"samples":{"30":[{"value":230.10000610351562,"time":1000},{"value":229.0,"time":1250}],)"
              R"("44":[{"value":50.0,"time":1000}]},"boardName":"Orvato-7","durationSecs":12})");
    // A missing name is written as null rather than left out, and no key for load-step tests
    // appears when there are none.
    EXPECT_EQ(Session::empty(5).toJson().toStdString(), R"({"time":5,"samples":{},"boardName":null,"durationSecs":0})");
}

// The lists come back in the order they were recorded, which is the CSV column
// order: here excitation was read first, and "100" sorts before "46" as a text.
TEST(Session, MapFormRoundTripsInRecordedOrderIncludingValuesThatAreNotFinite) {
    Session s = sessionWith({{46, 12.25, 1000}, {30, 230.5, 1000}, {100, std::nan(""), 1250}, {44, 50.0, 1500}, {30, 1e-7, 1750}});
    s.setBoardName(QStringLiteral("Orvato-\"quoted\""));
    // Qt's parser refuses a bare NaN, so this fails unless the NaN sample is written as something
    // JSON allows.
    ASSERT_TRUE(QJsonDocument::fromJson(s.toJson()).isObject()) << "the map form is valid JSON";
    const Session back = Session::fromJson(s.toJson());
    EXPECT_EQ(back.timeMillis(), s.timeMillis());
    EXPECT_EQ(back.boardName(), s.boardName());
    // Five samples make four lists, because 30 occurs twice. The check is an ASSERT since the loop
    // below indexes up to 3.
    ASSERT_EQ(back.samples().size(), 4);
    EXPECT_EQ(back.toCsv().value(), s.toCsv().value());
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(back.samples()[i].first, s.samples()[i].first);
        // The list of address 100 holds a NaN, so equality of Sample has to count NaN as equal to
        // itself here.
        EXPECT_EQ(back.samples()[i].second, s.samples()[i].second);
    }
}

TEST(Session, MapFormStreamsInPiecesAndStopsWhenTheSinkFails) {
    // Larger than one piece of the writer, so samples meet piece boundaries.
    Session s = Session::empty(kStart);
    // The addresses cycle through 30, 44 and 58. Rounding to float and widening again gives values
    // with many digits, which makes the text long and puts numbers across the piece boundaries.
    for (int i = 0; i < 40'000; ++i) s.appendSample(30 + 14 * (i % 3), Sample{double(float(230.0 + i * 0.013)), kStart + 250 * i});
    s.setBoardName(QStringLiteral("Orvato-9"));
    QByteArray streamed;
    int pieces = 0;
    // The sink gets a pointer and a length and answers whether writing may go on. The bytes are
    // appended to a buffer of the test's own, so nothing depends on the pointer after the call.
    ASSERT_TRUE(s.writeJson([&](const char *data, qsizetype n) {
        streamed.append(data, n);
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 1);
    const Session back = Session::fromJson(streamed);
    EXPECT_EQ(back.sampleCount(), 40'000);
    EXPECT_EQ(*back.samplesAt(44), *s.samplesAt(44));
    EXPECT_EQ(back.boardName(), s.boardName());

    int calls = 0;
    // The comma expression counts the call and then reports failure, so writeJson must return
    // false after this first piece.
    EXPECT_FALSE(s.writeJson([&](const char *, qsizetype) { return ++calls, false; }));
    EXPECT_EQ(calls, 1) << "nothing is handed over after a failed piece";
}

TEST(Session, FromJsonReadsLooseValuesAndRejectsBadOnes) {
    const auto parse = [](const char *json) { return Session::fromJson(QByteArray(json)); };
    // An integer and a numeric text both pass as a value, a null name reads as no name, and a
    // missing duration reads as 0.
    const Session s = parse(R"({"time": 10, "samples": {"30": [{"value": 230, "time": 5}, {"value": "231.5", "time": 6}]}, "boardName": null})");
    EXPECT_EQ(s.durationSecs(), 0);
    EXPECT_EQ(s.samplesAt(30)->at(0).value, 230.0);
    EXPECT_EQ(s.samplesAt(30)->at(1).value, 231.5);
    EXPECT_FALSE(s.boardName().has_value());

    // The looseness ends at the value: a time must be an integer and not a text, an address key
    // must be a number, and the samples key must be present.
    const char *bad[] = {R"({"time": 1.5, "samples": {}})", R"({"time": "10", "samples": {}})", R"({"time": 10, "samples": {"x": []}})",
                         R"({"time": 10, "samples": {"30": [{"value": "abc", "time": 1}]}})",
                         R"({"time": 10, "samples": {"30": [{"value": 1, "time": 1.5}]}})", R"({"time": 10})", R"([1, 2])", "{\"time\": 10, "};
    for (const char *json : bad) EXPECT_THROW(parse(json), std::runtime_error) << json;
}

// Samples the lists have room for: what reading the text made the session hold.
qsizetype sampleRoom(const Session &s) {
    qsizetype room = 0;
    for (const auto &entry : s.samples()) room += entry.second.capacity();
    return room;
}

// Files on disk may be cut by a power loss, edited or not sessions at all: each
// text is either read or refused with std::runtime_error, never anything else,
// and a read session never holds more memory than its text took.
TEST(Session, MalformedSessionFilesGiveAnErrorOrASessionAndHoldNoMoreThanTheirText) {
    struct Case {
        std::string name;
        QByteArray text;
        // A case that gives just a name and a text expects a refusal; the sample count matters
        // only for texts that are read.
        bool read = false;
        qsizetype samples = 0;
    };
    QByteArray emptyLists = R"({"time":1,"samples":{)";
    // An entry takes at most eleven bytes of text, such as ,"19999":[] for the last one. If each
    // list reserved room for even one sample up front, the memory check at the end of this test
    // would fail.
    for (int i = 0; i < 20'000; ++i) emptyLists += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":[]";
    emptyLists += "}}";
    // A parser that calls itself for each bracket could run out of stack at this depth. The depth
    // is tried under a skipped key, where the text is valid and must be read, and in place of a
    // sample list, where it must be refused.
    const QByteArray open(100'000, '[');
    const QByteArray nested = open + QByteArray(100'000, ']');
    const QByteArray whole = R"({"time":1700000000123,"samples":{"30":[{"value":230.5,"time":1},{"value":"NaN","time":2}]},)"
                             R"("boardName":"Orvato-7","durationSecs":3})";

    // The number cases sit at the edges: 9223372036854775808 is one more than a signed 64-bit
    // integer holds, while -9223372036854775808 is the smallest one and is read. A value too large
    // for a double is refused as a number and as a text, but one too small is still read. The
    // binary case passes its length of 5, since its first byte is zero and would otherwise end the
    // text.
    QList<Case> cases{
        {"a whole session", whole, true, 2},
        {"many empty lists", emptyLists, true, 0},
        {"deep nesting under a key that is skipped", R"({"time":1,"samples":{},"notes":)" + nested + "}", true, 0},
        {"deep nesting as a sample list", R"({"time":1,"samples":{"30":)" + nested + "}}"},
        {"deep nesting never closed", R"({"time":1,"samples":{"30":)" + open},
        {"time beyond 64 bits", R"({"time":9223372036854775808,"samples":{}})"},
        {"time at the 64-bit limit", R"({"time":-9223372036854775808,"samples":{}})", true, 0},
        {"duration beyond 64 bits", R"({"time":1,"samples":{},"durationSecs":99999999999999999999})"},
        {"value beyond a double", R"({"time":1,"samples":{"30":[{"value":1e999,"time":1}]}})"},
        {"value text beyond a double", R"({"time":1,"samples":{"30":[{"value":"1e999","time":1}]}})"},
        {"value below the smallest double", R"({"time":1,"samples":{"30":[{"value":1e-400,"time":1}]}})", true, 1},
        {"value text NaN", R"({"time":1,"samples":{"30":[{"value":"NaN","time":1}]}})", true, 1},
        {"value NaN without quotes", R"({"time":1,"samples":{"30":[{"value":NaN,"time":1}]}})"},
        {"address beyond an int", R"({"time":1,"samples":{"99999999999":[]}})"},
        {"time as a text", R"({"time":"1","samples":{}})"},
        {"samples as a list", R"({"time":1,"samples":[]})"},
        {"a sample list as an object", R"({"time":1,"samples":{"30":{}}})"},
        {"a sample as a number", R"({"time":1,"samples":{"30":[5]}})"},
        {"a value as a boolean", R"({"time":1,"samples":{"30":[{"value":true,"time":1}]}})"},
        {"board name as a number", R"({"time":1,"samples":{},"boardName":5})"},
        {"board name with invalid UTF-8", "{\"time\":1,\"samples\":{},\"boardName\":\"Orvato-\xff\xfe\"}"},
        {"board name with a lone surrogate", R"({"time":1,"samples":{},"boardName":"Orvato-\ud800"})"},
        {"two sessions run together", R"({"time":1,"samples":{}}{"time":2,"samples":{}})"},
        {"a brace too many", R"({"time":1,"samples":{}}})"},
        {"not JSON at all", "Timestamp(s),Contents of register 30\r\n1.0,230.5"},
        {"binary bytes", QByteArray("\x00\x01\x7f\xff{", 5)},
        {"whitespace only", " \r\n\t"},
        {"empty input", QByteArray()},
    };
    // Cut anywhere, as a power loss leaves a file that was not written atomically.
    for (qsizetype n = 1; n < whole.size(); ++n) cases.append({"cut after " + std::to_string(n) + " bytes", whole.left(n)});

    // The cut cases stop at least one byte before the end, so they lack the closing brace and must
    // be refused at whatever point the cut falls.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when fromJson throws. Only std::runtime_error is caught below, so an
        // exception of another kind leaves the loop and fails the test.
        std::optional<Session> read;
        std::string error;
        try {
            read = Session::fromJson(c.text);
        } catch (const std::runtime_error &e) {
            error = e.what();
        }
        EXPECT_EQ(read.has_value(), c.read) << error;
        if (!read) continue;
        EXPECT_EQ(read->sampleCount(), c.samples);
        // The room is compared in bytes with the length of the text, so a short text cannot make
        // the reader hold a large list.
        EXPECT_LE(sampleRoom(*read) * qsizetype(sizeof(Sample)), c.text.size());
    }
}

TEST(SessionCsv, EmptySessionIsTheHeaderCellAlone) {
    // Not even a line break follows the header, in keeping with the other tables here, whose last
    // row has none either.
    EXPECT_EQ(Session::empty(kStart).toCsv().value(), QStringLiteral("Timestamp(s)"));
}

TEST(SessionCsv, OneRowPerSecondWithTheFirstSampleOfEachColumn) {
    // Column 30 has seconds 1 and 2 (two samples in second 1); column 44 misses second 2
    // and alone has second 3, which therefore comes last.
    const Session s = sessionWith({{30, 231.5, 1000}, {30, 999.0, 1250}, {30, 232.0, 2000}, {44, 50.0, 1100}, {44, 49.5, 3000}});
    // Times are cut to whole seconds: 1000, 1250 and 1100 all fall into second 1. Column 30 keeps
    // 231.5 and drops 999.0, column 44 gives 50.0, and a second without a reading in a column
    // shows NaN.
    EXPECT_EQ(s.toCsv().value().toStdString(),
              "Timestamp(s),Contents of register 30,Contents of register 44\r\n"
              "1.0,231.5,50.0\r\n"
              "2.0,232.0,NaN\r\n"
              "3.0,NaN,49.5");
}

TEST(SessionCsv, SecondsOfEpochTimesAndSinglePrecisionReadings) {
    // The three times lie 10 ms apart within the same second, so they share one row. That second
    // must be written in full as 1700000000.0, not with an exponent.
    const Session s = sessionWith({{1024, double(230.1f), kStart}, {1026, 50.0, kStart + 10}, {1028, 12.25, kStart + 20}});
    EXPECT_EQ(s.toCsv().value().toStdString(),
              "Timestamp(s),Contents of register 1024,Contents of register 1026,Contents of register 1028\r\n"
              "1700000000.0,230.10000610351562,50.0,12.25");
}

// A load-step test as the page keeps it in the session: G2's limits, a dip
// of a few readings 5 ms apart on the wall clock.
SessionLoadStep aLoadStep(const QString &className, qint64 firstMs, int readings = 6) {
    SessionLoadStep t{.performanceClass = {.name = className, .voltage = {2.5, -20, 25, 6}, .frequency = {1.5, -10, 12, 5}},
                      .ratedVoltage = double(230.1f),
                      .ratedFrequency = 50};
    // Steps of 0.01 have no exact double, so the frequencies come back equal only if enough digits
    // are written.
    for (int i = 0; i < readings; ++i) t.samples << LoadStepSample{firstMs + 5 * i, 230.0 - 3.25 * i, 50.0 + 0.01 * i};
    return t;
}

// Each test comes back as it was written, whatever its name, values and times.
TEST(SessionLoadSteps, TheMapFormKeepsEachTestAsItWas) {
    // The test is taken by value, so a change affects the copy and leaves other cases alone.
    const auto with = [](SessionLoadStep t, auto change) {
        change(t);
        return t;
    };
    // Swapping samples 1 and 4 gives the times +0, +20, +10, +15, +5 ms, so a reader may not
    // expect rising times or sort them. The values that are not finite sit in a voltage, a
    // frequency and a rated value, which have to be written by the same rule.
    const struct {
        const char *why;
        SessionLoadStep test;
    } cases[] = {
        {"a plain test", aLoadStep(QStringLiteral("G2"), kStart + 2000)},
        {"a name with quotes, spaces, a line break and letters beyond ASCII", aLoadStep(QStringLiteral("Kunde \"Nord\" \\ 1\nGénérateur 発電機"), kStart)},
        {"no readings", aLoadStep(QStringLiteral("G1"), kStart, 0)},
        {"readings out of time order and before 1970",
         with(aLoadStep(QStringLiteral("G3"), -5000), [](SessionLoadStep &t) { std::swap(t.samples[1], t.samples[4]); })},
        {"values that are not finite", with(aLoadStep(QStringLiteral("G2"), kStart), [](SessionLoadStep &t) {
             t.samples[2].voltage = std::nan("");
             t.samples[3].frequency = -INFINITY;
             t.ratedFrequency = INFINITY;
         })},
        {"single-precision limits", with(aLoadStep(QStringLiteral("custom"), kStart), [](SessionLoadStep &t) {
             t.performanceClass.voltage.tolerancePercent = double(2.1f);
         })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Session s = sessionWith({{30, 230.5, kStart}, {30, 231.0, kStart + 250}});
        // An ordinary test goes in first, so the case under test is second and must leave its
        // neighbour unchanged.
        s.appendLoadStep(aLoadStep(QStringLiteral("first"), kStart + 100));
        s.appendLoadStep(c.test);
        const QByteArray line = loadStepJson(c.test);
        // The journal ends a record at a line break, so the break in the second case's name has to
        // be escaped.
        EXPECT_FALSE(line.contains('\n')) << "one line of the journal";
        ASSERT_TRUE(QJsonDocument::fromJson(s.toJson()).isObject()) << "the map form is valid JSON";
        const Session back = Session::fromJson(s.toJson());
        ASSERT_EQ(back.loadSteps().size(), 2);
        // This first test has only finite values, so == is enough here.
        EXPECT_EQ(back.loadSteps()[0], s.loadSteps()[0]);
        EXPECT_EQ(back.loadSteps()[1].performanceClass.name, c.test.performanceClass.name);
        EXPECT_EQ(back.loadSteps()[1].samples.size(), c.test.samples.size());
        // By their text, where a value that is not a number equals no other.
        EXPECT_EQ(loadStepJson(back.loadSteps()[1]).toStdString(), line.toStdString());
        EXPECT_EQ(back.toJson(), s.toJson());
        EXPECT_EQ(loadStepJson(loadStepFromJson(line)), line);
    }
}

// The tests are a key of their own between the samples and the board name: a
// session without them is written as before, and what reads the file without
// knowing the key (the listing's summary from the file's two ends, a reader
// that skips keys it does not know) reads the session it did before.
TEST(SessionLoadSteps, TheTestsAreAKeyOfTheirOwnThatOtherReadersSkip) {
    Session plain = sessionWith({{30, 230.5, kStart}, {44, 50.0, kStart}, {30, 231.0, kStart + 250}});
    plain.setBoardName(QStringLiteral("Orvato-7"));
    plain.setDurationSecs(12);
    Session tested = plain;
    // 400 readings make the tests longer than the 4096 bytes that are taken from the file's end
    // below. That end then begins in the middle of the tests, and the summary must still find the
    // name and the duration.
    tested.appendLoadStep(aLoadStep(QStringLiteral("G2"), kStart + 100, 400));
    const QByteArray before = plain.toJson(), after = tested.toJson();

    const qsizetype at = after.indexOf(",\"loadSteps\":{");
    ASSERT_GT(at, 0);
    const qsizetype end = after.indexOf(",\"boardName\":", at);
    ASSERT_GT(end, at);
    // The cut runs from the comma before loadSteps up to the comma before boardName. What is left
    // must match the session without tests byte for byte.
    EXPECT_EQ(after.left(at) + after.mid(end), before) << "the key cut out leaves the file as it was";
    // The tests are a list inside an object for this reason: a bare list would put ']' in front of
    // the board name, where a file without tests has '}'.
    EXPECT_EQ(after[end - 1], '}') << "the samples' closing brace comes before the name as before";

    const auto summary = summaryOfOwnForm(after.left(64), after.right(4096));
    ASSERT_TRUE(summary.has_value()) << "the listing still reads the file from its ends";
    EXPECT_EQ(summary->timeMillis, kStart);
    EXPECT_EQ(summary->boardName, QStringLiteral("Orvato-7"));
    EXPECT_EQ(summary->durationSecs, 12);

    // The tests under a key this reader does not know: the file as a reader
    // from before them sees it.
    QByteArray unknown = after;
    // Only the key's name changes, so the text stays valid JSON and its content has to be skipped
    // as a whole.
    unknown.replace("\"loadSteps\":", "\"laterKey\":");
    const Session skipped = Session::fromJson(unknown);
    EXPECT_EQ(skipped.toJson(), before);
    EXPECT_TRUE(skipped.loadSteps().isEmpty());
}

TEST(SessionLoadSteps, ATestThatIsNotWholeIsRefusedAndLaterKeysAreSkipped) {
    const QByteArray head = R"({"time":10,"samples":{"30":[{"value":230,"time":5}]},"loadSteps":{"tests":[)";
    const QByteArray tail = R"(]},"boardName":null,"durationSecs":1})";
    const QByteArray limits = R"({"tolerancePercent":2.5,"acceptanceDeviationPercent":-20,"rejectionDeviationPercent":25,"recoverySeconds":6})";
    // The rest is appended straight after ratedFrequency, so it has to begin with its own comma.
    // The cases vary just the class or the rest, and head and tail make a complete session around
    // them.
    const auto test = [&](const QByteArray &klass, const QByteArray &rest) {
        return "{\"class\":" + klass + ",\"ratedVoltage\":230,\"ratedFrequency\":50" + rest + '}';
    };
    const QByteArray klass = "{\"name\":\"G2\",\"voltage\":" + limits + ",\"frequency\":" + limits + '}';

    // Reading times are offsets from the test's time: 7 + 0 gives 7 and 7 + 5 gives 12. The
    // "operator" key is unknown here and must be skipped without harm to the test.
    const Session read = Session::fromJson(head + test(klass, R"(,"time":7,"readings":[[0,230,50],[5,"NaN",50.5]],"operator":"later key")") + tail);
    ASSERT_EQ(read.loadSteps().size(), 1);
    const SessionLoadStep &t = read.loadSteps().first();
    EXPECT_EQ(t.performanceClass.voltage.recoverySeconds, 6);
    EXPECT_EQ(t.samples.first(), (LoadStepSample{7, 230, 50}));
    EXPECT_EQ(t.samples.last().timeMs, 12);
    EXPECT_TRUE(std::isnan(t.samples.last().voltage));

    // For the clock's range, offset 0 still fits but 9223372036854775000 + 1000 passes the 64-bit
    // limit of 9223372036854775807, so the sum has to be checked before it is used. An empty list
    // of readings is allowed, as an earlier test shows, but a missing one is not. The class cases
    // therefore carry an empty list, which leaves the class as their one fault.
    const struct {
        const char *why;
        QByteArray text;
    } bad[] = {
        {"tests not a list", R"({"time":10,"samples":{},"loadSteps":{"tests":{}}})"},
        {"a reading of two values", head + test(klass, R"(,"time":7,"readings":[[0,230]])") + tail},
        {"a reading of four values", head + test(klass, R"(,"time":7,"readings":[[0,230,50,1]])") + tail},
        {"a value that is no number", head + test(klass, R"(,"time":7,"readings":[[0,"abc",50]])") + tail},
        {"a time that is no integer", head + test(klass, R"(,"time":7,"readings":[[0.5,230,50]])") + tail},
        {"a time past the clock's range", head + test(klass, R"(,"time":9223372036854775000,"readings":[[0,230,50],[1000,230,50]])") + tail},
        {"no readings", head + test(klass, R"(,"time":7)") + tail},
        {"no time", head + test(klass, R"(,"readings":[])") + tail},
        {"a limit missing", head + test("{\"name\":\"G2\",\"voltage\":{\"tolerancePercent\":2.5},\"frequency\":" + limits + '}', R"(,"time":7,"readings":[])") + tail},
        {"a class without its name", head + test("{\"voltage\":" + limits + ",\"frequency\":" + limits + '}', R"(,"time":7,"readings":[])") + tail},
    };
    for (const auto &c : bad) EXPECT_THROW(Session::fromJson(c.text), std::runtime_error) << c.why;
}

TEST(SessionProvider, NewSessionReplacesTheSharedOne) {
    SessionProvider provider(kStart);
    const auto first = provider.session();
    // Gives the old session some content, so that the count of 0 below proves a new session and
    // not the old one with a new start time.
    first->appendSample(30, Sample{1, 2});
    const auto second = provider.newSession(kStart + 5000);
    // Compares the handles, not the contents: newSession must hand out another object, and
    // session() must return that same object from then on.
    EXPECT_NE(first, second);
    EXPECT_EQ(provider.session(), second);
    EXPECT_EQ(second->sampleCount(), 0);
    EXPECT_EQ(second->timeMillis(), kStart + 5000);
}

} // namespace
