// Start-up of the QC program's window.
#include "platform/ui/headless/driver.h"
#include "platform/ui/recording_painter.h"
#include "tests/app/window/window_fixture.h"

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

using QcStartUpTest = WindowTest;

// Opens the QC program's window and checks what start-up alone leaves in it: title, tag, the fixed
// QC box and the list of parameter files. No run is started.
TEST_F(QcStartUpTest, TheQcBuildShowsItsTitleTagAndTheQcBoxTickedAndGreyed) {
    CTXK461MPDlg w;
    run(w, [&] {
        EXPECT_EQ(w.title(), "W6-CA-V1.04.00");
        EXPECT_EQ(w.QcFlag, 1);
        auto* qc = dynamic_cast<ui::CheckBox*>(w.item(IDC_QC));
        ASSERT_NE(qc, nullptr);
        EXPECT_TRUE(qc->isVisible());
        EXPECT_FALSE(qc->isEnabled());
        EXPECT_EQ(qc->check(), 1);
        EXPECT_EQ(w.PictureIcon->id, 185);
    });
    EXPECT_EQ(hl::paint(w.BuildTagStatic).opsOf(ui::PaintOp::String).at(0).text, "05 W6");
}

TEST_F(QcStartUpTest, TheQcBuildListsOnlyQcFilesOfItsTypeSortedWithoutCase) {
    // The files are in place before the window exists, since its list is filled at start-up.
    for (const auto& entry : std::filesystem::directory_iterator(fixtures() / "list")) {
        std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    CTXK461MPDlg w;
    run(w, [&] {
        ASSERT_EQ(w.ParameterCombo.count(), 2);
        EXPECT_EQ(w.ParameterCombo.itemText(0), "qc_one.ini");
        // In plain byte order this name would come first, as 'Q' sorts before 'q'. Without case,
        // '_' sorts before 't'.
        EXPECT_EQ(w.ParameterCombo.itemText(1), "QCtwo.ini");
        // The first file in the list is already the chosen one.
        EXPECT_EQ(ParameterData.ParameterFilePath, ".\\qc_one.ini");
    });
}
