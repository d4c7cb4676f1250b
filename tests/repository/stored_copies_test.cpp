/*
 * Checks the archive that keeps a copy of each exported file together with a JSON record of facts
 * about it. keepStoredCopy() writes the pair into a folder for its kind, and listStoredCopies()
 * reads the folder back, oldest first, passing over records that do not describe a whole copy. The
 * fixture sends the archive to a temporary folder through ORVATO_ARCHIVE_DIR, and the tests
 * compare the facts read back with those handed in.
 */
#include "repository/stored_copies.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "utils/files.h"

using namespace orvato;

namespace {

class StoredCopies : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = qgetenv("ORVATO_ARCHIVE_DIR");
        qputenv("ORVATO_ARCHIVE_DIR", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("ORVATO_ARCHIVE_DIR", _previous); }

    // Only kind and time differ between calls. The other fields are all filled, nested JSON and a
    // dump of several lines included, so comparing the facts as a whole shows that each of them
    // survives the round trip.
    static StoredCopyFacts facts(StoredCopyKind kind, const QString &time) {
        StoredCopyFacts f;
        f.kind = kind;
        f.serial = 987654;
        f.boardType = QStringLiteral("summitMax");
        f.technician = QStringLiteral("A. Rossi");
        f.programVersion = QStringLiteral("0.1.0");
        f.time = QDateTime::fromString(time, Qt::ISODate);
        f.savedAs = QStringLiteral("/home/tech/Documents/report.pdf");
        f.values = QJsonObject{{QStringLiteral("settings"), QJsonArray{QStringLiteral("Set DROOP 4.0 %")}}};
        f.dump = QStringLiteral("# dump\n1;2\n");
        return f;
    }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this function only,
    // and the test that called it goes on.
    static void write(const QString &path, const QByteArray &data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir dir;
    QByteArray _previous;
};

TEST_F(StoredCopies, KeepsTheFileUnchangedBesideItsFactsAndListsThemOldestFirst) {
    const StoredCopyFacts later = facts(StoredCopyKind::report, QStringLiteral("2026-12-18T09:45:01Z"));
    const StoredCopyFacts earlier = facts(StoredCopyKind::report, QStringLiteral("2026-12-18T08:00:00Z"));
    // The later copy is kept first, so a list in order of writing would come out wrong.
    const Result<QString> first = keepStoredCopy(later, QStringLiteral("Report"), QStringLiteral("pdf"), "%PDF-later");
    ASSERT_TRUE(first.isSuccess()) << first.error().toStdString();
    // The name is made of the UTC time, the serial number and the given name: 2026-12-18T09:45:01Z
    // with 987654 and Report gives 20261218-094501-987654-Report.pdf.
    EXPECT_EQ(first.value(), QDir(dir.path()).filePath(QStringLiteral("Reports/20261218-094501-987654-Report.pdf")));
    ASSERT_TRUE(keepStoredCopy(earlier, QStringLiteral("Report"), QStringLiteral("pdf"), "%PDF-earlier").isSuccess());
    // The same second and name: both are kept.
    const Result<QString> twin = keepStoredCopy(later, QStringLiteral("Report"), QStringLiteral("pdf"), "%PDF-twin");
    ASSERT_TRUE(twin.isSuccess());
    EXPECT_NE(twin.value(), first.value());

    const QList<StoredCopy> copies = listStoredCopies(StoredCopyKind::report);
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(copies[0].facts, earlier);
    EXPECT_EQ(readFile(copies[0].filePath).value(), QByteArray("%PDF-earlier"));
    // The twins have equal facts, so the order between them is left open; both only have to come
    // after the earlier copy.
    EXPECT_EQ(copies[1].facts, later);
    EXPECT_EQ(copies[2].facts, later);
    EXPECT_TRUE(listStoredCopies(StoredCopyKind::settingsFile).isEmpty());
}

TEST_F(StoredCopies, AnUnknownSerialNumberStaysUnknown) {
    StoredCopyFacts f = facts(StoredCopyKind::settingsFile, QStringLiteral("2026-12-18T09:00:00Z"));
    // Without a serial number its part of the name drops out, as the path at the end shows, and
    // the facts read back must have none either, instead of a 0 that looks like a real number.
    f.serial.reset();
    ASSERT_TRUE(keepStoredCopy(f, QStringLiteral("settings_data"), QStringLiteral("dat"), "1;2\n").isSuccess());
    const QList<StoredCopy> copies = listStoredCopies(StoredCopyKind::settingsFile);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].facts, f);
    EXPECT_TRUE(copies[0].filePath.endsWith(QStringLiteral("/20261218-090000-settings_data.dat")));
}

// What lies in the folder that is not a whole copy of ours is left out.
TEST_F(StoredCopies, ListsOnlyWholeCopiesOfTheirOwnKindAndFolder) {
    const StoredCopyFacts good = facts(StoredCopyKind::report, QStringLiteral("2026-12-18T09:00:00Z"));
    ASSERT_TRUE(keepStoredCopy(good, QStringLiteral("Report"), QStringLiteral("pdf"), "%PDF").isSuccess());
    const QDir reports(storedCopiesFolder(StoredCopyKind::report));
    // Gives the records below a file to name, so that those with one changed key are refused for
    // that key and not for a missing file.
    QFile::copy(QStringLiteral("/dev/null"), reports.filePath(QStringLiteral("x.pdf")));
    // Starts from a valid record for the given file and replaces at most one key, so each case has
    // a single reason to be refused.
    const auto json = [&good](const QString &file, const QString &key = {}, const QJsonValue &value = {}) {
        QJsonObject o = storedCopyFactsJson(good, file);
        if (!key.isEmpty()) o.insert(key, value);
        return QJsonDocument(o).toJson();
    };
    struct Case {
        const char *what;
        QByteArray json;
    };
    // Of the two serial numbers, 5e9 is beyond the largest 32-bit value, 4294967295, and 1.5 is
    // not whole. Both are valid JSON numbers, so reading the type alone would let them through.
    const Case cases[] = {
        {"not JSON", "{"},
        {"no such file", json(QStringLiteral("missing.pdf"))},
        {"a path outside the folder", json(QStringLiteral("../Sessions/x.pdf"))},
        {"another kind", json(QStringLiteral("x.pdf"), QStringLiteral("kind"), QStringLiteral("settingsFile"))},
        {"an unknown kind", json(QStringLiteral("x.pdf"), QStringLiteral("kind"), QStringLiteral("photo"))},
        {"a newer format", json(QStringLiteral("x.pdf"), QStringLiteral("format"), 2)},
        {"a bad time", json(QStringLiteral("x.pdf"), QStringLiteral("time"), QStringLiteral("yesterday"))},
        {"a serial number out of range", json(QStringLiteral("x.pdf"), QStringLiteral("serial"), 5e9)},
        {"a fractional serial number", json(QStringLiteral("x.pdf"), QStringLiteral("serial"), 1.5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is written over for each case, so one bad record at a time lies beside the
        // good copy, which must still be listed alone.
        write(reports.filePath(QStringLiteral("bad.json")), c.json);
        const QList<StoredCopy> copies = listStoredCopies(StoredCopyKind::report);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(copies[0].facts, good);
    }
}

} // namespace
