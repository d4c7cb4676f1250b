// The register editor's password: the text as given, or a salted PBKDF2-SHA256
// hash of it, so that a company's own password need not stand in clear text.
// A company sets it in the system-wide settings file, which overrides the
// one that ships with the program. Pure values; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "functional_programming_utils/result.h"

namespace orvato {

// Costly enough to slow a guess, cheap enough to check at each key typed.
inline constexpr int kPasswordHashIterations = 20000;

class AdvancedPassword {
public:
    static AdvancedPassword clearText(QString text);
    // "pbkdf2-sha256$ITERATIONS$SALT$KEY" (salt and key in hexadecimal) is a
    // hash; any other text is the password itself. A malformed hash is an error.
    static Result<AdvancedPassword> parse(const QString &text);
    // The hash form of password, for the settings file (docs/advanced-password.md).
    static QString hashText(const QString &password, const QByteArray &salt, int iterations);

    // Exact and case-sensitive.
    bool accepts(const QString &typed) const;
    bool isHash() const { return _iterations > 0; }

private:
    QString _text;       // clear text
    int _iterations = 0; // > 0: a hash
    QByteArray _salt, _key;
};

// What the system-wide settings file says, and why it was not taken.
struct SystemSettings {
    std::optional<AdvancedPassword> advancedPassword; // none: the file is absent, says nothing or is ignored
    QString warning;                                  // not empty: to log (never holds the password)
};

// Reads ADVANCED_SETTINGS_PASSWORD from the file at path. A file that users
// other than its owner may change is ignored: anyone could set the password.
SystemSettings readSystemSettings(const QString &path);

// Where the system-wide settings file is: "/etc/orvato/orvato.env" on Unix,
// "orvato.env" beside the program on Windows.
QString systemSettingsPath();

} // namespace orvato
