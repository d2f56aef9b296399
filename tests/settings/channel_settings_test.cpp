// The per-channel settings table: its keys, its ranges, and every setting written to the
// virtual controller and read back through the table's own calls.

#include "settings/channel_settings.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kt::settings {
namespace {

TEST(ChannelSettingsTest, KeysAreUniqueFoundAndListed) {
    std::set<std::string> keys;
    std::string listed;
    for (const ChannelSetting& setting : ChannelSettings()) {
        EXPECT_TRUE(keys.insert(setting.key).second) << setting.key;
        EXPECT_EQ(FindChannelSetting(setting.key), &setting);
        listed += (listed.empty() ? "" : ", ") + std::string(setting.key);
        EXPECT_FALSE(setting.read.empty()) << setting.key;
        EXPECT_FALSE(setting.write.empty()) << setting.key;
        for (const auto* values : {&setting.read, &setting.write, &setting.meanings})
            for (const SettingValue& value : *values) {
                EXPECT_LE(value.lo, value.hi) << setting.key << " " << value.name;
                EXPECT_LE(value.FieldRange().lo, value.FieldRange().hi)
                    << setting.key << " " << value.name;
            }
    }
    EXPECT_EQ(ChannelSettingKeys(), listed);
    EXPECT_EQ(FindChannelSetting("no-such-setting"), nullptr);
    EXPECT_EQ(FindChannelSetting(""), nullptr);
}

// A settings page finds its field's description by setting and value name: a written value, one
// only read, or one meaning of a mode-dependent value; never another setting's value.
TEST(ChannelSettingsTest, ValuesAreFoundBySettingAndName) {
    const struct {
        const char* key;
        const char* name;
        const char* unit; // null: not found
    } cases[] = {
        {"limits", "tmax", "K"},     {"setpoint", "d1", "periods"},
        {"autostart", "volts", "V"}, {"autostart", "program", ""},
        {"limits", "d1", nullptr},   {"no-such-setting", "tmin", nullptr},
        {"vmax", "tset", nullptr},
    };
    for (const auto& c : cases) {
        const SettingValue* value = FindSettingValue(c.key, c.name);
        if (!c.unit) {
            EXPECT_EQ(value, nullptr) << c.key << " " << c.name;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.key << " " << c.name;
        EXPECT_STREQ(value->unit, c.unit) << c.key << " " << c.name;
    }
}

TEST(ChannelSettingsTest, EveryWrittenValueReadsBack) {
    // One value in range for each written field, by setting and field name.
    const std::map<std::string, std::vector<double>> written = {
        {"setpoint", {310}},
        {"criterion", {0.25, 7, 9}},
        {"limits", {250, 350, 30}},
        {"autostart", {1, 4, 120}},
        {"pid", {1.5, 0.25, 0.125}},
        {"treg-voltage", {2.5}},
        {"dac", {1.02, -0.01, 5.0}},
        {"vmax", {7.5}},
        {"unit", {1}},
        {"boot-screen", {2}},
    };
    testing::SimConnection sim({.firmware = 340}); // general options came with 340
    for (const ChannelSetting& setting : ChannelSettings()) {
        ASSERT_TRUE(written.count(setting.key)) << setting.key << " has no test values";
        const std::vector<double>& in = written.at(setting.key);
        ASSERT_EQ(in.size(), setting.write.size()) << setting.key;
        for (std::size_t i = 0; i < in.size(); ++i) {
            EXPECT_GE(in[i], setting.write[i].lo) << setting.key;
            EXPECT_LE(in[i], setting.write[i].hi) << setting.key;
        }
        for (std::uint8_t ch : {0, 1}) {
            ASSERT_TRUE(setting.set(sim.device, ch, in)) << setting.key << " channel " << int(ch);
            std::vector<double> out;
            ASSERT_TRUE(setting.get(sim.device, ch, out)) << setting.key << " channel " << int(ch);
            ASSERT_EQ(out.size(), setting.read.size()) << setting.key;
            for (std::size_t w = 0; w < in.size(); ++w)
                for (std::size_t r = 0; r < out.size(); ++r)
                    if (std::string(setting.read[r].name) == setting.write[w].name) {
                        EXPECT_EQ(float(out[r]), float(in[w]))
                            << setting.key << " " << setting.write[w].name << " channel "
                            << int(ch);
                    }
        }
    }
}

} // namespace
} // namespace kt::settings
