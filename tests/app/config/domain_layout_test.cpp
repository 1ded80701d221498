/*
 * Checks how BuildDomainLayout turns the mode, boundary, hidden size and CD-ROM size into a list
 * of domains with sizes in 512-byte sectors. The mode, boundary and hidden size come from the
 * TParameterStrings record. The third argument selects the source of the CD-ROM size: with 0 it is
 * read from the parameter file, with 1 from the record. The last test goes through
 * ReadParameterFile instead and looks at the record it fills.
 */
#include <gtest/gtest.h>

#include "app/config/parameter_reader.h"
#include "param_file.h"
#include "reader_fixture.h"

namespace {

// One row: three input texts, then the expected return code and layout. A refused row expects no
// domains, zero kinds and sizes, and 0xFF for the ids.
struct Layout {
    const char* mode;
    const char* boundary;
    const char* hiddenKB;
    int result;
    uint8_t count;
    uint8_t kinds[3];
    uint8_t ids[3];
    uint32_t sectors[3];
};

TEST(BuildDomainLayout, ShapesTheDomainsOfEachMode) {
    std::string file = ParamFile("mp_valid.ini").set("Configuration", "CDROM Size", "16").write();
    // Sizes become sectors: 64 KB gives 128, 100 MB gives 100 * 2048 = 204800, and a hidden size
    // of 0 still gives 32. In mode 7 the boundary 999999999 moves the 2048 sectors to the second
    // domain, while 0 leaves them on the third. Mode 8 stores 999999999 unscaled, in the third
    // entry although it counts two domains.
    const Layout cases[] = {
        {"3", "-1", "0", 0, 2, {1, 2, 0}, {5, 6, 0xFF}, {32, 0, 0}},
        {"3", "-1", "64", 0, 2, {1, 2, 0}, {5, 6, 0xFF}, {128, 0, 0}},
        {"7", "100", "0", 0, 3, {1, 2, 2}, {5, 6, 6}, {32, 0, 100 * 2048}},
        {"7", "999999999", "0", 0, 3, {1, 2, 2}, {5, 6, 6}, {32, 2048, 0}},
        {"7", "0", "0", 0, 3, {1, 2, 2}, {5, 6, 6}, {32, 0, 2048}},
        {"8", "999999999", "0", 0, 2, {1, 2, 0}, {5, 6, 0xFF}, {32, 0, 999999999}},
        {"21", "-1", "0", 0, 3, {1, 2, 3}, {5, 6, 10}, {32, 0, 16 * 2048}},
        {"25", "-1", "0", 0, 3, {1, 2, 3}, {5, 6, 10}, {32, 0, 16 * 2048}},
        {"5", "-1", "0", 13, 0, {}, {0xFF, 0xFF, 0xFF}, {}},
        {"x", "-1", "0", 13, 0, {}, {0xFF, 0xFF, 0xFF}, {}},
        {"3", "-1", "30721", 25, 0, {}, {0xFF, 0xFF, 0xFF}, {}},
        {"7", "abc", "0", 14, 0, {}, {0xFF, 0xFF, 0xFF}, {}},
    };
    for (const Layout& c : cases) {
        TParameterStrings s;
        s.Mode = c.mode;
        s.PartitionBoundaryMB = c.boundary;
        s.HiddenSizeKB = c.hiddenKB;
        TDomainLayout l;
        // A stale count, so that a refused row proves the layout is cleared and not just left
        // alone.
        l.DomainCount = 9;
        ASSERT_EQ(BuildDomainLayout(file, &l, 0, s), c.result) << c.mode << " " << c.boundary;
        // The result is tested first because std::stoi would throw on the mode "x".
        EXPECT_EQ(l.Mode, c.result ? 0 : std::stoi(c.mode));
        EXPECT_EQ(l.DomainCount, c.count);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(l.DomainKinds[i], c.kinds[i]) << c.mode << " kind " << i;
            EXPECT_EQ(l.DomainIds[i], c.ids[i]) << c.mode << " id " << i;
            EXPECT_EQ(l.DomainSectors[i], c.sectors[i]) << c.mode << " sectors " << i;
        }
    }
}

TEST(BuildDomainLayout, ACdromOfSizeZeroTakesTheImageSize) {
    std::string image = WriteTempFile("cd.iso", std::string(1024 * 1024 + 1, 'c'));
    std::string file = ParamFile("mp_valid.ini").set("Configuration", "CDROM Size", "0").write();
    TParameterStrings s;
    s.Mode = "21";
    s.HiddenSizeKB = "0";
    s.CdromImage = image;
    TDomainLayout l;
    ASSERT_EQ(BuildDomainLayout(file, &l, 0, s), 0);
    // The image is one byte over 1 MB, so its size is rounded up to 2 MB: 2 * 2048 = 4096 sectors.
    EXPECT_EQ(l.DomainSectors[2], 4096u);

    s.CdromImage = TempFolder() + "/missing.iso";
    EXPECT_EQ(BuildDomainLayout(file, &l, 0, s), 47);
    EXPECT_EQ(l.DomainCount, 0);
    s.CdromImage = WriteTempFile("empty.iso", "");
    EXPECT_EQ(BuildDomainLayout(file, &l, 0, s), 47);

    // With the size taken from the record, 0 stays 0 and the empty image set above no longer
    // causes a refusal.
    s.CdromSize = "0";
    EXPECT_EQ(BuildDomainLayout(file, &l, 1, s), 0);
    EXPECT_EQ(l.DomainSectors[2], 0u);
    s.CdromSize = "x";
    EXPECT_EQ(BuildDomainLayout(file, &l, 1, s), 1);
}

TEST(BuildDomainLayout, RefusesCdromSizesThatDoNotFit) {
    TParameterStrings s;
    s.Mode = "21";
    s.HiddenSizeKB = "0";
    TDomainLayout l;
    // 2097152 MB * 2048 is 4294967296 sectors, one more than 32 bits can hold; the other two are
    // far larger and negative.
    for (const char* mb : {"2147483647", "2097152", "-1"})
        EXPECT_EQ(BuildDomainLayout(ParamFile("mp_valid.ini").set("Configuration", "CDROM Size", mb).write(), &l, 0, s),
                  47)
            << mb;
    EXPECT_EQ(BuildDomainLayout("x.ini", nullptr, 0, s), 1);
}

TEST_F(ReaderTest, TypeTwoFillsTheDomainLayoutInsteadOfTheTestOptions) {
    std::string file = ParamFile("mp_valid.ini").set("Extra", "Mode", "8").write();
    EXPECT_EQ(ReadParameterFile(2, 0, &data, file), Accepted());
    EXPECT_EQ(data.DomainLayout.Mode, 8);
    EXPECT_EQ(data.DomainLayout.DomainSectors[2], 100u * 2048);
    EXPECT_EQ(data.TestOptions.Mode, 0);
    EXPECT_EQ(ReadParameterFile(2, 0, &data, ParamFile("mp_valid.ini").set("Extra", "Mode", "4").write()), 3);
}

}  // namespace
