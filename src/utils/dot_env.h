// The .env reader: one set of KEY=VALUE entries at a time. Start-up only (UI thread).
#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace orvato {

class DotEnv {
public:
    // Discards the entries of the previously loaded file, then reads text.
    // Blank lines and lines starting with "#" are skipped, an "export " prefix
    // is dropped, matching quotes around a value are removed, and an unquoted
    // value ends at " #".
    void load(const QString &fileName, const QString &text);

    std::optional<QString> get(const QString &key) const;
    // The value of key; throws ConfigError naming the file when it is absent.
    QString require(const QString &key) const;
    const QString &fileName() const { return _fileName; }

private:
    QString _fileName;
    QHash<QString, QString> _entries;
};

} // namespace orvato
