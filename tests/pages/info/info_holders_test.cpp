// The information pages' holders: links, the support search and the register list.
#include "pages/info/info_holders.h"

#include "boards/board_configuration.h"
#include "service/web_links.h"
#include "utils/environment.h"
#include "utils/technician.h"

#include "support/engine_fixture.h"
#include "support/recording_browser.h"

using namespace orvato;
using namespace orvato::testing;

namespace {

using Browser = RecordingBrowser;

class Internet final : public InternetReachability {
public:
    bool online = false;
    bool connected() const override { return online; }
    // The answer is stored before the signal goes out, so a slot that calls connected() already
    // reads the new value.
    void set(bool now) {
        online = now;
        emit connectedChanged(now);
    }
};

class InfoPages : public EngineFixture {
protected:
    void SetUp() override {
        // Registers from 400 on are left out of a dump, not out of the help.
        folder.write(QStringLiteral("config/board_registers_config.json"), R"([
          {"name": "SET", "description": "Set point", "relative_address": 2, "access_type": "readWrite", "data_type": "Float", "unit": "V"},
          {"name": "CF1", "description": "Configuration 1", "relative_address": 14, "access_type": "readWrite", "data_type": "Binary", "unit": ""},
          {"name": "ID", "description": "Identifier", "relative_address": 0, "access_type": "readOnly", "data_type": "Uint32", "unit": ""},
          {"name": "FAC", "description": "Factory calibration", "relative_address": 402, "access_type": "readOnly", "data_type": "Float", "unit": ""}
        ])");
        // Runs after the map is written, so that the configuration holds these four registers, and
        // before the two add calls, which need the registry.
        EngineFixture::SetUp();
        registry->add<UrlLauncher>(browser);
        registry->add<InternetReachability>(internet);
    }
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
    std::shared_ptr<Internet> internet = std::make_shared<Internet>();
};

TEST_F(InfoPages, AboutUsOpensTheSettingsLinksAndALinkWithoutAddressDoesNothing) {
    AboutUsCubit about(*registry, nullptr);
    const auto &env = service<orvato::Environment>();
    EXPECT_EQ(about.state().websiteUrl, env.websiteUrl());
    EXPECT_EQ(about.state().contactsUrl, env.contactsUrl());
    about.openLink(about.state().faqUrl);
    about.openLink(QUrl());
    // The whole list is compared: the valid link is its one entry, and an empty QUrl handed to the
    // browser would have made it two.
    EXPECT_EQ(browser->opened, QList<QUrl>{env.faqUrl()});
}

TEST_F(InfoPages, SupportOpensTheSerialsPageAsTypedAndFollowsTheInternet) {
    SupportViewModel support(*registry, nullptr);
    const QString base = service<orvato::Environment>().supportUrl().toString();
    // The serial goes behind /app/ unchanged: an empty one still opens the page with nothing after
    // the slash, and " 42 " keeps its blanks.
    const struct {
        const char *serial;
        const char *path;
    } cases[] = {{"", "/app/"}, {"AB1234", "/app/AB1234"}, {" 42 ", "/app/ 42 "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        support.pushWebViewPage(QString::fromLatin1(c.serial));
        ASSERT_FALSE(browser->opened.isEmpty());
        // The list grows from case to case, so the newest entry is this case's. Fully decoded, a
        // blank compares as a blank and not as %20.
        EXPECT_EQ(browser->opened.last().toString(QUrl::FullyDecoded), base + QString::fromLatin1(c.path));
    }

    // One view model lives through both changes, so an answer read once at construction would fail
    // here.
    EXPECT_FALSE(support.connected());
    internet->set(true);
    EXPECT_TRUE(support.connected());
    internet->set(false);
    EXPECT_FALSE(support.connected());
}

TEST_F(InfoPages, TheHelpListHoldsEveryRegisterOfTheMapInItsOrder) {
    HelpParametersCubit help(*registry, nullptr);
    const auto &registers = config->boardRegisters();
    // The four include FAC at 402. Both sizes are asserted before the loop, which keeps rows()[i]
    // in range.
    ASSERT_EQ(registers.size(), 4);
    ASSERT_EQ(help.rows()->count(), registers.size());
    for (int i = 0; i < registers.size(); ++i) {
        const QVariantList &row = help.rows()->rows()[i];
        // The address is plain decimal text, 402 as "402", and matching by index makes the order
        // part of the check.
        EXPECT_EQ(row[0].toString(), QString::number(registers[i].relativeAddress));
        EXPECT_EQ(row[1].toString(), registers[i].description);
        EXPECT_TRUE(row[2].toBool());
    }
}

// The field saves the one name the report dialog starts with; while
// ORVATO_TECHNICIAN names the technician it shows that name, and says so.
TEST_F(InfoPages, TheTechniciansNameIsSavedForEverythingAndTheEnvironmentWins) {
    TechnicianCubit technician(*registry, nullptr);
    technician.save(QStringLiteral(" A. Rossi "));
    // The blanks around the typed name are cut; false says the environment does not fix it.
    EXPECT_EQ(technician.state(), (TechnicianState{QStringLiteral("A. Rossi"), false}));
    EXPECT_EQ(technicianName(), QStringLiteral("A. Rossi"));

    qputenv("ORVATO_TECHNICIAN", "C. Bianchi");
    TechnicianCubit fixed(*registry, nullptr);
    EXPECT_EQ(fixed.state(), (TechnicianState{QStringLiteral("C. Bianchi"), true}));
    // The variable belongs to the whole process and the name is stored outside the cubit, so both
    // are cleared for later tests.
    qunsetenv("ORVATO_TECHNICIAN");
    saveTechnicianName(QString());
}

} // namespace
