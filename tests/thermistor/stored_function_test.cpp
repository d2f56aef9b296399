// Writes of a conversion function and of a measurement line, read back: what the user is
// told when the controller refuses, answers nothing, or holds another value.

#include "fake_thermistor_device.h"
#include "thermistor/stored_function.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kt::thermistor {
namespace {

using testing::FakeThermistorDevice;

// Stores what is written, but reads coefficient `index` back changed.
class AlteringDevice : public FakeThermistorDevice {
public:
    // -1 matches no coefficient, so the device then reads back just what it stores.
    int index = -1;
    float readValue = 0;
    bool ReadThermistorCoefficient(int channel, int i, std::uint8_t& fn, float& value) override {
        FakeThermistorDevice::ReadThermistorCoefficient(channel, i, fn, value);
        // The value is changed after the base call, so the read is still logged and the stored
        // coefficient stays as written.
        if (i == index) value = readValue;
        return true;
    }
};

// One float step of difference is accepted and two are not. NaN counts as equal to NaN, unlike
// with ==, so a stored NaN can still be confirmed.
TEST(SameFloat32, OneRoundingApartIsTheSameValue) {
    const float x = 8.905286e-04f;
    EXPECT_TRUE(SameFloat32(x, x));
    EXPECT_TRUE(SameFloat32(x, std::nextafter(x, 1.0f)));
    EXPECT_FALSE(SameFloat32(x, std::nextafter(std::nextafter(x, 1.0f), 1.0f)));
    EXPECT_TRUE(SameFloat32(NAN, NAN));
    EXPECT_FALSE(SameFloat32(0.0f, NAN));
}

TEST(StoreFunction, WritesInOrderAndConfirmsByReadingBack) {
    FakeThermistorDevice device;
    const SCoefficientSet set{{8.905286e-04f, 2.736037e-04f, 9.098368e-10f, 0, 0, 0}};
    const WriteOutcome outcome = StoreFunction(device, 1, kSteinhartHartFunction, set);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    // The function code goes first, then coefficients 0 to 5 as calls 1 to 6, and the reads
    // follow. The fake starts with the polynomial code, so success also shows that the new code
    // arrived.
    EXPECT_EQ(device.calls.front(), "WriteThermistorFunction 1 3");
    EXPECT_EQ(device.calls[6], "WriteThermistorCoefficient 1 5");
    EXPECT_EQ(device.calls.back(), "ReadThermistorCoefficient 1 5");
}

TEST(StoreFunction, NamesTheValueThatReadsBackOtherwise) {
    AlteringDevice device;
    device.index = 2;
    device.readValue = 1e-9f;
    const SCoefficientSet set{{8.905286e-04f, 2.736037e-04f, 9.098368e-10f, 0, 0, 0}};
    const WriteOutcome outcome = StoreFunction(device, 0, kSteinhartHartFunction, set);
    EXPECT_FALSE(outcome.ok);
    // Messages count channels from 1, so channel 0 is "#1", and they name coefficient 2 by its
    // letter C.
    EXPECT_EQ(outcome.message, "Channel #1: C reads 1.000000e-09, 9.098368e-10 was written.");

    device.calls.clear();
    // The coefficients stored above are still in the device. With the alteration off, the function
    // code is the one thing left that differs.
    device.index = -1;
    device.function = kPolynomialFunction; // another function in force
    const WriteOutcome wrongCode = VerifyFunction(device, 0, kSteinhartHartFunction, set);
    EXPECT_EQ(wrongCode.message, "Channel #1: the function code reads 5, 3 was written.");
}

TEST(StoreRangeCode, ConfirmsTheCurrentAndGainTheLineSets) {
    FakeThermistorDevice device;
    EXPECT_TRUE(StoreRangeCode(device, 1, 12).ok);
    // The current is read by channel, but the gain by input: channel 1 has its gain on input 6.
    // The fake splits 12 into 1 and 4, and both must match.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"WriteRangeCode 1 12", "ReadCurrentCode 1 0",
                                                      "ReadGainCode 6 0"}));
    device.answerRangeReads = false;
    // The write itself succeeded here; a failed read-back is still reported, with the device's own
    // failure text in brackets.
    EXPECT_EQ(StoreRangeCode(device, 0, 9).message,
              "Channel #1: the measurement line could not be read back (Error in parameters or "
              "command format).");
}

} // namespace
} // namespace kt::thermistor
