// Read-only access to the configuration files and pictures that ship with the
// program: the compiled-in resources, or a folder given with --assets.
// Any thread (reads files only).
#pragma once

#include <QString>

#include "functional_programming_utils/result.h"

namespace orvato {

class AssetBundle {
public:
    // The compiled-in assets.
    AssetBundle();
    // The assets of a folder laid out like the compiled-in ones.
    explicit AssetBundle(QString rootDir);

    // Asset names are those the program uses: ".env", "board_register_conf.env",
    // "assets/config/stability.json"; the leading "assets/" is the bundle's root.
    QString pathOf(const QString &name) const;

    // The text of the asset; an error naming it when it is missing, unreadable or empty.
    Result<QString> loadString(const QString &name) const;
    // Like loadString, throwing std::runtime_error with the same text instead.
    QString requireString(const QString &name) const;

    const QString &root() const { return _root; }

private:
    QString _root;
};

} // namespace orvato
