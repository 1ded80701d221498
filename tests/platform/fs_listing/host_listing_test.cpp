// The host folder listing: sorted records with Windows-style attributes and 8.3 aliases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/fs/host_listing.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test works in a folder of its own, made in SetUp and dropped in TearDown, so a listing of
// root holds just what that test put there.
class ListingFixture : public ::testing::Test {
protected:
    std::optional<txktest::TempFolder> temp_;
    std::string root;
    void SetUp() override {
        root = temp_.emplace().path().string();
    }
    void TearDown() override { temp_.reset(); }
    void file(const std::string& name, const std::string& content = "") {
        std::ofstream(root + "/" + name, std::ios::binary) << content;
    }
};

TEST_F(ListingFixture, RecordsAreSortedWithSizesAttributesAndTimes) {
    file("b.txt", "12345");
    file(".hidden");
    std::filesystem::create_directory(root + "/A folder");
    file("readonly.txt", "r");
    ::chmod((root + "/readonly.txt").c_str(), 0444);
    // The access time comes first in this structure and the modification time second, hence
    // 1000000000 is expected as lastAccessTime and 1200000000 as lastWriteTime.
    struct utimbuf times = {1000000000, 1200000000};
    ::utime((root + "/b.txt").c_str(), &times);
    ::symlink("nowhere", (root + "/dangling").c_str());

    auto listing = plat::fs::listFolder(root);
    ASSERT_TRUE(listing);
    // Five entries were made but four are listed: the link whose target does not exist is left
    // out.
    ASSERT_EQ(listing->size(), 4u);
    EXPECT_EQ((*listing)[0].name, ".hidden");
    EXPECT_EQ((*listing)[0].attributes, plat::fs::kAttrArchive | plat::fs::kAttrHidden);
    EXPECT_EQ((*listing)[1].name, "A folder");
    EXPECT_TRUE((*listing)[1].isDirectory());
    EXPECT_EQ((*listing)[1].size, 0u);
    EXPECT_EQ((*listing)[2].name, "b.txt");
    EXPECT_EQ((*listing)[2].size, 5u);
    EXPECT_EQ((*listing)[2].lastWriteTime.seconds, 1200000000);
    EXPECT_EQ((*listing)[2].lastAccessTime.seconds, 1000000000);
    EXPECT_EQ((*listing)[3].attributes & plat::fs::kAttrReadOnly, plat::fs::kAttrReadOnly);
    // A missing folder and a plain file both give no listing at all, which callers can tell from
    // an empty one.
    EXPECT_FALSE(plat::fs::listFolder(root + "/missing"));
    EXPECT_FALSE(plat::fs::listFolder(root + "/b.txt"));
}

TEST_F(ListingFixture, AliasOnlyWhereTheNameDoesNotFit83) {
    struct Case {
        const char* name;
        const char* alias;  // "" when the name fits 8.3
    };
    // An alias keeps up to six characters of the upper-cased base without blanks, then ~n, then
    // three characters of the text after the last dot. The two "A long file name" entries both
    // shorten to ALONGF and DOC, so the number parts them. "ÄÖ" gives two underscores, one for
    // each character and not for each byte.
    const Case cases[] = {
        {"README.TXT", ""},
        {"lower.txt", ""},
        {"A long file name.docs", "ALONGF~1.DOC"},
        {"A long file name.document", "ALONGF~2.DOC"},
        {"x+y.txt", "X_Y~1.TXT"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"ÄÖ.txt", "__~1.TXT"},
        {"NOEXTENSIONLONG", "NOEXTE~1"},
    };
    for (const Case& c : cases) file(c.name);
    auto listing = plat::fs::listFolder(root);
    ASSERT_TRUE(listing);
    for (const Case& c : cases) {
        auto found = std::find_if(listing->begin(), listing->end(), [&](const auto& r) { return r.name == c.name; });
        ASSERT_NE(found, listing->end()) << c.name;
        EXPECT_EQ(found->shortName, c.alias) << c.name;
    }
}

TEST_F(ListingFixture, AliasesAvoidNamesAlreadyInTheFolder) {
    file("LONGNA~1.TXT");
    file("long name.txt");
    auto listing = plat::fs::listFolder(root);
    ASSERT_TRUE(listing);
    // Upper case sorts before lower case here. An order blind to case would put this name first,
    // since its blank comes before the N.
    EXPECT_EQ((*listing)[1].name, "long name.txt");
    EXPECT_EQ((*listing)[1].shortName, "LONGNA~2.TXT");
}

// Lower case fits, but an empty base (".git") or an empty extension ("A.") does not.
TEST(ShortNameFit, Rules) {
    EXPECT_TRUE(plat::fs::fitsShortName("ABCDEFGH.TXT"));
    EXPECT_TRUE(plat::fs::fitsShortName("a-b_c"));
    EXPECT_FALSE(plat::fs::fitsShortName("ABCDEFGHI"));
    EXPECT_FALSE(plat::fs::fitsShortName("A.TEXT"));
    EXPECT_FALSE(plat::fs::fitsShortName("A.B.C"));
    EXPECT_FALSE(plat::fs::fitsShortName(".git"));
    EXPECT_FALSE(plat::fs::fitsShortName("A B"));
    EXPECT_FALSE(plat::fs::fitsShortName("A."));
}

}  // namespace
