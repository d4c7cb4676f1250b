// The register editor's password from the company's system-wide settings
// file: clear text or a salted hash, taken only from a file other users
// cannot change, and never written into a warning.
#include "utils/advanced_password.h"

#include "utils/assets.h"
#include "utils/dot_env.h"
#include "utils/environment.h"

#include "support/asset_folder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvato;

namespace {

// These sixteen bytes are fixed, so the hash text is the same on every run and its salt field can
// be spelled out literally in the test below.
const QByteArray kSalt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QString kCompany = QStringLiteral("Fleet#2026");

TEST(AdvancedPassword, AcceptsExactlyItsTextOrWhatHashesToItsKey) {
    // The stored form joins its fields with $: the scheme, the 1000 passed here, the salt in hex,
    // then the derived key. Clear text and this form go through the same parse call below, which
    // has to tell them apart by the text alone.
    const QString hash = AdvancedPassword::hashText(kCompany, kSalt, 1000);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$")));
    EXPECT_FALSE(hash.contains(kCompany));
    const struct {
        const char *name;
        QString stored;
        QString typed;
        bool accepted;
    } cases[] = {
        {"clear text, same", kCompany, kCompany, true},
        {"clear text, another case", kCompany, kCompany.toLower(), false},
        {"clear text, a blank more", kCompany, kCompany + QLatin1Char(' '), false},
        {"hash, the password", hash, kCompany, true},
        {"hash, another", hash, QStringLiteral("gravelon"), false},
        {"hash, the hash itself typed", hash, hash, false},
    };
    // Typing the stored hash itself has to fail: a hash is matched by deriving a key from what was
    // typed, not by comparing texts, so reading the settings file does not yield a usable
    // password.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = AdvancedPassword::parse(c.stored);
        ASSERT_TRUE(parsed.is_ok());
        EXPECT_EQ(parsed.value().accepts(c.typed), c.accepted);
    }
}

TEST(AdvancedPassword, AMalformedHashIsRefused) {
    // Thirty-two bytes make 64 hex digits, the length of a SHA-256 result. The cases that end in
    // this key are therefore refused for another field: the zero count, the two-byte salt or the
    // count that is no number.
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toHex());
    for (const QString &text : {QStringLiteral("pbkdf2-sha256$"), QStringLiteral("pbkdf2-sha256$0$0011223344556677$") + key,
                                QStringLiteral("pbkdf2-sha256$1000$0011$") + key, QStringLiteral("pbkdf2-sha256$1000$0011223344556677$abcd"),
                                QStringLiteral("pbkdf2-sha256$many$0011223344556677$") + key}) {
        SCOPED_TRACE(text.toStdString());
        // A text that begins like a hash but does not parse is an error. Taken as clear text
        // instead, a damaged settings line would silently become the password.
        EXPECT_TRUE(AdvancedPassword::parse(text).is_err());
    }
}

class SystemSettingsFile : public ::testing::Test {
protected:
    // All cases write to the same path, so Truncate must drop the text of the case before. Each
    // permission set in the table includes WriteOwner, without which the next case could not open
    // the file again.
    QString write(const QByteArray &text, QFileDevice::Permissions permissions) {
        const QString path = dir.filePath(QStringLiteral("orvato.env"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // Set explicitly, because the permissions of a newly created file depend on the umask of
        // whoever runs the tests.
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SystemSettingsFile, APasswordIsTakenOnlyFromAFileOtherUsersCannotChange) {
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QByteArray hashed = "ADVANCED_SETTINGS_PASSWORD=" + AdvancedPassword::hashText(kCompany, kSalt, 1000).toUtf8() + "\n";
    // Write permission for the group or for others rules the file out, even when it holds a hash.
    // Read permission for others matters only for clear text, which is still taken but with a
    // warning. An empty or malformed value warns; a missing key is silent.
    const struct {
        const char *name;
        QByteArray text;
        QFileDevice::Permissions permissions;
        bool taken;      // the file's password is the one
        bool warned;
    } cases[] = {
        {"clear text, the owner's alone", "# company\nADVANCED_SETTINGS_PASSWORD=" + kCompany.toUtf8() + "\n", owner, true, false},
        {"a hash", hashed, owner, true, false},
        {"a hash readable by all", hashed, owner | QFileDevice::ReadOther, true, false},
        {"clear text readable by all: taken, with a warning", "ADVANCED_SETTINGS_PASSWORD=" + kCompany.toUtf8(), owner | QFileDevice::ReadOther, true, true},
        {"writable by the group", "ADVANCED_SETTINGS_PASSWORD=" + kCompany.toUtf8(), owner | QFileDevice::WriteGroup, false, true},
        {"writable by all", hashed, owner | QFileDevice::WriteOther, false, true},
        {"an empty password", "ADVANCED_SETTINGS_PASSWORD=\n", owner, false, true},
        {"a malformed hash", "ADVANCED_SETTINGS_PASSWORD=pbkdf2-sha256$1$00$00\n", owner, false, true},
        {"no such key", "OTHER=1\n", owner, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SystemSettings read = readSystemSettings(write(c.text, c.permissions));
        EXPECT_EQ(read.advancedPassword.has_value(), c.taken);
        // The check above does not end the test on failure, so the optional is tested again before
        // it is used.
        if (read.advancedPassword) EXPECT_TRUE(read.advancedPassword->accepts(kCompany));
        EXPECT_EQ(!read.warning.isEmpty(), c.warned) << read.warning.toStdString();
        EXPECT_FALSE(read.warning.contains(kCompany)) << "a warning never holds the password";
    }
    // A missing file counts as no company settings at all, hence neither a password nor a warning.
    const SystemSettings none = readSystemSettings(dir.filePath(QStringLiteral("absent.env")));
    EXPECT_FALSE(none.advancedPassword);
    EXPECT_TRUE(none.warning.isEmpty());
}

// The file's password replaces the one the program ships with; without one,
// nothing changes.
TEST(SystemSettingsPassword, OverridesTheProgramsOwn) {
    orvato::testing::AssetFolder folder;
    // This file leaves out the password key, so the environment falls back on the built-in one
    // unless the system settings bring their own.
    folder.write(QStringLiteral(".env"), "SIMULATE=false\nSIMULATE_BOARD=summit\nMAX_ERRORS=3\nWEBSITE_URL=https://example.com/\nPRODUCTS_URL=/p\n"
                                         "DOWNLOADS_URL=/d\nFAQ_URL=/f\nCONTACTS_URL=/c\n");
    for (const bool company : {false, true}) {
        SCOPED_TRACE(company ? "the company's" : "none");
        SystemSettings system;
        if (company) system.advancedPassword = AdvancedPassword::parse(AdvancedPassword::hashText(kCompany, kSalt, 1000)).value();
        DotEnv dotEnv;
        const auto env = EnvironmentImpl::init(AssetBundle(folder.path()), dotEnv, false, system);
        ASSERT_TRUE(env.is_ok());
        EXPECT_EQ(env.value()->acceptsAdvancedPassword(kCompany), company);
        // The company's password replaces the built-in one rather than joining it: with one set,
        // the built-in text is refused.
        EXPECT_EQ(env.value()->acceptsAdvancedPassword(QStringLiteral("gravelon")), !company);
    }
}

} // namespace
