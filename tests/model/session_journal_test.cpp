// The journal's text: a journal that starts with its start line stands for its
// session on its own, and the start line changes nothing when the journal is
// folded into the session file it belongs to.
#include "model/session_journal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvato;

namespace {

// Two registers get five samples each, with a NaN in one and a negative infinity in the other, so
// the journal has to carry values that are not finite. The duration of 12 is set on its own; the
// samples span only one second.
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
    // The names hold characters that would split a line made of space-separated fields, or that
    // look like escapes already.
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
        EXPECT_EQ(start.count('\n'), 1) << start.toStdString();
        // A raw space in the name would add a field. A missing or empty name still needs a visible
        // third field, as trimmed() would cut off a trailing space and leave two.
        EXPECT_EQ(start.trimmed().split(' ').size(), 3) << start.toStdString();

        const QByteArray journal = journalOf(s);
        ASSERT_TRUE(journal.startsWith(start));
        const auto back = sessionFromJournal(journal);
        ASSERT_TRUE(back.has_value()) << journal.toStdString();
        // The optional is compared, so no name and an empty name must come back as different
        // things.
        EXPECT_EQ(back->boardName(), c.name);
        // The map text covers the start, the order of the lists, their samples and the duration in
        // one comparison.
        EXPECT_EQ(back->toJson().toStdString(), s.toJson().toStdString());

        // Folded into the file it belongs to, which holds the first samples and
        // another name: only the missing samples and the duration count.
        Session file = Session::withSamples(c.start, QStringLiteral("as the file says"), 3, {});
        // The journal holds this sample too, so the equal lists below show that folding does not
        // add it a second time. Register 30 has no list in the file yet and has to be created by
        // the fold.
        file.appendSample(46, s.samplesAt(46)->at(0));
        foldJournal(file, journal);
        EXPECT_EQ(file.boardName(), QStringLiteral("as the file says"));
        EXPECT_EQ(file.timeMillis(), c.start);
        EXPECT_EQ(*file.samplesAt(46), *s.samplesAt(46));
        EXPECT_EQ(*file.samplesAt(30), *s.samplesAt(30));
        EXPECT_EQ(file.durationSecs(), 12);
    }
}

TEST(SessionJournal, AJournalWithoutAStartLineHoldsNoSessionOnItsOwn) {
    // Two samples of register 30, numbered 0 and 1, and a duration line: usable for folding, but
    // without the start time a session needs.
    const QByteArray samples = "30 0 230.5 1\n30 1 231.0 2\nd 1\n";
    // The start line must come first and hold exactly a number and a name. Refused are a cut line,
    // a missing name, a start that is no number, a name that is no quoted text (5, %ZZ or a list),
    // a field too many, and a start line after the samples. Good samples following a bad start
    // line do not rescue the journal.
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
