/*
 * Chooses the program's folders, reads and writes whole files, and turns free text into a file
 * name part. Writes from both writeFileAtomically overloads and from writeIntoStorageFolder end in
 * the overload taking a callback, where folders are created and the finished file replaces the old
 * one. Nothing is cached: the environment variables are read at each call.
 */
#include "utils/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace orvato {

QString archiveFolder() {
    const QString overridden = qEnvironmentVariable("ORVATO_ARCHIVE_DIR");
    // A variable set to an empty text counts as not set.
    if (!overridden.isEmpty()) return overridden;
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERPROFILE") + QStringLiteral("\\Orvato");
#else
    return QDir::homePath() + QStringLiteral("/Orvato");
#endif
}

QString storageFolder() {
    const QString overridden = qEnvironmentVariable("ORVATO_SESSIONS_DIR");
    if (!overridden.isEmpty()) return overridden;
    // Follows an overridden archive: with ORVATO_ARCHIVE_DIR=/data the sessions go to
    // /data/Sessions.
    return QDir(archiveFolder()).filePath(QStringLiteral("Sessions"));
}

Result<QByteArray> readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Result<QByteArray>::err(QStringLiteral("Error while reading file ") + path);
    QByteArray data = file.readAll();
    // readAll() returns no bytes both for an empty file and for a failed read, so the two share
    // one error.
    if (data.isEmpty()) return Result<QByteArray>::err(QStringLiteral("Error while reading file ") + path);
    return Result<QByteArray>::ok(std::move(data));
}

Result<QString> writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return Result<QString>::err(QStringLiteral("Error while creating file"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Result<QString>::err(QStringLiteral("Error while creating file"));
    // When write fails, commit() is skipped and QSaveFile drops its temporary file, leaving the
    // previous content in place.
    if (!write(file) || !file.commit()) return Result<QString>::err(QStringLiteral("Error while writing file ") + path + QStringLiteral(": ") + file.errorString());
    return Result<QString>::ok(path);
}

Result<QString> writeFileAtomically(const QString &path, const QByteArray &data) {
    // A short write counts as a failure too.
    return writeFileAtomically(path, [&data](QIODevice &file) { return file.write(data) == data.size(); });
}

QString safeFileNamePart(const QString &text) {
    constexpr qsizetype longest = 64; // with a stamp and an extension, far below every system's limit
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the 16-bit range takes two units; both are copied together, so the
        // surrogate test below refuses just unpaired ones.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // Format characters include the right-to-left override that would show "exe.csv" as "vsc.exe".
        const QChar::Category category = c.category();
        const bool refused = c.isSurrogate() || category == QChar::Other_Control || category == QChar::Other_Format ||
                             category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
                             QStringView(u"<>:\"/\\|?*").contains(c);
        out += refused ? QChar(u'_') : c;
    }
    // Windows drops trailing dots and spaces, and a leading dot hides the file elsewhere.
    const auto trim = [&out] {
        const auto loose = [](QChar c) { return c == u'.' || c.isSpace(); };
        qsizetype begin = 0, end = out.size();
        while (begin < end && loose(out[begin])) ++begin;
        while (end > begin && loose(out[end - 1])) --end;
        out = out.mid(begin, end - begin);
    };
    // Runs before the dots are replaced, so that "..a..b.." becomes "a_b" and not "_a_b_".
    trim();
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    out.replace(dots, QStringLiteral("_"));
    if (out.size() > longest) {
        // When the 64th unit opens a surrogate pair, the cut falls at 63 so as not to split it.
        // Cutting can leave a dot or space at the end, hence the second trim.
        out.truncate(out[longest - 1].isHighSurrogate() ? longest - 1 : longest);
        trim();
    }
    if (out.isEmpty()) return QStringLiteral("session");
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    // Matches with or without an extension: "con" and "NUL.txt" are prefixed, "console" is not.
    if (device.match(out).hasMatch()) out.prepend(u'_');
    return out;
}

Result<QString> writeIntoStorageFolder(const QString &name, const QString &extension, const QByteArray &data) {
    // The dot is added here, so extension comes without one: "a" and "csv" give "a.csv".
    return writeFileAtomically(storageFolder() + QLatin1Char('/') + name + QLatin1Char('.') + extension, data);
}

} // namespace orvato
