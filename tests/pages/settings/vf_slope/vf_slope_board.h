// A connected engine whose register list has the V/F slope registers (or not,
// as a test asks), with the board's single-precision values set by a test.
#pragma once

#include "model/long_word.h"
#include "support/asset_folder.h"
#include "support/engine_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <bit>

namespace orvato::testing {

inline quint32 floatBits(float x) { return std::bit_cast<quint32>(x); }

class VFSlopeBoard : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        thresholdAt = config->underFrequencyThresholdRegisterAddress();
        slopeAt = config->normalVFSlopeRegisterAddress();
        ASSERT_NE(thresholdAt, slopeAt);
        withRegisters(true, true);
    }

    // The test register list with the threshold and slope registers as asked, then connected again.
    void withRegisters(bool threshold, bool slope) {
        QFile base(fixturePath(QStringLiteral("base/config/board_registers_config.json")));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        QJsonArray list = QJsonDocument::fromJson(base.readAll()).array();
        auto entry = [](const char *name, int address) {
            return QJsonObject{{"name", name}, {"description", name}, {"relative_address", address},
                               {"access_type", "readWrite"}, {"data_type", "Float"}, {"unit", ""}};
        };
        if (threshold) list.append(entry("UFLO", thresholdAt));
        if (slope) list.append(entry("VFSLOPE", slopeAt));
        folder.write(QStringLiteral("config/board_registers_config.json"), QJsonDocument(list).toJson());
        reload();
    }

    void boardHolds(float threshold, float slope) {
        source->values[thresholdAt] = floatBits(threshold);
        source->values[slopeAt] = floatBits(slope);
    }

    QList<quint32> writesAt(int address) const {
        QList<quint32> out;
        for (const auto &[at, value] : source->writes)
            if (at == address) out << value;
        return out;
    }

    int thresholdAt = 0;
    int slopeAt = 0;
};

} // namespace orvato::testing
