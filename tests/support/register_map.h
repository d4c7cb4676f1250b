// Register maps for the tests: the small test map (tests/assets/base) with
// entries of a test's own appended.
#pragma once

#include "support/asset_folder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace orvato::testing {

// An unsigned register whose description is its name.
inline QJsonObject registerEntry(const char *name, int address, const char *access = "readWrite") {
    return QJsonObject{{"name", name}, {"description", name}, {"relative_address", address}, {"access_type", access}, {"data_type", "Uint32"}, {"unit", ""}};
}

// Writes into folder the test register map with entries after its own; false
// when the test map cannot be read.
inline bool appendRegisters(const AssetFolder &folder, const QList<QJsonObject> &entries) {
    QFile base(fixturePath(QStringLiteral("base/config/board_registers_config.json")));
    if (!base.open(QIODevice::ReadOnly)) return false;
    QJsonArray list = QJsonDocument::fromJson(base.readAll()).array();
    for (const QJsonObject &e : entries) list.append(e);
    folder.write(QStringLiteral("config/board_registers_config.json"), QJsonDocument(list).toJson());
    return true;
}

} // namespace orvato::testing
