// A private copy of the shipped configuration files in a temporary folder, in
// which a target puts its input in place of one file before loading them all.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "utils/assets.h"

namespace orvato::fuzz {

class AssetFolder {
public:
    // Copies every text file of the shipped assets (configuration and .env files).
    AssetFolder();
    // name as the program names it: ".env", "assets/config/board_registers_config.json".
    void put(const QString &name, const QByteArray &bytes);
    // Puts the shipped file back.
    void restore(const QString &name);
    const AssetBundle &bundle() const { return _bundle; }

private:
    QTemporaryDir _dir;
    AssetBundle _shipped;
    AssetBundle _bundle;
};

// One folder for the whole run: made on first use.
AssetFolder &assetFolder();

} // namespace orvato::fuzz
