// The bundled synthetic example runs through to its reports with its own answers.
#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

TEST(BundledExample, RunsWithItsAnswersToTheEnd) {
    WorkDir dir;
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
    auto run = runKesp(dir, dir.read("answers.txt"));
    EXPECT_EQ(run.status, 0) << run.errors;
    // The prompt's promise: the example file is named Indian.txt.
    EXPECT_NE(run.console.find(" READING FILE NAMED Indian.txt      \r\n"), std::string::npos);
    // The ten missing days of 1981 show in the table but lie outside the period;
    // the dry summer of 1988 brings the question on zero flows.
    EXPECT_NE(run.console.find("  1981   . . . . . X . . . . . .\r\n"), std::string::npos);
    EXPECT_NE(run.console.find(" THE STREAMFLOW RECORD INCLUDES ZEROS.  THESE WILL\r\n"), std::string::npos);
    EXPECT_NE(run.console.find(" RECESSION INDEX TO BE USED (DAYS/LOG Q) =    45.20000    \r\n"), std::string::npos);
    EXPECT_EQ(dir.read("kespsum.txt"), "Indian.txt    55.40  1982-2010     3        560      45.2      2.391\r\n");
    const std::string peaks = dir.read("kesppek.txt");
    EXPECT_GT(std::count(peaks.begin(), peaks.end(), '\n'), 300);
}

}  // namespace
}  // namespace kesp::e2e
