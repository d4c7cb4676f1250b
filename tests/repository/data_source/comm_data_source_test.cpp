/*
 * Checks how CommDataSource picks candidate serial ports and turns a port name into a device path.
 * The tests vary three inputs: link settings, a registry holding values under serialCommKey, and a
 * function listing the machine's ports. Settings are used as given, a registry supplies the
 * Windows ports, and with neither the listing function decides.
 */
#include "repository/data_source/comm_data_source.h"

#include <gtest/gtest.h>

using namespace orvato;

namespace {

std::shared_ptr<InMemoryRegistry> registryWith(QList<RegistryValue> values) {
    auto registry = std::make_shared<InMemoryRegistry>();
    registry->setValues(CommDataSource::serialCommKey, std::move(values));
    return registry;
}

TEST(CommDataSource, TakesOnlyTheVirtualComPortsInRegistryOrder) {
    const CommDataSource comms({}, registryWith({{QStringLiteral("\\Device\\Serial0"), QStringLiteral("COM1")},
                                                 {QStringLiteral("\\Device\\VCP0"), QStringLiteral("COM7")},
                                                 {QStringLiteral("\\Device\\VCP1"), QStringLiteral("COM3")}}));
    const auto ports = comms.getAvailableComms();
    ASSERT_TRUE(ports.isSuccess());
    // COM1 is dropped because its value is named Serial0 and not VCP. COM7 before COM3 shows
    // registry order is kept; sorting would swap them.
    EXPECT_EQ(ports.value(), (QStringList{QStringLiteral("COM7"), QStringLiteral("COM3")}));
    EXPECT_EQ(comms.devicePath(QStringLiteral("COM7")), QStringLiteral("\\\\.\\COM7"));
}

TEST(CommDataSource, RegistryFailuresAreErrorsWithTheirText) {
    // The registry exists but lacks the key, which is an error; a null registry instead selects
    // the listing function.
    const CommDataSource missingKey({}, std::make_shared<InMemoryRegistry>());
    const auto missing = missingKey.getAvailableComms();
    ASSERT_TRUE(missing.isError());
    EXPECT_FALSE(missing.error().message().isEmpty());

    // The number 7 is not a port name, and one such value fails the whole listing.
    const CommDataSource badValue({}, registryWith({{QStringLiteral("\\Device\\VCP0"), QVariant(7)}}));
    EXPECT_TRUE(badValue.getAvailableComms().isError());
}

TEST(CommDataSource, PortsNamedInTheSettingsComeFirstAndAsGiven) {
    LinkSettings settings;
    settings.serialPorts = {QStringLiteral("/tmp/ptyA"), QStringLiteral("ttyUSB3")};
    const CommDataSource comms(settings, nullptr);
    EXPECT_EQ(comms.getAvailableComms().value(), settings.serialPorts);
    // A path is kept whole, while a bare name gets /dev/ in front.
    EXPECT_EQ(comms.devicePath(QStringLiteral("/tmp/ptyA")), QStringLiteral("/tmp/ptyA"));
    EXPECT_EQ(comms.devicePath(QStringLiteral("ttyUSB3")), QStringLiteral("/dev/ttyUSB3"));
}

TEST(CommDataSource, WithoutSettingsOrRegistryListsUsbAdaptersOnly) {
    // Built-in UARTs report no USB vendor and are left out; the adapters come sorted by name.
    const QList<SerialPortEntry> machine{{QStringLiteral("ttyUSB1"), true},
                                         {QStringLiteral("ttyS0"), false},
                                         {QStringLiteral("ttyACM0"), true},
                                         {QStringLiteral("ttyS1"), false},
                                         {QStringLiteral("ttyUSB0"), true}};
    const CommDataSource comms({}, nullptr, [&machine] { return machine; });
    const auto ports = comms.getAvailableComms();
    ASSERT_TRUE(ports.isSuccess());
    EXPECT_EQ(ports.value(), (QStringList{QStringLiteral("ttyACM0"), QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")}));
    EXPECT_EQ(comms.devicePath(ports.value().first()), QStringLiteral("/dev/ttyACM0"));

    // Finding no adapter is a success with an empty list, unlike a registry that cannot be read.
    const CommDataSource bare({}, nullptr, [] { return QList<SerialPortEntry>{{QStringLiteral("ttyS0"), false}}; });
    EXPECT_TRUE(bare.getAvailableComms().value().isEmpty()) << "no adapter, no candidate";
}

} // namespace
