// Text from a board or a file made into part of a file name: what is safe is
// kept, the rest replaced, and the result is always one plain file inside the
// folder it is meant for.
#include "utils/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace orvato;

namespace {

struct NameCase {
    const char *why;
    QString text;
    // The expected result, before any extension is added.
    QString part;
};

class SafeFileNamePart : public ::testing::TestWithParam<NameCase> {};

// Checks the exact text first, then rules that must hold for any input, and last writes a real
// file under the name. A new row in the table goes through all three.
TEST_P(SafeFileNamePart, KeepsWhatIsSafeReplacesTheRestAndStaysInItsFolder) {
    const NameCase &c = GetParam();
    SCOPED_TRACE(c.why);
    const QString part = safeFileNamePart(c.text);
    EXPECT_EQ(part.toStdString(), c.part.toStdString());

    // Must end the test when it fails, because front and back below may not be called on an empty
    // string.
    ASSERT_FALSE(part.isEmpty());
    // Counts UTF-16 units, not visible characters. A character beyond the basic plane takes two,
    // so 63 letters and one such character make 65; the pair is dropped whole and 63 units remain.
    EXPECT_LE(part.size(), 64);
    EXPECT_FALSE(part.contains(QStringLiteral("..")));
    // Windows drops dots and blanks at the end of a name, and a dot at the start hides the file on
    // POSIX systems.
    for (const QChar ch : {part.front(), part.back()}) EXPECT_FALSE(ch == u'.' || ch.isSpace());
    // Walks over single UTF-16 units, so the halves of a surrogate pair are looked at one by one;
    // their category is neither control nor format, and they pass.
    for (const QChar ch : part) {
        EXPECT_FALSE(QStringView(u"<>:\"/\\|?*").contains(ch)) << "U+" << std::hex << int(ch.unicode());
        EXPECT_NE(ch.category(), QChar::Other_Control) << "U+" << std::hex << int(ch.unicode());
        EXPECT_NE(ch.category(), QChar::Other_Format) << "U+" << std::hex << int(ch.unicode());
    }

    // Written for real: one file, directly in the folder.
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.filePath(part + QStringLiteral(".csv")), "x").is_ok());
    // Compares the complete listing, hidden entries included, so a subfolder, a second file or a
    // temporary file left by the write would fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{part + QStringLiteral(".csv")});
}

// In "../x" the leading dots are dropped and the slash becomes one underscore. In the Windows path
// the first separator, the inner pair of dots and the second separator give one each, hence three.
// Device names get an underscore in front, whatever their case and even with an extension. Ends
// must be trimmed after the cut to 64: 63 letters and a dot fit, but the dot then stands last and
// has to go. When nothing is left, the name is "session".
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileNamePart,
    ::testing::Values(NameCase{"a board's own name", QStringLiteral("Orvato-123456"), QStringLiteral("Orvato-123456")},
                      NameCase{"letters of other scripts and inner spaces", QStringLiteral("Générateur Ω 発電機"), QStringLiteral("Générateur Ω 発電機")},
                      NameCase{"a character beyond the basic plane", QStringLiteral("Gen 🔌"), QStringLiteral("Gen 🔌")},
                      NameCase{"climbing out of the folder", QStringLiteral("../x"), QStringLiteral("_x")},
                      NameCase{"climbing out with Windows separators", QStringLiteral("..\\..\\Windows\\win.ini"), QStringLiteral("___Windows_win.ini")},
                      NameCase{"an absolute path", QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
                      NameCase{"two dots inside", QStringLiteral("a..b"), QStringLiteral("a_b")},
                      NameCase{"characters Windows refuses", QStringLiteral("a<b>c:d\"e|f?g*h"), QStringLiteral("a_b_c_d_e_f_g_h")},
                      NameCase{"control characters and a line break", QStringLiteral("Orvato\n-\t1\x01"), QStringLiteral("Orvato_-_1_")},
                      NameCase{"a line separator", QStringLiteral("a\u2028b"), QStringLiteral("a_b")},
                      NameCase{"a right-to-left override", QStringLiteral("report\u202Evsc.exe"), QStringLiteral("report_vsc.exe")},
                      NameCase{"a lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("_x")},
                      NameCase{"dots and spaces at the ends", QStringLiteral(" .hidden. "), QStringLiteral("hidden")},
                      NameCase{"dots alone", QStringLiteral(".."), QStringLiteral("session")},
                      NameCase{"spaces alone", QStringLiteral("   "), QStringLiteral("session")},
                      NameCase{"nothing", QString(), QStringLiteral("session")},
                      NameCase{"a Windows device name", QStringLiteral("CON"), QStringLiteral("_CON")},
                      NameCase{"a Windows device name with an extension", QStringLiteral("nul.txt"), QStringLiteral("_nul.txt")},
                      NameCase{"a longer name that starts like a device", QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE")},
                      NameCase{"too long", QString(100, u'a'), QString(64, u'a')},
                      NameCase{"too long, cut inside a surrogate pair", QString(63, u'a') + QStringLiteral("🔌"), QString(63, u'a')},
                      NameCase{"too long, cut after a dot", QString(63, u'a') + QStringLiteral(".bbb"), QString(63, u'a')}));

} // namespace
