/*
 * Holds the register editor's password as clear text or as a salted PBKDF2 hash, and reads it from
 * a settings file. readSystemSettings() picks the value out of the file and passes it to parse(),
 * which chooses the form by its prefix; accepts() later checks typed text against that form.
 * Problems with an existing file end in a warning and the default settings, not in an error.
 */
#include "utils/advanced_password.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>

namespace orvato {

namespace {

// This prefix alone selects the hash form, so a clear password that begins with it is parsed as a
// hash.
const QString kHashPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr int kKeyLength = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kKeyLength);
}

// Every byte compared, whatever the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differing bits are gathered with OR, so diff stays zero only if all bytes match; there is no
    // early exit.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

AdvancedPassword AdvancedPassword::clearText(QString text) {
    AdvancedPassword p;
    p._text = std::move(text);
    return p;
}

Result<AdvancedPassword> AdvancedPassword::parse(const QString &text) {
    if (!text.startsWith(kHashPrefix)) return Result<AdvancedPassword>::ok(clearText(text));
    const QStringList parts = text.mid(kHashPrefix.size()).split(QLatin1Char('$'));
    bool ok = false;
    // value() gives an empty string for a missing part, so a short text reaches the combined check
    // below without an index out of range.
    const int iterations = parts.value(0).toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts.value(1).toLatin1());
    const QByteArray key = QByteArray::fromHex(parts.value(2).toLatin1());
    // The key must have exactly the length derive() produces, or accepts() could never match it.
    if (parts.size() != 3 || !ok || iterations < 1 || salt.size() < 8 || key.size() != kKeyLength)
        return Result<AdvancedPassword>::err(QStringLiteral("the password hash is not \"pbkdf2-sha256$ITERATIONS$SALT$KEY\" (a salt of 8 bytes at least, a key of 32, in hexadecimal)"));
    AdvancedPassword p;
    p._iterations = iterations;
    p._salt = salt;
    p._key = key;
    return Result<AdvancedPassword>::ok(p);
}

// Writes the form parse() reads. parse() will refuse the result if the salt is under 8 bytes or
// iterations is below 1.
QString AdvancedPassword::hashText(const QString &password, const QByteArray &salt, int iterations) {
    return kHashPrefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toHex());
}

bool AdvancedPassword::accepts(const QString &typed) const {
    if (!isHash()) return typed == _text;
    // The typed text is derived with the stored salt and iteration count, so hashes made with
    // different counts keep working.
    return sameBytes(derive(typed, _salt, _iterations), _key);
}

SystemSettings readSystemSettings(const QString &path) {
    SystemSettings out;
    const QFileInfo info(path);
    // A missing file is normal and gives the defaults without a warning.
    if (!info.exists()) return out;
    const auto ignored = [&](const QString &why) {
        out.warning = QStringLiteral("%1: %2; the register editor's password is the program's own").arg(path, why);
        return out;
    };
    // Checked before the file is opened, so nothing from a file that its group or others can write
    // is used.
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) return ignored(QStringLiteral("other users may change this file, so it is ignored"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return ignored(QStringLiteral("cannot be read (") + file.errorString() + QLatin1Char(')'));
    const QString key = QStringLiteral("ADVANCED_SETTINGS_PASSWORD");
    std::optional<QString> value;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The split is at the first '=', so "KEY = a=b" yields "a=b". When the key is repeated,
        // the last line wins.
        if (eq > 0 && line.left(eq).trimmed() == key) value = line.mid(eq + 1).trimmed();
    }
    // A file without the key is accepted silently, whereas a key with an empty value draws a
    // warning.
    if (!value) return out;
    if (value->isEmpty()) return ignored(key + QStringLiteral(" is empty"));
    const Result<AdvancedPassword> parsed = AdvancedPassword::parse(*value);
    if (parsed.is_err()) return ignored(parsed.error());
    out.advancedPassword = parsed.value();
    // This only warns: the password has already been set and stays in use. A hash readable by
    // everyone draws no warning.
    if (!parsed.value().isHash() && (info.permissions() & QFileDevice::ReadOther))
        out.warning = QStringLiteral("%1: every user can read the password in it; store its hash or let only administrators read the file").arg(path);
    return out;
}

QString systemSettingsPath() {
#ifdef Q_OS_WIN
    // On Windows the settings file sits beside the executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvato.env");
#else
    return QStringLiteral("/etc/orvato/orvato.env");
#endif
}

} // namespace orvato
