// The secrets of the domain drives' production run: password hint, the reference value a
// parameter file's password is compared with, and the customer key of the keyed sectors.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "device/security_sequences.h"

namespace {

// The settings come from environment variables, which belong to the whole process. They are
// removed after each test, as an override left behind would change the defaults the next test
// expects.
class SecuritySettings : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"TXK461_PASSWORDHINT", "TXK461_PASSWORDREFERENCE", "TXK461_CUSTOMERKEY",
                                 "TXK461_DEFAULTSECUREPASSWORD"})
            ::unsetenv(name);
    }
};

std::array<uint8_t, 16> padded(const char* text) {
    std::array<uint8_t, 16> value{};
    std::memcpy(value.data(), text, std::strlen(text));
    return value;
}

TEST_F(SecuritySettings, HintIsEightCharactersAtMost) {
    EXPECT_EQ(PasswordHint(), "WQLB7395");
    ::setenv("TXK461_PASSWORDHINT", "ABCDEFGHIJ", 1);
    // A longer hint is cut, not refused: of ten characters the first eight remain.
    EXPECT_EQ(PasswordHint(), "ABCDEFGH");
}

TEST_F(SecuritySettings, ReferenceIsTheDefaultPasswordZeroPaddedUnlessSet) {
    EXPECT_EQ(PasswordReference(), padded("7395"));
    ::setenv("TXK461_DEFAULTSECUREPASSWORD", "1234", 1);
    // The variable is set between two calls in one process, so the setting must be read at each
    // call and not kept from the first.
    EXPECT_EQ(PasswordReference(), padded("1234")) << "follows a changed default password";
    ::setenv("TXK461_PASSWORDREFERENCE", "0123456789ABCDEFXYZ", 1);
    // The reference's own variable wins although the default password is still set to "1234". Its
    // 19 characters are cut to the first 16.
    EXPECT_EQ(PasswordReference(), padded("0123456789ABCDEF")) << "16 bytes at most";
}

TEST_F(SecuritySettings, CustomerKeyExistsOnlyAsFourCharacters) {
    EXPECT_FALSE(CustomerKey().has_value()) << "no default";
    // One character too few or too many means no key at all; nothing is padded or cut to fit,
    // unlike the hint and the reference.
    for (const char* wrong : {"ABC", "ABCDE"}) {
        ::setenv("TXK461_CUSTOMERKEY", wrong, 1);
        EXPECT_FALSE(CustomerKey().has_value()) << wrong;
    }
    ::setenv("TXK461_CUSTOMERKEY", "K9Z2", 1);
    const auto key = CustomerKey();
    ASSERT_TRUE(key.has_value());
    // The four characters are followed by three zero bytes to fill the seven-byte key.
    EXPECT_EQ(*key, (std::array<uint8_t, 7>{'K', '9', 'Z', '2', 0, 0, 0}));
}

}  // namespace
