// The journal's text: a journal that starts with its start line stands for its
// session on its own, and the start line changes nothing when the journal is
// folded into the session file it belongs to.
#include "model/session_journal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvato;

namespace {

// Register 46 gets its first sample before register 30, so the recorded order differs from the
// numeric one. A NaN (46, third sample) and a minus infinity (30, fourth sample) make the journal
// carry values that have no ordinary number text. Both lists end with places 0 to 4, which the
// load-step cases below count on.
Session recorded(qint64 start, std::optional<QString> name) {
    Session s = Session::withSamples(start, std::move(name), 0, {});
    for (int i = 0; i < 5; ++i) {
        s.appendSample(46, Sample{i == 2 ? std::nan("") : 12.25 + i, start + 250 * i});
        s.appendSample(30, Sample{i == 3 ? -INFINITY : 230.1 + i, start + 250 * i});
    }
    s.setDurationSecs(12);
    return s;
}

TEST(SessionJournal, AJournalWithItsStartLineStandsForItsSession) {
    const struct {
        const char *why;
        qint64 start;
        std::optional<QString> name;
    } cases[] = {
        {"a board's own name", 1'700'000'000'123, QStringLiteral("Orvato-42")},
        {"no name", 1'700'000'000'123, std::nullopt},
        {"an empty name", 1'700'000'000'123, QString()},
        {"spaces, quotes and a backslash", 1'700'000'000'123, QStringLiteral("Gen 1 \"north\" \\ yard")},
        {"line breaks and a tab", 1'700'000'000'123, QStringLiteral("a\nb\r\nc\td")},
        {"a percent sign and what looks escaped", 1'700'000'000'123, QStringLiteral("100% %20 %ZZ")},
        {"letters beyond ASCII", 1'700'000'000'123, QStringLiteral("Générateur 発電機 🔌")},
        {"a start before 1970", -86'400'000, QStringLiteral("old")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const Session s = recorded(c.start, c.name);
        const QByteArray start = journalStartLine(c.start, c.name);
        ASSERT_TRUE(start.endsWith('\n'));
        // A single line break means that breaks inside the name must be written in another form;
        // otherwise the rest of the name would stand as a journal line of its own.
        EXPECT_EQ(start.count('\n'), 1) << start.toStdString();
        // Splitting at spaces has to give the tag, the start and the name. Spaces within a name
        // are therefore escaped too, and a missing or empty name still fills the third field.
        EXPECT_EQ(start.trimmed().split(' ').size(), 3) << start.toStdString();

        const QByteArray journal = journalOf(s);
        ASSERT_TRUE(journal.startsWith(start));
        const auto back = sessionFromJournal(journal);
        ASSERT_TRUE(back.has_value()) << journal.toStdString();
        // The optionals are compared, so no name and an empty name must come back as two different
        // things.
        EXPECT_EQ(back->boardName(), c.name);
        EXPECT_EQ(back->toJson().toStdString(), s.toJson().toStdString());

        // Folded into the file it belongs to, which holds the first samples and
        // another name: only the missing samples and the duration count.
        Session file = Session::withSamples(c.start, QStringLiteral("as the file says"), 3, {});
        // The journal holds this sample as well, at place 0 of register 46. Folding has to
        // recognise it, or the list would end with six samples instead of five. Register 30 is
        // absent here and has to come from the journal entirely.
        file.appendSample(46, s.samplesAt(46)->at(0));
        foldJournal(file, journal);
        EXPECT_EQ(file.boardName(), QStringLiteral("as the file says"));
        EXPECT_EQ(file.timeMillis(), c.start);
        // One of these samples is NaN, so this holds only if the equality of Sample takes two NaN
        // values as equal.
        EXPECT_EQ(*file.samplesAt(46), *s.samplesAt(46));
        EXPECT_EQ(*file.samplesAt(30), *s.samplesAt(30));
        EXPECT_EQ(file.durationSecs(), 12);
    }
}

SessionLoadStep aLoadStep(const QString &className, qint64 firstMs) {
    SessionLoadStep t{.performanceClass = {.name = className, .voltage = {2.5, -20, 25, 6}, .frequency = {1.5, -10, 12, 5}},
                      .ratedVoltage = 230,
                      .ratedFrequency = 50};
    // The voltages run 230, 225.5, 221, 216.5, 212. They are all finite, so whole tests can be
    // compared with ==.
    for (int i = 0; i < 5; ++i) t.samples << LoadStepSample{firstMs + 5 * i, 230.0 - 4.5 * i, 50.0};
    return t;
}

// A test is one line, its place in the session's list before it: a line the
// session holds already counts once, a damaged one is left out like any other,
// and the lines after it are still read.
TEST(SessionJournal, LoadStepTestsAreOneLineEachAndCountOnce) {
    Session s = recorded(1'700'000'000'123, QStringLiteral("Orvato-42"));
    s.appendLoadStep(aLoadStep(QStringLiteral("G2 \"yard\""), 1'700'000'000'500));
    s.appendLoadStep(aLoadStep(QStringLiteral("G3"), 1'700'000'009'000));
    const QByteArray journal = journalOf(s);
    const auto back = sessionFromJournal(journal);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->loadSteps(), s.loadSteps());
    EXPECT_EQ(back->toJson().toStdString(), s.toJson().toStdString());

    const QByteArray first = journalLoadStepLine(0, s.loadSteps()[0]), second = journalLoadStepLine(1, s.loadSteps()[1]);
    ASSERT_TRUE(first.startsWith("l 0 {") && first.endsWith("}\n") && first.count('\n') == 1) << first.toStdString();
    // Address, place, value and time. The session has places 0 to 4 for register 30, so this line
    // fits as the sixth sample and shows whether reading went on after a damaged line.
    const QByteArray sample = "30 5 231.5 1700000002000\n";
    // A test is taken when its place is the next free one. With second + first, place 1 comes
    // while the list is empty and is dropped, then place 0 fits, which leaves one test. A damaged
    // line uses up no place, so an intact line for place 0 still fits after it. A last line
    // without its line break counts as unfinished, even though its JSON text is complete.
    const struct {
        const char *why;
        QByteArray lines;
        qsizetype tests;
        qsizetype samplesOf30;
    } cases[] = {
        {"both in turn", first + second, 2, 5},
        {"repeated by a power cut", first + first + second + second, 2, 5},
        {"the second before the first is in", second + first, 1, 5},
        {"the first cut inside its text", first.left(40) + '\n' + sample, 0, 6},
        {"the first with a damaged text", "l 0 {\"class\":7}\n" + sample + first, 1, 6},
        {"a place that is no number", "l x" + first.mid(3) + first, 1, 5},
        {"the last without its line break", first + second.chopped(1), 1, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Session file = recorded(1'700'000'000'123, QStringLiteral("Orvato-42"));
        foldJournal(file, c.lines);
        EXPECT_EQ(file.loadSteps(), s.loadSteps().first(c.tests));
        EXPECT_EQ(file.samplesAt(30)->size(), c.samplesOf30);
    }
}

TEST(SessionJournal, AJournalWithoutAStartLineHoldsNoSessionOnItsOwn) {
    const QByteArray samples = "30 0 230.5 1\n30 1 231.0 2\nd 1\n";
    // The start line must come first, be complete and hold exactly a number and a quoted name: a
    // number or a list in the name's place is refused, and so is a fourth field. A start line
    // after the samples does not count either.
    const QByteArray notJournals[] = {
        "",
        samples,
        "garbage\n" + samples,
        "s 1 \"cut",
        "s 1\n" + samples,
        "s x \"name\"\n" + samples,
        "s 1 5\n" + samples,
        "s 1 \"a\" extra\n" + samples,
        "s 1 %ZZ\n" + samples,
        "s 1 [\"a\"]\n" + samples,
        samples + "s 1 \"late\"\n",
    };
    for (const QByteArray &text : notJournals) EXPECT_FALSE(sessionFromJournal(text).has_value()) << text.toStdString();
}

} // namespace
